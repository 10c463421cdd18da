#include "live_panel.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>

#include "server_threads.h"

namespace host::serve {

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
  std::vector<WatchedFile> named = files_named_by(config, session_gauges_dir_, options_.aircraft, options_.panel_named);
  refuse_irregular(named, FileKind::Aircraft);
  last_good_ = config;
  session_.load_panel_config(std::move(config), load_options_locked(), warnings);
  checked_locked();
  show_what_render_draws_when_nothing_shows(warnings);
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  status_.version = 1;
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), true, true, {});
  session_.aircraft().go_live();
  tick_locked();
}

LivePanel::~LivePanel() { stop(); }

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
    recorder_.release();
  }
  session_.host().tick();
  recorder_.tick();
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
    recorder_.event(event);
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

uint64_t LivePanel::state_version() { return state_version_; }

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
// is updated and drawn again at once.
void LivePanel::update_clicked_locked(const LaidOutGauge& hit) {
  // A script's click waits for the next update: while recording, so does the
  // live panel, or two clicks between updates would not replay alike.
  if (!recorder_.recording()) session_.host().update(*hit.gauge);
  redraw_with_next_picture_locked(hit.rect);
  changed_locked();
}

PointerResult LivePanel::click(double x, double y, bool right_button) {
  std::lock_guard lock(mutex_);
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at_locked(x, y, result)) {
    result.answered = session_.host().click(*hit->gauge, result.gauge_x, result.gauge_y,
                                            right_button ? MOUSE_RIGHTSINGLE : MOUSE_LEFTSINGLE);
    if (result.answered) {
      recorder_.click(*result.gauge, result.gauge_x, result.gauge_y, right_button);
      update_clicked_locked(*hit);
    }
    harvest_events_locked();
  }
  return result;
}

PointerResult LivePanel::press(double x, double y) {
  std::lock_guard lock(mutex_);
  PointerResult result;
  session_.host().release();
  press_held_ = false;
  recorder_.release();
  if (const LaidOutGauge* hit = gauge_at_locked(x, y, result)) {
    result.answered = session_.host().press(*hit->gauge, result.gauge_x, result.gauge_y);
    if (result.answered) recorder_.press(*result.gauge, result.gauge_x, result.gauge_y);
    press_held_ = true;
    press_renewed_ = std::chrono::steady_clock::now();
    if (result.answered) update_clicked_locked(*hit);
    harvest_events_locked();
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
  recorder_.release();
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
    recorder_.hover(*result.gauge, result.gauge_x, result.gauge_y, result.tooltip);
  }
  return result;
}

}  // namespace host::serve
