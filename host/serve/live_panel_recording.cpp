// LivePanel's recording: the recorder is fed by the pointer handlers, the
// window toggles and the clock; here it is started, stopped and its script
// saved.
#include <ctime>
#include <filesystem>

#include "live_panel.h"

namespace host::serve {

namespace {

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

// One panel, one recording: every page drives the same panel, so a second
// Record would only restart the first page's recording under it.
bool LivePanel::start_recording() {
  std::lock_guard lock(mutex_);
  if (recorder_.recording()) return false;
  // A press running across the start would be half in the script.
  pointer_.release();
  std::vector<WindowShown> windows;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) {
      windows.push_back({window.index, session_.window_visible(size_t(window.index))});
    }
  }
  recorder_.start_recording(windows);
  state_changed_locked();
  return true;
}

bool LivePanel::recording() {
  std::lock_guard lock(mutex_);
  return recorder_.recording();
}

// The script is saved beside the panel file as served (an alias's, not its
// target's), in the served aircraft's panel folder, and names the panel and
// the aircraft from there.
std::optional<RecordedScript> LivePanel::stop_recording() {
  std::string text, folder;
  RecordedScript recorded;
  {
    std::lock_guard lock(mutex_);
    if (!recorder_.recording()) return std::nullopt;
    pointer_.release();
    RecordingStart start;
    start.panel_path = options_.panel_named.empty() ? panel_path_ : options_.panel_named;
    folder = start.script_folder = folder_of(start.panel_path);
    start.aircraft = aircraft_locked();
    start.aircraft_folder = start.aircraft.empty() ? folder_of(start.script_folder) : folder_of(start.aircraft);
    start.gauges_dir = session_gauges_dir_;
    recorded.caveat = recorder_.caveat();
    text = recorder_.finish(start, session_.host());
    state_changed_locked();
  }
  // A folder we cannot write still leaves the script to download: the session is not lost.
  try {
    recorded.path = save_recorded_script(folder, text, std::time(nullptr));
  } catch (const std::exception& e) {
    recorded.save_error = e.what();
  }
  recorded.text = std::move(text);
  return recorded;
}

}  // namespace host::serve
