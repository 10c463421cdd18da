#include "panel/panel_check.h"

#include <algorithm>
#include <cstdio>

#include "session.h"

namespace host {

namespace {
struct Placed {
  const GaugePlacement* line;
  UnitRect rect;
};

std::string units(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string gauge_key(const GaugePlacement& g) {
  char key[16];
  std::snprintf(key, sizeof key, "gauge%02d", g.number);
  return key;
}
}  // namespace

std::vector<PanelWarning> check_panel_layout(Session& session) {
  std::vector<PanelWarning> problems;
  if (!session.panel()) return problems;
  const PanelConfig& config = *session.panel();
  for (size_t w = 0; w < config.windows.size(); ++w) {
    const PanelWindow& window = config.windows[w];
    const WindowSize size = session.window_shape(w).size;
    // The gauges that were placed, in the file's order; the others had their warning at load.
    std::vector<Placed> placed;
    for (const GaugePlacement& line : window.gauges) {
      for (const auto& gauge : session.host().instances()) {
        const Placement& p = gauge->placement;
        if (p.window != window.index || p.line != line.line) continue;
        placed.push_back({&line, placed_rect(p.x, p.y, p.width, p.height, gauge->width, gauge->height,
                                             gauge->gauge->header->default_width_mm)});
      }
    }
    for (const Placed& p : placed) {
      const UnitRect& r = p.rect;
      if (r.x < 0 || r.y < 0 || r.x + r.width > size.width || r.y + r.height > size.height) {
        problems.push_back({config.path, p.line->line,
                            gauge_key(*p.line) + " " + p.line->module + "!" + p.line->gauge + " (" + units(r.x) + ", " +
                                units(r.y) + ", " + units(r.width) + " x " + units(r.height) + ") reaches past its window's edge (" +
                                std::to_string(size.width) + " x " + std::to_string(size.height) + ")"});
      }
    }
    for (size_t a = 0; a < placed.size(); ++a) {
      for (size_t b = a + 1; b < placed.size(); ++b) {
        const UnitRect &ra = placed[a].rect, &rb = placed[b].rect;
        const double across = std::min(ra.x + ra.width, rb.x + rb.width) - std::max(ra.x, rb.x);
        const double down = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
        if (across <= 0 || down <= 0) continue;
        const GaugePlacement& later = placed[a].line->line > placed[b].line->line ? *placed[a].line : *placed[b].line;
        const GaugePlacement& earlier = &later == placed[a].line ? *placed[b].line : *placed[a].line;
        problems.push_back({config.path, later.line,
                            gauge_key(later) + " " + later.module + "!" + later.gauge + " overlaps " + gauge_key(earlier) + " " +
                                earlier.module + "!" + earlier.gauge + " (line " + std::to_string(earlier.line) + ") by " +
                                units(across) + " x " + units(down)});
      }
    }
  }
  std::stable_sort(problems.begin(), problems.end(), [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
  return problems;
}

}  // namespace host
