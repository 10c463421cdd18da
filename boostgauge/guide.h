// The guide's notes on the manifold pressure dials.
#pragma once

#include "gauge_notes.h"
#include "manifold_pressure_scale.h"

namespace boostgauge::notes {

using namespace gauge_notes;

// The scale points at the same kScale that the dial's calibration and its ceiling in
// manifold_pressure.cpp are built from. GAUGE_NOTES_LIGHTING_CLICK must expand to a string literal
// to join the adjacent pieces. The depths follow the ring dial's face, bezel and needle.
inline constexpr ModuleNotes kNotes = {
    .module = "boostgauge",
    .paragraph = "Manifold pressure, one dial per engine, {range} (30 straight\n"
                 "up). Tooltip anywhere on the dial: the simulator's help text for that engine's\n"
                 "manifold pressure.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 bezel, 2 needle.",
    .table = {.gauges = "`engine1` to `engine4`",
              .shows = "manifold pressure {range}",
              .click = "panel lighting",
              .tooltip = "the engine's manifold pressure"},
    .scale = &scale::kScale};

}  // namespace boostgauge::notes
