// LivePanel's recording: the recorder is fed by the pointer handlers and the
// clock in live_panel.cpp; here it is started, stopped and its script saved.
#include <ctime>
#include <filesystem>

#include "live_panel.h"

namespace host::serve {

void LivePanel::start_recording() {
  std::lock_guard lock(mutex_);
  // A press running across the start would be half in the script.
  session_.host().release();
  press_held_ = false;
  recorder_.start_recording();
  state_changed_locked();
}

bool LivePanel::recording() {
  std::lock_guard lock(mutex_);
  return recorder_.recording();
}

RecordedScript LivePanel::stop_recording() {
  std::string text, folder;
  RecordedScript recorded;
  {
    std::lock_guard lock(mutex_);
    session_.host().release();
    press_held_ = false;
    recorder_.release();
    RecordingStart start;
    folder = std::filesystem::path(panel_path_).parent_path().string();
    start.script_folder = folder.empty() ? "." : folder;
    start.gauges_dir = session_gauges_dir_;
    start.panel_path = panel_path_;
    start.aircraft = aircraft_locked();
    for (const PanelWindow& window : session_.panel() ? session_.panel()->windows : std::vector<PanelWindow>{}) {
      if (session_.window_visible(size_t(window.index))) start.windows_shown.push_back(std::to_string(window.index) + " " + window.title);
    }
    for (const PanelWindow& vcockpit : session_.panel() ? session_.panel()->vcockpits : std::vector<PanelWindow>{}) {
      if (session_.vcockpit_shown(size_t(vcockpit.index))) start.windows_shown.push_back(vcockpit.section() + " " + vcockpit.texture);
    }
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
