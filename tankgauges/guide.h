// The guide's notes on the fuel dials.
#pragma once

#include "fuel_scale.h"
#include "gauge_notes.h"

namespace tankgauges::notes {

using namespace gauge_notes;

// There is one line per gauge, fifteen as in kGauges of fuel_dial.h, with the tanks first and then
// the totals. The totals here are not in their lighting-slot order, which runs Left 11, Right 12,
// Center 13, Aircraft 14. The Left and Right Total notes restate SideTotal, which reads capacity
// at PANEL_SERVICE_PRE_INITIALIZE and again in gallons() as the tooltip is formatted.
inline constexpr GaugeLine kGauges[] = {
    {"Right Main", "right main tank; tooltip \"Right Main Fuel Tank: N Gallons\""},
    {"Left Main", "left main tank; tooltip \"Left Main Fuel Tank: N Gallons\""},
    {"Right Aux", "right auxiliary tank"},
    {"Left Aux", "left auxiliary tank"},
    {"Right Tip", "right tip tank"},
    {"Left Tip", "left tip tank"},
    {"Center1", "the (first) centre tank, plate CTR 1"},
    {"Center2", "second centre tank"},
    {"Center3", "third centre tank"},
    {"External1", "first external tank"},
    {"External2", "second external tank"},
    {"Aircraft Total", "all the aircraft's fuel; tooltip \"Total Fuel: N Gallons\"; blank plate"},
    {"Center Total", "the three centre tanks together"},
    {"Left Total",
     "the left side's tanks; takes the side's capacity when the panel\n"
     "loads and whenever its tooltip shows"},
    {"Right Total",
     "the right side's tanks; takes the side's capacity when the panel\n"
     "loads and whenever its tooltip shows"},
};

// The depth line follows FuelDial's chain of face, label, needle and bezel, and its lighting check
// covers only depths 0 to 2. The tooltip works anywhere because FuelDial's format tooltip sits on
// the whole-gauge parent, beside the 300-pixel lighting click. The table lists the totals in yet
// another order: Left, Right, Center.
inline constexpr ModuleNotes kNotes = {
    .module = "tankgauges",
    .paragraph = "Fuel quantity: one dial per tank or group of tanks. The needle shows how full\n"
                 "it is, {range}, on a scale lettered E, 1/4, 1/2, 3/4, F\n"
                 "(E at the lower left, 1/2 straight up, F at the lower right). The tooltip,\n"
                 "anywhere on the dial, gives the content in gallons.\n" GAUGE_NOTES_LIGHTING_CLICK
                 "Depths: 0 dial face, 1 label plate, 2 needle, 3 bezel.",
    .gauges = kGauges,
    .table = {.gauges = "`Right Main`, `Left Main`, `Right Aux`, `Left Aux`, `Right Tip`, `Left Tip`, `Center1` "
                        "to `Center3`, `External1`, `External2`; `Aircraft Total`, `Left Total`, `Right Total`, "
                        "`Center Total`",
              .shows = "how full a tank or group is, {range} (E to F)",
              .click = "panel lighting",
              .tooltip = "content in gallons"},
    .scale = &scale::kScale};

}  // namespace tankgauges::notes
