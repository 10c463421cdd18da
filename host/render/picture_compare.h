// Pictures compared pixel by pixel, for scripts that keep a stored picture of
// a panel: how many pixels differ and where, and a picture that shows them.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct PictureDifference {
  size_t pixels = 0;  // pixels with a channel more than the tolerance apart
  // The smallest rectangle holding them, inclusive; meaningless when pixels is 0.
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Both pictures must be ARGB32 or RGB24 images of the same size.
PictureDifference compare_pictures(cairo_surface_t* stored, cairo_surface_t* drawn, int tolerance);

// The drawn picture dimmed to grey with each differing pixel in full red,
// opaque. The caller destroys it.
cairo_surface_t* mark_differences(cairo_surface_t* stored, cairo_surface_t* drawn, int tolerance);

// The picture as PNG file bytes; the same picture always gives the same bytes.
std::string encode_png(cairo_surface_t* image);

// The width and height a PNG file's header gives, without decoding it; nothing
// when the bytes do not start as a PNG file does.
std::optional<std::pair<int, int>> png_size(std::string_view png);

// The PNG file decoded, or nullptr with `why` saying what is wrong with it
// (a chunk cut short or failing its checksum) and cairo's reason. The caller destroys it.
cairo_surface_t* decode_png(std::string_view png, std::string& why);

}  // namespace host
