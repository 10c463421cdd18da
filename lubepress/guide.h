// The guide's notes on the oil pressure dial.
#pragma once

#include "gauge_notes.h"
#include "oil_pressure_scale.h"

namespace lubepress::notes {

using namespace gauge_notes;

// One line per gauge the module exports; its depths and unit agree with the paragraph below and
// with the scale's unit.
inline constexpr GaugeLine kGauges[] = {
    {"oil_pressure", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; psi"},
};

// Adjacent literals join, so GAUGE_NOTES_LIGHTING_CLICK must expand to a string literal. The
// halves named for tooltips are split at x 151 in oil_pressure.cpp, and .scale points at the same
// scale the dial is calibrated from.
inline constexpr ModuleNotes kNotes = {
    .module = "lubepress",
    .paragraph = "Oil pressure of engines 1 and 2 on one dial, {range}.\n"
                 "Needle L (the hub lettered L) is engine 1, needle R engine 2; on a\n"
                 "single-engine aircraft needle R stays at 0. Tooltips (the simulator's help\n"
                 "texts): over the left half of the dial engine 1 oil pressure, over the right\n"
                 "half engine 2 oil pressure.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel.",
    .gauges = kGauges,
    .table = {.gauges = "`oil_pressure`",
              .shows = "oil pressure {range}: needle L engine 1, needle R engine 2",
              .click = "panel lighting",
              .tooltip = "left half engine 1, right half engine 2"},
    .scale = &scale::kScale};

}  // namespace lubepress::notes
