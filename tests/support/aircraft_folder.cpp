/*
 * Builds test fixtures on disk: write_bmp turns a colour callback into an uncompressed BMP file,
 * and AircraftFolder copies a named fixture folder into a fresh temporary directory, deletes it on
 * destruction, and fills its Gauges subfolder with symbolic links to the built modules. For 8-bit
 * files write_bmp reads every pixel twice, once to collect the palette and once to write palette
 * indices.
 */
#include "aircraft_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {
namespace fs = std::filesystem;

// Both helpers write the low bytes first, the little-endian order BMP headers use.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

void write_bmp(const fs::path& path, int width, int height, BmpDepth depth,
               const std::function<uint32_t(int x, int y)>& colour) {
  const int bits = int(depth);
  std::vector<uint32_t> palette;
  std::map<uint32_t, uint8_t> index;
  if (depth == BmpDepth::Palette8) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t c = colour(x, y) & 0xFFFFFF;
        // A colour already seen keeps its index, so a palette holds each colour once, in the order
        // met scanning rows top to bottom.
        if (index.count(c)) continue;
        if (palette.size() == 256) throw std::runtime_error("more than 256 colours for an 8-bit bitmap");
        index[c] = uint8_t(palette.size());
        palette.push_back(c);
      }
    }
  }
  // Rows are padded to a multiple of 4 bytes: a 3-pixel 24-bit row is (72 + 31) / 32 * 4 = 12
  // bytes, 9 of pixels and 3 of padding.
  const uint32_t stride = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
  // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
  // entry.
  const uint32_t pixels_at = 14 + 40 + 4 * uint32_t(palette.size());
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, pixels_at + stride * uint32_t(height));
  put32(out, 0);
  put32(out, pixels_at);
  put32(out, 40);
  put32(out, uint32_t(width));
  put32(out, uint32_t(height));  // bottom-up, as most files are
  put16(out, 1);
  put16(out, uint32_t(bits));
  put32(out, 0);
  put32(out, stride * uint32_t(height));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, uint32_t(palette.size()));
  put32(out, 0);
  // Written little-endian, 0xRRGGBB becomes blue, green, red and a zero byte, the order of a BMP
  // palette entry.
  for (uint32_t c : palette) put32(out, c);
  for (int y = height - 1; y >= 0; --y) {
    const size_t row_start = out.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y) & 0xFFFFFF;
      if (depth == BmpDepth::Palette8) {
        out.push_back(index[c]);
      } else {
        // Pixels are stored blue first; 32-bit files add a zero fourth byte.
        out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c >> 16));
        if (depth == BmpDepth::Rgb32) out.push_back(0);
      }
    }
    while (out.size() - row_start < stride) out.push_back(0);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

AircraftFolder::AircraftFolder(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / "aircraft-XXXXXX").string();
  // mkdtemp creates the folder and rewrites the XXXXXX in the string itself, so pattern then holds
  // the created path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  root_ = pattern;
  fs::copy(fs::path(TEST_DATA_DIR) / "aircraft" / name, root_, fs::copy_options::recursive);
}

AircraftFolder::~AircraftFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ignored);
}

std::string AircraftFolder::gauges(std::initializer_list<const char*> modules) const {
  const fs::path folder = root_ / "Gauges";
  for (const char* module : modules) {
    // The link keeps the module's own spelling and subfolder while the target is the lower-cased
    // file name: "sub/Tachometer" links Gauges/sub/Tachometer.gau to tachometer.gau in GAUGES_DIR.
    const fs::path link = folder / (std::string(module) + ".gau");
    std::string file = fs::path(module).filename().string();
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    fs::create_directories(link.parent_path());
    fs::create_symlink(fs::path(GAUGES_DIR) / (file + ".gau"), link);
  }
  return folder.string();
}

}  // namespace test_support
