// The guide's notes on the toggle switches: the module's paragraph here, each
// gauge's line from its row in switches.h.
#pragma once

#include <array>
#include <iterator>
#include <utility>

#include "gauge_notes.h"
#include "switches.h"

namespace switchbank::notes {

// Expands the index pack into one GaugeLine per row of kRows, in row order; index 0 gives the
// electrical panel's name and guide line.
template <size_t... Index>
constexpr std::array<gauge_notes::GaugeLine, sizeof...(Index)> gauge_lines(std::index_sequence<Index...>) {
  return {gauge_notes::GaugeLine{kRows[Index].name, kRows[Index].guide}...};
}

// The sequence runs from 0 to std::size(kRows) - 1, so each of the 26 rows gets a line, and a new
// row in switches.h needs no edit here.
inline constexpr auto kGauges = gauge_lines(std::make_index_sequence<std::size(kRows)>{});

// The depth list names only the plate and the lever, and no .scale is set because switches are not
// dials; per-gauge detail comes from kGauges.
inline constexpr gauge_notes::ModuleNotes kNotes = {
    .module = "switchbank",
    .paragraph = "Toggle switches, one plate per system, each 20 units wide by default so that a\n"
                 "row of them lines up. The lever shows the simulator's state (up is on); a left\n"
                 "click anywhere on the plate sends the event that flips the system, and the lever\n"
                 "moves when the simulator reports it. Tooltips name the system (mostly the\n"
                 "simulator's own help texts). Never lit.\n"
                 "Depths: 0 plate, 1 lever (an icon: 0 down, 1 up).",
    .gauges = kGauges,
    .table = {.gauges = "a switch per system (`battery`, `avionics`, `panel lights`, ...) and the `electrical "
                        "panel` button",
              .shows = "the system's state, lever up for on",
              .click = "flips the system",
              .tooltip = "the system's name"}};

}  // namespace switchbank::notes
