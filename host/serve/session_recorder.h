// Turns what happens to a live panel into a panel script: the pointer
// actions as the host applied them and the updates between them, counted
// exactly as the clock ticks, so that `panelhost run` replays them update for
// update. Every line is written through the script language's own table.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "variables/variables.h"

namespace host {
class PanelHost;
struct GaugeInstance;
}  // namespace host

namespace host::serve {

// Where the live panel started from: the first lines of every script. The
// script names each path relative to its own folder, never a path of this
// machine, so that it travels with the aircraft.
struct RecordingStart {
  std::string script_folder;    // where the script is saved
  std::string aircraft_folder;  // the served aircraft's: a gauges folder inside it is named, any other is not
  std::string gauges_dir;
  std::string panel_path;  // the panel file as served, before its aliases
  std::string aircraft;    // the aircraft.cfg taken, empty: the built-in aircraft
};

// A 2D window by its [WindowNN] number, and whether it is open.
struct WindowShown {
  int index;
  bool shown;
};

class SessionRecorder {
 public:
  struct Limits {
    // What is kept, lines and events together. A recorded script must stay
    // well within what `panelhost run` reads (16 MiB) with its checks; past
    // this the actions before Record are forgotten, or a recording is cut.
    size_t bytes = 8 << 20;
    // Events are checked in their place with one `expect events` line per
    // this many, so that no line grows without end.
    size_t events_per_line = 4096;
  };

  SessionRecorder() : SessionRecorder(Limits{}) {}
  explicit SessionRecorder(Limits limits) : limits_(limits) {}

  // A script recorded later first brings a fresh panel to where its
  // recording began: what happened before Record is kept as well, within
  // Limits::bytes.
  void tick();
  void click(const std::string& gauge, int x, int y, bool right_button);
  void press(const std::string& gauge, int x, int y);
  void release();  // of a press, if one is held
  void hover(const std::string& gauge, int x, int y, const std::string& tooltip);
  void window(int index, bool shown);  // the page opened or closed a 2D window
  void event(const KeyEvent& event);
  // The panel was loaded again (its files changed, or the page edited it):
  // a replay from the start cannot follow that.
  void panel_loaded_again() { reloaded_ = true; }

  // `windows`: every 2D window of the panel as it is now.
  void start_recording(const std::vector<WindowShown>& windows);
  bool recording() const { return mark_.has_value(); }
  // The script so far, ending with checks of what `host` shows now; recording stops.
  std::string finish(const RecordingStart& start, PanelHost& host);
  // Why the script may not replay exactly, or nothing.
  std::string caveat() const;
  // What is kept now, in bytes: at most Limits::bytes.
  size_t kept_bytes() const { return kept_bytes_; }

 private:
  bool keeping() const { return !(recording() ? cut_ : history_lost_); }
  // Whether BYTES more may be kept; past the limit the history is forgotten, or the recording cut.
  bool fits(size_t bytes);
  void flush_ticks();
  void flush_events();
  void add(const std::string& command, const std::vector<std::string>& arguments);
  void keep(std::string line);
  void forget_history();

  Limits limits_;
  std::vector<std::string> lines_;  // since the start, or since the history was forgotten
  size_t kept_bytes_ = 0;
  uint64_t pending_ticks_ = 0;
  std::vector<KeyEvent> pending_events_;  // not yet in an `expect events` line
  struct Hold {
    std::string gauge;
    int x, y;
    uint64_t ticks = 0;
  };
  std::optional<Hold> hold_;
  struct Hover {
    std::string gauge, tooltip;
  };
  std::optional<Hover> last_hover_;
  std::optional<size_t> mark_;  // the first line recorded
  bool reloaded_ = false;
  bool history_lost_ = false;  // the actions before Record passed the limit and were forgotten
  bool cut_ = false;           // the recording passed the limit: it ends where it was cut
  bool unwritable_ = false;    // an action on a gauge whose name no script line can hold
};

// MODULE!GAUGE, with #N for a later instance of the same gauge: its handle in a script.
std::string gauge_name(const GaugeInstance& gauge);

// Writes a recorded script into `folder` under a name no file has yet,
// recorded-YYYYMMDD-HHMMSS.panel for `when` in local time; returns its path.
std::string save_recorded_script(const std::string& folder, const std::string& text, std::time_t when);

}  // namespace host::serve
