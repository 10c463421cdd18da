// The live panel's picture: kept, and brought up to date by the painter as
// the panel changes (or for a request) by drawing again only the gauges that
// changed; what changed with each frame is kept too, so that a page is sent
// only those parts. Encoded only when asked for. A picture that cannot be
// drawn leaves the last one shown, with the reason among the panel's problems.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "live_panel.h"
#include "png_encoder.h"
#include "server_threads.h"

namespace host::serve {

namespace {

cairo_status_t append_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<const std::string> encode(cairo_surface_t* image) {
  auto png = std::make_shared<std::string>();
  if (!encode_png_quickly(image, *png)) cairo_surface_write_to_png_stream(image, append_png_bytes, png.get());
  return png;
}

// Why a picture of this size is not drawn, or nothing when it may be.
std::string size_refusal(int width, int height) {
  if (width <= kMaxPictureSide && height <= kMaxPictureSide && int64_t(width) * height <= kMaxServedPixels) return {};
  return "the visible windows would make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than " + std::to_string(kMaxPictureSide) + " a side or " + std::to_string(kMaxServedPixels) +
         " in all; hide some windows";
}

}  // namespace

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
    const std::string failed = failure_of([this] { draw_frame(); });  // which says itself why a picture is refused
    lock.lock();
    if (!failed.empty()) fault_locked(Part::Picture, failed);
  }
}

Frame LivePanel::latest_frame() {
  std::lock_guard picture_lock(picture_mutex_);
  return latest_;
}

Frame LivePanel::frame(std::optional<uint64_t> shown, bool parts_welcome) {
  {
    std::lock_guard lock(mutex_);
    last_asked_ = std::chrono::steady_clock::now();
  }
  // A page behind the latest picture gets that one as it is: drawing again
  // here would only make it wait.
  bool draw = true;
  if (shown) {
    std::lock_guard picture_lock(picture_mutex_);
    draw = latest_.number == 0 || *shown == latest_.number;
  }
  if (draw) draw_frame();
  std::lock_guard picture_lock(picture_mutex_);
  // Nothing new for the page: no picture to encode (the answer waits, or says so).
  if (shown && *shown == latest_.number) return latest_;
  if (shown && parts_welcome && *shown < latest_.number) {
    if (std::optional<std::vector<PixelRect>> parts = parts_since(*shown)) {
      Frame part = latest_;
      part.png = encode_parts(*parts);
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
    latest_.png = encode(image);
    if (!drawn) cairo_surface_destroy(image);
  }
  return latest_;
}

// What changed since frame `shown`, where every frame since is still known
// and the parts are clearly smaller than the whole: needles and switches move
// a few gauges at a time.
std::optional<std::vector<PixelRect>> LivePanel::parts_since(uint64_t shown) {
  if (recent_parts_.empty() || recent_parts_.front().first > shown + 1) return std::nullopt;
  Damage changed;
  for (const auto& [number, parts] : recent_parts_) {
    if (number <= shown) continue;
    for (const PixelRect& part : parts) changed.add(part);
  }
  if (changed.empty() || changed.area() * 2 >= int64_t(latest_.width) * latest_.height) return std::nullopt;
  return changed.rects();
}

// The parts one under another in a single picture, each at the left.
std::shared_ptr<const std::string> LivePanel::encode_parts(const std::vector<PixelRect>& parts) {
  int width = 1, height = 0;
  for (const PixelRect& part : parts) width = std::max(width, part.width), height += part.height;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, std::max(1, height));
  cairo_surface_t* image = picture_.image();
  cairo_surface_flush(sheet);
  unsigned char* to = cairo_image_surface_get_data(sheet);
  const unsigned char* from = cairo_image_surface_get_data(image);
  const size_t to_stride = size_t(cairo_image_surface_get_stride(sheet));
  const size_t from_stride = size_t(cairo_image_surface_get_stride(image));
  int row = 0;
  for (const PixelRect& part : parts) {
    for (int y = 0; y < part.height; ++y, ++row) {
      std::memcpy(to + size_t(row) * to_stride, from + size_t(part.y + y) * from_stride + size_t(part.x) * 4,
                  size_t(part.width) * 4);
    }
  }
  cairo_surface_mark_dirty(sheet);
  std::shared_ptr<const std::string> png = encode(sheet);
  cairo_surface_destroy(sheet);
  return png;
}

// Drawn again with the next picture even when no update records a change
// there: a click itself may have changed what a gauge shows. Many clicks with
// no picture asked for in between are one rectangle.
void LivePanel::redraw_with_next_picture_locked(const LayoutRect& rect) {
  LayoutRect all = rect;
  if (clicked_since_drawn_.size() >= Damage::kMostRects) {
    for (const LayoutRect& r : clicked_since_drawn_) {
      const double right = std::max(all.x + all.width, r.x + r.width), bottom = std::max(all.y + all.height, r.y + r.height);
      all.x = std::min(all.x, r.x), all.y = std::min(all.y, r.y);
      all.width = right - all.x, all.height = bottom - all.y;
    }
    clicked_since_drawn_.clear();
  }
  clicked_since_drawn_.push_back(all);
}

// The picture stays as last drawn and the page is told why; the next change
// tries again, in full.
Frame LivePanel::refuse_picture_locked(const std::string& why) {
  picture_.forget();
  drawn_key_.reset();
  if (latest_.number == 0) {
    latest_ = {1, 1, 1, nullptr, {}};
    frame_number_ = 1;
    notify_waker();
  }
  fault_locked(Part::Picture, why);
  return latest_;
}

Frame LivePanel::draw_frame() {
  // One picture at a time, drawn with the session locked: the clock waits
  // only for what changed to be drawn.
  std::lock_guard picture_lock(picture_mutex_);
  std::lock_guard lock(mutex_);
  DrawnKey key{ticks_, changes_, status_.version, night_, outline_mouse_, visibility_locked()};
  if (drawn_key_ == key) return latest_;
  if (drawn_panel_version_ != status_.version) picture_.forget();  // new gauges, new pictures of them
  RenderOptions options;
  options.night = night_;
  options.outline_mouse = outline_mouse_;
  const KeptPicture::Drawn* drawn = nullptr;
  int width = 0, height = 0;
  try {
    const PanelLayout& laid_out = renderer_->layout(session_);
    width = std::max(1, laid_out.width), height = std::max(1, laid_out.height);
    if (const std::string refused = size_refusal(width, height); !refused.empty()) return refuse_picture_locked(refused);
    drawn = &picture_.draw(*renderer_, session_, options, clicked_since_drawn_);
  } catch (const std::exception& e) {
    return refuse_picture_locked(e.what());
  }
  clicked_since_drawn_.clear();
  drawn_key_ = std::move(key);
  drawn_panel_version_ = status_.version;
  fault_locked(Part::Picture, {});
  if (drawn->changed.empty()) return latest_;
  if (drawn->whole) {
    recent_parts_.clear();  // maybe a new shape: only the whole picture will do
  } else {
    recent_parts_.emplace_back(latest_.number + 1, drawn->changed);
    if (recent_parts_.size() > kRecentFrames) recent_parts_.pop_front();
  }
  const bool resized = width != latest_.width || height != latest_.height;
  latest_ = {latest_.number + 1, width, height, nullptr, {}};
  frame_number_ = latest_.number;
  if (resized) state_changed_locked();  // the state answer gives the size
  notify_waker();
  return latest_;
}

}  // namespace host::serve
