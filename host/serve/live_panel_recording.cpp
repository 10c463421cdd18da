// LivePanel's recording: the recorder is fed by the pointer handlers and the
// clock in live_panel.cpp; here it is started, stopped and its script saved.
#include <ctime>
#include <filesystem>

#include "live_panel.h"

namespace host::serve {

void LivePanel::start_recording() {
  std::lock_guard lock(mutex_);
  // A press running across the start would be half in the script.
  pointer_.release();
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
    pointer_.release();
    RecordingStart start;
    folder = std::filesystem::path(panel_path_).parent_path().string();
    start.script_folder = folder.empty() ? "." : folder;
    start.gauges_dir = session_gauges_dir_;
    start.panel_path = panel_path_;
    start.aircraft = aircraft_locked();
    for (const PanelWindow* surface : surfaces_locked()) {
      if (!shown_locked(*surface)) continue;
      start.windows_shown.push_back(surface->vcockpit() ? surface->section() + " " + surface->texture
                                                        : std::to_string(surface->index) + " " + surface->title);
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
