#include "kept_picture.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

namespace host {

void Damage::add(PixelRect rect) {
  rect = intersection(rect, picture_);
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

bool rows_within(const PixelRect& rect, int width, int height) {
  const bool within = !rect.empty() && contains(PixelRect{0, 0, width, height}, rect);
  assert(within && "a part reaches past the picture");
  return within;
}

cairo_surface_t* cut_parts(cairo_surface_t* image, std::span<const PixelRect> parts) {
  int width = 1, height = 0;
  for (const PixelRect& part : parts) width = std::max(width, part.width), height += std::max(0, part.height);
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, std::max(1, height));
  cairo_surface_flush(image);
  cairo_surface_flush(sheet);
  unsigned char* to = cairo_image_surface_get_data(sheet);
  const unsigned char* from = cairo_image_surface_get_data(image);
  if (!to || !from) return sheet;  // cairo could not make it: an error surface, which encodes as none
  const size_t to_stride = size_t(cairo_image_surface_get_stride(sheet));
  const size_t from_stride = size_t(cairo_image_surface_get_stride(image));
  const int image_width = cairo_image_surface_get_width(image), image_height = cairo_image_surface_get_height(image);
  int row = 0;
  for (const PixelRect& part : parts) {
    if (!rows_within(part, image_width, image_height)) {
      row += std::max(0, part.height);  // left clear, and the rows after it where the page looks for them
      continue;
    }
    for (int y = 0; y < part.height; ++y, ++row) {
      std::memcpy(to + size_t(row) * to_stride, from + size_t(part.y + y) * from_stride + size_t(part.x) * 4,
                  size_t(part.width) * 4);
    }
  }
  cairo_surface_mark_dirty(sheet);
  return sheet;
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

void KeptPicture::sign(const Scene& scene, const SceneDrawer& drawer) {
  std::vector<uint64_t>& s = next_signature_;
  s.clear();
  const auto rect = [&s](const LayoutRect& r) {
    for (double v : {r.x, r.y, r.width, r.height}) s.push_back(word(v));
  };
  const RenderOptions& options = scene.options;
  for (uint64_t v : {word(&drawer), scene.source, scene.art_generation, word(options.night), word(options.outline_mouse),
                     word(options.scale), word(scene.width), word(scene.height)}) {
    s.push_back(v);
  }
  for (const SceneWindow& window : scene.windows) {
    s.push_back(word(window.index));
    rect(window.rect);
    for (double c : window.background) s.push_back(word(c));
    s.push_back(word(window.filled));
    s.push_back(std::hash<std::string>()(window.label));
    s.push_back(std::hash<std::string>()(window.picture_day));
    s.push_back(std::hash<std::string>()(window.picture_night));
    for (const SceneGauge& g : window.gauges) {
      s.push_back(word(g.id));
      rect(g.rect);
    }
    for (const SceneMissing& m : window.missing) {
      s.push_back(std::hash<std::string>()(m.label));
      rect(m.rect);
    }
  }
}

const KeptPicture::Drawn& KeptPicture::draw(SceneDrawer& drawer, const Scene& scene, std::span<const LayoutRect> also) {
  const RenderOptions& options = scene.options;
  const auto [width, height] = picture_pixels(scene.width, scene.height, options.scale);
  sign(scene, drawer);
  drawn_.whole = false;
  drawn_.changed.clear();  // its room kept from draw to draw
  drawn_.drawn_pixels = 0;
  const PixelRect all{0, 0, width, height};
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
    drawer.draw_parts_into(image_, scene, std::span(&all, 1));
    cairo_surface_flush(image_);
    layout_signature_.swap(next_signature_);
    looks_drawn_ = scene.look_changes;
    drawn_elements_.clear();
    drawn_.whole = true;
    drawn_.changed.push_back(all);
    drawn_.drawn_pixels = all.area();
    return drawn_;
  }
  damage_.set_picture(all);
  if (scene.look_changes != looks_drawn_) {
    for (const SceneWindow& window : scene.windows) {
      for (const SceneGauge& g : window.gauges) {
        if (g.look_changed > looks_drawn_) damage_changed_elements(g, options.scale);
      }
    }
  }
  for (const LayoutRect& rect : also) damage_.add(pixels_touched(rect, options.scale, width, height));
  looks_drawn_ = scene.look_changes;
  if (damage_.empty()) return drawn_;
  take_in_whole(scene);
  draw_damage(drawer, scene);
  return drawn_;
}

// Where the changed elements were and are now; a gauge met for the first
// time since the whole picture was drawn, all of it.
void KeptPicture::damage_changed_elements(const SceneGauge& g, double scale) {
  std::vector<DrawnElement>& drawn = drawn_elements_[g.id];
  const bool known = drawn.size() == g.elements.size();
  if (!known) {
    damage_.add(pixels_touched(g.rect, scale, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
    drawn.resize(g.elements.size());
  }
  for (size_t i = 0; i < g.elements.size(); ++i) {
    const SceneElement& element = g.elements[i];
    if (known && element.look == drawn[i].look) continue;
    const PixelRect now = element_pixels(g, element, scale);
    damage_.add(drawn[i].at);
    damage_.add(now);
    drawn[i] = {element.look, now};
  }
}

// Everything else is copied at whole pixels and comes out the same whatever
// part is drawn, but a needle is turned and resampled as it is drawn, and
// cairo fits that arithmetic to the part drawn: a needle the damage reaches
// is drawn again whole (as much of it as lies on the picture), in one
// rectangle, or its pixels could differ in the last bit from the whole picture's.
void KeptPicture::take_in_whole(const Scene& scene) {
  const double scale = scene.options.scale;
  const auto reached = [this](const PixelRect& rect) {
    return std::any_of(damage_.rects().begin(), damage_.rects().end(), [&](const PixelRect& d) { return d.overlaps(rect); });
  };
  const PixelRect picture = damage_.picture();
  const auto take_in = [&](PixelRect rect) {
    rect = intersection(rect, picture);  // as the damage holds it, or it would never be found inside
    for (const PixelRect& damaged : damage_.rects()) {
      if (contains(damaged, rect)) return false;
    }
    if (!reached(rect)) return false;
    damage_.add(rect);
    return true;
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const SceneWindow& window : scene.windows) {
      for (const SceneGauge& g : window.gauges) {
        const PixelRect gauge = intersection(pixels_touched(g.rect, scale, picture.width, picture.height), picture);
        if (!reached(gauge)) continue;
        for (const SceneElement& element : g.elements) {
          if (element.needle) grew = take_in(element_pixels(g, element, scale)) || grew;
        }
      }
    }
  }
}

void KeptPicture::draw_damage(SceneDrawer& drawer, const Scene& scene) {
  cairo_surface_flush(image_);
  const unsigned char* pixels = cairo_image_surface_get_data(image_);
  const int stride = cairo_image_surface_get_stride(image_);
  const int width = cairo_image_surface_get_width(image_), height = cairo_image_surface_get_height(image_);
  // Only the rectangles on the picture are drawn, kept and compared; the damage holds no other.
  std::vector<PixelRect>& rects = within_;
  rects.clear();
  for (const PixelRect& rect : damage_.rects()) {
    if (rows_within(rect, width, height)) rects.push_back(rect);
  }
  int64_t area = 0;
  for (const PixelRect& rect : rects) area += rect.area();
  before_.resize(size_t(area) * 4);
  unsigned char* kept = before_.data();
  for (const PixelRect& rect : rects) {
    for (int y = 0; y < rect.height; ++y, kept += size_t(rect.width) * 4) {
      std::memcpy(kept, pixels + size_t(rect.y + y) * size_t(stride) + size_t(rect.x) * 4, size_t(rect.width) * 4);
    }
  }
  drawer.draw_parts_into(image_, scene, rects);
  cairo_surface_flush(image_);
  drawn_.drawn_pixels = area;
  kept = before_.data();
  for (const PixelRect& rect : rects) {
    const PixelRect changed = changed_within(kept, pixels, stride, rect);
    if (!changed.empty()) drawn_.changed.push_back(changed);
    kept += size_t(rect.area()) * 4;
  }
}

}  // namespace host
