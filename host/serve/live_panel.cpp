#include "live_panel.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "aircraft/aircraft_config.h"
#include "modfile/module_file.h"
#include "server_threads.h"

namespace host::serve {

namespace {

// An aircraft.cfg given by path is read only when it is a regular file: a FIFO would block the panel for good.
void refuse_irregular_aircraft(const std::vector<WatchedFile>& named) {
  for (const WatchedFile& file : named) {
    if (file.kind != FileKind::Aircraft) continue;
    if (const std::string refused = not_regular(file.path, file.read); !refused.empty()) throw PanelError(refused);
  }
}

}  // namespace

std::string gauge_name(const GaugeInstance& gauge) {
  std::string name = gauge.module_name + "!" + (gauge.gauge ? gauge.gauge->name : std::string("?"));
  if (gauge.ordinal > 1) name += "#" + std::to_string(gauge.ordinal);
  return name;
}

LivePanel::LivePanel(const std::string& gauges_dir, const std::string& panel_path, bool night, std::ostream& warnings,
                     LivePanelOptions options)
    : panel_path_(panel_path), session_gauges_dir_(gauges_dir), options_(std::move(options)), session_(gauges_dir),
      night_(night) {
  // Stamped before reading, and never read unless a regular file: a FIFO would block for good.
  panel_read_stamp_ = FileStamp::of(panel_path);
  if (const std::string refused = not_regular(panel_path, *panel_read_stamp_); !refused.empty()) throw PanelError(refused);
  editor_.emplace(PanelDocument::load(panel_path));
  PanelConfig config = parse_panel_config(editor_->text(), panel_path);
  std::vector<WatchedFile> named = files_named_by(config, session_gauges_dir_, options_.aircraft);
  refuse_irregular_aircraft(named);
  last_good_ = config;
  session_.load_panel_config(std::move(config), {false, options_.aircraft}, warnings);
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  status_.version = 1;
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), true, true, {});
  session_.aircraft().go_live();
  tick_locked();
}

LivePanel::~LivePanel() {
  stop();
  if (surface_) cairo_surface_destroy(surface_);
}

void LivePanel::start() {
  {
    std::lock_guard lock(mutex_);
    if (clock_.joinable()) return;
    stopping_ = false;
  }
  {
    std::lock_guard lock(waiters_mutex_);
    waker_stopping_ = false;
  }
  try {
    clock_ = start_thread([this] { run_clock(); });
    painter_ = start_thread([this] { run_painter(); });
    waker_ = start_thread([this] { run_waker(); });
    if (options_.watch_period.count() > 0) watcher_ = start_thread([this] { run_watcher(); });
  } catch (...) {
    stop();  // the ones started, before they are left running
    throw;
  }
}

void LivePanel::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  {
    std::lock_guard lock(waiters_mutex_);
    waker_stopping_ = true;
  }
  clock_wakeup_.notify_all();
  painter_wakeup_.notify_all();
  watcher_wakeup_.notify_all();
  waker_wakeup_.notify_all();
  for (std::thread* thread : {&clock_, &painter_, &watcher_, &waker_}) {
    if (thread->joinable()) thread->join();
  }
}

void LivePanel::show_fault(Part part, const std::string& what) {
  std::lock_guard lock(mutex_);
  fault_locked(part, what);
}

void LivePanel::fault_locked(Part part, std::string what) {
  static constexpr const char* kWhere[] = {"updating the panel failed: ", "the picture was not drawn: ",
                                           "looking at the panel's files failed: ", "the server: "};
  if (!what.empty()) what = kWhere[size_t(part)] + what;
  std::string& fault = faults_[size_t(part)];
  if (fault == what) return;
  fault = std::move(what);
  state_changed_locked();
}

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
  std::map<int, bool> visible;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) visible[window.index] = session_.window_visible(size_t(window.index));
  }
  press_held_ = false;
  // Found and stamped before anything reads them.
  std::vector<WatchedFile> named = files_named_by(config, session_gauges_dir_, options_.aircraft);
  const std::vector<std::string> modules_before = session_.host().module_paths();
  std::ostringstream ignored;  // the page shows them
  session_.clear_panel(modules_too);
  try {
    if (aircraft_too) refuse_irregular_aircraft(named);
    PanelConfig kept = config;
    session_.load_panel_config(std::move(config), {false, options_.aircraft}, ignored, aircraft_too);
    last_good_ = std::move(kept);
    status_.error.clear();
  } catch (const std::exception& e) {
    session_.clear_panel(false);
    if (last_good_) session_.load_panel_config(*last_good_, {false, options_.aircraft}, ignored, false);
    status_.error = std::string(e.what()) + " (the panel as last loaded stays)";
  }
  // Windows the page showed or hid stay so; the file's visible= counts for new ones.
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) {
      if (const auto was = visible.find(window.index); was != visible.end()) {
        session_.set_window_visible(size_t(window.index), was->second);
      }
    }
  }
  // Pictures made from the old modules and backgrounds are made again.
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  ++status_.version;
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), modules_too, aircraft_too, modules_before);
  changed_locked();
  state_changed_locked();
}

PanelStatus LivePanel::status() {
  std::lock_guard lock(mutex_);
  PanelStatus status = status_;
  for (const std::string& fault : faults_) {
    if (!fault.empty()) status.error += (status.error.empty() ? "" : "\n") + fault;
  }
  const DocumentState document = editor_->state();
  status.changed_on_disk = document.changed_on_disk;
  status.modified = document.modified;
  status.can_undo = document.can_undo;
  status.can_redo = document.can_redo;
  status.history_trimmed = document.history_trimmed;
  return status;
}

void LivePanel::check_version_locked(std::optional<uint64_t> version) {
  if (version && *version != status_.version) {
    throw EditRefused{409, "the panel changed meanwhile (version " + std::to_string(status_.version) + ", not " +
                               std::to_string(*version) + "); nothing was changed"};
  }
}

void LivePanel::show_document_locked() { load_locked(parse_panel_config(editor_->text(), panel_path_), false, false); }

uint64_t LivePanel::edit(const GaugeEdit& edit, std::optional<uint64_t> version) {
  std::lock_guard lock(mutex_);
  check_version_locked(version);
  editor_->apply(edit);
  show_document_locked();
  return status_.version;
}

uint64_t LivePanel::undo(std::optional<uint64_t> version) {
  std::lock_guard lock(mutex_);
  check_version_locked(version);
  editor_->undo();
  show_document_locked();
  return status_.version;
}

uint64_t LivePanel::redo(std::optional<uint64_t> version) {
  std::lock_guard lock(mutex_);
  check_version_locked(version);
  editor_->redo();
  show_document_locked();
  return status_.version;
}

// The disk is read and written with no panel lock held: the clock and every
// request go on meanwhile. disk_mutex_ keeps saves, reverts and the watcher's
// look at the panel file in turn, so none records a file another replaced.
std::string LivePanel::save() {
  std::lock_guard disk(disk_mutex_);
  std::optional<SaveJob> job;
  {
    std::lock_guard lock(mutex_);
    job = editor_->begin_save();
  }
  if (!job) return "nothing to save: " + panel_path_ + " is as on disk";
  try {
    job->run();
  } catch (const PanelFileChanged& e) {
    std::lock_guard lock(mutex_);
    editor_->save_refused_as_changed();
    state_changed_locked();
    throw EditRefused{409, e.what()};
  } catch (const PanelError& e) {
    throw EditRefused{409, e.what()};
  }
  // The watcher will find the file as saved, which is no change; a program
  // that wrote it right after is still seen.
  std::lock_guard lock(mutex_);
  std::string done = editor_->finish_save(*job);
  state_changed_locked();
  return done;
}

void LivePanel::revert() {
  std::lock_guard disk(disk_mutex_);
  std::optional<PanelDocument> fresh;
  try {
    fresh = PanelDocument::load(panel_path_);
  } catch (const PanelError& e) {
    throw EditRefused{409, e.what()};
  }
  std::lock_guard lock(mutex_);
  editor_->revert(std::move(*fresh));
  show_document_locked();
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

void LivePanel::run_clock() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(AircraftModel::kTickSeconds));
  auto next = clock::now() + period;
  std::unique_lock lock(mutex_);
  while (!clock_wakeup_.wait_until(lock, next, [this] { return stopping_; })) {
    // A failing update is shown and tried again with the next: the server serves on.
    fault_locked(Part::Clock, failure_of([this] { tick_locked(); }));
    next += period;
    // After a stall (a slow drawing, a suspended process) catch up by skipping, not by racing.
    if (clock::now() > next + 10 * period) next = clock::now() + period;
  }
}

void LivePanel::tick_locked() {
  if (press_held_ && std::chrono::steady_clock::now() - press_renewed_ > press_lease_) {
    session_.host().release();
    press_held_ = false;
  }
  session_.host().tick();
  ++ticks_;
  harvest_events_locked();
  painter_wakeup_.notify_all();
}

void LivePanel::changed_locked() {
  ++changes_;
  painter_wakeup_.notify_all();
}

void LivePanel::state_changed_locked() {
  ++state_version_;
  notify_waker();
}

void LivePanel::harvest_events_locked() {
  if (session_.host().events().empty()) return;
  for (const KeyEvent& event : session_.host().events()) {
    if (!events_.empty() && events_.front().event == event) {
      events_.front().serial = ++event_serial_;
      ++events_.front().count;
      continue;
    }
    events_.push_front({++event_serial_, event});
    if (events_.size() > kLoggedEvents) events_.pop_back();
  }
  session_.host().clear_events();
  state_changed_locked();
}

std::vector<bool> LivePanel::visibility_locked() {
  std::vector<bool> visible;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) visible.push_back(session_.window_visible(size_t(window.index)));
  }
  return visible;
}

uint64_t LivePanel::state_version() { return state_version_; }

std::vector<WindowInfo> LivePanel::windows() {
  std::lock_guard lock(mutex_);
  std::vector<WindowInfo> windows;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) {
      windows.push_back({window.index, window.title, session_.window_visible(size_t(window.index))});
    }
  }
  return windows;
}

bool LivePanel::set_window_visible(int index, bool visible) {
  std::lock_guard lock(mutex_);
  if (!session_.panel()) return false;
  for (const PanelWindow& window : session_.panel()->windows) {
    if (window.index == index) {
      session_.set_window_visible(size_t(index), visible);
      changed_locked();
      state_changed_locked();
      return true;
    }
  }
  return false;
}

bool LivePanel::night() {
  std::lock_guard lock(mutex_);
  return night_;
}

void LivePanel::set_night(bool night) {
  std::lock_guard lock(mutex_);
  night_ = night;
  changed_locked();
  state_changed_locked();
}

bool LivePanel::outline_mouse() {
  std::lock_guard lock(mutex_);
  return outline_mouse_;
}

void LivePanel::set_outline_mouse(bool on) {
  std::lock_guard lock(mutex_);
  outline_mouse_ = on;
  changed_locked();
  state_changed_locked();
}

std::vector<LoggedEvent> LivePanel::recent_events() {
  std::lock_guard lock(mutex_);
  return {events_.begin(), events_.end()};
}

uint64_t LivePanel::ticks() {
  std::lock_guard lock(mutex_);
  return ticks_;
}

const LaidOutGauge* LivePanel::gauge_at_locked(double x, double y, PointerResult& result) {
  const LaidOutGauge* hit = renderer_->layout(session_).gauge_at(x, y, &result.gauge_x, &result.gauge_y);
  if (hit) result.gauge = gauge_name(*hit->gauge);
  return hit;
}

// A switch flips on the click, not with the next update: the clicked gauge
// is updated and the picture drawn again at once.
void LivePanel::answered_locked(const LaidOutGauge& hit, bool answered) {
  if (answered) {
    session_.host().update(*hit.gauge);
    const LayoutRect r = hit.rect;
    if (damage_) {
      const double right = std::max(damage_->x + damage_->width, r.x + r.width);
      const double bottom = std::max(damage_->y + damage_->height, r.y + r.height);
      damage_->x = std::min(damage_->x, r.x), damage_->y = std::min(damage_->y, r.y);
      damage_->width = right - damage_->x, damage_->height = bottom - damage_->y;
    } else {
      damage_ = r;
    }
    changed_locked();
  }
  harvest_events_locked();
}

PointerResult LivePanel::click(double x, double y, bool right_button) {
  std::lock_guard lock(mutex_);
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at_locked(x, y, result)) {
    result.answered = session_.host().click(*hit->gauge, result.gauge_x, result.gauge_y,
                                            right_button ? MOUSE_RIGHTSINGLE : MOUSE_LEFTSINGLE);
    answered_locked(*hit, result.answered);
  }
  return result;
}

PointerResult LivePanel::press(double x, double y) {
  std::lock_guard lock(mutex_);
  PointerResult result;
  session_.host().release();
  press_held_ = false;
  if (const LaidOutGauge* hit = gauge_at_locked(x, y, result)) {
    result.answered = session_.host().press(*hit->gauge, result.gauge_x, result.gauge_y);
    press_held_ = true;
    press_renewed_ = std::chrono::steady_clock::now();
    answered_locked(*hit, result.answered);
  }
  return result;
}

bool LivePanel::renew_press() {
  std::lock_guard lock(mutex_);
  if (press_held_) press_renewed_ = std::chrono::steady_clock::now();
  return press_held_;
}

void LivePanel::release() {
  std::lock_guard lock(mutex_);
  session_.host().release();
  press_held_ = false;
}

void LivePanel::set_press_lease(std::chrono::milliseconds lease) {
  std::lock_guard lock(mutex_);
  press_lease_ = lease;
}

PointerResult LivePanel::hover(double x, double y) {
  std::lock_guard lock(mutex_);
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at_locked(x, y, result)) {
    result.tooltip = session_.host().hover(*hit->gauge, result.gauge_x, result.gauge_y).text;
  }
  return result;
}

}  // namespace host::serve
