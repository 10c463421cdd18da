#include "kept_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace host {

void Damage::add(PixelRect rect) {
  if (rect.empty()) return;
  // Two rectangles become their bounding box when it holds no more pixels
  // than the two do apart; the merged one may then take in another.
  for (size_t i = 0; i < rects_.size();) {
    const PixelRect merged = bounding(rects_[i], rect);
    if (merged.area() <= rects_[i].area() + rect.area()) {
      rect = merged;
      rects_[i] = rects_.back();
      rects_.pop_back();
      i = 0;
      continue;
    }
    ++i;
  }
  rects_.push_back(rect);
  if (rects_.size() > kMostRects) {
    const PixelRect all = bounds();
    rects_.assign(1, all);
  }
}

int64_t Damage::area() const {
  int64_t sum = 0;
  for (const PixelRect& rect : rects_) sum += rect.area();
  return sum;
}

PixelRect Damage::bounds() const {
  PixelRect all;
  for (const PixelRect& rect : rects_) all = bounding(all, rect);
  return all;
}

namespace {

// The smallest rectangle inside `rect` where the image's pixels differ from
// `before` (rect's rows, one after another); empty when none does.
PixelRect changed_within(const unsigned char* before, const unsigned char* image, int stride, const PixelRect& rect) {
  int top = -1, bottom = -1, left = rect.width, right = -1;
  const size_t row_bytes = size_t(rect.width) * 4;
  for (int y = 0; y < rect.height; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(before + size_t(y) * row_bytes);
    const auto* b = reinterpret_cast<const uint32_t*>(image + size_t(rect.y + y) * size_t(stride)) + rect.x;
    if (std::memcmp(a, b, row_bytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = rect.width - 1;
    while (x > right && a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) return {};
  return {rect.x + left, rect.y + top, right - left + 1, bottom - top + 1};
}

template <typename T>
uint64_t word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return uint64_t(reinterpret_cast<uintptr_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<uint64_t>(double(value));
  } else {
    return uint64_t(value);
  }
}

}  // namespace

KeptPicture::~KeptPicture() {
  if (image_) cairo_surface_destroy(image_);
}

void KeptPicture::sign(const PanelLayout& layout, const Renderer& renderer, const RenderOptions& options) {
  std::vector<uint64_t>& s = next_signature_;
  s.clear();
  const auto rect = [&s](const LayoutRect& r) {
    for (double v : {r.x, r.y, r.width, r.height}) s.push_back(word(v));
  };
  for (uint64_t v : {word(&renderer), renderer.art_generation(), word(options.night), word(options.outline_mouse),
                     word(options.scale), word(layout.width), word(layout.height)}) {
    s.push_back(v);
  }
  for (const LaidOutWindow& window : layout.windows) {
    s.push_back(word(window.index));
    rect(window.rect);
    for (double c : window.background) s.push_back(word(c));
    s.push_back(word(window.picture));
    for (const LaidOutGauge& g : window.gauges) {
      s.push_back(word(g.gauge));
      rect(g.rect);
    }
    for (const LaidOutMissing& m : window.missing) {
      s.push_back(word(m.missing));
      rect(m.rect);
    }
  }
}

const KeptPicture::Drawn& KeptPicture::draw(Renderer& renderer, Session& session, const RenderOptions& options,
                                            std::span<const LayoutRect> also) {
  const PanelLayout& layout = renderer.layout(session);
  const auto [width, height] = Renderer::picture_size(layout, options.scale);
  sign(layout, renderer, options);
  drawn_.whole = false;
  drawn_.changed.clear();  // its room kept from draw to draw
  drawn_.drawn_pixels = 0;
  const uint64_t looks_now = session.host().look_changes();
  if (!image_ || next_signature_ != layout_signature_) {
    if (!image_ || cairo_image_surface_get_width(image_) != width || cairo_image_surface_get_height(image_) != height) {
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      if (const cairo_status_t status = cairo_surface_status(image); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        throw HostError("cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels: " + cairo_status_to_string(status));
      }
      if (image_) cairo_surface_destroy(image_);
      image_ = image;
    }
    const PixelRect all{0, 0, width, height};
    renderer.draw_parts_into(image_, layout, options, std::span(&all, 1));
    cairo_surface_flush(image_);
    layout_signature_.swap(next_signature_);
    looks_drawn_ = looks_now;
    drawn_elements_.clear();
    drawn_.whole = true;
    drawn_.changed.push_back(all);
    drawn_.drawn_pixels = all.area();
    return drawn_;
  }
  damage_.clear();
  if (looks_now != looks_drawn_) {
    for (const LaidOutWindow& window : layout.windows) {
      for (const LaidOutGauge& g : window.gauges) {
        if (g.gauge->look_changed > looks_drawn_) damage_changed_elements(renderer, g, options.scale, width, height);
      }
    }
  }
  for (const LayoutRect& rect : also) damage_.add(pixels_touched(rect, options.scale, width, height));
  looks_drawn_ = looks_now;
  if (damage_.empty()) return drawn_;
  take_in_whole(renderer, layout, options, width, height);
  draw_damage(renderer, layout, options);
  return drawn_;
}

// Where the changed elements were and are now; a gauge met for the first
// time since the whole picture was drawn, all of it.
void KeptPicture::damage_changed_elements(Renderer& renderer, const LaidOutGauge& g, double scale, int width, int height) {
  std::vector<DrawnElement>& drawn = drawn_elements_[g.gauge];
  const std::vector<ElementState>& elements = g.gauge->elements;
  const bool known = drawn.size() == elements.size();
  if (!known) {
    damage_.add(pixels_touched(g.rect, scale, width, height));
    drawn.resize(elements.size());
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    const ElementLook look = look_of(elements[i]);
    if (known && look == drawn[i].look) continue;
    const PixelRect now = renderer.element_pixels(*g.gauge, i, g.rect, scale);
    damage_.add(drawn[i].at);
    damage_.add(now);
    drawn[i] = {look, now};
  }
}

namespace {
bool inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}
}  // namespace

// Everything else is copied at whole pixels and comes out the same whatever
// part is drawn, but a needle is turned and resampled as it is drawn, and
// cairo fits that arithmetic to the part drawn: a needle the damage reaches
// is drawn again whole, in one rectangle, or its pixels could differ in the
// last bit from the whole picture's. So are the outlines of mouse
// rectangles, where they are drawn: a gauge they outline is drawn whole.
void KeptPicture::take_in_whole(Renderer& renderer, const PanelLayout& layout, const RenderOptions& options, int width,
                                int height) {
  const double scale = options.scale;
  const auto reached = [this](const PixelRect& rect) {
    return std::any_of(damage_.rects().begin(), damage_.rects().end(), [&](const PixelRect& d) { return d.overlaps(rect); });
  };
  const auto take_in = [&](const PixelRect& rect) {
    for (const PixelRect& damaged : damage_.rects()) {
      if (inside(rect, damaged)) return false;
    }
    if (!reached(rect)) return false;
    damage_.add(rect);
    return true;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const LaidOutWindow& window : layout.windows) {
      for (const LaidOutGauge& g : window.gauges) {
        const PixelRect gauge = pixels_touched(g.rect, scale, width, height);
        if (!reached(gauge)) continue;
        if (options.outline_mouse) {
          grew = take_in(gauge) || grew;
          continue;
        }
        for (size_t i = 0; i < g.gauge->elements.size(); ++i) {
          if (g.gauge->elements[i].view.needle()) grew = take_in(renderer.element_pixels(*g.gauge, i, g.rect, scale)) || grew;
        }
      }
    }
  }
}

void KeptPicture::draw_damage(Renderer& renderer, const PanelLayout& layout, const RenderOptions& options) {
  cairo_surface_flush(image_);
  const unsigned char* pixels = cairo_image_surface_get_data(image_);
  const int stride = cairo_image_surface_get_stride(image_);
  before_.resize(size_t(damage_.area()) * 4);
  unsigned char* kept = before_.data();
  for (const PixelRect& rect : damage_.rects()) {
    for (int y = 0; y < rect.height; ++y, kept += size_t(rect.width) * 4) {
      std::memcpy(kept, pixels + size_t(rect.y + y) * size_t(stride) + size_t(rect.x) * 4, size_t(rect.width) * 4);
    }
  }
  renderer.draw_parts_into(image_, layout, options, damage_.rects());
  cairo_surface_flush(image_);
  drawn_.drawn_pixels = damage_.area();
  kept = before_.data();
  for (const PixelRect& rect : damage_.rects()) {
    const PixelRect changed = changed_within(kept, pixels, stride, rect);
    if (!changed.empty()) drawn_.changed.push_back(changed);
    kept += size_t(rect.area()) * 4;
  }
}

}  // namespace host
