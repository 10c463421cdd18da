#include "runtime/layout_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "panel/overlaps.h"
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

// Gauges whose button sends key event 66506 (show or hide a panel window)
// with a window ident fixed in the module. Nothing in a module file says
// which ident a button sends short of clicking it, so this names the gauges
// of this project's own modules that do.
struct WindowButton {
  const char* module;
  const char* gauge;
  int ident;
};
constexpr WindowButton kWindowButtons[] = {{"switchbank", "electrical panel", 40}};

bool same_gauge_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// A window button placed where no window answers to its ident: a click does nothing.
void check_window_buttons(Session& session, const PanelConfig& config, std::vector<PanelWarning>& problems) {
  for (const auto& gauge : session.host().instances()) {
    for (const WindowButton& button : kWindowButtons) {
      if (!same_module_name(gauge->module_name, button.module) || !same_gauge_name(gauge->gauge->name, button.gauge)) continue;
      std::string named;
      size_t names = 0;
      bool opened = false;
      for (const PanelWindow& window : config.windows) {
        opened = opened || (window.ident && *window.ident == button.ident);
        if (!window.ident_name.empty()) {
          named += (named.empty() ? "; " : ", ") + window.section() + " has ident=" + window.ident_name;
          ++names;
        }
      }
      if (opened) continue;
      const std::string ident = std::to_string(button.ident);
      problems.push_back({config.path, gauge->placement.line,
                          schema::gauge_key(gauge->placement.number) + " " + gauge->module_name + "!" + gauge->gauge->name +
                              " toggles window " + ident + ", but no window has ident=" + ident + named +
                              (names == 0 ? "" : names == 1 ? ", a name, which the button cannot open" : ": names, which the button cannot open")});
    }
  }
}

std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Where the session placed each line of a section, by the line: made once, so
// that a panel of thousands of gauges is checked in one pass over them.
struct Places {
  std::multimap<std::pair<int, int>, const GaugeInstance*> gauges;  // by (surface, line)
  std::multimap<std::pair<int, int>, const MissingGauge*> missing;
};

// The section's lines that have a place: placed gauges, and the others that give their width and height.
std::vector<Placed> placed_lines(const Places& places, const PanelWindow& window) {
  std::vector<Placed> placed;
  const auto unplaced = [&](const GaugePlacement& line, bool html) {
    if (!line.width || !line.height) return;
    for (auto [m, end] = places.missing.equal_range({window.surface(), line.line}); m != end; ++m) {
      const Placement& p = m->second->placement;
      placed.push_back({&line, html, missing_rect(p.x, p.y, p.width, p.height)});
    }
  };
  for (const GaugePlacement& line : window.gauges) {
    const auto [first, end] = places.gauges.equal_range({window.surface(), line.line});
    for (auto g = first; g != end; ++g) {
      const GaugeInstance& gauge = *g->second;
      const Placement& p = gauge.placement;
      placed.push_back({&line, false, placed_rect(p.x, p.y, p.width, p.height, gauge.width, gauge.height,
                                                  gauge.gauge->header->default_width_mm)});
    }
    if (first == end) unplaced(line, false);
  }
  for (const GaugePlacement& line : window.html_gauges) unplaced(line, true);
  return placed;
}

// Past this many overlaps in one section the rest are counted, not listed: a
// generated panel of stacked gauges would otherwise list millions.
constexpr size_t kMostOverlapsListed = 1000;

void check_section(Session& session, const Places& places, const PanelWindow& window, WindowSize size,
                   std::vector<PanelWarning>& problems) {
  const std::string& path = session.panel()->path;
  const std::vector<Placed> placed = placed_lines(places, window);
  for (const Placed& p : placed) {
    const UnitRect& r = p.rect;
    if (r.x < 0 || r.y < 0 || r.x + r.width > size.width || r.y + r.height > size.height) {
      problems.push_back({path, p.line->line,
                          name_of(p) + " (" + units(r.x) + ", " + units(r.y) + ", " + units(r.width) + " x " + units(r.height) +
                              ") reaches past its " + (window.vcockpit() ? "texture's" : "window's") + " edge (" +
                              std::to_string(size.width) + " x " + std::to_string(size.height) + ")"});
    }
  }
  std::vector<UnitRect> rects;
  for (const Placed& p : placed) rects.push_back(p.rect);
  size_t more = 0;
  for (const auto& [a, b] : overlapping_pairs(rects, kMostOverlapsListed, more)) {
    const UnitRect &ra = placed[a].rect, &rb = placed[b].rect;
    const double across = std::min(ra.x + ra.width, rb.x + rb.width) - std::max(ra.x, rb.x);
    const double down = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
    const bool a_later = placed[a].line->line > placed[b].line->line;
    const Placed& later = a_later ? placed[a] : placed[b];
    const Placed& earlier = a_later ? placed[b] : placed[a];
    problems.push_back({path, later.line->line,
                        name_of(later) + " overlaps " + name_of(earlier) + " (line " + std::to_string(earlier.line->line) +
                            ") by " + units(across) + " x " + units(down)});
  }
  if (more > 0) {
    problems.push_back({path, window.line, window.section() + ": " + count(more, "more overlap", "more overlaps") +
                                               " of its gauges, not listed one by one"});
  }
}
}  // namespace

std::vector<PanelWarning> check_panel_layout(Session& session) {
  std::vector<PanelWarning> problems;
  if (!session.panel()) return problems;
  const PanelConfig& config = *session.panel();
  Places places;
  for (const auto& gauge : session.host().instances()) places.gauges.emplace(std::pair(gauge->placement.window, gauge->placement.line), gauge.get());
  for (const MissingGauge& m : session.missing_gauges()) places.missing.emplace(std::pair(m.window, m.placement.line), &m);
  for (size_t w = 0; w < config.windows.size(); ++w) check_section(session, places, config.windows[w], session.window_shape(w).size, problems);
  for (size_t v = 0; v < config.vcockpits.size(); ++v) {
    check_section(session, places, config.vcockpits[v], session.vcockpit_shape(v).size, problems);
  }
  const bool textures = std::any_of(config.vcockpits.begin(), config.vcockpits.end(),
                                    [](const PanelWindow& v) { return !v.gauges.empty() || !v.html_gauges.empty(); });
  check_window_buttons(session, config, problems);
  if (config.windows.empty() && !textures) {
    problems.push_back({config.path, 0, "nothing to draw: no [WindowNN] and no [VCockpitNN] that places a gauge"});
  }
  std::stable_sort(problems.begin(), problems.end(), [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
  return problems;
}

}  // namespace host
