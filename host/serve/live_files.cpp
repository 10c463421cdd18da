// The live panel's files: the panel loaded again from them, the files it
// names looked at now and then, and the palette read from the gauges folder.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "live_panel.h"
#include "modfile/module_file.h"
#include "server_threads.h"

namespace host::serve {

void LivePanel::watch_loaded_locked(std::vector<WatchedFile> named, bool modules_read, bool aircraft_read,
                                    const std::vector<std::string>& modules_before) {
  // A file this load did not read keeps the stamp of the read it was last
  // made from (and what the last look saw), so a change not yet loaded still shows.
  const auto earlier = [this](const WatchedFile& file) -> const WatchedFile* {
    for (const WatchedFile& old : watched_) {
      if (old.kind == file.kind && old.path == file.path && old.name == file.name) return &old;
    }
    return nullptr;
  };
  for (WatchedFile& file : named) {
    bool read = true;
    if (file.kind == FileKind::Panel) {
      read = panel_read_stamp_.has_value();
      if (read) file.read = file.seen = *panel_read_stamp_;
    } else if (file.kind == FileKind::Aircraft) {
      read = aircraft_read;
    } else if (file.kind == FileKind::Module) {
      read = modules_read || std::find(modules_before.begin(), modules_before.end(), file.path) == modules_before.end();
    }
    if (const WatchedFile* old = read ? nullptr : earlier(file)) {
      file.read = old->read;
      file.seen = old->seen;
      file.seen_path = old->seen_path;
    }
  }
  // What the load found besides: a window's night picture, a module under another name.
  const auto listed = [&named](const std::string& path) {
    return std::any_of(named.begin(), named.end(), [&](const WatchedFile& file) { return file.path == path; });
  };
  for (size_t i = 0; session_.panel() && i < session_.panel()->windows.size(); ++i) {
    const auto& background = session_.window_shape(i).background;
    if (background && !background->night.empty() && !listed(background->night)) {
      named.push_back(watch_file(FileKind::Background, background->night));
    }
  }
  for (const std::string& path : session_.host().module_paths()) {
    if (!listed(path)) named.push_back(watch_file(FileKind::Module, path));
  }
  panel_read_stamp_.reset();
  watched_ = std::move(named);
  ++watch_generation_;
}

void LivePanel::run_watcher() {
  std::unique_lock lock(mutex_);
  while (!watcher_wakeup_.wait_for(lock, options_.watch_period, [this] { return stopping_; })) {
    lock.unlock();
    const std::string failed = failure_of([this] { check_files(); });
    lock.lock();
    fault_locked(Part::Watcher, failed);
  }
}

void LivePanel::check_files() {
  std::vector<WatchedFile> files;
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    files = watched_;
    generation = watch_generation_;
  }
  // Looked at and read outside the panel lock: the panel keeps running meanwhile.
  const FileChanges changed = look_at(files);
  std::unique_lock disk(disk_mutex_, std::defer_lock);
  if (changed.panel) disk.lock();
  std::optional<PanelDocument> fresh;
  std::string error;
  FileStamp panel_stamp;
  if (changed.panel) {
    // Stamped before the read: a write after it is a change the next looks see.
    panel_stamp = FileStamp::of(panel_path_);
    error = not_regular(panel_path_, panel_stamp);
    if (error.empty()) {
      try {
        fresh = PanelDocument::load(panel_path_);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
  }
  std::lock_guard lock(mutex_);
  if (generation != watch_generation_) return;  // loaded meanwhile: the next look starts from that
  watched_ = std::move(files);
  if (!changed.any()) return;
  if (!error.empty()) {
    // Kept as it was, and looked at again with the next change.
    status_.error = error + " (the panel as last loaded stays)";
    for (WatchedFile& file : watched_) {
      if (file.kind == FileKind::Panel) file.read = file.seen = panel_stamp;
    }
    state_changed_locked();
    return;
  }
  if (fresh) panel_read_stamp_ = panel_stamp;
  if (fresh && editor_->disk_read(std::move(*fresh)) != DocumentEditor::DiskChange::Replaced && !changed.modules &&
      !changed.aircraft && !changed.backgrounds) {
    // The page shows what it showed: the same bytes again (the page's own
    // save, or a touch), or another program's change kept from its edits.
    status_.error.clear();
    for (WatchedFile& file : watched_) {
      if (file.kind == FileKind::Panel) file.read = file.seen = panel_stamp;
    }
    panel_read_stamp_.reset();
    state_changed_locked();
    return;
  }
  load_locked(parse_panel_config(editor_->text(), panel_path_), changed.modules, changed.aircraft);
}

void LivePanel::load_locked(PanelConfig config, bool modules_too, bool aircraft_too) {
  std::map<int, bool> visible;  // by PanelWindow::surface()
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) visible[window.surface()] = session_.window_visible(size_t(window.index));
    for (const PanelWindow& vcockpit : session_.panel()->vcockpits) {
      visible[vcockpit.surface()] = session_.vcockpit_shown(size_t(vcockpit.index));
    }
  }
  press_held_ = false;
  recorder_.release();
  recorder_.panel_loaded_again();
  // Found and stamped before anything reads them.
  std::vector<WatchedFile> named = files_named_by(config, session_gauges_dir_, options_.aircraft, options_.panel_named);
  const std::vector<std::string> modules_before = session_.host().module_paths();
  std::ostringstream ignored;  // the page shows them
  session_.clear_panel(modules_too);
  try {
    if (aircraft_too) refuse_irregular(named, FileKind::Aircraft);
    PanelConfig kept = config;
    session_.load_panel_config(std::move(config), load_options_locked(), ignored, aircraft_too);
    last_good_ = std::move(kept);
    status_.error.clear();
  } catch (const std::exception& e) {
    session_.clear_panel(false);
    if (last_good_) session_.load_panel_config(*last_good_, load_options_locked(), ignored, false);
    status_.error = std::string(e.what()) + " (the panel as last loaded stays)";
  }
  // Windows and textures the page showed or hid stay so; the file's visible= counts for new windows.
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) {
      if (const auto was = visible.find(window.surface()); was != visible.end()) {
        session_.set_window_visible(size_t(window.index), was->second);
      }
    }
    for (const PanelWindow& vcockpit : session_.panel()->vcockpits) {
      if (const auto was = visible.find(vcockpit.surface()); was != visible.end()) {
        session_.set_vcockpit_shown(size_t(vcockpit.index), was->second);
      }
    }
  }
  checked_locked();
  // Pictures made from the old modules and backgrounds are made again.
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  ++status_.version;
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), modules_too, aircraft_too, modules_before);
  changed_locked();
  state_changed_locked();
}

// Read from the module files without loading them: no module code runs, and
// the panel is not held up meanwhile.
std::vector<PaletteGauge> LivePanel::palette() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(session_gauges_dir_, error)) {
    // Only regular files are opened: a FIFO would block the answer for good.
    if (entry.path().extension() == ".gau" && entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.stem() < b.stem(); });
  std::vector<PaletteGauge> gauges;
  for (const std::filesystem::path& file : files) {
    try {
      for (const modfile::GaugeSummary& gauge : modfile::read_module_file(file.string()).gauges) {
        gauges.push_back({file.stem().string(), gauge.name, gauge.width_mm});
      }
    } catch (const std::exception&) {
      // A file that does not read as a module offers nothing.
    }
  }
  return gauges;
}

}  // namespace host::serve
