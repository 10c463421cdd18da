// Files named the way panel files name them: Windows finds "Panel\Main.BMP"
// and "sub\LubePress" whatever the case of the names on disk, with either
// slash between folders. Here the names are matched one folder at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The file `relative` names under `folder` ("..", "." and both slashes
// allowed; ".." takes away the name before it), or nullopt when there is
// none. A name that matches exactly wins over one that matches only without
// regard to case.
std::optional<std::string> find_as_windows_does(const std::string& folder, std::string_view relative);
// The same for a file or a folder.
std::optional<std::string> find_entry_as_windows_does(const std::string& folder, std::string_view relative);

// How many folders `relative` climbs above the folder it is taken from, at
// its highest: "..\x" 1, "a\..\..\x" 1, "a\..\x" 0. ".." is taken by the
// names as written, as Windows does, never through a link. A path from an
// author's file stays inside its root when it climbs no higher than the root
// lies above the folder it is taken from.
int folders_climbed(std::string_view relative);

}  // namespace host
