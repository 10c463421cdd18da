/*
 * Runs a panel session over one PanelHost: it loads a panel configuration, places its gauges,
 * works out the shape of each window and virtual cockpit, sets visibility, and can load an
 * aircraft configuration. The session's variables serve as the host's expression evaluator, and
 * the aircraft is its simulation, which can toggle windows back through the session. In strict
 * mode every warning throws a PanelError instead of being written and kept. Gauges must be placed
 * before windows are shaped, because shapes read both the placed instances and missing_.
 * settle_at_rest() ticks the host until an update leaves every gauge's look unchanged.
 */
#include "runtime/session.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

#include "panel/windows_path.h"
#include "util/printable.h"

namespace host {

Session::Session(std::string gauges_dir) : host_(std::move(gauges_dir)), variables_(&host_.named()) {
  host_.set_evaluator(&variables_);
  host_.set_simulation(&aircraft_);
  aircraft_.set_window_toggle([this](uint32_t ident) { toggle_window(ident); });
}

namespace {

// "FILE:LINE: KIND: MESSAGE", or "FILE: KIND: MESSAGE" for no line in particular.
void write_finding(const PanelWarning& finding, const char* kind, std::ostream& out) {
  // A line of 0 or less leaves out the ":LINE" part.
  out << finding.file << (finding.line > 0 ? ":" + std::to_string(finding.line) : std::string()) << ": " << kind << ": "
      << finding.message << "\n";
}

// Only '\\' and ASCII capitals are changed, so "Sub\\Lube" and "sub/LUBE" name the same module.
char module_name_char(char c) {
  if (c == '\\') return '/';
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool expected_missing(const PanelLoadOptions& options, std::string_view module) {
  return std::any_of(options.expect_missing.begin(), options.expect_missing.end(),
                     [&](const std::string& name) { return same_module_name(name, module); });
}

}  // namespace

bool same_module_name(std::string_view a, std::string_view b) {
  // The four-iterator std::equal makes strings of different lengths unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return module_name_char(x) == module_name_char(y); });
}

void Session::warn(const PanelWarning& warning, bool strict, std::ostream& out) {
  // In strict mode, the throw happens before the warning is written or kept.
  if (strict) throw PanelError(to_string(warning));
  write_finding(warning, "warning", out);
  warnings_.push_back(warning);
}

void Session::note(const PanelWarning& finding, std::ostream& out) {
  write_finding(finding, "note", out);
  notes_.push_back(finding);
}

void Session::load_panel(const std::string& path, const PanelLoadOptions& options, std::ostream& out) {
  // find_panel resolves the panel file and its aircraft file together.
  const PanelSource source = find_panel({path, options.aircraft, options.variant});
  PanelLoadOptions found = options;
  found.aircraft = source.aircraft_file;
  // The found aircraft file is passed explicitly, so load_panel_config does not look beside the
  // panel file as well.
  found.aircraft_beside = false;
  load_panel_config(read_panel_config(source.panel_file), found, out);
  // This must come after load_panel_config, which sets the chain to the panel path alone.
  panel_chain_ = source.chain;
}

void Session::clear_panel(bool unload_modules) {
  host_.remove_gauges(unload_modules);
  panel_.reset();
  warnings_.clear();
  notes_.clear();
  shapes_.clear();
  visible_.clear();
  vcockpit_shown_.clear();
  missing_.clear();
}

void Session::load_panel_config(PanelConfig config, const PanelLoadOptions& options, std::ostream& out, bool take_aircraft) {
  // The path is copied because config is moved into panel_ below while the path is still needed.
  const std::string path = config.path;
  for (const PanelWarning& warning : config.warnings) warn(warning, options.strict, out);
  place_gauges(config, options, out);
  shape_windows(config, options.strict, out);
  visible_.clear();
  for (size_t i = 0; i < config.windows.size(); ++i) {
    const PanelWindow& window = config.windows[i];
    if (visible_.size() <= size_t(window.index)) visible_.resize(size_t(window.index) + 1, false);
    // shapes_ lists windows before virtual cockpits, so shapes_[i] belongs to config.windows[i].
    // visible_ is indexed by window.index, and gaps between indices stay false. A window too large
    // to draw starts hidden.
    visible_[size_t(window.index)] = window.visible && !shapes_[i].too_large;
  }
  vcockpit_shown_.clear();
  panel_ = std::move(config);
  panel_chain_ = {path};
  // An explicit aircraft file takes precedence; failing that, aircraft_beside looks next to the
  // panel file.
  const std::string aircraft = options.aircraft.empty() && options.aircraft_beside ? aircraft_config_beside(path) : options.aircraft;
  if (take_aircraft && !aircraft.empty()) load_aircraft(aircraft, options.strict, out);
}

void Session::load_aircraft(const std::string& path, bool strict, std::ostream& out) {
  std::vector<PanelWarning> warnings;
  const AircraftSpec spec = read_aircraft_config(path, warnings);
  // In strict mode, the first warning throws and the aircraft is not loaded.
  for (const PanelWarning& warning : warnings) warn(warning, strict, out);
  aircraft_.load(spec);
}

void Session::place_gauges(const PanelConfig& config, const PanelLoadOptions& options, std::ostream& out) {
  const bool strict = options.strict;
  struct Missing {
    int first_line = 0;
    std::vector<int> lines;
    std::string message;
  };
  // The key is the spelling used in the panel, so "Lube" and "lube" form separate groups.
  std::map<std::string, Missing> missing_modules;  // by the module name as written
  const auto where = [](const PanelWindow& window, const GaugePlacement& placement) {
    return Placement{window.surface(), placement.x.value_or(0), placement.y.value_or(0), placement.width.value_or(0),
                     placement.height.value_or(0), placement.line, placement.number};
  };
  // The windows' gauges first, so that their handles are numbered as without the virtual cockpits.
  for (const auto* sections : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& window : *sections) {
      for (const GaugePlacement& placement : window.gauges) {
        try {
          // The placement is recorded on the instance only after place() succeeds.
          host_.place(placement.module, placement.gauge).placement = where(window, placement);
        } catch (const ModuleNotFound& e) {
          Missing& missing = missing_modules[placement.module];
          // The group's line and message come from its first failing gauge line.
          if (missing.lines.empty()) missing.first_line = placement.line, missing.message = e.what();
          missing.lines.push_back(placement.line);
          missing_.push_back({window.surface(), where(window, placement), printable(placement.module + "!" + placement.gauge), false, e.what()});
        } catch (const std::runtime_error& e) {  // a gauge that is not there, a module that does not load
          warn({config.path, placement.line, e.what()}, strict, out);
          missing_.push_back({window.surface(), where(window, placement), printable(placement.module + "!" + placement.gauge), false, e.what()});
        }
      }
      for (const GaugePlacement& html : window.html_gauges) {
        // HTML gauges are not placed; they only take up room as missing entries flagged true, with
        // no message.
        missing_.push_back({window.surface(), where(window, html), printable(html.gauge), true, {}});
      }
    }
  }
  std::vector<PanelWarning> grouped, expected;
  for (const auto& [module, missing] : missing_modules) {
    std::string lines;
    for (int line : missing.lines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    const size_t count = missing.lines.size();
    const bool known = expected_missing(options, module);
    (known ? expected : grouped)
        .push_back({config.path, missing.first_line,
                    missing.message + (known ? ", as --expect-missing says" : "") + " (wanted by " + std::to_string(count) +
                        (count == 1 ? " gauge line: " : " gauge lines: ") + lines + ")"});
  }
  // A module said to be missing that is there: the panel runs code the author did not expect.
  for (const std::string& name : options.expect_missing) {
    // Only names whose file is actually found get this warning.
    if (!find_as_windows_does(host_.gauges_dir(), name + ".gau")) continue;
    int first_line = 0;
    for (const auto* sections : {&config.windows, &config.vcockpits}) {
      for (const PanelWindow& window : *sections) {
        for (const GaugePlacement& placement : window.gauges) {
          // The earliest line placing the module, or 0 when no line uses it.
          if (same_module_name(placement.module, name) && (first_line == 0 || placement.line < first_line)) first_line = placement.line;
        }
      }
    }
    grouped.push_back({config.path, first_line,
                       "--expect-missing names " + printable(name) + ", but the gauges folder has it (" +
                           printable(host_.gauges_dir()) + ")"});
  }
  const auto by_line = [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; };
  // The stable sort keeps the map's name order among equal lines. Notes are written before
  // warnings, so in strict mode every note is out before the first warning throws.
  std::stable_sort(expected.begin(), expected.end(), by_line);
  std::stable_sort(grouped.begin(), grouped.end(), by_line);
  for (const PanelWarning& finding : expected) note(finding, out);
  for (const PanelWarning& warning : grouped) warn(warning, strict, out);
}

void Session::shape_windows(const PanelConfig& config, bool strict, std::ostream& out) {
  // Backgrounds are looked up relative to the folder holding the panel file.
  const std::string folder = std::filesystem::path(config.path).parent_path().string();
  shapes_.clear();
  std::vector<const PanelWindow*> sections;
  for (const PanelWindow& window : config.windows) sections.push_back(&window);
  for (const PanelWindow& vcockpit : config.vcockpits) sections.push_back(&vcockpit);
  for (const PanelWindow* section : sections) {
    const PanelWindow& window = *section;
    WindowShape shape;
    if (!window.background.empty()) {
      std::string problem;
      shape.background = find_window_background(folder, window.background, problem);
      // A background that cannot be found is warned about, and the window is shaped without one.
      if (!shape.background) warn({config.path, window.background_line, problem}, strict, out);
    }
    std::vector<UnitRect> gauges;
    for (const auto& g : host_.instances()) {
      if (g->placement.window != window.surface()) continue;
      const Placement& p = g->placement;
      // The window's area counts both its placed gauges and the ones that failed to place.
      gauges.push_back(placed_rect(p.x, p.y, p.width, p.height, g->width, g->height, g->gauge->header->default_width_mm));
    }
    for (const MissingGauge& m : missing_) {
      if (m.window != window.surface()) continue;
      const Placement& p = m.placement;
      gauges.push_back(missing_rect(p.x, p.y, p.width, p.height));
    }
    shape.size = window_size(window, shape.background, gauges);
    // A virtual cockpit with an explicit pixel size uses it; everything else uses its unit size.
    shape.pixels = window.vcockpit() && window.pixel_size ? WindowSize{(*window.pixel_size)[0], (*window.pixel_size)[1]} : shape.size;
    shape.too_large = window.too_large;
    if (!shape.too_large && (shape.size.width > kMaxWindowSide || shape.size.height > kMaxWindowSide)) {
      shape.too_large = true;
      // The warning points at the size line when there is one, otherwise at the section line.
      warn({config.path, window.size_line ? window.size_line : window.line,
            window.section() + " would be " + std::to_string(shape.size.width) + " x " + std::to_string(shape.size.height) +
                " units, larger than " + std::to_string(kMaxWindowSide) + " a side; this " +
                (window.vcockpit() ? "texture" : "window") + " is not drawn"},
           strict, out);
    }
    shapes_.push_back(std::move(shape));
  }
}

void Session::set_window_visible(size_t window, bool visible) {
  if (window >= visible_.size() || !panel_) return;
  for (size_t i = 0; i < panel_->windows.size(); ++i) {
    // A window marked too large is never shown, whatever is asked.
    if (size_t(panel_->windows[i].index) == window && shapes_[i].too_large) return;  // never drawn
  }
  visible_[window] = visible;
}

void Session::set_vcockpit_shown(size_t vcockpit, bool shown) {
  if (!panel_) return;
  for (size_t i = 0; i < panel_->vcockpits.size(); ++i) {
    if (size_t(panel_->vcockpits[i].index) != vcockpit || vcockpit_shape(i).too_large) continue;
    // The list grows with false entries up to the requested index.
    if (vcockpit_shown_.size() <= vcockpit) vcockpit_shown_.resize(vcockpit + 1, false);
    vcockpit_shown_[vcockpit] = shown;
  }
}

void Session::show_only(const std::vector<int>& windows, const std::vector<int>& vcockpits) {
  if (!panel_) return;
  // Every window and virtual cockpit is set to whether it is listed, so unlisted ones are hidden.
  const auto listed = [](const std::vector<int>& list, int index) { return std::find(list.begin(), list.end(), index) != list.end(); };
  for (const PanelWindow& window : panel_->windows) set_window_visible(size_t(window.index), listed(windows, window.index));
  for (const PanelWindow& vcockpit : panel_->vcockpits) set_vcockpit_shown(size_t(vcockpit.index), listed(vcockpits, vcockpit.index));
}

void Session::toggle_window(uint32_t ident) {
  if (!panel_) return;
  for (const PanelWindow& window : panel_->windows) {
    // Windows without an ident are skipped, and every window with a matching ident is toggled.
    if (window.ident && uint32_t(*window.ident) == ident) {
      set_window_visible(size_t(window.index), !window_visible(size_t(window.index)));
    }
  }
}

int Session::settle_at_rest() {
  aircraft_.go_live();
  // Returns the first tick that changed no gauge's look. If needles move on ticks 1–3 and tick 4
  // changes nothing, the result is 4. A panel still changing after the limit returns the limit.
  for (int ticks = 1; ticks <= kMostSettlingTicks; ++ticks) {
    const uint64_t before = host_.look_changes();
    host_.tick();
    if (host_.look_changes() == before) return ticks;
  }
  return kMostSettlingTicks;
}

}  // namespace host
