// The grammar of a gauge line, written once: the reader, the writer, `edit`
// and the page's edits all split and check gauge lines here.
//
//   gaugeNN=MODULE!GAUGE NAME, x, y, width, height, parameter
//   htmlgaugeNN=PATH, x, y, width, height
//
// The name runs to the first comma; each number field may be left out or
// empty; the parameter is everything after the fifth comma, commas included.
// Fields are trimmed of blanks.
#pragma once

#include <array>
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

struct GaugeNumberField {
  const char* name;
  int low, high;
};
// x, y, width, height, in that order.
inline constexpr std::array<GaugeNumberField, 4> kGaugeNumberFields = {{
    {"x", -kPanelCoordinateLimit, kPanelCoordinateLimit},
    {"y", -kPanelCoordinateLimit, kPanelCoordinateLimit},
    {"width", 1, kPanelCoordinateLimit},
    {"height", 1, kPanelCoordinateLimit},
}};

// A gauge line's value cut into its fields, as views of it.
struct GaugeValueFields {
  std::array<std::string_view, 6> written;  // the fields as written, blanks and all
  size_t count = 0;                         // of written: the name, up to four numbers, the parameter
  std::string_view name;
  std::array<std::string_view, 4> numbers;  // empty when left out or empty
  size_t numbers_given = 0;  // how many number fields the line has, empty ones included
  std::string_view parameter;
};
GaugeValueFields split_gauge_value(std::string_view value);

// One number field (index into kGaugeNumberFields), or nothing with
// `problem` saying why: "width must be positive: '0'".
std::optional<int> parse_gauge_number(size_t field, std::string_view text, std::string& problem);

// MODULE!GAUGE NAME cut at its first '!', both parts trimmed, or nothing
// with `problem` saying why: "no module before '!': '!oil'".
struct GaugeName {
  std::string module, gauge;
};
std::optional<GaugeName> split_gauge_name(std::string_view name, std::string& problem);

// MODULE!GAUGE, x, y[, width[, height[, parameter]]] as the writer writes it.
// An empty width with a height given writes an empty field, as authors do.
struct GaugeLine {
  std::string module;  // may name a subfolder: "sub/lubepress" or "sub\lubepress"
  std::string gauge;
  int x = 0, y = 0;
  std::optional<int> width, height;
  std::string parameter;  // may hold commas

  bool operator==(const GaugeLine&) const = default;
};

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

// A gauge line's value as a user types it (`edit`, the page): read as the
// panel reader reads it, but X and Y must be given and every field must be
// usable. Throws PanelEditError saying what is wrong.
GaugeLine parse_gauge_value(std::string_view value);

// "gaugeNN=VALUE" as a user types it. An empty VALUE means the line is to be
// removed (no GaugeLine). Throws PanelEditError saying what is wrong.
struct GaugeLineRequest {
  int number = 0;
  std::optional<GaugeLine> gauge;
};
GaugeLineRequest parse_gauge_request(std::string_view text);

}  // namespace host
