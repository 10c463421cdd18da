/*
 * Compares two cairo images pixel by pixel and reads and writes the PNG files they are stored in.
 * compare_pictures and mark_differences both go through each_pixel, which reads the two images
 * through Pixels and asks differs for every pixel of their common area. encode_png and decode_png
 * move images to and from bytes through cairo's stream calls; when decoding fails, chunk_damage
 * walks the file's chunks itself to say which one is cut short or fails its checksum. png_size
 * reads only the header.
 */
#include "picture_compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace host {

namespace {

// One row of pixels as 0xAARRGGBB, premultiplied as cairo keeps them; an
// RGB24 picture (a PNG without alpha reads so) is opaque.
struct Pixels {
  explicit Pixels(cairo_surface_t* image)
      : data(cairo_image_surface_get_data(image)),
        stride(cairo_image_surface_get_stride(image)),
        opaque(cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24) {
    // Flushing makes any drawing cairo has pending land in memory before the pixels are read.
    cairo_surface_flush(image);
  }
  uint32_t at(int x, int y) const {
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
    // An RGB24 pixel's top byte carries no alpha, so it is forced to opaque and compares equal to
    // an opaque ARGB32 pixel of the same colour.
    return opaque ? pixel | 0xFF000000u : pixel;
  }
  unsigned char* data;
  int stride;
  bool opaque;
};

bool differs(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    // All four bytes are checked, alpha included: with tolerance 2, 0xFF808080 against 0xFF838080
    // differs by 3 in red and so differs.
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return true;
  }
  return false;
}

// Calls `visit(x, y, differs)` for every pixel.
template <typename Visit>
void each_pixel(cairo_surface_t* stored, cairo_surface_t* drawn, int tolerance, Visit visit) {
  const Pixels a(stored), b(drawn);
  // Only the area both images share is visited.
  const int width = std::min(cairo_image_surface_get_width(stored), cairo_image_surface_get_width(drawn));
  const int height = std::min(cairo_image_surface_get_height(stored), cairo_image_surface_get_height(drawn));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) visit(x, y, differs(a.at(x, y), b.at(x, y), tolerance));
  }
}

cairo_status_t append_bytes(void* sink, const unsigned char* data, unsigned length) {
  static_cast<std::string*>(sink)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngReader {
  std::string_view rest;
};

// Asking for more bytes than remain fails the read, and cairo then gives back an error surface.
cairo_status_t read_bytes(void* source, unsigned char* data, unsigned length) {
  auto* reader = static_cast<PngReader*>(source);
  if (reader->rest.size() < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(reader->rest.data(), length, data);
  reader->rest.remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

uint32_t crc32(std::string_view bytes) {
  // The checksum PNG stores after each chunk, with its 256-entry table built once on the first
  // call.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t word_at(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // A big-endian word; the caller ensures four bytes are there.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

// What is wrong with the file's chunks, which cairo does not say: it reports
// any damage libpng finds as running out of memory.
std::optional<std::string> chunk_damage(std::string_view png) {
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
  if (!png.starts_with(kSignature)) return "no PNG signature";
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so the next one
  // starts 12 + length bytes on.
  for (size_t at = kSignature.size();;) {
    if (png.size() - at < 12) return "cut short at byte " + std::to_string(png.size()) + ", before its IEND chunk";
    const uint32_t length = word_at(png, at);
    const std::string type(png.substr(at + 4, 4));
    // Written as a subtraction from what is left, so a huge length cannot overflow at + 12 +
    // length.
    if (length > png.size() - at - 12) {
      return "cut short in its " + type + " chunk at byte " + std::to_string(at) + " (" + std::to_string(length) + " bytes of data, " +
             std::to_string(png.size() - at - 12) + " left)";
    }
    // The checksum covers the type and the data, not the length.
    if (crc32(png.substr(at + 4, 4 + length)) != word_at(png, at + 8 + length)) {
      return "its " + type + " chunk at byte " + std::to_string(at) + " fails its checksum";
    }
    if (type == "IEND") return std::nullopt;
    at += 12 + length;
  }
}

}  // namespace

PictureDifference compare_pictures(cairo_surface_t* stored, cairo_surface_t* drawn, int tolerance) {
  PictureDifference difference;
  // Starting at INT32_MAX lets the first differing pixel set left and top through min; they go
  // back to 0 when no pixel differs.
  difference.left = difference.top = INT32_MAX;
  each_pixel(stored, drawn, tolerance, [&](int x, int y, bool differing) {
    if (!differing) return;
    ++difference.pixels;
    difference.left = std::min(difference.left, x);
    difference.top = std::min(difference.top, y);
    difference.right = std::max(difference.right, x);
    difference.bottom = std::max(difference.bottom, y);
  });
  if (difference.pixels == 0) difference.left = difference.top = 0;
  return difference;
}

cairo_surface_t* mark_differences(cairo_surface_t* stored, cairo_surface_t* drawn, int tolerance) {
  const int width = cairo_image_surface_get_width(drawn), height = cairo_image_surface_get_height(drawn);
  cairo_surface_t* marked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  Pixels out(marked);
  const Pixels source(drawn);
  each_pixel(stored, drawn, tolerance, [&](int x, int y, bool differing) {
    uint32_t& pixel = reinterpret_cast<uint32_t*>(out.data + size_t(y) * size_t(out.stride))[x];
    if (differing) {
      pixel = 0xFFFF0000u;
      return;
    }
    // A third of the brightness, in grey, so that the red stands out on any panel.
    const uint32_t p = source.at(x, y);
    // The weights add up to 256, so the sum divided by 256 is a 0..255 brightness, then a third is
    // taken: white gives 255 / 3 = 85.
    const uint32_t grey = (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) / 256 / 3;
    pixel = 0xFF000000u | grey << 16 | grey << 8 | grey;
  });
  cairo_surface_mark_dirty(marked);
  return marked;
}

std::string encode_png(cairo_surface_t* image) {
  std::string png;
  cairo_surface_write_to_png_stream(image, append_bytes, &png);
  return png;
}

std::optional<std::pair<int, int>> png_size(std::string_view png) {
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
  // The signature takes 8 bytes, then the IHDR chunk's length and type, so its width and height
  // are the big-endian words at bytes 16 and 20.
  if (png.size() < 24 || png.substr(0, 8) != kSignature || png.substr(12, 4) != "IHDR") return std::nullopt;
  const auto word = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(png[at + i]);
    return value;
  };
  if (word(16) > INT32_MAX || word(20) > INT32_MAX) return std::nullopt;
  return std::pair{int(word(16)), int(word(20))};
}

cairo_surface_t* decode_png(std::string_view png, std::string& why) {
  PngReader reader{png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
  // A failed decode still gives a surface, which has to be destroyed; the chunks are walked only
  // then, to explain the failure.
  if (const cairo_status_t status = cairo_surface_status(image); status != CAIRO_STATUS_SUCCESS) {
    const auto damage = chunk_damage(png);
    why = damage ? *damage + " (cairo: " + cairo_status_to_string(status) + ")"
                 : std::string("its pixels do not decode (cairo: ") + cairo_status_to_string(status) + ")";
    cairo_surface_destroy(image);
    return nullptr;
  }
  return image;
}

}  // namespace host
