// A panel window's background bitmaps, found and checked when the panel loads
// so that a missing or broken picture is one warning at its line, and the
// window's shape can follow the picture's aspect. The pixels themselves are
// decoded only by whoever draws them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct WindowBackground {
  std::string day;    // the picture file, found
  std::string night;  // its _night (or else _lit) variant; empty when there is none
  int width = 0, height = 0;  // the day picture's pixels
};

// The background `written` names (file= or file_1024=, relative to the
// panel's folder, as Windows finds it), or nullopt with `problem` saying why.
std::optional<WindowBackground> find_window_background(const std::string& panel_folder, const std::string& written,
                                                       std::string& problem);

// A background's pixels, 0x00RRGGBB top row first; throws std::runtime_error
// naming the file when it cannot be read.
struct BackgroundPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};
BackgroundPixels read_background_pixels(const std::string& path);

}  // namespace host
