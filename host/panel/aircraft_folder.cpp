/*
 * Resolves a panel request to the panel.cfg to read. find_panel takes the first file from a panel
 * file, from a panel folder, or from an aircraft.cfg's [fltsim.N] panel= setting, then follows
 * each alias= in a panel's [fltsim] section until none is left. Both lookups read their file
 * through settings, which scans lines with the cfg text helpers. Names are looked up as Windows
 * would, in any case, and a name that climbs out of its folder is refused. same_file_key compares
 * resolved paths so that an alias loop is detected.
 */
#include "panel/aircraft_folder.h"

#include <filesystem>
#include <map>

#include "util/file_reading.h"
#include "panel/cfg_text.h"
#include "panel/panel_config.h"
#include "panel/windows_path.h"
#include "util/printable.h"

namespace host {

namespace {
namespace fs = std::filesystem;

// Far beyond any real aircraft.cfg or panel.cfg, as for the panel reader.
constexpr size_t kMostConfigBytes = 4 << 20;

struct Setting {
  std::string value;
  int line = 0;
};

// KEY of every section SECTION matches in a configuration file, by the section's name in lower case.
template <class SectionMatches>
std::map<std::string, Setting> settings(const std::string& path, std::string_view kind, const std::string& key,
                                        SectionMatches matches) {
  std::string text;
  try {
    text = read_bounded_file(path, kMostConfigBytes, kind);
  } catch (const FileReadError& e) {
    // Read failures surface as PanelError, the one error type callers of find_panel handle.
    throw PanelError(e.what());
  }
  std::map<std::string, Setting> found;
  std::string section;
  bool wanted = false;
  cfg::for_each_line(text, [&](int number, std::string_view line) {
    line = cfg::trim(cfg::strip_comment(line));
    if (line.starts_with('[')) {
      // The section name is what lies between '[' and the first ']'. Without a ']', find gives
      // npos, and npos - 1 as a length takes the rest of the line.
      section = cfg::lower(cfg::trim(line.substr(1, line.find(']') - 1)));
      wanted = matches(section);
      // A matching section is listed even when it lacks KEY: its value is empty and its line is 0.
      if (wanted) found.try_emplace(section);
      return;
    }
    const size_t equals = line.find('=');
    if (!wanted || equals == std::string_view::npos || cfg::lower(cfg::trim(line.substr(0, equals))) != key) return;
    Setting& setting = found[section];
    // Only the first KEY counts. A section name that appears again maps to the same entry, so a
    // later section of that name fills it only if no earlier one set KEY.
    if (setting.line == 0) setting = {std::string(cfg::trim(line.substr(equals + 1))), number};
  });
  return found;
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string parent_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// A folder as the user would find it: "../.." says little in a message.
std::string absolute_text(const std::string& folder) {
  std::error_code error;
  const fs::path absolute = fs::absolute(folder, error);
  if (error) return folder;
  std::string text = absolute.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The panel.cfg of a panel folder.
std::string panel_in(const std::string& folder, const std::string& why_there) {
  if (auto file = find_as_windows_does(folder, "panel.cfg")) return *file;
  throw PanelError(why_there + "no panel.cfg in " + printable(folder));
}

// The panel.cfg of the aircraft's [fltsim.N]: panel=NAME is the folder panel.NAME beside aircraft.cfg.
std::string panel_of_aircraft(const std::string& aircraft_cfg, std::optional<int> variant) {
  const auto variants = settings(aircraft_cfg, "an aircraft file", "panel", [](const std::string& section) {
    // Only "fltsim." followed by digits alone counts: "fltsim.1a" and a bare "fltsim." are
    // skipped.
    return section.starts_with("fltsim.") && section.size() > 7 && section.find_first_not_of("0123456789", 7) == std::string::npos;
  });
  // Without --variant, [fltsim.0] is wanted. If it is missing, the folder "panel" is used only
  // when the aircraft has no [fltsim.N] at all; otherwise the error lists the variants in the
  // map's string order, so 10 comes before 2.
  const int wanted = variant.value_or(0);
  std::string name;  // of the panel folder after "panel."
  std::string where = printable(aircraft_cfg) + ": ";
  if (const auto found = variants.find("fltsim." + std::to_string(wanted)); found != variants.end()) {
    name = found->second.value;
    if (found->second.line) where = printable(aircraft_cfg) + ":" + std::to_string(found->second.line) + ": [fltsim." + std::to_string(wanted) + "] panel=" + printable(name) + ": ";
  } else if (variant || !variants.empty()) {
    std::string known;
    for (const auto& [section, setting] : variants) known += (known.empty() ? "" : ", ") + section.substr(7);
    throw PanelError(printable(aircraft_cfg) + ": no [fltsim." + std::to_string(wanted) + "]" +
                     (known.empty() ? "" : "; its variants are " + known));
  }
  // An empty or absent panel= gives the folder "panel"; panel=Old gives "panel.Old".
  const std::string folder_name = name.empty() ? "panel" : "panel." + name;
  const std::string aircraft_folder = parent_of(aircraft_cfg);
  if (folders_climbed(folder_name) > 0) {
    throw PanelError(where + "the folder " + printable(folder_name) + " leaves the aircraft folder (" +
                     printable(absolute_text(aircraft_folder)) + ")");
  }
  const auto folder = find_entry_as_windows_does(aircraft_folder, folder_name);
  if (!folder || !is_folder(*folder)) throw PanelError(where + "no folder " + printable(folder_name) + " in " + printable(aircraft_folder));
  return panel_in(*folder, where);
}

// alias=PATH of the panel file's [fltsim] section, if it has one.
std::optional<Setting> alias_of(const std::string& panel_file) {
  auto found = settings(panel_file, "a panel file", "alias", [](const std::string& section) { return section == "fltsim"; });
  const auto alias = found.find("fltsim");
  if (alias == found.end() || alias->second.value.empty()) return std::nullopt;
  return alias->second;
}

std::string same_file_key(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  // When the path cannot be resolved, its absolute normalised form is used as the key, so
  // spellings of one path that differ only lexically still compare equal.
  return error ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

}  // namespace

std::string aircraft_config_beside(const std::string& panel_path) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(panel_path).parent_path();
  // A bare file name lies in the current folder, so its folder's parent is "..";
  // "Plane/panel/panel.cfg" looks in "Plane/panel/..", that is, Plane.
  const fs::path parent = folder.empty() ? fs::path("..") : folder / "..";
  return find_as_windows_does(parent.string(), "aircraft.cfg").value_or("");
}

std::string show_chain(const std::vector<std::string>& chain) {
  std::string text;
  for (const std::string& link : chain) text += (text.empty() ? "" : " -> ") + printable(link);
  return text;
}

PanelSource find_panel(const PanelRequest& request) {
  PanelSource source;
  std::string first;
  bool from_aircraft = false;
  if (request.panel.empty()) {
    if (request.aircraft.empty()) throw PanelError("no panel given");
    first = panel_of_aircraft(request.aircraft, request.variant);
    source.aircraft_file = request.aircraft;
    from_aircraft = true;
  } else if (is_folder(request.panel)) {
    if (auto aircraft = find_as_windows_does(request.panel, "aircraft.cfg")) {
      first = panel_of_aircraft(*aircraft, request.variant);
      source.aircraft_file = *aircraft;
      from_aircraft = true;
    } else {
      first = panel_in(request.panel, printable(request.panel) + " is neither an aircraft folder (no aircraft.cfg) nor a panel folder: ");
    }
  } else {
    first = request.panel;
  }
  // Checked once the first file is chosen: --variant is refused when the panel came as a file or
  // as a panel folder.
  if (request.variant && !from_aircraft) {
    throw PanelError(printable(request.panel) + ": --variant picks an [fltsim.N] of an aircraft folder, and this is a panel");
  }
  // An aircraft.cfg given outright wins over the one found beside the panel.
  if (!request.aircraft.empty()) source.aircraft_file = request.aircraft;
  else if (!from_aircraft) source.aircraft_file = aircraft_config_beside(first);

  source.chain = {first};
  // Every file met is remembered, so an alias back to any earlier file is a loop, not only one
  // back to the first.
  std::vector<std::string> seen = {same_file_key(first)};
  while (const std::optional<Setting> alias = alias_of(source.chain.back())) {
    const std::string& from = source.chain.back();
    const std::string where = printable(from) + ":" + std::to_string(alias->line) + ": alias=" + printable(alias->value) + ": ";
    // Checked before the next alias is followed. With kMostAliases at 8, a chain already 9 files
    // long (8 aliases followed) whose last file has another alias is refused.
    if (source.chain.size() > kMostAliases) {
      throw PanelError(where + "more than " + std::to_string(kMostAliases) + " aliases in a row: " + show_chain(source.chain));
    }
    // The panel folder's aircraft folder's parent: the folder that holds the aircraft folders.
    std::string aircraft_folders = (fs::path(parent_of(from)) / ".." / "..").lexically_normal().string();
    // lexically_normal leaves a trailing slash after "..", as in "Aircraft/". It is dropped for
    // messages and lookups, but a lone "/" is kept.
    if (aircraft_folders.size() > 1 && aircraft_folders.back() == '/') aircraft_folders.pop_back();
    // Save, its backup, Record and edit write beside the panel read: never outside the aircraft folders.
    if (folders_climbed(alias->value) > 0) {
      throw PanelError(where + "leaves the folder that holds the aircraft folders (" +
                       printable(absolute_text(aircraft_folders)) + ") (" + show_chain(source.chain) + ")");
    }
    const auto target = find_entry_as_windows_does(aircraft_folders, alias->value);
    if (!target) {
      throw PanelError(where + "no such file or folder in " + printable(aircraft_folders) + " (" + show_chain(source.chain) + ")");
    }
    // An alias naming a folder means that folder's panel.cfg.
    const std::string next = is_folder(*target) ? panel_in(*target, where) : *target;
    source.chain.push_back(next);
    const std::string key = same_file_key(next);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      throw PanelError(where + "the aliases go round in a loop: " + show_chain(source.chain));
    }
    seen.push_back(key);
  }
  source.panel_file = source.chain.back();
  return source;
}

}  // namespace host
