#include "panel/windows_path.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace host {

namespace {
namespace fs = std::filesystem;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` called `name` in any case.
std::optional<fs::path> entry_in(const fs::path& folder, std::string_view name) {
  std::error_code error;
  if (fs::exists(folder / std::string(name), error)) return folder / std::string(name);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (same_ignoring_case(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

// The names of a relative path, without "." and empty ones, each ".." taking
// away the name before it as Windows does before it looks at the disk: what
// remains is a run of ".." and then the names to find.
std::vector<std::string_view> parts_of(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (!relative.empty()) {
    const size_t slash = relative.find_first_of("\\/");
    const std::string_view part = relative.substr(0, slash);
    if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
    else if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return parts;
}

// The folder holding `at`, by its name: a link named on the way is not followed back.
fs::path up(fs::path at) {
  if (!at.has_filename() && at.has_relative_path()) at = at.parent_path();  // "x/" is "x"
  const fs::path name = at.filename();
  if (name.empty() || name == "." || name == "..") return at / "..";
  const fs::path parent = at.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}
}  // namespace

int folders_climbed(std::string_view relative) {
  int depth = 0, highest = 0;
  while (!relative.empty()) {
    const size_t slash = relative.find_first_of("\\/");
    const std::string_view part = relative.substr(0, slash);
    if (part == "..") highest = std::min(highest, --depth);
    else if (!part.empty() && part != ".") ++depth;
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return -highest;
}

std::optional<std::string> find_as_windows_does(const std::string& folder, std::string_view relative) {
  const std::optional<std::string> found = find_entry_as_windows_does(folder, relative);
  std::error_code error;
  if (!found || !fs::is_regular_file(*found, error)) return std::nullopt;
  return found;
}

std::optional<std::string> find_entry_as_windows_does(const std::string& folder, std::string_view relative) {
  const std::vector<std::string_view> parts = parts_of(relative);
  if (parts.empty()) return std::nullopt;
  fs::path at = folder.empty() ? fs::path(".") : fs::path(folder);
  for (std::string_view part : parts) {
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    if (part == "..") {
      at = up(at);
      continue;
    }
    const auto found = entry_in(at, part);
    if (!found) return std::nullopt;
    at = *found;
  }
  std::error_code error;
  if (!fs::exists(at, error)) return std::nullopt;
  return at.lexically_normal().string();
}

}  // namespace host
