#include "runtime/layout_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "panel/overlaps.h"
#include "runtime/mouse.h"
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

// Key event 66506 shows or hides the window whose ident comes with it.
constexpr uint32_t kTogglePanelWindow = 66506;
constexpr uint32_t kClickButtons[] = {MOUSE_LEFTSINGLE, MOUSE_RIGHTSINGLE};

bool has_click_box(const GaugeView& gauge) {
  return std::any_of(gauge.mouse.begin(), gauge.mouse.end(), [](const MOUSERECT* r) { return r->kind == MOUSE_CHILD; });
}

// The window idents a gauge's buttons send: nothing in a module file says,
// short of clicking them. Each click box is clicked once, at its centre,
// with each button it answers, where a click there reaches it.
std::vector<uint32_t> windows_toggled(PanelHost& host, GaugeInstance& gauge) {
  std::vector<uint32_t> idents;
  for (const MOUSERECT* box : gauge.gauge->mouse) {
    if (box->kind != MOUSE_CHILD) continue;
    const int x = int((int64_t(box->x) + int64_t(box->x) + box->width) / 2);
    const int y = int((int64_t(box->y) + int64_t(box->y) + box->height) / 2);
    for (const uint32_t button : kClickButtons) {
      if (!(box->mouse_flags & button) || find_click_box(gauge.gauge->mouse, x, y, button, gauge.width, gauge.height) != box) continue;
      host.clear_events();
      host.click(gauge, x, y, button);
      for (const KeyEvent& event : host.events()) {
        if (event.id == kTogglePanelWindow && std::find(idents.begin(), idents.end(), event.value) == idents.end()) {
          idents.push_back(event.value);
        }
      }
    }
  }
  host.clear_events();
  return idents;
}

// The module as the gauge's line names it ("Electrics\\Buttons"): the
// loaded module's own name is its file's, without the folder.
std::string module_as_written(const PanelConfig& config, const Placement& placement) {
  for (const auto* sections : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& section : *sections) {
      if (section.surface() != placement.window) continue;
      for (const GaugePlacement& line : section.gauges) {
        if (line.line == placement.line) return line.module;
      }
    }
  }
  return {};
}

// What a gauge of a module file toggles, by the file as it stood (its path,
// size and time written) and the gauge's name: serve checks the panel again
// after every edit, and loading a module anew to click its buttons would
// take most of that check's time.
class ToggledMemo {
 public:
  using Key = std::tuple<std::string, uintmax_t, int64_t, std::string>;
  static std::optional<Key> key(const std::string& path, const std::string& gauge) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return Key{path, size, int64_t(written.time_since_epoch().count()), gauge};
  }
  std::optional<std::vector<uint32_t>> find(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto found = known_.find(key);
    return found == known_.end() ? std::nullopt : std::optional(found->second);
  }
  void keep(const Key& key, std::vector<uint32_t> idents) {
    std::lock_guard lock(mutex_);
    if (known_.size() >= kMostKept) known_.clear();  // files changed again and again: start over
    known_.insert_or_assign(key, std::move(idents));
  }

 private:
  static constexpr size_t kMostKept = 4096;
  std::mutex mutex_;  // serve's panels each check on their own thread
  std::map<Key, std::vector<uint32_t>> known_;
};

ToggledMemo& toggled_memo() {
  static ToggledMemo memo;
  return memo;
}

// A button that toggles a window no window answers to: a click does nothing.
// Each kind of gauge with click boxes is clicked once, in a session of its
// own, so the panel's state is untouched and a panel of many switches costs
// one click of each kind.
void check_window_buttons(Session& session, const PanelConfig& config, std::vector<PanelWarning>& problems) {
  std::vector<const GaugeInstance*> clickable;
  for (const auto& gauge : session.host().instances()) {
    if (has_click_box(*gauge->gauge)) clickable.push_back(gauge.get());
  }
  if (clickable.empty()) return;
  std::string named;
  size_t names = 0;
  for (const PanelWindow& window : config.windows) {
    if (window.ident_name.empty()) continue;
    named += (named.empty() ? "; " : ", ") + window.section() + " has ident=" + window.ident_name;
    ++names;
  }
  const auto opened = [&](uint32_t ident) {
    return std::any_of(config.windows.begin(), config.windows.end(),
                       [&](const PanelWindow& w) { return w.ident && int64_t(*w.ident) == int64_t(ident); });
  };
  std::optional<Session> scratch;  // made once, for the first gauge not known already
  const auto clicked = [&](const GaugeInstance& gauge) {
    const std::string& path = gauge.module->path();
    const std::optional<ToggledMemo::Key> before = ToggledMemo::key(path, gauge.gauge->name);
    if (before) {
      if (std::optional<std::vector<uint32_t>> known = toggled_memo().find(*before)) return std::move(*known);
    }
    if (!scratch) scratch.emplace(session.host().gauges_dir());
    std::vector<uint32_t> idents;
    try {
      idents = windows_toggled(scratch->host(), scratch->host().place(module_as_written(config, gauge.placement), gauge.gauge->name));
    } catch (const std::runtime_error&) {
      return idents;  // placed in the panel but not here: its module file changed meanwhile, and the next load tells
    }
    // Kept only when the file clicked was the one stamped.
    if (before && ToggledMemo::key(path, gauge.gauge->name) == before) toggled_memo().keep(*before, idents);
    return idents;
  };
  std::map<const GaugeView*, std::vector<uint32_t>> toggled;  // by the gauge as the panel's session loaded it
  for (const GaugeInstance* gauge : clickable) {
    auto [sent, first] = toggled.try_emplace(gauge->gauge);
    if (first) sent->second = clicked(*gauge);
    for (const uint32_t ident : sent->second) {
      if (opened(ident)) continue;
      const std::string number = std::to_string(ident);
      problems.push_back({config.path, gauge->placement.line,
                          schema::gauge_key(gauge->placement.number) + " " + gauge->module_name + "!" + gauge->gauge->name +
                              " toggles window " + number + ", but no window has ident=" + number + named +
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
