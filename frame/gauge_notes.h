// What a module's gauges show and do, in a panel author's words. Each module
// keeps its notes in its own folder (MODULE/guide.h); the host's guide and
// the manual's table of gauges gather them. Constant text only, no simulator
// types.
#pragma once

#include <span>
#include <string_view>

#include "dial_scale.h"

namespace gauge_notes {

// The line about one gauge (which engine, tank or system).
struct GaugeLine {
  std::string_view gauge, text;
};

// The module's row of the manual's table; the default width comes from the file.
struct TableRow {
  std::string_view gauges, shows, click, tooltip;
};

// Where a dial's range goes in its texts: "0 to 160 psi", made from the scale.
inline constexpr std::string_view kRange = "{range}";

struct ModuleNotes {
  std::string_view module;
  std::string_view paragraph;  // what its gauges show, in which units, what a click and a tooltip do
  std::span<const GaugeLine> gauges{};
  TableRow table{};
  const dial_scale::Scale* scale = nullptr;  // dials only
};

}  // namespace gauge_notes

// The click that every lit dial shares, said once.
#define GAUGE_NOTES_LIGHTING_CLICK                                                  \
  "A left click anywhere on the dial switches the panel lighting: every lit\n"      \
  "gauge of every module glows at night, or stops glowing. It sends no simulator\n" \
  "event; the switchbank's \"panel lights\" switch sends the simulator's event\n"  \
  "and changes no glow.\n"
