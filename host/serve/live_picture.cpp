// The live panel's picture: drawn by the painter as the panel changes (or
// for a request), kept with what changed from frame to frame, and encoded
// only when asked for. A picture that cannot be drawn leaves the last one
// shown, with the reason among the panel's problems.
#include <cairo.h>

#include <algorithm>
#include <cmath>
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

// The picture stays as last drawn (one black pixel before any was) and the
// page is told why; the next change tries again, in full.
Frame LivePanel::refuse_picture_locked(const std::string& why) {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  cached_key_.reset();
  damage_.reset();
  if (cached_frame_.frame == 0) {
    cached_pixels_.assign(4, 0);
    cached_stride_ = 4;
    cached_frame_ = {1, 1, 1, nullptr, std::nullopt};
    frame_number_ = 1;
    notify_waker();
  }
  fault_locked(Part::Picture, why);
  return cached_frame_;
}

Frame LivePanel::draw_frame() {
  // One picture at a time; the session is locked only while drawing, so the
  // clock keeps ticking while the picture is compared.
  std::lock_guard picture_lock(picture_mutex_);
  std::optional<LayoutRect> clip;
  CacheKey key;
  {
    std::lock_guard lock(mutex_);
    key = {ticks_, changes_, status_.version, night_, outline_mouse_, visibility_locked()};
    if (cached_key_ == key) return cached_frame_;
    // Between updates only a clicked gauge changes: draw just that again.
    CacheKey only_clicked = key;
    if (cached_key_) only_clicked.changes = cached_key_->changes;
    if (surface_ && cached_key_ == only_clicked) clip = damage_;
    RenderOptions options;
    options.night = night_;
    options.outline_mouse = outline_mouse_;
    try {
      const PanelLayout& laid_out = renderer_->layout(session_);
      const int width = std::max(1, laid_out.width), height = std::max(1, laid_out.height);
      if (const std::string refused = size_refusal(width, height); !refused.empty()) return refuse_picture_locked(refused);
      if (surface_ && (cairo_image_surface_get_width(surface_) != width || cairo_image_surface_get_height(surface_) != height)) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
      }
      if (surface_) {
        renderer_->draw_session_into(surface_, session_, options, clip);
      } else {
        clip.reset();
        surface_ = renderer_->draw_session(session_, options);
      }
      if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
        return refuse_picture_locked("cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " pixels: " + cairo_status_to_string(status));
      }
    } catch (const std::exception& e) {
      return refuse_picture_locked(e.what());
    }
    damage_.reset();
    fault_locked(Part::Picture, {});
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
    if (!part) {
      cached_key_ = std::move(key);
      return cached_frame_;
    }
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
  // Kept only now that the picture is drawn and copied: a draw that failed is tried again.
  cached_key_ = std::move(key);
  cached_stride_ = stride;
  cached_frame_ = {cached_frame_.frame + 1, width, height, nullptr, std::nullopt};
  frame_number_ = cached_frame_.frame;
  notify_waker();
  return cached_frame_;
}

}  // namespace host::serve
