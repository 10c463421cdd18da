// Pictures for the page, encoded for speed rather than size: they travel over
// the loopback, and a new one is wanted with every update while needles move.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace host::serve {

enum class Encoded { Done, Failed, GaveUp };

// An opaque ARGB32 image as an RGB PNG; Failed (and `png` empty) when the
// encoder fails. `give_up`, asked between bands of a few rows, ends the
// encoding early (GaveUp, `png` empty): a large picture takes a good part
// of a second, which a server stopping should not wait for.
Encoded encode_png_quickly(cairo_surface_t* image, std::string& png, const std::function<bool()>& give_up = {});

}  // namespace host::serve
