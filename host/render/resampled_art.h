// Bitmaps stretched to a picture's pixels once for where they are drawn, and
// kept: drawn again at a whole-pixel offset they are copied, never resampled.
// That makes drawing faster, and it makes a part of a picture drawn again
// come out exactly as the whole picture has it: cairo fits the arithmetic of
// each resampling to the part of the picture it draws, which moves pixels by
// a last bit. What is kept follows from the bitmap and its placement alone,
// so dropping it (past a memory budget) changes no pixel.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <map>

#include "panel_layout.h"

namespace host {

// The whole pixels that a `width` x `height` bitmap at (x, y) in user space,
// under `matrix` (user to device), may touch, bilinear filtering's reach
// included.
PixelRect device_pixels(const cairo_matrix_t& matrix, double x, double y, double width, double height);

class ResampledArt {
 public:
  static constexpr size_t kBudgetBytes = size_t(256) << 20;

  ResampledArt() = default;
  ~ResampledArt() { clear(); }
  ResampledArt(const ResampledArt&) = delete;
  ResampledArt& operator=(const ResampledArt&) = delete;

  // Paints `bitmap` (bilinear, pure black already see-through) at (0, 0) of
  // the context's user space, clipped as the context is.
  void paint(cairo_t* cr, cairo_surface_t* bitmap);
  void clear();
  size_t bytes() const { return bytes_; }

 private:
  struct Key {
    const cairo_surface_t* bitmap;
    std::array<double, 6> matrix;
    std::array<int, 4> at;
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, cairo_surface_t*> kept_;
  size_t bytes_ = 0;
};

}  // namespace host
