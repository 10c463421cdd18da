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
#include "png_encoder.h"

namespace host::serve {

namespace {

cairo_status_t append_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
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
  editor_.emplace(PanelDocument::load(panel_path));
  PanelConfig config = parse_panel_config(editor_->text(), panel_path);
  last_good_ = config;
  session_.load_panel_config(std::move(config), {false, options_.aircraft}, warnings);
  renderer_ = std::make_unique<Renderer>();
  renderer_->set_screen(options_.screen);
  status_.version = 1;
  status_.warnings = session_.warnings();
  watch_loaded_locked();
  session_.aircraft().go_live();
  tick_locked();
}

LivePanel::~LivePanel() {
  stop();
  if (surface_) cairo_surface_destroy(surface_);
}

void LivePanel::start() {
  std::lock_guard lock(mutex_);
  if (clock_.joinable()) return;
  stopping_ = false;
  clock_ = std::thread([this] { run_clock(); });
  painter_ = std::thread([this] { run_painter(); });
  if (options_.watch_period.count() > 0) watcher_ = std::thread([this] { run_watcher(); });
}

void LivePanel::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  clock_wakeup_.notify_all();
  painter_wakeup_.notify_all();
  watcher_wakeup_.notify_all();
  if (clock_.joinable()) clock_.join();
  if (painter_.joinable()) painter_.join();
  if (watcher_.joinable()) watcher_.join();
}

LivePanel::Stamp LivePanel::stamp_of(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return {};
  Stamp stamp{true, 0, 0};
  stamp.modified = std::filesystem::last_write_time(path, error).time_since_epoch().count();
  stamp.size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, error) : 0;
  return stamp;
}

// Every file the panel was made from, as it is now.
void LivePanel::watch_loaded_locked() {
  watched_.clear();
  watched_.push_back({panel_path_, FileKind::Panel, stamp_of(panel_path_)});
  for (size_t i = 0; session_.panel() && i < session_.panel()->windows.size(); ++i) {
    if (const auto& background = session_.window_shape(i).background) {
      for (const std::string& path : {background->day, background->night}) {
        if (!path.empty()) watched_.push_back({path, FileKind::Background, stamp_of(path)});
      }
    }
  }
  const std::string aircraft = options_.aircraft.empty() ? aircraft_config_beside(panel_path_) : options_.aircraft;
  if (!aircraft.empty()) watched_.push_back({aircraft, FileKind::Aircraft, stamp_of(aircraft)});
  for (const std::string& path : session_.host().module_paths()) watched_.push_back({path, FileKind::Module, stamp_of(path)});
}

void LivePanel::run_watcher() {
  std::unique_lock lock(mutex_);
  while (!watcher_wakeup_.wait_for(lock, options_.watch_period, [this] { return stopping_; })) {
    lock.unlock();
    check_files();
    lock.lock();
  }
}

void LivePanel::check_files() {
  std::vector<Watched> files;
  {
    std::lock_guard lock(mutex_);
    files = watched_;
  }
  bool panel = false, modules = false, aircraft = false, backgrounds = false;
  for (const Watched& file : files) {
    if (stamp_of(file.path) == file.stamp) continue;
    panel |= file.kind == FileKind::Panel;
    modules |= file.kind == FileKind::Module;
    aircraft |= file.kind == FileKind::Aircraft;
    backgrounds |= file.kind == FileKind::Background;
  }
  if (!panel && !modules && !aircraft && !backgrounds) return;
  // Read outside the panel lock: the panel keeps running meanwhile.
  std::unique_lock disk(disk_mutex_, std::defer_lock);
  if (panel) disk.lock();
  std::optional<PanelDocument> fresh;
  std::string error;
  if (panel) {
    try {
      fresh = PanelDocument::load(panel_path_);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  std::lock_guard lock(mutex_);
  if (!error.empty()) {
    // Kept as it was, and looked at again with the next change.
    status_.error = error + " (the panel as last loaded stays)";
    for (Watched& file : watched_) {
      if (file.kind == FileKind::Panel) file.stamp = stamp_of(file.path);
    }
    state_changed_locked();
    return;
  }
  if (fresh && editor_->disk_read(std::move(*fresh)) != DocumentEditor::DiskChange::Replaced && !modules && !aircraft &&
      !backgrounds) {
    // The page shows what it showed: the same bytes again (the page's own
    // save, or a touch), or another program's change kept from its edits.
    status_.error.clear();
    watch_loaded_locked();
    state_changed_locked();
    return;
  }
  load_locked(parse_panel_config(editor_->text(), panel_path_), modules, aircraft);
}

void LivePanel::load_locked(PanelConfig config, bool modules_too, bool aircraft_too) {
  std::map<int, bool> visible;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) visible[window.index] = session_.window_visible(size_t(window.index));
  }
  press_held_ = false;
  recorder_.release();
  recorder_.panel_loaded_again();
  std::ostringstream ignored;  // the page shows them
  session_.clear_panel(modules_too);
  try {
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
  watch_loaded_locked();
  changed_locked();
  state_changed_locked();
}

PanelStatus LivePanel::status() {
  std::lock_guard lock(mutex_);
  PanelStatus status = status_;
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

std::vector<PaletteGauge> LivePanel::palette() {
  std::vector<std::string> modules;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(session_gauges_dir_, error)) {
    if (entry.path().extension() == ".gau") modules.push_back(entry.path().stem().string());
  }
  std::sort(modules.begin(), modules.end());
  std::lock_guard lock(mutex_);
  std::vector<PaletteGauge> gauges;
  for (const std::string& module : modules) {
    try {
      for (const GaugeView& gauge : session_.host().module(module).gauges()) {
        gauges.push_back({module, gauge.name, gauge.header->default_width_mm});
      }
    } catch (const std::exception&) {
      // A file that does not load as a module offers nothing.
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
    tick_locked();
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
  wake_waiters(Watch::Frame, 0, true);
  wake_waiters(Watch::State, 0, true);
}

void LivePanel::changed_locked() {
  ++changes_;
  painter_wakeup_.notify_all();
}

void LivePanel::state_changed_locked() {
  ++state_version_;
  wake_waiters(Watch::State, state_version_, false);
}

// While a page is watching, each update's picture is drawn as soon as the
// update is done, so that a page waiting for the next picture gets it then.
void LivePanel::run_painter() {
  std::unique_lock lock(mutex_);
  uint64_t painted = ticks_, painted_changes = changes_;
  auto watched = [this] {
    return frame_waiters_ > 0 || std::chrono::steady_clock::now() - last_asked_ < std::chrono::seconds(1);
  };
  for (;;) {
    painter_wakeup_.wait(lock, [&] { return stopping_ || ((ticks_ != painted || changes_ != painted_changes) && watched()); });
    if (stopping_) return;
    painted = ticks_;
    painted_changes = changes_;
    lock.unlock();
    draw_frame();
    lock.lock();
  }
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

std::vector<bool> LivePanel::visibility_locked() {
  std::vector<bool> visible;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) visible.push_back(session_.window_visible(size_t(window.index)));
  }
  return visible;
}

uint64_t LivePanel::state_version() { return state_version_; }

void LivePanel::when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake) {
  {
    std::lock_guard lock(waiters_mutex_);
    const uint64_t now = what == Watch::Frame ? frame_number_.load() : state_version_.load();
    if (now == seen) {
      waiters_.push_back({what, seen, std::chrono::steady_clock::now() + at_most, std::move(wake)});
      if (what == Watch::Frame) ++frame_waiters_;
      wake = nullptr;
    }
  }
  if (wake) {
    wake();
    return;
  }
  // A page waiting for the next picture is a page watching: the painter draws again.
  if (what == Watch::Frame) painter_wakeup_.notify_all();
}

void LivePanel::wake_all() {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(waiters_mutex_);
    waiters.swap(waiters_);
    frame_waiters_ = 0;
  }
  for (Waiter& waiter : waiters) waiter.wake();
}

void LivePanel::wake_waiters(Watch what, uint64_t now, bool expired_only) {
  const auto clock_now = std::chrono::steady_clock::now();
  std::lock_guard lock(waiters_mutex_);
  std::erase_if(waiters_, [&](Waiter& waiter) {
    if (waiter.what != what) return false;
    if (expired_only ? waiter.until > clock_now : waiter.seen == now) return false;
    if (what == Watch::Frame) --frame_waiters_;
    waiter.wake();
    return true;
  });
}

namespace {

std::shared_ptr<const std::string> encode(cairo_surface_t* image) {
  auto png = std::make_shared<std::string>();
  if (!encode_png_quickly(image, *png)) cairo_surface_write_to_png_stream(image, append_png_bytes, png.get());
  return png;
}

// The smallest rectangle holding every pixel that differs, or nothing when none does.
std::optional<FramePart> changed_part(const unsigned char* before, const unsigned char* after, int width, int height,
                                      int stride) {
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(before + size_t(y) * size_t(stride));
    const auto* b = reinterpret_cast<const uint32_t*>(after + size_t(y) * size_t(stride));
    if (std::memcmp(a, b, size_t(width) * 4) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = width - 1;
    while (x > right && a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) return std::nullopt;
  return FramePart{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

Frame LivePanel::frame(std::optional<uint64_t> shown) {
  {
    std::lock_guard lock(mutex_);
    last_asked_ = std::chrono::steady_clock::now();
  }
  // A page behind the latest picture gets that one as it is: drawing again
  // here would only make it wait.
  bool draw = true;
  if (shown) {
    std::lock_guard picture_lock(picture_mutex_);
    draw = cached_frame_.frame == 0 || *shown == cached_frame_.frame;
  }
  if (draw) draw_frame();
  std::lock_guard picture_lock(picture_mutex_);
  if (shown && *shown < cached_frame_.frame && !recent_parts_.empty() && recent_parts_.front().first <= *shown + 1) {
    int left = cached_frame_.width, top = cached_frame_.height, right = 0, bottom = 0;
    for (const auto& [number, part] : recent_parts_) {
      if (number <= *shown) continue;
      left = std::min(left, part.x), top = std::min(top, part.y);
      right = std::max(right, part.x + part.width), bottom = std::max(bottom, part.y + part.height);
    }
    const FramePart changed{left, top, right - left, bottom - top};
    // Where it is clearly smaller than the whole: needles and switches move a few gauges at a time.
    if (changed.width > 0 && changed.height > 0 &&
        size_t(changed.width) * size_t(changed.height) * 2 < size_t(cached_frame_.width) * size_t(cached_frame_.height)) {
      cairo_surface_t* piece = cairo_image_surface_create_for_data(
          cached_pixels_.data() + size_t(changed.y) * size_t(cached_stride_) + size_t(changed.x) * 4, CAIRO_FORMAT_ARGB32,
          changed.width, changed.height, cached_stride_);
      Frame part = cached_frame_;
      part.png = encode(piece);
      part.part = changed;
      cairo_surface_destroy(piece);
      return part;
    }
  }
  if (!cached_frame_.png) {
    cairo_surface_t* image = cairo_image_surface_create_for_data(cached_pixels_.data(), CAIRO_FORMAT_ARGB32,
                                                                 cached_frame_.width, cached_frame_.height, cached_stride_);
    cached_frame_.png = encode(image);
    cairo_surface_destroy(image);
  }
  return cached_frame_;
}

Frame LivePanel::draw_frame() {
  // One picture at a time; the session is locked only while drawing, so the
  // clock keeps ticking while the picture is compared.
  std::lock_guard picture_lock(picture_mutex_);
  std::optional<LayoutRect> clip;
  {
    std::lock_guard lock(mutex_);
    CacheKey key{ticks_, changes_, status_.version, night_, outline_mouse_, visibility_locked()};
    if (cached_key_ == key) return cached_frame_;
    // Between updates only a clicked gauge changes: draw just that again.
    CacheKey only_clicked = key;
    if (cached_key_) only_clicked.changes = cached_key_->changes;
    if (surface_ && cached_key_ == only_clicked) clip = damage_;
    damage_.reset();
    cached_key_ = std::move(key);
    RenderOptions options;
    options.night = night_;
    options.outline_mouse = outline_mouse_;
    const PanelLayout& laid_out = renderer_->layout(session_);
    if (surface_ && (cairo_image_surface_get_width(surface_) != std::max(1, int(std::ceil(laid_out.width))) ||
                     cairo_image_surface_get_height(surface_) != std::max(1, int(std::ceil(laid_out.height))))) {
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
    }
    if (surface_) {
      renderer_->draw_session_into(surface_, session_, options, clip);
    } else {
      clip.reset();
      surface_ = renderer_->draw_session(session_, options);
    }
  }
  cairo_surface_flush(surface_);
  const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const size_t bytes = size_t(stride) * size_t(height);
  const unsigned char* pixels = cairo_image_surface_get_data(surface_);
  const bool same_shape = cached_frame_.frame > 0 && width == cached_frame_.width && height == cached_frame_.height &&
                          stride == cached_stride_;
  std::optional<FramePart> part;
  if (same_shape) {
    // Only the redrawn rows can differ.
    int from = 0, to = height;
    if (clip) {
      from = std::clamp(int(std::floor(clip->y)), 0, height);
      to = std::clamp(int(std::ceil(clip->y + clip->height)), from, height);
    }
    const size_t offset = size_t(from) * size_t(stride);
    part = changed_part(cached_pixels_.data() + offset, pixels + offset, width, to - from, stride);
    if (!part) return cached_frame_;
    part->y += from;
    std::memcpy(cached_pixels_.data() + offset, pixels + offset, size_t(to - from) * size_t(stride));
  } else {
    cached_pixels_.assign(pixels, pixels + bytes);
  }
  if (part) {
    recent_parts_.emplace_back(cached_frame_.frame + 1, *part);
    if (recent_parts_.size() > kRecentParts) recent_parts_.pop_front();
  } else {
    recent_parts_.clear();  // a new shape: only the whole picture will do
  }
  cached_stride_ = stride;
  cached_frame_ = {cached_frame_.frame + 1, width, height, nullptr, std::nullopt};
  frame_number_ = cached_frame_.frame;
  wake_waiters(Watch::Frame, cached_frame_.frame, false);
  return cached_frame_;
}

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

std::vector<GaugeInfo> LivePanel::gauges() {
  std::lock_guard lock(mutex_);
  std::vector<std::string_view> lines;
  const std::string& text = editor_->text();
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line(text.data() + from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  std::vector<GaugeInfo> gauges;
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    for (const LaidOutGauge& g : window.gauges) {
      const Placement& p = g.gauge->placement;
      GaugeInfo info;
      info.name = gauge_name(*g.gauge);
      info.window = window.index;
      info.rect = g.rect;
      info.native_width = g.native_width, info.native_height = g.native_height;
      info.number = p.number, info.line = p.line;
      if (p.line > 0 && size_t(p.line) <= lines.size()) info.line_text = std::string(lines[size_t(p.line) - 1]);
      info.module = g.gauge->module_name;
      info.gauge = g.gauge->gauge->name;
      for (const PanelWindow& w : session_.panel() ? session_.panel()->windows : std::vector<PanelWindow>{}) {
        for (const GaugePlacement& placement : w.gauges) {
          if (w.index == window.index && placement.line == p.line) info.placed = placement;
        }
      }
      info.units = {(g.rect.x - window.rect.x) / window.scale_x, (g.rect.y - window.rect.y) / window.scale_y,
                    g.rect.width / window.scale_x, g.rect.height / window.scale_y};
      gauges.push_back(std::move(info));
    }
  }
  return gauges;
}

std::vector<WindowPlace> LivePanel::window_places() {
  std::lock_guard lock(mutex_);
  std::vector<WindowPlace> places;
  const std::optional<PanelConfig>& panel = session_.panel();
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    WindowPlace place{window.index, window.rect, window.scale_x, window.scale_y, 0, 0};
    for (size_t i = 0; panel && i < panel->windows.size(); ++i) {
      if (panel->windows[i].index != window.index) continue;
      place.units_width = session_.window_shape(i).size.width;
      place.units_height = session_.window_shape(i).size.height;
    }
    places.push_back(place);
  }
  return places;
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
    // A script's click waits for the next update: while recording, so does the
    // live panel, or two clicks between updates would not replay alike.
    if (!recorder_.recording()) session_.host().update(*hit.gauge);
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
    if (result.answered) recorder_.click(*result.gauge, result.gauge_x, result.gauge_y, right_button);
    answered_locked(*hit, result.answered);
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
