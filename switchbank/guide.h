// The guide's notes on the toggle switches.
#pragma once

#include "gauge_notes.h"

namespace switchbank::notes {

inline constexpr gauge_notes::GaugeLine kGauges[] = {
    {"electrical panel",
     "a button, no lever: shows or hides the panel window whose ident is 40;\n"
     "tooltip \"Toggle Electrical Panel\""},
    {"tail wheel lock", "tail wheel lock; the lever is up while the tail wheel is locked"},
    {"carb heat", "carburettor heat"},
    {"alternator1", "alternator 1 (left); the same switch as generator1"},
    {"alternator2", "alternator 2 (right); the same switch as generator2"},
    {"generator1", "generator 1; the same switch as alternator1, another plate"},
    {"generator2", "generator 2; the same switch as alternator2, another plate"},
    {"avionics", "avionics master"},
    {"battery", "master battery"},
    {"landing lights", "landing lights on and off"},
    {"nav lights", "navigation lights"},
    {"panel lights",
     "the simulator's panel lights (its own event); the glow of our dials is\n"
     "switched by a click on any of them instead"},
    {"pitot heat", "pitot heat"},
    {"prop de-ice", "propeller de-ice"},
    {"structural de-ice", "structural de-ice"},
    {"fuel valve left", "left fuel valve (plate L FUEL CUTOFF)"},
    {"fuel valve right", "right fuel valve (plate R FUEL CUTOFF)"},
    {"fuel pump left", "left fuel pump"},
    {"fuel pump right", "right fuel pump"},
    {"landing lights extend", "landing lights extended or retracted; the tooltip says which"},
    {"beacon lights", "beacon lights"},
    {"recognition lights", "recognition lights"},
    {"strobe lights", "strobe lights"},
    {"standby vacuum", "standby vacuum"},
    {"taxi lights", "taxi lights"},
    {"wing lights", "wing lights"},
};

inline constexpr gauge_notes::ModuleNotes kNotes = {
    .module = "switchbank",
    .paragraph = "Toggle switches, one plate per system, each 20 units wide by default so that a\n"
                 "row of them lines up. The lever shows the simulator's state (up is on); a left\n"
                 "click anywhere on the plate sends the event that flips the system, and the lever\n"
                 "moves when the simulator reports it. Tooltips name the system (mostly the\n"
                 "simulator's own help texts). Never lit.\n"
                 "Depths: 0 plate, 1 lever (an icon: 0 down, 1 up).",
    .gauges = kGauges,
    .table = {.gauges = "25 switches (`battery`, `avionics`, `panel lights`, ...) and the `electrical panel` button",
              .shows = "the system's state, lever up for on",
              .click = "flips the system",
              .tooltip = "the system's name"}};

}  // namespace switchbank::notes
