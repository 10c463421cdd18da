// The guide's notes on the fuel selectors.
#pragma once

#include "gauge_notes.h"

namespace tankvalve::notes {

// There are no gauge lines and no scale; the knob's positions come from face_scale in
// fuel_selector.cpp. It is never lit because selector_reading does no lighting check and there is
// no lighting click. The middle does nothing because the hub, 28 to 54, lies outside all four word
// boxes.
inline constexpr gauge_notes::ModuleNotes kNotes = {
    .module = "tankvalve",
    .paragraph = "Fuel selector, one knob per engine, on a face lettered BOTH (top), RIGHT, OFF\n"
                 "(bottom) and LEFT. A left click on a word sets the engine's selector there; the\n"
                 "knob turns when the simulator reports the new position. A click on the knob in\n"
                 "the middle does nothing. Tooltip: the simulator's help text for that engine's\n"
                 "fuel selector. Never lit.\n"
                 "Depths: 0 face, 1 knob (a needle: 0 BOTH, 1 RIGHT, 2 OFF, 3 LEFT).",
    .table = {.gauges = "`engine1` to `engine4`",
              .shows = "fuel selector knob: BOTH, RIGHT, OFF, LEFT",
              .click = "a word sets the selector there",
              .tooltip = "the engine's fuel selector"}};

}  // namespace tankvalve::notes
