// The guide's notes on the RPM dials.
#pragma once

#include "gauge_notes.h"
#include "rpm_scale.h"

namespace tachometer::notes {

using namespace gauge_notes;

// Only dual_1&2 gets a line of its own. The depths follow its element chain in engine_rpm.cpp:
// face, bezel, needle L, needle R. The quarters are its two 149-pixel tooltip boxes, starting at x
// 1 and x 151.
inline constexpr GaugeLine kGauges[] = {
    {"dual_1&2",
     "engines 1 and 2: needle L (depth 2) engine 1, needle R (depth 3)\n"
     "engine 2; tooltip over the upper left quarter engine 1, upper right\n"
     "quarter engine 2, none over the lower half"},
};

// The {range} placeholder sits in both the paragraph and table.shows. The .scale field points at
// the same scale whose points also calibrate the needles.
inline constexpr ModuleNotes kNotes = {
    .module = "tachometer",
    .paragraph = "Engine speed, {range}; the dial is lettered in hundreds, the top of the\n"
                 "scale in red. One dial per engine, and dual_1&2 with two needles for a twin.\n"
                 "Tooltip: the simulator's help text for that engine's RPM.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 bezel, 2 needle; dual_1&2 also 3, the second needle.",
    .gauges = kGauges,
    .table = {.gauges = "`engine1` to `engine4`, `dual_1&2` (L engine 1, R engine 2)",
              .shows = "{range}",
              .click = "panel lighting",
              .tooltip = "the engine's RPM (dual: upper quarters)"},
    .scale = &scale::kScale};

}  // namespace tachometer::notes
