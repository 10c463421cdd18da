// Stored pictures against drawn ones: a pixel differs when any channel,
// alpha too, is more than the tolerance apart, and the box holds them all.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/picture_compare.h"

namespace {

// Owns an ARGB32 cairo surface for one test and destroys it with the object; each test builds its
// own stored and drawn pair.
struct Image {
  cairo_surface_t* surface;
  Image(int width, int height, uint32_t fill) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // Cairo needs a flush before its pixel data is written directly; set() then marks the surface
    // dirty after each write.
    cairo_surface_flush(surface);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) set(x, y, fill);
  }
  ~Image() { cairo_surface_destroy(surface); }
  void set(int x, int y, uint32_t pixel) {
    // Rows lie stride bytes apart, which may be more than width * 4, so the row's offset comes
    // from the stride, computed in size_t.
    auto* row = cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface));
    reinterpret_cast<uint32_t*>(row)[x] = pixel;
    cairo_surface_mark_dirty(surface);
  }
};

TEST(PictureCompare, APixelDiffersPastTheToleranceInAnyChannel) {
  // Every channel of kBase, alpha included, is 0x80. With tolerance 8, 0x80808089 differs because
  // blue is 9 apart, 0x80777F80 because green is 9 below, and 0x89808080 because alpha is.
  // All-zero is 128 apart in each channel, within 255.
  constexpr uint32_t kBase = 0x80808080;
  struct Case {
    uint32_t pixel;
    int tolerance;
    bool differs;
  } const cases[] = {
      {kBase, 0, false},       {0x80808081, 0, true},  {0x80808088, 8, false}, {0x80808089, 8, true},
      {0x80807880, 8, false},  {0x80777F80, 8, true},  {0x89808080, 8, true},  {0x00000000, 255, false},
  };
  for (const Case& c : cases) {
    Image stored(9, 7, kBase), drawn(9, 7, kBase);
    // Only the pixel at 3,2 changes, so the count can only be 0 or 1.
    drawn.set(3, 2, c.pixel);
    const host::PictureDifference difference = host::compare_pictures(stored.surface, drawn.surface, c.tolerance);
    EXPECT_EQ(difference.pixels, c.differs ? 1u : 0u) << std::hex << c.pixel << " within " << std::dec << c.tolerance;
  }
}

TEST(PictureCompare, TheBoxHoldsEveryDifferingPixelAndTheMarksShowThem) {
  Image stored(40, 30, 0xFF204060), drawn(40, 30, 0xFF204060);
  for (auto [x, y] : {std::pair{5, 20}, {31, 4}, {12, 12}}) drawn.set(x, y, 0xFFFFFFFF);
  const host::PictureDifference difference = host::compare_pictures(stored.surface, drawn.surface, 8);
  EXPECT_EQ(difference.pixels, 3u);
  // The box spans the smallest and largest x and y of the three pixels: x from 5 to 31, y from 4
  // to 20, with right and bottom inclusive.
  EXPECT_EQ(std::tuple(difference.left, difference.top, difference.right, difference.bottom), std::tuple(5, 4, 31, 20));

  // The marked picture is a new surface that this test destroys at its end.
  cairo_surface_t* marked = host::mark_differences(stored.surface, drawn.surface, 8);
  const auto at = [&](int x, int y) {
    // Flushing before reading lets cairo finish any pending drawing into the data.
    cairo_surface_flush(marked);
    const auto* row = cairo_image_surface_get_data(marked) + size_t(y) * size_t(cairo_image_surface_get_stride(marked));
    return reinterpret_cast<const uint32_t*>(row)[x];
  };
  EXPECT_EQ(at(12, 12), 0xFFFF0000u);
  const uint32_t dimmed = at(0, 0);
  EXPECT_EQ(dimmed >> 24, 0xFFu);
  // An unchanged pixel comes out opaque and grey, with equal blue and green, and dark.
  EXPECT_EQ(dimmed & 0xFF, (dimmed >> 8) & 0xFF) << "grey";
  EXPECT_LT(dimmed & 0xFF, 0x40u) << "dimmed";
  cairo_surface_destroy(marked);
}

TEST(PictureCompare, AStoredPictureReadsBackAsDrawn) {
  Image drawn(5, 3, 0xFF102030);
  drawn.set(4, 2, 0x00000000);
  const std::string png = host::encode_png(drawn.surface);
  EXPECT_EQ(host::png_size(png), std::pair(5, 3));
  // Twenty bytes hold the 8-byte signature, IHDR's length and type, and the width, but not the
  // height.
  EXPECT_EQ(host::png_size(png.substr(0, 20)), std::nullopt);
  std::string why;
  cairo_surface_t* read = host::decode_png(png, why);
  ASSERT_NE(read, nullptr) << why;
  // At tolerance 0 the transparent pixel at 4,2 must survive the round trip as well.
  EXPECT_EQ(host::compare_pictures(read, drawn.surface, 0).pixels, 0u);
  cairo_surface_destroy(read);
  EXPECT_EQ(host::decode_png(png.substr(0, png.size() / 2), why), nullptr);
  EXPECT_FALSE(why.empty());
}

// A damaged picture is refused with what is wrong with it: cairo alone calls
// any damage libpng finds a want of memory.
TEST(PictureCompare, ADamagedPictureSaysWhatIsWrongWithIt) {
  const std::string png = host::encode_png(Image(5, 3, 0xFF102030).surface);
  // Each chunk starts with a 4-byte length before its type, so idat is the offset of the chunk
  // itself.
  const size_t idat = png.find("IDAT") - 4;
  std::string flipped = png;
  // Byte 10 falls within the chunk's data, past its length and type, so the stored CRC no longer
  // matches.
  flipped[idat + 10] = char(flipped[idat + 10] ^ 0xFF);
  // IEND is exactly 12 bytes (length, type and CRC, with no data), so this drops only that chunk.
  std::string no_end = png.substr(0, png.size() - 12);
  struct Case {
    std::string name, bytes, why;
  } const cases[] = {
      {"a byte flipped", flipped, "its IDAT chunk at byte " + std::to_string(idat) + " fails its checksum (cairo: "},
      {"cut in its data", png.substr(0, idat + 12), "cut short in its IDAT chunk at byte " + std::to_string(idat) + " ("},
      {"cut before its end", no_end, "cut short at byte " + std::to_string(no_end.size()) + ", before its IEND chunk (cairo: "},
      {"not a PNG file", "GIF89a", "no PNG signature (cairo: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(host::decode_png(c.bytes, why), nullptr);
    // rfind at 0 checks that `why` begins with the expected cause; cairo's own text follows it.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
}

}  // namespace
