#include "painter.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "png_encoder.h"
#include "server_threads.h"

namespace host::serve {

namespace {

struct PngStream {
  std::string& png;
  const std::function<bool()>& give_up;
};

// Cairo's encoder ends at the first write that fails.
cairo_status_t append_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<PngStream*>(closure);
  if (stream->give_up()) return CAIRO_STATUS_WRITE_ERROR;
  try {
    stream->png.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;  // no exception may cross cairo's frames
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<const std::string> Painter::encode_locked(cairo_surface_t* image) const {
  const std::function<bool()> give_up = [this] {
    if (while_encoding_) while_encoding_();
    return stopping_.load();
  };
  auto png = std::make_shared<std::string>();
  Encoded encoded = encode_png_quickly(image, *png, give_up);
  if (encoded == Encoded::Failed) {  // cairo's own encoder, slower and surer
    PngStream stream{*png, give_up};
    const cairo_status_t status = cairo_surface_write_to_png_stream(image, append_png_bytes, &stream);
    if (status != CAIRO_STATUS_SUCCESS && !stopping_) {
      throw std::runtime_error(std::string("the picture could not be encoded: ") + cairo_status_to_string(status));
    }
    encoded = status == CAIRO_STATUS_SUCCESS ? Encoded::Done : Encoded::GaveUp;
  }
  if (encoded == Encoded::GaveUp) throw PictureAbandoned();
  return png;
}

std::string picture_size_refusal(int width, int height) {
  if (width <= kMaxPictureSide && height <= kMaxPictureSide && int64_t(width) * height <= kMaxServedPixels) return {};
  return "the visible windows would make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than " + std::to_string(kMaxPictureSide) + " a side or " + std::to_string(kMaxServedPixels) +
         " in all; hide some windows";
}

void Painter::start() {
  stopping_ = false;
  thread_.start([this](WorkerThread::Lock& lock) { return paint_step(lock); });
}

void Painter::stop() { thread_.stop(); }

void Painter::panel_changed(uint64_t version) {
  thread_.wake([&] { wanted_ = version; });
}

void Painter::page_watching() { thread_.wake(); }

// While a page is watching, each change is drawn as soon as it is made, so
// that a page waiting for the next picture gets it then. A page that asked
// for a picture lately counts as watching for a second after.
WorkerThread::Clock::time_point Painter::paint_step(WorkerThread::Lock& lock) {
  constexpr auto kWatchedAfterAsking = std::chrono::seconds(1);
  if (wanted_ == painted_) return WorkerThread::Clock::time_point::max();
  const auto asked_until = last_asked_ + kWatchedAfterAsking;
  if (!panel_.frame_awaited() && WorkerThread::Clock::now() >= asked_until) return WorkerThread::Clock::time_point::max();
  painted_ = wanted_;
  lock.unlock();
  bring_up_to_date();
  return WorkerThread::Clock::time_point::max();
}

Frame Painter::latest_frame() {
  std::lock_guard picture_lock(picture_mutex_);
  return latest_;
}

Frame Painter::frame(std::optional<uint64_t> shown, bool parts_welcome) {
  if (stopping_) throw PictureAbandoned();
  thread_.locked([this] { last_asked_ = std::chrono::steady_clock::now(); });
  // A page behind the latest picture gets that one as it is: drawing again
  // here would only make it wait.
  bool draw = true;
  if (shown) {
    std::lock_guard picture_lock(picture_mutex_);
    draw = latest_.number == 0 || *shown == latest_.number;
  }
  if (draw) bring_up_to_date();
  std::lock_guard picture_lock(picture_mutex_);
  // Nothing new for the page: no picture to encode (the answer waits, or says so).
  if (shown && *shown == latest_.number) return latest_;
  if (shown && parts_welcome && *shown < latest_.number) {
    if (std::optional<std::vector<PixelRect>> parts = parts_since_locked(*shown)) {
      Frame part = latest_;
      part.png = encode_parts_locked(*parts);
      part.parts = std::move(*parts);
      return part;
    }
  }
  if (!latest_.png) {
    cairo_surface_t* image = picture_.image();
    const bool drawn = image && cairo_image_surface_get_width(image) == latest_.width &&
                       cairo_image_surface_get_height(image) == latest_.height;
    // Refused before any picture was drawn: one black pixel.
    if (!drawn) image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    try {
      latest_.png = encode_locked(image);
    } catch (...) {
      if (!drawn) cairo_surface_destroy(image);
      throw;
    }
    if (!drawn) cairo_surface_destroy(image);
  }
  return latest_;
}

// What changed since frame `shown`, where every frame since is still known
// and the parts are clearly smaller than the whole: needles and switches move
// a few gauges at a time.
std::optional<std::vector<PixelRect>> Painter::parts_since_locked(uint64_t shown) const {
  if (recent_changes_.empty() || recent_changes_.front().from > shown) return std::nullopt;
  Damage changed({0, 0, latest_.width, latest_.height});
  for (const Change& change : recent_changes_) {
    if (change.to <= shown) continue;
    for (const PixelRect& part : change.parts) changed.add(part);
  }
  if (changed.empty() || changed.area() * 2 >= int64_t(latest_.width) * latest_.height) return std::nullopt;
  return changed.rects();
}

// The parts one under another in a single picture, each at the left.
std::shared_ptr<const std::string> Painter::encode_parts_locked(const std::vector<PixelRect>& parts) const {
  cairo_surface_t* sheet = cut_parts(picture_.image(), parts);
  std::shared_ptr<const std::string> png;
  try {
    png = encode_locked(sheet);
  } catch (...) {
    cairo_surface_destroy(sheet);
    throw;
  }
  cairo_surface_destroy(sheet);
  return png;
}

// The picture stays as last drawn and the page is told why; the next change
// tries again, in full.
Frame Painter::refuse_locked(const std::string& why) {
  picture_.forget();
  drawn_version_.reset();
  if (latest_.number == 0) {
    latest_ = {1, 1, 1, nullptr, {}};
    panel_.new_frame(latest_.number, false);
  }
  panel_.picture_fault(why);
  return latest_;
}

void Painter::set_before_drawing(std::function<void()> hook) {
  std::lock_guard picture_lock(picture_mutex_);
  before_drawing_ = std::move(hook);
}

void Painter::set_while_encoding(std::function<void()> hook) {
  std::lock_guard picture_lock(picture_mutex_);
  while_encoding_ = std::move(hook);
}

// One picture at a time, drawn from a copy of the panel: the panel's lock is
// held only while the copy is made, so the clock, the pointer and the page's
// requests never wait for a drawing.
Frame Painter::bring_up_to_date() {
  std::lock_guard picture_lock(picture_mutex_);
  if (stopping_) return latest_;  // a drawing begun now would only hold the stop up
  std::optional<PaintedPanel::Copied> painted;
  const KeptPicture::Drawn* done = nullptr;
  try {
    painted = panel_.copy_scene(scene_, also_, drawn_version_);
    if (!painted) return latest_;
    if (painted->reloaded) picture_.forget();  // new gauges, new pictures of them
    if (before_drawing_) before_drawing_();
    done = &picture_.draw(drawer_, scene_, also_);
  } catch (const std::exception& e) {
    return refuse_locked(e.what());
  }
  if (stopping_) {  // the drawing may have stopped half way: a picture drawn after a restart is drawn whole
    picture_.forget();
    return latest_;
  }
  drawn_version_ = painted->version;
  panel_.picture_fault({});
  const KeptPicture::Drawn& drawn = *done;
  if (drawn.changed.empty()) return latest_;
  // The panel's version, unless a refused picture already took that number.
  const uint64_t number = std::max(painted->version, latest_.number + 1);
  if (drawn.whole) {
    recent_changes_.clear();  // maybe a new shape: only the whole picture will do
  } else {
    recent_changes_.push_back({latest_.number, number, drawn.changed});
    if (recent_changes_.size() > kRecentFrames) recent_changes_.pop_front();
  }
  const bool resized = painted->width != latest_.width || painted->height != latest_.height;
  latest_ = {number, painted->width, painted->height, nullptr, {}};
  panel_.new_frame(number, resized);
  return latest_;
}

}  // namespace host::serve
