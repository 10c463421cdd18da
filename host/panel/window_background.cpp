/*
 * Finds a window's day background as Windows would find it, relative to the panel folder, and
 * refuses names that climb more than one folder up. It reads only the picture's size from the
 * bitmap header and looks for a _night, then a _lit, variant. read_background_pixels decodes the
 * whole picture later. Both functions read the file through read_bitmap_file, which caps it at 64
 * MB and turns read failures into std::runtime_error.
 */
#include "panel/window_background.h"

#include <filesystem>
#include <span>

#include "util/file_reading.h"
#include "modfile/byte_reader.h"
#include "modfile/dib.h"
#include "panel/windows_path.h"

namespace host {

namespace {
// A 4096 x 4096 picture at 32 bits is 64 MB; a bitmap file is never larger.
constexpr size_t kMaxBitmapFile = 64u << 20;

std::string read_bitmap_file(const std::string& path) {
  try {
    return read_bounded_file(path, kMaxBitmapFile, "a bitmap");
  } catch (const FileReadError& e) {
    // Rethrown as std::runtime_error so that callers of read_background_pixels only ever see that
    // type, with the same message.
    throw std::runtime_error(e.what());
  }
}

std::span<const uint8_t> bytes_of(const std::string& file) {
  return {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
}

// "panel\main.bmp" -> "panel\main_night.bmp"
std::string variant(const std::string& written, const char* suffix) {
  const size_t folder_end = written.find_last_of("\\/");
  const size_t dot = written.rfind('.');
  // With no dot, or with the last dot inside a folder name, the suffix goes at the end:
  // "panel.x\main" becomes "panel.x\main_night".
  if (dot == std::string::npos || (folder_end != std::string::npos && dot < folder_end)) return written + suffix;
  return written.substr(0, dot) + suffix + written.substr(dot);
}
}  // namespace

std::optional<WindowBackground> find_window_background(const std::string& panel_folder, const std::string& written,
                                                       std::string& problem) {
  // "..\panel.common\main.bmp" reaches a sibling of the panel folder; the aircraft's folder is as far as it goes.
  if (folders_climbed(written) > 1) {
    std::error_code error;
    // absolute() may fail; the error is checked in the message below, which then falls back to
    // naming panel_folder + "/..".
    std::filesystem::path folder = std::filesystem::absolute(panel_folder.empty() ? "." : panel_folder, error).lexically_normal();
    // A trailing separator leaves an empty filename after normalizing, so parent_path() is taken
    // here first. The message then names the folder above the panel folder, not the panel folder
    // itself.
    if (!folder.has_filename()) folder = folder.parent_path();  // "panel/" is "panel"
    problem = "background '" + written + "' leaves the aircraft's folder (" +
              (error ? panel_folder + "/.." : folder.parent_path().string()) + ")";
    return std::nullopt;
  }
  const std::optional<std::string> day = find_as_windows_does(panel_folder, written);
  if (!day) {
    problem = "background '" + written + "' not found in " + (panel_folder.empty() ? "." : panel_folder);
    return std::nullopt;
  }
  WindowBackground background;
  background.day = *day;
  try {
    const std::string file = read_bitmap_file(*day);
    // Only the size is read here, so a broken header is reported at load time while the pixels
    // stay undecoded.
    const modfile::BitmapSize size = modfile::read_bitmap_size(bytes_of(file), *day);
    background.width = size.width;
    background.height = size.height;
  } catch (const std::exception& e) {
    problem = std::string("background unreadable: ") + e.what();
    return std::nullopt;
  }
  // _night wins over _lit, and the loop stops at the first one found. Finding neither leaves night
  // empty and is not a problem.
  for (const char* suffix : {"_night", "_lit"}) {
    if (auto night = find_as_windows_does(panel_folder, variant(written, suffix))) {
      background.night = *night;
      break;
    }
  }
  return background;
}

BackgroundPixels read_background_pixels(const std::string& path) {
  const std::string file = read_bitmap_file(path);
  modfile::Image image = modfile::decode_dib(bytes_of(file), path);
  return {image.width, image.height, std::move(image.rgb)};
}

}  // namespace host
