/*
 * Runs the live panel shared by the server's threads. The constructor loads the panel file into
 * the session and runs one update. start() launches the waiters, the painter, the update clock
 * and, if asked, the file watcher; stop() ends them. Every method that touches state takes mutex_,
 * and the _locked ones expect it held. Each change raises version_ through changed_locked, which
 * tells the painter; state_changed_locked also tells pages waiting on the state.
 */
#include "live_panel.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "server_threads.h"

namespace host::serve {

namespace {

// The start time, the process and a random part: two serves, one after the
// other or side by side, never share one.
std::string new_instance() {
  const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  char text[64];
  // Hex milliseconds, hex process id and eight hex random digits, such as
  // "18f3a2b4c10-3e8-0a1b2c3d"; at most about 42 characters, so 64 bytes always hold it.
  std::snprintf(text, sizeof text, "%llx-%lx-%08x", static_cast<unsigned long long>(started),
                static_cast<unsigned long>(getpid()), static_cast<unsigned>(std::random_device{}()));
  return text;
}

}  // namespace

LivePanel::LivePanel(const std::string& gauges_dir, const std::string& panel_path, bool night, std::ostream& warnings,
                     LivePanelOptions options)
    : instance_(new_instance()), panel_path_(panel_path), session_gauges_dir_(gauges_dir), options_(std::move(options)), session_(gauges_dir),
      night_(night) {
  // Stamped before reading, and never read unless a regular file: a FIFO would block for good.
  const FileStamp panel_stamp = FileStamp::of(panel_path);
  if (const std::string refused = not_regular(panel_path, panel_stamp); !refused.empty()) throw PanelError(refused);
  // Recorded before the load, so a write made during the read differs from this stamp and is seen
  // by the watcher later.
  files_.panel_to_be_read(panel_stamp);
  editor_.emplace(PanelDocument::load(panel_path));
  PanelConfig config = parse_panel_config(editor_->text(), panel_path);
  std::vector<WatchedFile> named = files_named_by(config, session_gauges_dir_, options_.aircraft, options_.panel_named);
  refuse_irregular(named, FileKind::Aircraft);
  // Copied before the config is moved into the session; load_locked falls back to it when a later
  // load throws.
  last_good_ = config;
  // Only this first load writes warnings to the given stream; later loads show them through
  // status_.warnings.
  session_.load_panel_config(std::move(config), load_options_locked(), warnings);
  checked_locked();
  show_what_render_draws_when_nothing_shows(warnings);
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  // The version an edit must name to be accepted; updates raise version_ but leave this until the
  // next load.
  loaded_at_ = version_;
  status_.warnings = session_.warnings();
  watch_loaded_locked(std::move(named), true, true, {});
  session_.settle_at_rest();  // as render shows it
  tick_locked();
  waiters_.changed(Watch::State, version_);
}

// The clock and watcher callbacks capture this, so they are stopped before the members go.
LivePanel::~LivePanel() { stop(); }

void LivePanel::start() {
  try {
    waiters_.start();
    painter_.start();
    // The tick length in seconds becomes a steady_clock duration, truncated toward zero.
    const auto tick = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(AircraftModel::kTickSeconds));
    // A failing update is shown and tried again with the next: the server serves on.
    clock_.start(tick, [this] {
      std::lock_guard lock(mutex_);
      // Each update a click ran early is counted here, and one clock beat is skipped per count;
      // two early updates make the next two beats do nothing.
      if (updates_ahead_ > 0) {
        --updates_ahead_;  // this beat's update ran already, for a click
        return;
      }
      fault_locked(Part::Clock, failure_of([this] { tick_locked(); }));
    });
    // A zero or negative period leaves the file watcher off.
    if (options_.watch_period.count() > 0) {
      watch_clock_.start(options_.watch_period, [this] { show_fault(Part::Watcher, failure_of([this] { check_files(); })); });
    }
  } catch (...) {
    stop();  // the ones started, before they are left running
    throw;
  }
}

// Only asks each one to stop, without waiting, so all four wind down together before stop() waits
// for each.
void LivePanel::request_stop() {
  clock_.request_stop();
  watch_clock_.request_stop();
  painter_.request_stop();
  waiters_.request_stop();
}

// Every one told first; then what changes the panel is waited for, then
// what is told of changes.
void LivePanel::stop() {
  request_stop();
  clock_.stop();
  watch_clock_.stop();
  painter_.stop();
  waiters_.stop();
}

void LivePanel::changed_locked() {
  // The painter skips a copy only while drawn equals version_, so any bump here leads to a new
  // picture; state waiters are not woken.
  ++version_;
  painter_.panel_changed(version_);
}

void LivePanel::state_changed_locked() {
  changed_locked();
  waiters_.changed(Watch::State, version_);
}

void LivePanel::show_fault(Part part, const std::string& what) {
  std::lock_guard lock(mutex_);
  fault_locked(part, what);
}

void LivePanel::fault_locked(Part part, std::string what) {
  // Indexed by Part, so these four texts must follow the order of Part's values.
  static constexpr const char* kWhere[] = {"updating the panel failed: ", "the picture was not drawn: ",
                                           "looking at the panel's files failed: ", "the server: "};
  // An empty text stays empty and clears that part's fault.
  if (!what.empty()) what = kWhere[size_t(part)] + what;
  std::string& fault = faults_[size_t(part)];
  // The same fault again changes nothing, so a failure repeated each beat does not wake state
  // waiters each beat.
  if (fault == what) return;
  fault = std::move(what);
  state_changed_locked();
}

void LivePanel::when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake) {
  // A page waiting for the next picture is a page watching: the painter draws again.
  if (waiters_.when_changed(what, seen, at_most, std::move(wake)) && what == Watch::Frame) painter_.page_watching();
}

// The painter's: only the copy is made with the session locked; the drawing
// is done from it after.
std::optional<PaintedPanel::Copied> LivePanel::copy_scene(Scene& scene, std::vector<LayoutRect>& also,
                                                           std::optional<uint64_t> drawn) {
  std::lock_guard lock(mutex_);
  // Nothing changed since the last copy: none is made; an empty drawn never matches.
  if (drawn == version_) return std::nullopt;
  RenderOptions options;
  options.night = night_;
  options.outline_mouse = outline_mouse_;
  renderer_->scene(session_, options, scene);
  // Empty scenes still give a picture at least one pixel wide and tall; a 0×300 scene becomes
  // 1×300.
  const int width = std::max(1, scene.width), height = std::max(1, scene.height);
  if (const std::string refused = picture_size_refusal(width, height); !refused.empty()) throw PanelError(refused);
  // Taken only after the size check, so areas from a refused picture stay pending for the next
  // try.
  also.assign(pointer_.changed_since_drawn().begin(), pointer_.changed_since_drawn().end());
  pointer_.drawn();
  // True for the first picture after each load.
  const bool reloaded = picture_loaded_at_ != loaded_at_;
  picture_loaded_at_ = loaded_at_;
  return Copied{version_, width, height, reloaded};
}

void LivePanel::new_frame(uint64_t number, bool resized) {
  if (resized) {
    std::lock_guard lock(mutex_);
    state_changed_locked();  // the state answer gives the size
  }
  // Frame waiters are told of every frame; the panel lock is taken only for a resize.
  waiters_.changed(Watch::Frame, number);
}

PanelStatus LivePanel::status() {
  std::lock_guard lock(mutex_);
  PanelStatus status = status_;
  // Pages get the load version, the number their edits send back, not the update counter.
  status.version = loaded_at_;
  for (const std::string& fault : faults_) {
    // Faults follow any load error, one per line, such as "x\nupdating the panel failed: y".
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

void LivePanel::tick_locked() {
  // A press whose lease ran out is released before the modules' update, so the gauge sees the
  // button up this beat.
  pointer_.release_if_lapsed();
  session_.host().tick();
  recorder_.tick();
  ++ticks_;
  harvest_events_locked();
  changed_locked();
}

void LivePanel::harvest_events_locked() {
  // With no new events the state waiters are not woken; a plain tick only bumps the version.
  if (session_.host().events().empty()) return;
  for (const KeyEvent& event : session_.host().events()) {
    recorder_.event(event);
    // An event equal to the newest entry gets a new serial and a higher count instead of a new
    // entry.
    if (!events_.empty() && events_.front().event == event) {
      events_.front().serial = ++event_serial_;
      ++events_.front().count;
      continue;
    }
    events_.push_front({++event_serial_, event});
    // Newest entries are kept at the front; past kLoggedEvents the oldest is dropped.
    if (events_.size() > kLoggedEvents) events_.pop_back();
  }
  session_.host().clear_events();
  state_changed_locked();
}

uint64_t LivePanel::ticks() {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void LivePanel::run_updates(int count) {
  std::lock_guard lock(mutex_);
  // A count of zero or less runs nothing; updates_ahead_ is left alone, so the clock still runs
  // its own beats.
  for (int i = 0; i < count; ++i) tick_locked();
}

std::vector<LoggedEvent> LivePanel::recent_events() {
  std::lock_guard lock(mutex_);
  return {events_.begin(), events_.end()};
}

bool LivePanel::night() {
  std::lock_guard lock(mutex_);
  return night_;
}

void LivePanel::set_night(bool night) {
  std::lock_guard lock(mutex_);
  night_ = night;
  state_changed_locked();
}

bool LivePanel::outline_mouse() {
  std::lock_guard lock(mutex_);
  return outline_mouse_;
}

void LivePanel::set_outline_mouse(bool on) {
  std::lock_guard lock(mutex_);
  outline_mouse_ = on;
  state_changed_locked();
}

// A gauge a click box took shows it now: the next update runs at once.
void LivePanel::pointer_acted_locked(const PointerResult& result) {
  // A box that answered changes the picture, so it is drawn again.
  if (result.answered) changed_locked();
  // The wish is taken even when the limit is reached; then the gauge waits for the clock's next
  // beat.
  if (pointer_.take_update_wanted() && updates_ahead_ < kMostUpdatesAhead) {
    ++updates_ahead_;
    tick_locked();
  }
  harvest_events_locked();
}

PointerResult LivePanel::click(double x, double y, bool right_button) {
  std::lock_guard lock(mutex_);
  // Hit against the layout as drawn now, so a click after a reload finds the new boxes.
  PointerResult result = pointer_.click(renderer_->layout(session_), x, y, right_button);
  pointer_acted_locked(result);
  return result;
}

PointerResult LivePanel::press(double x, double y) {
  std::lock_guard lock(mutex_);
  PointerResult result = pointer_.press(renderer_->layout(session_), x, y);
  pointer_acted_locked(result);
  return result;
}

bool LivePanel::renew_press() {
  std::lock_guard lock(mutex_);
  return pointer_.renew_press();
}

void LivePanel::release() {
  std::lock_guard lock(mutex_);
  pointer_.release();
}

void LivePanel::set_press_lease(std::chrono::milliseconds lease) {
  std::lock_guard lock(mutex_);
  pointer_.set_press_lease(lease);
}

// Hovering never bumps the version or runs an early update.
PointerResult LivePanel::hover(double x, double y) {
  std::lock_guard lock(mutex_);
  return pointer_.hover(renderer_->layout(session_), x, y);
}

}  // namespace host::serve
