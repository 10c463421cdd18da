// A drawn picture for tests: pixels read as 0xRRGGBB, the surface freed with it.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace test_support {

struct Picture {
  cairo_surface_t* surface;
  explicit Picture(cairo_surface_t* s) : surface(s) { cairo_surface_flush(s); }
  ~Picture() { cairo_surface_destroy(surface); }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    const auto* row = cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface));
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  // Mean channel value over the middle of the picture, inside any dial.
  double brightness() const {
    double sum = 0;
    for (int y = height() / 4; y < height() * 3 / 4; ++y)
      for (int x = width() / 4; x < width() * 3 / 4; ++x) {
        const uint32_t p = at(x, y);
        sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      }
    return sum / (width() / 2 * (height() / 2));
  }
};

}  // namespace test_support
