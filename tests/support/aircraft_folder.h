// An author's aircraft folder for tests: the fixture's text files copied into
// a fresh temporary folder, window backgrounds written as BMP files in the
// depths real panels use, and a gauges folder laid out as authors have it
// (a subfolder, file names in another case) linking to the built modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

enum class BmpDepth { Palette8 = 8, Rgb24 = 24, Rgb32 = 32 };

// Writes a WIDTH x HEIGHT bitmap whose pixel (x, y), top row first, is
// colour(x, y) as 0xRRGGBB. An 8-bit file's palette holds the colours met,
// at most 256.
void write_bmp(const std::filesystem::path& path, int width, int height, BmpDepth depth,
               const std::function<uint32_t(int x, int y)>& colour);

class AircraftFolder {
 public:
  // Copies tests/data/aircraft/NAME into a new temporary folder.
  explicit AircraftFolder(const std::string& name);
  ~AircraftFolder();
  AircraftFolder(const AircraftFolder&) = delete;
  AircraftFolder& operator=(const AircraftFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string panel() const { return (root_ / "panel" / "panel.cfg").string(); }
  // A gauges folder with `modules` linked in as they are named here
  // ("sub/tachometer", "LUBEPRESS"), each to the built MODULE.gau.
  std::string gauges(std::initializer_list<const char*> modules) const;

 private:
  std::filesystem::path root_;
};

}  // namespace test_support
