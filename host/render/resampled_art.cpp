/*
 * Stretches bitmaps to a picture's pixels and keeps each result, keyed by the bitmap, the full
 * user-to-device matrix and the on-picture pixel rectangle it covers. device_pixels bounds what a
 * placed bitmap may touch. paint either copies a bitmap straight through, when it sits at its own
 * size on whole pixels, or reuses or makes a resampled copy and pastes it unscaled. bytes_ counts
 * the memory held; when a new copy would pass the budget, everything kept is dropped first.
 */
#include "resampled_art.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

PixelRect device_pixels(const cairo_matrix_t& matrix, double x, double y, double width, double height) {
  // A source pixel beyond each edge, and a device pixel more: the filter's reach either way.
  double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
  // Four corners of the rectangle grown by one source pixel, so rotation or shear is bounded by
  // the corners' extremes.
  for (const double cx : {x - 1, x + width + 1}) {
    for (const double cy : {y - 1, y + height + 1}) {
      double dx = cx, dy = cy;
      cairo_matrix_transform_point(&matrix, &dx, &dy);
      left = std::min(left, dx), right = std::max(right, dx);
      top = std::min(top, dy), bottom = std::max(bottom, dy);
    }
  }
  // A degenerate or non-finite matrix yields an empty rectangle.
  if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom))) return {};
  const auto edge = [](double v) {
    constexpr double kFar = 1 << 29;  // beyond any picture, and far within an int
    return int(std::clamp(v, -kFar, kFar));
  };
  // One more device pixel each side. With the identity matrix and a 10 x 10 bitmap, the corners
  // run from -1 to 11, giving {-2, -2, 14, 14}.
  const int x0 = edge(std::floor(left) - 1), y0 = edge(std::floor(top) - 1);
  const int x1 = edge(std::ceil(right) + 1), y1 = edge(std::ceil(bottom) + 1);
  return {x0, y0, x1 - x0, y1 - y0};
}

void ResampledArt::clear() {
  for (auto& [key, surface] : kept_) cairo_surface_destroy(surface);
  kept_.clear();
  bytes_ = 0;
}

void ResampledArt::paint(cairo_t* cr, cairo_surface_t* bitmap) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // A bitmap at its own size on whole pixels is copied as it is.
  if (m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0)) {
    cairo_set_source_surface(cr, bitmap, 0, 0);
    cairo_paint(cr);
    return;
  }
  const int width = cairo_image_surface_get_width(bitmap), height = cairo_image_surface_get_height(bitmap);
  cairo_surface_t* target = cairo_get_target(cr);
  const PixelRect picture{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  // The reach is cut to the picture: x and y are raised to 0, while the right and bottom edges are
  // lowered to the picture's size.
  PixelRect at = device_pixels(m, 0, 0, width, height);
  // Only what lies on the picture: the rest would never show.
  const int right = std::min(at.x + at.width, picture.width), bottom = std::min(at.y + at.height, picture.height);
  at.x = std::max(at.x, 0), at.y = std::max(at.y, 0);
  at.width = right - at.x, at.height = bottom - at.y;
  if (at.empty() || width <= 0 || height <= 0) return;
  const Key key{bitmap, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, {at.x, at.y, at.width, at.height}};
  auto found = kept_.find(key);
  if (found == kept_.end()) {
    const size_t bytes = size_t(at.width) * size_t(at.height) * 4;
    // Past the budget, everything kept is dropped, not only the oldest entries.
    if (bytes_ + bytes > kBudgetBytes) clear();
    cairo_surface_t* resampled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height);
    cairo_t* c = cairo_create(resampled);
    cairo_matrix_t shifted = m;
    // Shifted, so that the layer's pixel (0, 0) is the picture's (at.x, at.y).
    shifted.x0 -= at.x, shifted.y0 -= at.y;
    cairo_set_matrix(c, &shifted);
    cairo_set_source_surface(c, bitmap, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
    cairo_paint(c);
    cairo_destroy(c);
    found = kept_.emplace(key, resampled).first;
    bytes_ += bytes;
  }
  cairo_save(cr);
  // Pasted with the identity matrix at whole-pixel (at.x, at.y), so it is copied and never
  // filtered again; the context's clip still applies.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, found->second, at.x, at.y);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace host
