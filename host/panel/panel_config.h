// Reads panel configurations as authors write them: [Window Titles], then
// [Window00]..[Window63] with their gauges. What the reader cannot use becomes
// a warning naming the file and line, and the rest of the file still loads.
//
// Reading rules (the sections and keys themselves, their values and limits,
// are the tables of panel/panel_schema.h):
// - Section and key names in any case; blanks around keys and values dropped;
//   a UTF-8 byte order mark, CRLF line ends and a missing last newline are fine.
// - "//" and ";" start a comment, at the start of a line or after a value.
// - Windows are loaded from [Window00] upwards and stop at the first missing
//   number; a window after the gap gives a warning and is not loaded.
//   Windows after the gap are kept apart, so that a message can name them.
// - A section the table accepts without reading it ([Views], [fltsim], ...)
//   is skipped whole; an unknown section or key is a warning, with the known
//   one it is closest to. Keys that only the simulator uses pass without a word.
// - A value the table refuses is a warning and the key is left unset; a
//   repeated key, gauges included, keeps its first line and warns about the others.
// - Gauges are kept in the order of NN. A gap in the numbering gives a warning
//   (hosts that stop reading at the gap would drop the gauges after it) but the
//   gauges after it load. A gauge field that cannot be used is a warning and
//   is left empty; the rest of the line loads.
// - size_mm or a virtual cockpit's pixel_size past kMaxWindowSide is a
//   warning and that window or texture is not drawn.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_schema.h"

namespace host {

class PanelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GaugePlacement {
  std::string module;  // as written, may include a subfolder: "sub/lubepress"; empty for an html gauge
  std::string gauge;   // an html gauge's path
  std::optional<int> x, y, width, height;  // empty when left out, empty or unusable
  std::string extra;
  int line = 0;
  int number = 0;  // NN of gaugeNN
};

// Gauges, shapes and layouts name the section they belong to by one number:
// a [WindowNN] by NN, a [VCockpitNN] by kVCockpitSurface + NN.
inline constexpr int kVCockpitSurface = 1000;

struct PanelWindow {
  enum class Kind { Window, VCockpit };
  Kind kind = Kind::Window;
  int index = 0;  // NN of [WindowNN] or [VCockpitNN]
  std::string title;
  std::optional<int> ident;
  std::string ident_name;  // when ident is symbolic
  int size_w = 0, size_h = 0;  // size_mm: the window's own units; 0 when not given
  int size_line = 0;
  std::string background;  // file_1024= or file=, as written
  int background_line = 0;
  std::optional<std::array<double, 2>> window_pos;
  // Fractions of the screen; a height of 0 keeps the window's own proportions.
  std::optional<std::array<double, 2>> window_size;
  std::optional<int> anchor;  // position=N, 0 to 8
  int zorder = 0;
  bool visible = true;
  bool too_large = false;  // size_mm past what can be drawn: never drawn
  std::optional<std::array<int, 3>> background_color;
  std::string texture;  // a virtual cockpit's texture=, as written
  std::optional<std::array<int, 2>> pixel_size;
  std::vector<GaugePlacement> gauges;
  std::vector<GaugePlacement> html_gauges;  // htmlgaugeNN= lines, in the order of NN
  int line = 0;  // of the section header

  bool vcockpit() const { return kind == Kind::VCockpit; }
  int surface() const { return vcockpit() ? kVCockpitSurface + index : index; }
  // "[Window03]", "[VCockpit01]"
  std::string section() const;
};

using Rgb = std::array<int, 3>;

// [Color]: the panel's tints by day, at night, and of lit parts at night.
struct PanelColors {
  std::optional<Rgb> day, night, luminous;
};

struct PanelWarning {
  std::string file;
  int line = 0;
  std::string message;
};

struct PanelConfig {
  std::string path;
  std::vector<PanelWindow> windows;     // Window00, Window01, ... in order
  std::vector<PanelWindow> vcockpits;   // by NN
  std::vector<PanelWindow> windows_after_gap;  // not loaded: named in messages only
  PanelColors colors;
  std::vector<PanelWarning> warnings;  // in line order
};

// Throws PanelError("PATH: cannot open ...") only when the file cannot be read.
PanelConfig read_panel_config(const std::string& path);
PanelConfig parse_panel_config(std::string_view text, const std::string& path_for_messages);

// "FILE:LINE: MESSAGE", or "FILE: MESSAGE" for the file as a whole (line 0)
std::string to_string(const PanelWarning& warning);

// "[Window03]", "[VCockpit01]"
std::string section_name(PanelWindow::Kind kind, int index);

// The window or virtual cockpit of a section's surface() number; null when there is none.
const PanelWindow* find_surface(const PanelConfig& config, int surface);

// The largest panel file read, and so the largest written. Real panel files
// are a few kilobytes; the bound keeps /dev/zero or a runaway generator from
// taking the memory that the warnings would.
inline constexpr size_t kMaxPanelFileBytes = 4 << 20;

}  // namespace host
