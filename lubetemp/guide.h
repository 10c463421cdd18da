// The guide's notes on the oil temperature dial.
#pragma once

#include "gauge_notes.h"
#include "oil_temperature_scale.h"

namespace lubetemp::notes {

using namespace gauge_notes;

// The unit named here is the scale's unit, degrees Celsius, which the module's needles convert to
// from the Rankine token.
inline constexpr GaugeLine kGauges[] = {
    {"oil_temperature", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; degrees Celsius"},
};

// The tooltip halves split at x 151 in oil_temperature.cpp. {range} appears in both the paragraph
// and the table's shows column, beside the .scale that points at the dial's own scale, which runs
// from 0 to 250.
inline constexpr ModuleNotes kNotes = {
    .module = "lubetemp",
    .paragraph = "Oil temperature of engines 1 and 2 on one dial, {range}.\n"
                 "Needle L is engine 1, needle R engine 2; on a single-engine aircraft needle R\n"
                 "stays at 0. Tooltips (the simulator's help texts): over the left half engine 1\n"
                 "oil temperature, over the right half engine 2 oil temperature.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel.",
    .gauges = kGauges,
    .table = {.gauges = "`oil_temperature`",
              .shows = "oil temperature {range}: needle L engine 1, needle R engine 2",
              .click = "panel lighting",
              .tooltip = "left half engine 1, right half engine 2"},
    .scale = &scale::kScale};

}  // namespace lubetemp::notes
