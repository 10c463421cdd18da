// The guide's notes on the twin starter panel.
#pragma once

#include "gauge_notes.h"

namespace crankpanel::notes {

// One line for each gauge name the module exports, which is only "starters".
inline constexpr gauge_notes::GaugeLine kGauges[] = {
    {"starters", "engine 1 on the left, engine 2 on the right"},
};

// No scale, since the panel has no dial. The depths 0 to 6 follow the element chain in
// starter_panel.cpp: plate, left starter, left M1, left M2, right starter, right M1, right M2. The
// click column points to the ignitionkeys entry instead of repeating it.
inline constexpr gauge_notes::ModuleNotes kNotes = {
    .module = "crankpanel",
    .paragraph = "A twin-engine start panel on one plate: the left engine's magneto switches M1\n"
                 "and M2 on the left, two red starter buttons in the middle (upper: left engine,\n"
                 "lower: right engine), the right engine's M1 and M2 on the right. Engine 1 is\n"
                 "the left engine, engine 2 the right. A left click on M1 or M2 turns that\n"
                 "magneto on or off; holding a starter button cranks its engine, repeating while\n"
                 "held, and only while both of its magnetos are on. The button lights while the\n"
                 "simulator reports the starter engaged. Tooltips: each button names its\n"
                 "engine's starter, each pair of switches its engine's magnetos. Always drawn lit.\n"
                 "Depths: 0 plate, 1 left starter, 2 left M1, 3 left M2, 4 right starter,\n"
                 "5 right M1, 6 right M2 (icons: 0 off, 1 on).",
    .gauges = kGauges,
    .table = {.gauges = "`starters`",
              .shows = "engine 1 (left) and 2 (right): magnetos M1, M2 and a starter button each",
              .click = "as `ignitionkeys`",
              .tooltip = "each control's engine"}};

}  // namespace crankpanel::notes
