// Reads panel configurations as authors write them: [Window Titles], then
// [Window00]..[Window63] with their gauges. What the reader cannot use becomes
// a warning naming the file and line, and the rest of the file still loads.
//
// Reading rules:
// - Section and key names in any case; blanks around keys and values dropped;
//   a UTF-8 byte order mark, CRLF line ends and a missing last newline are fine.
// - "//" and ";" start a comment, at the start of a line or after a value.
// - Windows are loaded from [Window00] upwards and stop at the first missing
//   number; a window after the gap gives a warning and is not loaded.
//   [VCockpitNN], [VPaintingNN], [Views] and [Default View] are accepted and not read.
// - size_mm=W,H is the window's own space, in which its gauges are placed;
//   a single size_mm=W leaves the height to the background's aspect (or to
//   the gauges when there is none). A side beyond 16384 units is a warning
//   and the window is not drawn: its picture would not fit in memory.
// - file= and file_1024= name the window's background bitmap, relative to
//   the panel file's folder; file_1024 is preferred when both are given.
// - window_pos=X,Y and window_size=W,H are fractions of the screen;
//   position=N anchors a window without window_pos (0 top left ... 8 bottom
//   right); zorder=N stacks windows, higher on top.
// - Keys that only the simulator uses (window_size_ratio, nomenu, sizeable,
//   child_3d, alpha, render_3d_window, pixel_size, texture..., ...) are
//   accepted without a word; any other key is a warning.
// - [Color] gives Day, Night and Luminous as R,G,B.
// - ident is a number (decimal or 0x hex) or a symbolic name.
// - gaugeNN=MODULE!GAUGE NAME, x, y, width, height, extra text: every field
//   after the name may be left out or empty; x and y may be negative; the
//   extra text is everything after the fifth comma, commas included.
//   Gauges are kept in the order of NN. A gap in the numbering gives a warning
//   (hosts that stop reading at the gap would drop the gauges after it) but the
//   gauges after it load. A repeated key, gauges included, keeps its first line
//   and warns about the others.
// - Numbers beyond +-100000, and sizes that are not positive, are warnings and
//   the field is left empty.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class PanelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GaugePlacement {
  std::string module;  // as written, may include a subfolder: "sub/lubepress"
  std::string gauge;
  std::optional<int> x, y, width, height;  // empty when left out, empty or unusable
  std::string extra;
  int line = 0;
  int number = 0;  // NN of gaugeNN
};

struct PanelWindow {
  int index = 0;  // NN of [WindowNN]
  std::string title;
  std::optional<int> ident;
  std::string ident_name;  // when ident is symbolic
  int size_w = 0, size_h = 0;  // size_mm: the window's own units; 0 when not given
  int size_line = 0;
  std::string background;  // file_1024= or file=, as written
  int background_line = 0;
  std::optional<std::array<double, 2>> window_pos, window_size;  // fractions of the screen
  std::optional<int> anchor;  // position=N, 0 to 8
  int zorder = 0;
  bool visible = true;
  bool too_large = false;  // size_mm past what can be drawn: never drawn
  std::optional<std::array<int, 3>> background_color;
  std::vector<GaugePlacement> gauges;
  int line = 0;  // of the section header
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
  PanelColors colors;
  std::vector<PanelWarning> warnings;  // in line order
};

// Throws PanelError("PATH: cannot open ...") only when the file cannot be read.
PanelConfig read_panel_config(const std::string& path);
PanelConfig parse_panel_config(std::string_view text, const std::string& path_for_messages);

// "FILE:LINE: MESSAGE"
std::string to_string(const PanelWarning& warning);

// The largest window side, in its own units, that is drawn.
inline constexpr int kMaxWindowSide = 16384;

// The largest panel file read, and so the largest written. Real panel files
// are a few kilobytes; the bound keeps /dev/zero or a runaway generator from
// taking the memory that the warnings would.
inline constexpr size_t kMaxPanelFileBytes = 4 << 20;

}  // namespace host
