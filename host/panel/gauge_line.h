// The value of a gaugeNN= line as the panel writer writes it, checked so that
// the reader gets back exactly what was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "panel/panel_config.h"

namespace host {

// Thrown when an edit is refused; the document and the file stay as they were.
class PanelEditError : public PanelError {
 public:
  using PanelError::PanelError;
};

// MODULE!GAUGE, x, y[, width[, height[, parameter]]]. An empty width with a
// height given writes an empty field, as authors do.
struct GaugeLine {
  std::string module;  // may name a subfolder: "sub/lubepress" or "sub\lubepress"
  std::string gauge;
  int x = 0, y = 0;
  std::optional<int> width, height;
  std::string parameter;  // may hold commas

  bool operator==(const GaugeLine&) const = default;
};

inline constexpr int kLastGaugeNumber = 9999;  // gaugeNN takes at most four digits
inline constexpr int kLastWindowNumber = 63;
inline constexpr int kPanelCoordinateLimit = 100000;

// What is wrong with `gauge` for a panel file (a comma or comment in a name, a
// control byte, a number out of the reader's range), or nothing.
std::optional<std::string> gauge_line_problem(const GaugeLine& gauge);

// The value text, fields joined by `separator` (", " or ",").
std::string format_gauge_value(const GaugeLine& gauge, std::string_view separator);

// The value `old` of a gauge line set to `gauge`, rewritten as little as
// possible: a field that reads as it should keeps its bytes, a changed one
// keeps the blanks around it, a module named in another case (or with the
// other slash) keeps the author's spelling, and fields added take the blanks
// of the last field; empty fields at the end are dropped unless the author
// wrote them so.
std::string rewrite_gauge_value(std::string_view old, const GaugeLine& gauge);

// "gaugeNN=VALUE" as a user types it. VALUE is read as the panel reader reads
// it; an empty VALUE means the line is to be removed (no GaugeLine). Throws
// PanelEditError saying what is wrong.
struct GaugeLineRequest {
  int number = 0;
  std::optional<GaugeLine> gauge;
};
GaugeLineRequest parse_gauge_request(std::string_view text);

}  // namespace host
