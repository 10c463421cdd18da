// Files named the way panel files name them: Windows finds "Panel\Main.BMP"
// and "sub\LubePress" whatever the case of the names on disk, with either
// slash between folders. Here the names are matched one folder at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The file `relative` names under `folder` ("..", "." and both slashes
// allowed), or nullopt when there is none. A name that matches exactly wins
// over one that matches only without regard to case.
std::optional<std::string> find_as_windows_does(const std::string& folder, std::string_view relative);
// The same for a file or a folder.
std::optional<std::string> find_entry_as_windows_does(const std::string& folder, std::string_view relative);

}  // namespace host
