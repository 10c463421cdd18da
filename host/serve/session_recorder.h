// Turns what happens to a live panel into a panel script: the pointer
// actions and the updates between them, counted exactly as the clock ticks,
// so that `panelhost run` replays them update for update.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "variables/variables.h"

namespace host {
class PanelHost;
}

namespace host::serve {

// Where the live panel started from: the first lines of every script.
struct RecordingStart {
  std::string script_folder;  // paths in the script are relative to it
  std::string gauges_dir;
  std::string panel_path;
  std::string aircraft;  // the aircraft.cfg taken, empty: the built-in aircraft
  std::vector<std::string> windows_shown;
};

class SessionRecorder {
 public:
  // Everything since the panel started is kept, recording or not: a script
  // recorded later must first bring a fresh panel to where recording began.
  void tick();
  void click(const std::string& gauge, int x, int y, bool right_button);
  void press(const std::string& gauge, int x, int y);
  void release();  // of a press, if one is held
  void hover(const std::string& gauge, int x, int y, const std::string& tooltip);
  void event(const KeyEvent& event);
  // The panel was loaded again (its files changed, or the page edited it):
  // a replay from the start cannot follow that.
  void panel_loaded_again() { reloaded_ = true; }

  void start_recording();
  bool recording() const { return mark_.has_value(); }
  // The script so far, ending with what `host` shows now; recording stops.
  std::string finish(const RecordingStart& start, PanelHost& host);
  // Why the script may not replay exactly, or nothing.
  std::string caveat() const;

 private:
  void flush_ticks();
  void add(std::string line);

  std::vector<std::string> lines_;  // the actions since the start
  uint64_t pending_ticks_ = 0;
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
  std::vector<KeyEvent> events_;  // since the start
  struct Mark {
    size_t line, event;
  };
  std::optional<Mark> mark_;
  bool reloaded_ = false;
};

// A name for a script handle: quoted when it would not be one word.
std::string script_word(const std::string& text);

// Writes a recorded script into `folder` under a name no file has yet,
// recorded-YYYYMMDD-HHMMSS.panel for `when` in local time; returns its path.
std::string save_recorded_script(const std::string& folder, const std::string& text, std::time_t when);

}  // namespace host::serve
