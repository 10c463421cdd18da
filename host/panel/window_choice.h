// Which of a panel's windows and virtual-cockpit textures a picture shows.
// By default the windows visible at load; a panel whose windows are all
// popups shows every one of them instead, and one without 2D windows every
// texture that places a gauge, with a note saying so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panel/panel_config.h"

namespace host {

struct WindowRequest {
  std::vector<std::string> windows;  // NN of [WindowNN], or its ident (a number or a name, any case)
  bool all_windows = false;          // every 2D window, visible or not
  std::vector<std::string> vcockpits;  // NN of [VCockpitNN], or its texture ("$Panel_1", the '$' optional, any case)
  bool empty() const { return windows.empty() && !all_windows && vcockpits.empty(); }
};

struct WindowChoice {
  std::vector<int> windows;    // NN of each [WindowNN] drawn, in file order
  std::vector<int> vcockpits;  // NN of each [VCockpitNN] drawn
  std::string note;            // what the default draws when no window is visible at load
};

// Throws PanelError naming the file when a window asked for is not in it (or
// comes after a gap in the numbering), and when there is nothing to draw.
WindowChoice choose_windows(const PanelConfig& config, const WindowRequest& request);

// The [WindowNN] that WANTED names: its NN, else its ident (a number, or a
// name in any case). Throws PanelError listing the windows there are.
const PanelWindow& find_window(const PanelConfig& config, const std::string& wanted);
// The [VCockpitNN] that WANTED names: its NN, else its texture=, in any case
// and with or without its leading '$'. Throws PanelError listing the textures.
const PanelWindow& find_vcockpit(const PanelConfig& config, const std::string& wanted);

// "no window is visible at load: [Window00] (Main Panel), [Window01] ..."
// for a panel with 2D windows that are all popups.
std::optional<std::string> hidden_windows_note(const PanelConfig& config);

}  // namespace host
