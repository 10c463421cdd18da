// The guide's notes on the cylinder head temperature dial.
#pragma once

#include "cylinder_head_scale.h"
#include "gauge_notes.h"

namespace headtemp::notes {

using namespace gauge_notes;

// One entry per gauge in the module. The name is the same string as the dial's gauge_name
// "dual_cht", and the depths match the paragraph's depth list below.
inline constexpr GaugeLine kGauges[] = {
    {"dual_cht", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; degrees Celsius"},
};

// GAUGE_NOTES_LIGHTING_CLICK must expand to a string literal, because it is joined to the literals
// around it by concatenation. The {range} text appears in both the paragraph and the table, and
// scale points at the dial's own scale, so the notes and the dial share one definition.
inline constexpr ModuleNotes kNotes = {
    .module = "headtemp",
    .paragraph = "Cylinder head temperature of engines 1 and 2 on one dial,\n"
                 "{range} (the dial is lettered in tens of degrees). Needle L is\n"
                 "engine 1, needle R engine 2; on a single-engine aircraft needle R stays at 0.\n"
                 "Tooltips (the simulator's help texts): over the left half engine 1's, over the\n"
                 "right half engine 2's cylinder head temperature.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel.",
    .gauges = kGauges,
    .table = {.gauges = "`dual_cht`",
              .shows = "cylinder head temperature {range}: needle L engine 1, needle R engine 2",
              .click = "panel lighting",
              .tooltip = "left half engine 1, right half engine 2"},
    .scale = &scale::kScale};

}  // namespace headtemp::notes
