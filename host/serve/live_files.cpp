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

// The files the load found besides those the panel names: a window's night
// picture, a module under another name.
void LivePanel::watch_loaded_locked(std::vector<WatchedFile> named, bool modules_read, bool aircraft_read,
                                    const std::vector<std::string>& modules_before) {
  std::vector<std::pair<FileKind, std::string>> found;
  for (size_t i = 0; session_.panel() && i < session_.panel()->windows.size(); ++i) {
    const auto& background = session_.window_shape(i).background;
    if (background && !background->night.empty()) found.emplace_back(FileKind::Background, background->night);
  }
  for (const std::string& path : session_.host().module_paths()) found.emplace_back(FileKind::Module, path);
  files_.loaded(std::move(named), found, modules_read, aircraft_read, modules_before);
}

void LivePanel::check_files() {
  LoadedFiles::Look look;
  {
    std::lock_guard lock(mutex_);
    look = files_.copy();
  }
  // Looked at and read outside the panel lock: the panel keeps running meanwhile.
  const FileChanges changed = look_at(look.files);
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
  if (!files_.keep(std::move(look)) || !changed.any()) return;
  if (!error.empty()) {
    // Kept as it was, and looked at again with the next change.
    status_.error = error + " (the panel as last loaded stays)";
    files_.panel_seen(panel_stamp);
    state_changed_locked();
    return;
  }
  if (fresh) files_.panel_to_be_read(panel_stamp);
  if (fresh && editor_->disk_read(std::move(*fresh)) != DocumentEditor::DiskChange::Replaced && !changed.modules &&
      !changed.aircraft && !changed.backgrounds) {
    // The page shows what it showed: the same bytes again (the page's own
    // save, or a touch), or another program's change kept from its edits.
    status_.error.clear();
    files_.panel_seen(panel_stamp);
    state_changed_locked();
    return;
  }
  load_locked(parse_panel_config(editor_->text(), panel_path_), changed.modules, changed.aircraft);
}

void LivePanel::load_locked(PanelConfig config, bool modules_too, bool aircraft_too) {
  std::map<int, bool> visible;  // by PanelWindow::surface()
  for (const PanelWindow* surface : surfaces_locked()) visible[surface->surface()] = shown_locked(*surface);
  pointer_.panel_loaded_again();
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
  for (const PanelWindow* surface : surfaces_locked()) {
    if (const auto was = visible.find(surface->surface()); was != visible.end()) show_locked(*surface, was->second);
  }
  checked_locked();
  // Pictures made from the old modules and backgrounds are made again.
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), modules_too, aircraft_too, modules_before);
  state_changed_locked();
  loaded_at_ = version_;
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
