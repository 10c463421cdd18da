// The guide's notes on the fuel flow dials.
#pragma once

#include "fuel_flow_scale.h"
#include "gauge_notes.h"

namespace burnrate::notes {

using namespace gauge_notes;

// Shares kScale with the fuel flow module, so the notes and the needle's 0 to 160 limit come from
// one table. The lighting sentence is a macro joined as a string literal. The depths follow the
// ring dial's face, bezel and needle.
inline constexpr ModuleNotes kNotes = {
    .module = "burnrate",
    .paragraph = "Fuel flow, one dial per engine, {range} (80 straight up).\n"
                 "Tooltip anywhere on the dial: the simulator's help text for that engine's fuel\n"
                 "flow.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 bezel, 2 needle.",
    .table = {.gauges = "`engine1` to `engine4`",
              .shows = "fuel flow {range}",
              .click = "panel lighting",
              .tooltip = "the engine's fuel flow"},
    .scale = &scale::kScale};

}  // namespace burnrate::notes
