// Which panel.cfg an author's folder means. A panel is named by its file, by
// its folder, or by the aircraft folder that holds it: aircraft.cfg's
// [fltsim.N] panel=NAME picks the folder panel.NAME (empty: panel), each name
// in any case. A panel.cfg whose [fltsim] section holds alias=PATH uses the
// panel at PATH instead, taken from the folder that holds the aircraft
// folders ("OtherPlane\panel", a folder or a file, either slash, any case);
// aliases are followed up to kMostAliases deep, and a loop is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr size_t kMostAliases = 8;

struct PanelRequest {
  std::string panel;           // a panel.cfg, a panel folder or an aircraft folder; empty: the aircraft's own panel
  std::string aircraft;        // an aircraft.cfg; empty: the aircraft folder's, else the one beside the panel's folder
  std::optional<int> variant;  // N of [fltsim.N], for an aircraft; 0 when not given
};

struct PanelSource {
  std::string panel_file;     // the panel.cfg to read, aliases followed
  std::string aircraft_file;  // the aircraft behind it; empty: none, the built-in aircraft
  // Every panel.cfg met, from the one named to panel_file: more than one when aliases were followed.
  std::vector<std::string> chain;
};

// Throws PanelError naming the folder, the aircraft.cfg line or the alias
// chain when no panel answers.
PanelSource find_panel(const PanelRequest& request);

// The aircraft.cfg an author ships with the panel file at `panel_path`: in
// the parent of the panel's folder (any case), or "" when there is none.
std::string aircraft_config_beside(const std::string& panel_path);

// "a -> b -> c"
std::string show_chain(const std::vector<std::string>& chain);

}  // namespace host
