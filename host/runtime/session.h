// One panel session: the host, the built-in aircraft behind it and, when one
// is loaded, the panel file's windows with their backgrounds and sizes.
// Scripts, render, serve and check each run one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aircraft/aircraft_config.h"
#include "aircraft/aircraft_model.h"
#include "aircraft/aircraft_variables.h"
#include "panel/aircraft_folder.h"
#include "panel/panel_config.h"
#include "panel/window_background.h"
#include "panel/window_geometry.h"
#include "runtime/panel_host.h"

namespace host {

// A panel gauge that could not be placed, or an html gauge, which this host
// does not run: drawn as a labelled outline.
struct MissingGauge {
  int window;  // the section's surface number (PanelWindow::surface())
  Placement placement;
  std::string what;  // MODULE!GAUGE, or the html gauge's path
  bool html = false;
  std::string why;   // why it could not be placed; empty for an html gauge
};

// A loaded window's picture and its size in its own units.
struct WindowShape {
  WindowSize size;
  WindowSize pixels;  // as drawn at scale 1: a virtual cockpit's pixel_size, else `size`
  std::optional<WindowBackground> background;
  bool too_large = false;  // past what can be drawn: never shown
};

struct PanelLoadOptions {
  PanelLoadOptions(bool strict = false, std::string aircraft = {}) : strict(strict), aircraft(std::move(aircraft)) {}
  bool strict = false;  // the first warning throws PanelError instead
  // The aircraft behind the panel: this aircraft.cfg, or when empty the one
  // beside the panel's folder if there is one (else the built-in aircraft).
  std::string aircraft;
  std::optional<int> variant;  // [fltsim.N] of an aircraft folder (panel/aircraft_folder.h)
  bool aircraft_beside = true;  // false: no aircraft.cfg named is the built-in aircraft
  // Modules the author knows are not in the gauges folder (another maker's,
  // say): their absence is a note, not a warning. Named as a gauge line names
  // a module, compared as Windows compares file names.
  std::vector<std::string> expect_missing;
};

// Whether two module names as panel files write them name the same file:
// any case, either slash.
bool same_module_name(std::string_view a, std::string_view b);

class Session {
 public:
  explicit Session(std::string gauges_dir);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PanelHost& host() { return host_; }
  AircraftVariables& variables() { return variables_; }
  AircraftModel& aircraft() { return aircraft_; }

  // Places every gauge of the panel and takes its aircraft. PATH is a
  // panel.cfg, a panel folder or an aircraft folder, aliases followed
  // (panel/aircraft_folder.h); empty with options.aircraft, that aircraft's
  // panel. Unusable
  // lines, missing modules (one warning each, with the lines that want them),
  // gauges that cannot be found and unreadable backgrounds are warnings,
  // written to `out` as FILE:LINE: warning: ... and kept in warnings(). A
  // missing module that options.expect_missing names is a note instead
  // (FILE:LINE: note: ..., kept in notes()); one it names that is there is
  // a warning.
  void load_panel(const std::string& path, const PanelLoadOptions& options, std::ostream& out);
  void load_panel(const std::string& path, bool strict, std::ostream& out) { load_panel(path, {strict, {}}, out); }
  // The same for a panel file already read; `take_aircraft` false keeps the
  // aircraft as it is.
  void load_panel_config(PanelConfig config, const PanelLoadOptions& options, std::ostream& out, bool take_aircraft = true);
  // Takes the panel off (its gauges, windows and warnings) to load it again:
  // the aircraft and every variable keep their state, so running engines
  // keep running. With `unload_modules` the module files are read anew.
  void clear_panel(bool unload_modules);
  // Takes an aircraft.cfg's engines and tanks (fuel loaded) for the aircraft.
  void load_aircraft(const std::string& path, bool strict, std::ostream& out);

  const std::optional<PanelConfig>& panel() const { return panel_; }
  // Where load_panel() found the panel: every panel.cfg of its alias chain.
  const std::vector<std::string>& panel_chain() const { return panel_chain_; }
  const std::vector<PanelWarning>& warnings() const { return warnings_; }
  // What the load found that is no problem (a module expected missing).
  const std::vector<PanelWarning>& notes() const { return notes_; }
  const std::vector<MissingGauge>& missing_gauges() const { return missing_; }
  // The shape of a window of the loaded panel, by its position in panel()->windows.
  const WindowShape& window_shape(size_t position) const { return shapes_.at(position); }
  // ... and of a virtual cockpit, by its position in panel()->vcockpits.
  const WindowShape& vcockpit_shape(size_t position) const { return shapes_.at(panel_->windows.size() + position); }
  bool window_visible(size_t window) const { return window < visible_.size() && visible_[window]; }
  void set_window_visible(size_t window, bool visible);
  // Virtual-cockpit textures are not on the screen: none is drawn until shown here.
  bool vcockpit_shown(size_t vcockpit) const { return vcockpit < vcockpit_shown_.size() && vcockpit_shown_[vcockpit]; }
  void set_vcockpit_shown(size_t vcockpit, bool shown);
  // Shows these windows and virtual cockpits (by NN) and hides every other.
  void show_only(const std::vector<int>& windows, const std::vector<int>& vcockpits);
  // Key event 66506 with a window's ident shows or hides that window.
  void toggle_window(uint32_t ident);

  // The aircraft as the simulator shows a panel on loading: live, cold and
  // dark, updated until no gauge's look changes any more (at most
  // kMostSettlingTicks). Returns the updates it took.
  static constexpr int kMostSettlingTicks = 18 * 60;
  int settle_at_rest();

 private:
  void warn(const PanelWarning& warning, bool strict, std::ostream& out);
  void note(const PanelWarning& note, std::ostream& out);
  void place_gauges(const PanelConfig& config, const PanelLoadOptions& options, std::ostream& out);
  void shape_windows(const PanelConfig& config, bool strict, std::ostream& out);

  PanelHost host_;
  AircraftVariables variables_;
  AircraftModel aircraft_{host_.tokens(), variables_};
  std::optional<PanelConfig> panel_;
  std::vector<std::string> panel_chain_;
  std::vector<PanelWarning> warnings_;
  std::vector<PanelWarning> notes_;
  std::vector<WindowShape> shapes_;
  std::vector<bool> visible_;         // by window NN
  std::vector<bool> vcockpit_shown_;  // by virtual cockpit NN
  std::vector<MissingGauge> missing_;
};

}  // namespace host
