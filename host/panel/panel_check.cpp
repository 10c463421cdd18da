#include "panel/panel_check.h"

#include <algorithm>
#include <cstdio>

#include "runtime/session.h"

namespace host {

namespace {
// A gauge line and where it lies in its window's units.
struct Placed {
  const GaugePlacement* line;
  bool html;
  UnitRect rect;
};

std::string units(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "gauge03 lubepress!oil_pressure", "htmlgauge00 Gauges/Radio.html"
std::string name_of(const Placed& p) {
  const int number = p.line->number;
  return p.html ? schema::html_gauge_key(number) + " " + p.line->gauge
                : schema::gauge_key(number) + " " + p.line->module + "!" + p.line->gauge;
}

std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The section's lines that have a place: placed gauges, and the others that give their width and height.
std::vector<Placed> placed_lines(Session& session, const PanelWindow& window) {
  std::vector<Placed> placed;
  const auto unplaced = [&](const GaugePlacement& line, bool html) {
    if (!line.width || !line.height) return;
    for (const MissingGauge& m : session.missing_gauges()) {
      const Placement& p = m.placement;
      if (m.window == window.surface() && p.line == line.line) placed.push_back({&line, html, missing_rect(p.x, p.y, p.width, p.height)});
    }
  };
  for (const GaugePlacement& line : window.gauges) {
    bool found = false;
    for (const auto& gauge : session.host().instances()) {
      const Placement& p = gauge->placement;
      if (p.window != window.surface() || p.line != line.line) continue;
      placed.push_back({&line, false, placed_rect(p.x, p.y, p.width, p.height, gauge->width, gauge->height,
                                                  gauge->gauge->header->default_width_mm)});
      found = true;
    }
    if (!found) unplaced(line, false);
  }
  for (const GaugePlacement& line : window.html_gauges) unplaced(line, true);
  return placed;
}

void check_section(Session& session, const PanelWindow& window, WindowSize size, std::vector<PanelWarning>& problems) {
  const std::string& path = session.panel()->path;
  const std::vector<Placed> placed = placed_lines(session, window);
  for (const Placed& p : placed) {
    const UnitRect& r = p.rect;
    if (r.x < 0 || r.y < 0 || r.x + r.width > size.width || r.y + r.height > size.height) {
      problems.push_back({path, p.line->line,
                          name_of(p) + " (" + units(r.x) + ", " + units(r.y) + ", " + units(r.width) + " x " + units(r.height) +
                              ") reaches past its " + (window.vcockpit() ? "texture's" : "window's") + " edge (" +
                              std::to_string(size.width) + " x " + std::to_string(size.height) + ")"});
    }
  }
  for (size_t a = 0; a < placed.size(); ++a) {
    for (size_t b = a + 1; b < placed.size(); ++b) {
      const UnitRect &ra = placed[a].rect, &rb = placed[b].rect;
      const double across = std::min(ra.x + ra.width, rb.x + rb.width) - std::max(ra.x, rb.x);
      const double down = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
      if (across <= 0 || down <= 0) continue;
      const bool a_later = placed[a].line->line > placed[b].line->line;
      const Placed& later = a_later ? placed[a] : placed[b];
      const Placed& earlier = a_later ? placed[b] : placed[a];
      problems.push_back({path, later.line->line,
                          name_of(later) + " overlaps " + name_of(earlier) + " (line " + std::to_string(earlier.line->line) +
                              ") by " + units(across) + " x " + units(down)});
    }
  }
}
}  // namespace

std::vector<PanelWarning> check_panel_layout(Session& session) {
  std::vector<PanelWarning> problems;
  if (!session.panel()) return problems;
  const PanelConfig& config = *session.panel();
  for (size_t w = 0; w < config.windows.size(); ++w) check_section(session, config.windows[w], session.window_shape(w).size, problems);
  for (size_t v = 0; v < config.vcockpits.size(); ++v) {
    check_section(session, config.vcockpits[v], session.vcockpit_shape(v).size, problems);
  }
  const bool textures = std::any_of(config.vcockpits.begin(), config.vcockpits.end(),
                                    [](const PanelWindow& v) { return !v.gauges.empty() || !v.html_gauges.empty(); });
  if (config.windows.empty() && !textures) {
    problems.push_back({config.path, 0, "nothing to draw: no [WindowNN] and no [VCockpitNN] that places a gauge"});
  }
  std::stable_sort(problems.begin(), problems.end(), [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
  return problems;
}

std::string check_summary(const PanelConfig& config) {
  size_t gauges = 0, html = 0;
  for (const auto* sections : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& section : *sections) {
      gauges += section.gauges.size();
      html += section.html_gauges.size();
    }
  }
  std::string text = count(config.windows.size(), "window", "windows");
  if (!config.vcockpits.empty()) text += ", " + count(config.vcockpits.size(), "virtual cockpit", "virtual cockpits");
  text += ", " + count(gauges, "gauge line", "gauge lines");
  if (html > 0) text += ", " + count(html, "html gauge line", "html gauge lines");
  return text;
}

}  // namespace host
