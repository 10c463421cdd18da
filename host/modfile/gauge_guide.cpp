#include "gauge_guide.h"

#include <array>

#include "switchbank/switches.h"

namespace modfile {

namespace {

struct ModuleText {
  std::string_view module, text;
};

struct GaugeText {
  std::string_view module, gauge, text;
};

// The click that every lit dial shares, said once.
#define LIGHTING_CLICK                                                                  \
  "A left click anywhere on the dial switches the panel lighting: every lit\n"      \
  "gauge of every module glows at night, or stops glowing. It sends no simulator\n" \
  "event; the switchbank's \"panel lights\" switch sends the simulator's event\n"  \
  "and changes no glow.\n"

constexpr std::array kModules = {
    ModuleText{"tankgauges",
               "Fuel quantity: one dial per tank or group of tanks. The needle shows how full\n"
               "it is in percent of its capacity, on a scale lettered E, 1/4, 1/2, 3/4, F (E at\n"
               "the lower left, 1/2 straight up, F at the lower right). The tooltip, anywhere on\n"
               "the dial, gives the content in gallons.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 label plate, 2 needle, 3 bezel."},
    ModuleText{"lubepress",
               "Oil pressure of engines 1 and 2 on one dial, 0 to 160 psi (80 straight up).\n"
               "Needle L (the hub lettered L) is engine 1, needle R engine 2; on a\n"
               "single-engine aircraft needle R stays at 0. Tooltips (the simulator's help\n"
               "texts): over the left half of the dial engine 1 oil pressure, over the right\n"
               "half engine 2 oil pressure.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel."},
    ModuleText{"lubetemp",
               "Oil temperature of engines 1 and 2 on one dial, 0 to 250 degrees Celsius.\n"
               "Needle L is engine 1, needle R engine 2; on a single-engine aircraft needle R\n"
               "stays at 0. Tooltips (the simulator's help texts): over the left half engine 1\n"
               "oil temperature, over the right half engine 2 oil temperature.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel."},
    ModuleText{"headtemp",
               "Cylinder head temperature of engines 1 and 2 on one dial, 0 to 500 degrees\n"
               "Celsius (the dial is lettered 0 to 50, times 10). Needle L is engine 1, needle R\n"
               "engine 2; on a single-engine aircraft needle R stays at 0. Tooltips (the\n"
               "simulator's help texts): over the left half engine 1's, over the right half\n"
               "engine 2's cylinder head temperature.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 needle L (engine 1), 2 needle R (engine 2), 3 bezel."},
    ModuleText{"boostgauge",
               "Manifold pressure, one dial per engine, 0 to 60 inches of mercury (30 straight\n"
               "up). Tooltip anywhere on the dial: the simulator's help text for that engine's\n"
               "manifold pressure.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 bezel, 2 needle."},
    ModuleText{"burnrate",
               "Fuel flow, one dial per engine, 0 to 160 gallons per hour (80 straight up).\n"
               "Tooltip anywhere on the dial: the simulator's help text for that engine's fuel\n"
               "flow.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 bezel, 2 needle."},
    ModuleText{"tachometer",
               "Engine speed, 0 to 3000 RPM (the dial is lettered in hundreds, red from 2700).\n"
               "One dial per engine, and dual_1&2 with two needles for a twin. Tooltip: the\n"
               "simulator's help text for that engine's RPM.\n" LIGHTING_CLICK
               "Depths: 0 dial face, 1 bezel, 2 needle; dual_1&2 also 3, the second needle."},
    ModuleText{"ignitionkeys",
               "Engine start switches, one plate per engine: a STARTER lever in the upper pane\n"
               "and two MAGNETOS levers, L and R, in the lower one. The levers show what the\n"
               "simulator reports (up is on). A left click on L or R turns that magneto on or\n"
               "off. Holding the left button on the starter lever cranks the engine, repeating\n"
               "while held, and only while both magnetos are on. Tooltips (the simulator's\n"
               "help texts): over the upper pane the engine's starter, over the lower pane its\n"
               "magnetos. Always drawn lit, day or night.\n"
               "Depths: 0 plate, 1 starter lever, 2 L lever, 3 R lever (icons: 0 down, 1 up)."},
    ModuleText{"crankpanel",
               "A twin-engine start panel on one plate: the left engine's magneto switches M1\n"
               "and M2 on the left, two red starter buttons in the middle (upper: left engine,\n"
               "lower: right engine), the right engine's M1 and M2 on the right. Engine 1 is\n"
               "the left engine, engine 2 the right. A left click on M1 or M2 turns that\n"
               "magneto on or off; holding a starter button cranks its engine, repeating while\n"
               "held, and only while both of its magnetos are on. The button lights while the\n"
               "simulator reports the starter engaged. Tooltips: each button names its\n"
               "engine's starter, each pair of switches its engine's magnetos. Always drawn lit.\n"
               "Depths: 0 plate, 1 left starter, 2 left M1, 3 left M2, 4 right starter,\n"
               "5 right M1, 6 right M2 (icons: 0 off, 1 on)."},
    ModuleText{"tankvalve",
               "Fuel selector, one knob per engine, on a face lettered BOTH (top), RIGHT, OFF\n"
               "(bottom) and LEFT. A left click on a word sets the engine's selector there; the\n"
               "knob turns when the simulator reports the new position. A click on the knob in\n"
               "the middle does nothing. Tooltip: the simulator's help text for that engine's\n"
               "fuel selector. Never lit.\n"
               "Depths: 0 face, 1 knob (a needle: 0 BOTH, 1 RIGHT, 2 OFF, 3 LEFT)."},
};

constexpr std::array kGauges = {
    GaugeText{"tankgauges", "Right Main", "right main tank; tooltip \"Right Main Fuel Tank: N Gallons\""},
    GaugeText{"tankgauges", "Left Main", "left main tank; tooltip \"Left Main Fuel Tank: N Gallons\""},
    GaugeText{"tankgauges", "Right Aux", "right auxiliary tank"},
    GaugeText{"tankgauges", "Left Aux", "left auxiliary tank"},
    GaugeText{"tankgauges", "Right Tip", "right tip tank"},
    GaugeText{"tankgauges", "Left Tip", "left tip tank"},
    GaugeText{"tankgauges", "Center1", "the (first) centre tank, plate CTR 1"},
    GaugeText{"tankgauges", "Center2", "second centre tank"},
    GaugeText{"tankgauges", "Center3", "third centre tank"},
    GaugeText{"tankgauges", "External1", "first external tank"},
    GaugeText{"tankgauges", "External2", "second external tank"},
    GaugeText{"tankgauges", "Aircraft Total", "all the aircraft's fuel; tooltip \"Total Fuel: N Gallons\"; blank plate"},
    GaugeText{"tankgauges", "Center Total", "the three centre tanks together"},
    GaugeText{"tankgauges", "Left Total",
              "the left side's tanks; takes the side's capacity when the panel\n"
              "loads and whenever its tooltip shows"},
    GaugeText{"tankgauges", "Right Total",
              "the right side's tanks; takes the side's capacity when the panel\n"
              "loads and whenever its tooltip shows"},
    GaugeText{"lubepress", "oil_pressure", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; psi"},
    GaugeText{"lubetemp", "oil_temperature", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; degrees Celsius"},
    GaugeText{"headtemp", "dual_cht", "needle L (depth 1) engine 1, needle R (depth 2) engine 2; degrees Celsius"},
    GaugeText{"crankpanel", "starters", "engine 1 on the left, engine 2 on the right"},
    GaugeText{"tachometer", "dual_1&2",
              "engines 1 and 2: needle L (depth 2) engine 1, needle R (depth 3)\n"
              "engine 2; tooltip over the upper left quarter engine 1, upper right\n"
              "quarter engine 2, none over the lower half"},
};

#undef LIGHTING_CLICK

}  // namespace

std::string_view module_guide(std::string_view module) {
  if (module == "switchbank") return switchbank::kModuleGuide;
  for (const ModuleText& m : kModules) {
    if (m.module == module) return m.text;
  }
  return {};
}

std::string_view gauge_guide(std::string_view module, std::string_view gauge) {
  if (module == "switchbank") {
    for (const switchbank::Row& row : switchbank::kRows) {
      if (row.name == gauge) return row.guide;
    }
    return {};
  }
  for (const GaugeText& g : kGauges) {
    if (g.module == module && g.gauge == gauge) return g.text;
  }
  return {};
}

}  // namespace modfile
