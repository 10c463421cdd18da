// The guide's notes on the engine start switches.
#pragma once

#include "gauge_notes.h"

namespace ignitionkeys::notes {

// The depths listed follow the element chain in engine_starters.cpp: plate, then starter, then L,
// then R. The panes named for tooltips are the two parent boxes there, the upper carrying the
// starter help id and the lower the magneto one. Unlike the dial modules, it sets no scale and no
// per-gauge lines, so only the paragraph and the table describe the four gauges.
inline constexpr gauge_notes::ModuleNotes kNotes = {
    .module = "ignitionkeys",
    .paragraph = "Engine start switches, one plate per engine: a STARTER lever in the upper pane\n"
                 "and two MAGNETOS levers, L and R, in the lower one. The levers show what the\n"
                 "simulator reports (up is on). A left click on L or R turns that magneto on or\n"
                 "off. Holding the left button on the starter lever cranks the engine, repeating\n"
                 "while held, and only while both magnetos are on. Tooltips (the simulator's\n"
                 "help texts): over the upper pane the engine's starter, over the lower pane its\n"
                 "magnetos. Always drawn lit, day or night.\n"
                 "Depths: 0 plate, 1 starter lever, 2 L lever, 3 R lever (icons: 0 down, 1 up).",
    .table = {.gauges = "`engine1` to `engine4`",
              .shows = "starter lever, magneto levers L and R",
              .click = "L or R flips that magneto; holding the starter cranks while both are on",
              .tooltip = "starter (upper pane), magnetos (lower)"}};

}  // namespace ignitionkeys::notes
