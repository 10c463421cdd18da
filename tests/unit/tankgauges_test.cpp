// The fuel quantity gauges through the host loading the real module file:
// the eleven tank gauges, the four totals and their timing, the shared dial,
// the stores and the lighting.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "aircraft/aircraft_variables.h"
#include "runtime/panel_host.h"

namespace {

// The name passed to host.module and host.place throughout.
constexpr char kModule[] = "tankgauges";
// The lighting variable name; the other gauge modules use the same one.
constexpr char kLighting[] = "ovk_luminous_gauge";

// One aircraft variable, given with its unit and value to AircraftVariables::set.
struct Setting {
  const char* name;
  const char* unit;
  double value;
};

// Every gauge in declaration order, with an aircraft state that gives it
// something to show (what it shows is the script's).
struct Gauge {
  const char* name;
  // The bitmap the gauge draws at depth 1, between the face and the needle.
  uint32_t label;
  // Appears only in the failure message of TwoInstancesShareStoresAndSlot. The totals' slots do
  // not follow declaration order: Aircraft Total is 14, Center 13, Left 11 and Right 12.
  int slot;
  // Only the Center, Left and Right totals install a gauge callback.
  bool has_gauge_callback;
  std::vector<Setting> state;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const Gauge& e, std::ostream* out) { *out << e.name; }

const std::vector<Gauge>& gauges() {
  // A function-local static, so the table is built once. Its order must match the module's
  // declaration order, which DeclaresFifteenGaugesInPanelOrder checks entry by entry.
  static const std::vector<Gauge> all = {
      {"Right Main", 0x16a0, 0, false,
       {{"FUEL TANK RIGHT MAIN LEVEL", "percent", 40}, {"FUEL TANK RIGHT MAIN QUANTITY", "gallons", 30}}},
      {"Left Main", 0x1670, 1, false,
       {{"FUEL TANK LEFT MAIN LEVEL", "percent", 41}, {"FUEL TANK LEFT MAIN QUANTITY", "gallons", 31}}},
      {"Right Aux", 0x16b0, 2, false,
       {{"FUEL TANK RIGHT AUX LEVEL", "percent", 42}, {"FUEL TANK RIGHT AUX QUANTITY", "gallons", 32}}},
      {"Left Aux", 0x1680, 3, false,
       {{"FUEL TANK LEFT AUX LEVEL", "percent", 43}, {"FUEL TANK LEFT AUX QUANTITY", "gallons", 33}}},
      {"Right Tip", 0x16c0, 4, false,
       {{"FUEL TANK RIGHT TIP LEVEL", "percent", 44}, {"FUEL TANK RIGHT TIP QUANTITY", "gallons", 34}}},
      {"Left Tip", 0x1690, 5, false,
       {{"FUEL TANK LEFT TIP LEVEL", "percent", 45}, {"FUEL TANK LEFT TIP QUANTITY", "gallons", 35}}},
      {"Center1", 0x1640, 6, false,
       {{"FUEL TANK CENTER LEVEL", "percent", 46}, {"FUEL TANK CENTER QUANTITY", "gallons", 36}}},
      {"Center2", 0x1650, 7, false,
       {{"FUEL TANK CENTER2 LEVEL", "percent", 47}, {"FUEL TANK CENTER2 QUANTITY", "gallons", 37}}},
      {"Center3", 0x1660, 8, false,
       {{"FUEL TANK CENTER3 LEVEL", "percent", 48}, {"FUEL TANK CENTER3 QUANTITY", "gallons", 38}}},
      {"External1", 0x16d0, 9, false,
       {{"FUEL TANK EXTERNAL1 LEVEL", "percent", 49}, {"FUEL TANK EXTERNAL1 QUANTITY", "gallons", 39}}},
      {"External2", 0x16e0, 10, false,
       {{"FUEL TANK EXTERNAL2 LEVEL", "percent", 51}, {"FUEL TANK EXTERNAL2 QUANTITY", "gallons", 1234.56}}},
      {"Aircraft Total", 0x1600, 14, false,
       {{"FUEL TOTAL CAPACITY", "gallons", 200}, {"FUEL TOTAL QUANTITY", "gallons", 150}}},
      {"Center Total", 0x1630, 13, true,
       {{"FUEL TANK CENTER CAPACITY", "gallons", 60}, {"FUEL TANK CENTER2 CAPACITY", "gallons", 40},
        {"FUEL TANK CENTER3 CAPACITY", "gallons", 0}, {"FUEL TANK CENTER QUANTITY", "gallons", 30},
        {"FUEL TANK CENTER2 QUANTITY", "gallons", 20}, {"FUEL TANK CENTER3 QUANTITY", "gallons", 0}}},
      {"Left Total", 0x1610, 11, true,
       {{"FUEL LEFT CAPACITY", "gallons", 60}, {"FUEL LEFT QUANTITY", "gallons", 45}}},
      {"Right Total", 0x1620, 12, true,
       {{"FUEL RIGHT CAPACITY", "gallons", 80}, {"FUEL RIGHT QUANTITY", "gallons", 20}}},
  };
  return all;
}

// A fresh host with the static aircraft behind it; the module loads anew with each.
struct FuelHost {
  host::PanelHost host{GAUGES_DIR};
  // Built from host.named(), so host must be declared before aircraft for the reference to exist.
  host::AircraftVariables aircraft{&host.named()};

  // A base constructor finishes before any derived member initialises. The evaluator is therefore
  // in place before members such as TankGauge::g place their gauge.
  FuelHost() { host.set_evaluator(&aircraft); }
  virtual ~FuelHost() = default;

  host::GaugeInstance& place(const std::string& name) { return host.place(kModule, name); }
  void set(const std::vector<Setting>& settings) {
    // An empty optional from set means the value was taken; each refusal fails with the variable's
    // name.
    for (const Setting& s : settings) EXPECT_FALSE(aircraft.set(s.name, s.unit, s.value)) << s.name;
  }
  // Depth 2 is the needle, whose last reading the host records.
  static double reading(const host::GaugeInstance& g) { return g.elements[2].reading; }
  static uint32_t flags(const host::GaugeInstance& g, int depth) { return g.elements[depth].view.header->image_flags; }
  // Hovers at the centre, well inside the 302-pixel face, and returns the formatted tooltip text.
  std::string tooltip(host::GaugeInstance& g) { return host.hover(g, 150, 150).text; }
  // The tooltip's number and unit, after its label (whose words are the script's).
  std::string gallons_shown(host::GaugeInstance& g) {
    const std::string text = tooltip(g);
    // Takes the text after the last colon. With the 5.1f field, 8 gallons gives "   8.0 Gallons":
    // one space after the colon and two of padding.
    const size_t colon = text.rfind(':');
    // A text with no colon is returned with a prefix, so the comparison fails and the message
    // shows the whole text.
    return colon == std::string::npos ? "no label: " + text : text.substr(colon + 1);
  }
  // Returns -1 while the variable is unregistered, so that state cannot be taken for 0.
  double lighting() { return host.named().value(kLighting).value_or(-1); }
  // Sets the lighting switch as another module or an earlier click would have left it.
  void register_lighting(double value) { host.named().set_by_name(kLighting, value); }
};

// ---- the module --------------------------------------------------------------------

class FuelModule : public FuelHost, public ::testing::Test {};

TEST_F(FuelModule, DeclaresFifteenGaugesInPanelOrder) {
  const host::LoadedModule& module = host.module(kModule);
  const GAUGESLINKAGE& linkage = *module.linkage();
  EXPECT_EQ(linkage.module_id, 0x13u);
  EXPECT_EQ(linkage.version, 0x900u);
  EXPECT_EQ(linkage.flags, 0u);
  EXPECT_EQ(linkage.priority, 0u);
  ASSERT_EQ(module.gauges().size(), gauges().size());
  for (size_t i = 0; i < gauges().size(); ++i) {
    EXPECT_EQ(module.gauges()[i].name, gauges()[i].name) << i;
    // Each linkage entry is the header of the gauge the host lists at the same index.
    EXPECT_EQ(linkage.gauges[i], module.gauges()[i].header) << i;
  }
  // The gauge array ends with a null entry right after the fifteenth.
  EXPECT_EQ(linkage.gauges[gauges().size()], nullptr);
}

TEST_F(FuelModule, InitRegistersTheLightingVariable) {
  // Before the module loads, the variable does not exist at all.
  EXPECT_FALSE(host.named().value(kLighting));
  host.module(kModule);
  ASSERT_TRUE(host.named().value(kLighting)) << "the init routine registers it at load";
  EXPECT_EQ(lighting(), 0.0);
}

TEST_F(FuelModule, EveryFrameRoutineNamesTheRightMainRoot) {
  // Loading the module here, before any placing, makes the right-main root available to compare
  // against.
  ELEMENT_HEADER* right_main_root = host.module(kModule).gauges()[0].chain[0].header;
  for (const Gauge& gauge : gauges()) place(gauge.name);
  host.tick();
  std::vector<std::string> seen;
  for (const host::FrameCall& call : host.frame_calls()) {
    EXPECT_EQ(call.root, right_main_root) << call.operation;
    seen.emplace_back(call.operation);
  }
  // query, install, initialize at each placing, update at the tick.
  EXPECT_EQ(seen.size(), 4 * gauges().size());
  int instance = 0;
  for (const host::FrameCall& call : host.frame_calls()) {
    if (call.operation == "install") {
      // Install's argument counts 0, 1, 2 and so on in placing order, and the routine hands it
      // through unchanged.
      EXPECT_EQ(call.argument, static_cast<uint32_t>(instance++)) << "passed through";
    }
  }
}

TEST_F(FuelModule, AllNeedlesShareOneCalibrationTable) {
  const NONLINEARITY* first = nullptr;
  for (const Gauge& gauge : gauges()) {
    const ELEMENT_NEEDLE* needle = place(gauge.name).elements[2].view.needle();
    ASSERT_NE(needle, nullptr) << gauge.name;
    // The first needle's table becomes the reference; every later needle must point at the same
    // one.
    if (!first) first = needle->calibration;
    EXPECT_EQ(needle->calibration, first) << gauge.name;
  }
  struct Point {
    int x, y;
    double value;
  } expected[] = {{45, 212, 0}, {45, 90, 25}, {151, 28, 50}, {256, 90, 75}, {256, 212, 100}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(first[i].point.x, expected[i].x) << i;
    EXPECT_EQ(first[i].point.y, expected[i].y) << i;
    EXPECT_EQ(first[i].value, expected[i].value) << i;
  }
}

// Only exactly 0 or 1 changes a flag, but the slot records any value truncated,
// and a later 0 or 1 that matches the slot runs no sync at all.
TEST_F(FuelModule, ValuesOtherThanZeroAndOneOnlyMoveTheSlot) {
  auto& gauge = place("Left Tip");
  struct Step {
    double value;
    uint32_t face;
  } steps[] = {
      {0.5, 0x83},   {1.5, 0x83},   {1.0, 0x83},  // the slot already held 1
      {0.7, 0x83},   {1.0, 0x4083}, {0.7, 0x4083},  // a sync that changes nothing
      {0.0, 0x4083},                              // the slot already held 0
      {1.0, 0x4083}, {0.0, 0x83},
  };
  // Trace the steps. 0.5 sets the slot to 0 and 1.5 sets it to 1, with no flag change. 1.0 then
  // matches the slot and runs no sync. 0.7 sets the slot to 0, and 1.0 lights the face. 0.7 leaves
  // the face lit. 0.0 matches the slot and keeps it lit. 1.0 and then 0.0 dim it again. Depths 0
  // and 2 must agree at every step.
  for (const Step& step : steps) {
    register_lighting(step.value);
    host.tick();
    EXPECT_EQ(flags(gauge, 0), step.face) << step.value;
    EXPECT_EQ(flags(gauge, 2), step.face) << step.value;
  }
}

// ---- every gauge: the shared dial ---------------------------------------------------

class FuelGauge : public FuelHost, public ::testing::TestWithParam<Gauge> {
 protected:
  const Gauge& gauge = GetParam();
};

TEST_P(FuelGauge, IsFaceLabelNeedleBezel) {
  auto& g = place(gauge.name);
  ASSERT_EQ(g.elements.size(), 4u);
  // Depth order is face, label, needle, bezel. Only the label's bitmap differs between gauges.
  const uint32_t bitmaps[] = {0x0100, gauge.label, 0x1500, 0x16f0};
  const uint32_t kinds[] = {ELEMENT_KIND_STATIC_IMAGE, ELEMENT_KIND_STATIC_IMAGE, ELEMENT_KIND_NEEDLE,
                            ELEMENT_KIND_STATIC_IMAGE};
  const PIXPOINT positions[] = {{0, 0}, {93, 200}, {151, 151}, {0, 0}};
  for (int depth = 0; depth < 4; ++depth) {
    const ELEMENT_HEADER* e = g.elements[depth].view.header;
    EXPECT_EQ(e->kind, kinds[depth]) << depth;
    EXPECT_EQ(e->bitmap, bitmaps[depth]) << depth;
    EXPECT_EQ(e->position.x, positions[depth].x) << depth;
    EXPECT_EQ(e->position.y, positions[depth].y) << depth;
    EXPECT_EQ(e->image_flags, 0x83u) << depth;
    EXPECT_EQ(e->gauge, g.gauge->header) << depth;
  }
  // The bezel is drawn last and has no child elements.
  EXPECT_EQ(g.elements[3].view.header->children, nullptr);
  const ELEMENT_NEEDLE* needle = g.elements[2].view.needle();
  EXPECT_EQ(needle->header.pivot.x, 53);
  EXPECT_EQ(needle->header.pivot.y, 9);
  EXPECT_EQ(needle->source.id, 0u);
  EXPECT_EQ(needle->max_degrees_per_tick, 0);
  // Matches the five table points that AllNeedlesShareOneCalibrationTable checks.
  EXPECT_EQ(needle->calibration_points, 5u);
  EXPECT_EQ(g.gauge->header->header_version, 800u);
  EXPECT_EQ(g.gauge->header->default_width_mm, 80u);
  EXPECT_EQ(g.gauge->header->gauge_callback != nullptr, gauge.has_gauge_callback);
  EXPECT_EQ(g.width, 302);
  EXPECT_EQ(g.height, 302);
}

TEST_P(FuelGauge, MouseListIsTooltipAndOneLightingBox) {
  const std::vector<const MOUSERECT*>& mouse = place(gauge.name).gauge->mouse;
  ASSERT_EQ(mouse.size(), 5u);
  const uint32_t kinds[] = {MOUSE_PARENT, MOUSE_TOOLTIP, MOUSE_CHILD, MOUSE_END_OF_PARENT, MOUSE_END_OF_LIST};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(mouse[i]->kind, kinds[i]) << i;
  const MOUSERECT& tip = *mouse[1];
  EXPECT_EQ(tip.help_id, 0u);
  EXPECT_EQ(tip.event_or_argument_count, 1u);
  ASSERT_NE(tip.arguments, nullptr);
  // The tooltip's one argument comes from a number callback rather than a token, so the shown
  // value is whatever the callback returns.
  EXPECT_EQ(tip.arguments->source.id, 0u);
  EXPECT_NE(tip.arguments->number_callback, nullptr);
  EXPECT_EQ(tip.arguments->string_callback, nullptr);
  const std::string format = tip.function.text;
  // The first placeholder in the format must be argument 1 printed as 5.1f; the label words around
  // it are the script's.
  EXPECT_EQ(format.find("%1!5.1f!"), format.find('%')) << format;
  const MOUSERECT& box = *mouse[2];
  EXPECT_EQ(box.x, 1);
  EXPECT_EQ(box.y, 1);
  // The box covers x and y from 1 to 300 of the 302-pixel face, leaving a one-pixel dead edge on
  // every side.
  EXPECT_EQ(box.width, 300);
  EXPECT_EQ(box.height, 300);
  EXPECT_EQ(box.cursor, 5);
  EXPECT_EQ(box.mouse_flags, 0x20000000u);
}

TEST_P(FuelGauge, LeftClickOnTheFaceFlipsTheLighting) {
  // The variable is registered at 0 before placing, so the first click has a registered value to
  // flip.
  register_lighting(0);
  auto& g = place(gauge.name);
  struct Case {
    int x, y;
    bool clickable;
  } cases[] = {
      {1, 1, true},     {300, 300, true}, {1, 300, true},    {300, 1, true},    {150, 150, true},
      {0, 150, false},  {150, 0, false},  {301, 150, false}, {150, 301, false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    const double before = lighting();
    host.click(g, c.x, c.y);
    // Each case compares with the value left by the previous click, so every clickable point must
    // flip it again.
    EXPECT_EQ(lighting() != before, c.clickable) << c.x << "," << c.y;
  }
  const double before = lighting();
  host.click(g, 150, 150, MOUSE_RIGHTSINGLE);
  EXPECT_EQ(lighting(), before) << "a right click";
}

// Which elements glow is the script's; here the variable as another module
// left it, followed from the first update.
TEST_P(FuelGauge, LitAtItsFirstUpdateWhenTheVariableIsOne) {
  // The variable is set to 1 before placing, as another module would have left it. The first tick
  // must then light the face with no click.
  register_lighting(1);
  auto& g = place(gauge.name);
  host.tick();
  EXPECT_EQ(flags(g, 0), 0x4083u);
}

// The gauge's slot and stores belong to its name: a second instance that has
// never read anything shows what the first read, and finds the slot up to date.
TEST_P(FuelGauge, TwoInstancesShareStoresAndSlot) {
  set(gauge.state);
  auto& first = place(gauge.name);
  auto& second = place(gauge.name);
  // The ordinal counts instances placed under the same gauge name.
  EXPECT_EQ(second.ordinal, 2);
  register_lighting(1);
  host.update(first);
  // Two updates let the Center Total's message 10 reach its needle, so shown is a value the stores
  // actually hold.
  host.update(first);
  const double shown = reading(first);
  const std::string tip = tooltip(first);
  ASSERT_GT(shown, 0.0);
  // With the aircraft giving nothing, the second instance can only show what the shared stores
  // kept.
  for (const Setting& s : gauge.state) aircraft.forget(s.name);
  // Dim the shared records behind the module's back: only a sync would light them again.
  for (int depth = 0; depth < 3; ++depth) first.elements[depth].view.header->image_flags = 0x83;
  // The slot already holds 1 from the first instance, so no sync runs. The faces dimmed above stay
  // at 0x83.
  host.update(second);
  EXPECT_DOUBLE_EQ(reading(second), shown);
  EXPECT_EQ(flags(second, 0), 0x83u) << "slot " << gauge.slot << " already held 1";
  EXPECT_EQ(tooltip(second), tip);
}

TEST_P(FuelGauge, ReadsNothingAndShowsZeroWhenTheAircraftGivesNothing) {
  for (const Setting& s : gauge.state) aircraft.forget(s.name);
  auto& g = place(gauge.name);
  // Two ticks cover the Center Total's delay before its needle follows message 10.
  host.tick(2);
  EXPECT_EQ(reading(g), 0.0);
  // A reading of 0 must put the needle at the empty mark of the shared table.
  EXPECT_NEAR(g.elements[2].angle, -119.9, 0.1) << "E";
  EXPECT_EQ(gallons_shown(g), "   0.0 Gallons");
}

INSTANTIATE_TEST_SUITE_P(AllFifteen, FuelGauge, ::testing::ValuesIn(gauges()),
                         [](const ::testing::TestParamInfo<Gauge>& info) {
                           std::string name = info.param.name;
                           // Removes the spaces, since gtest names cannot hold them: "Right Main"
                           // becomes "RightMain".
                           std::erase(name, ' ');
                           return name;
                         });

// ---- the eleven tank gauges ---------------------------------------------------------

struct Tank {
  const char* gauge;
  // Pasted into the simulator variable names by level_of and quantity_of; "CENTER" gives "FUEL
  // TANK CENTER LEVEL".
  const char* tank;  // as the simulator names it
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const Tank& e, std::ostream* out) { *out << e.gauge; }

// Same order and names as the first eleven entries of gauges().
constexpr Tank kTanks[] = {
    {"Right Main", "RIGHT MAIN"}, {"Left Main", "LEFT MAIN"}, {"Right Aux", "RIGHT AUX"}, {"Left Aux", "LEFT AUX"},
    {"Right Tip", "RIGHT TIP"},   {"Left Tip", "LEFT TIP"},   {"Center1", "CENTER"},     {"Center2", "CENTER2"},
    {"Center3", "CENTER3"},       {"External1", "EXTERNAL1"}, {"External2", "EXTERNAL2"},
};

std::string level_of(const Tank& t) { return std::string("FUEL TANK ") + t.tank + " LEVEL"; }
std::string quantity_of(const Tank& t) { return std::string("FUEL TANK ") + t.tank + " QUANTITY"; }

class TankGauge : public FuelHost, public ::testing::TestWithParam<Tank> {
 protected:
  const Tank& tank = GetParam();
  // Placed in the member initialiser, after FuelHost's constructor has installed the evaluator.
  host::GaugeInstance& g = place(tank.gauge);
};

// Each tank's needle and words on the panel are the script's. Here, with every
// other tank nearly full: a level past full reaches the needle unheld, an empty
// tank reads 0, and the tooltip, which reads the quantity, never moves the needle.
TEST_P(TankGauge, ReadsItsOwnLevelUnheldAndTheTooltipLeavesIt) {
  // Every other tank is set to 99 percent and 999 gallons. A gauge that read another tank's
  // variables would show those numbers instead of its own.
  for (const Tank& other : kTanks) {
    aircraft.set(level_of(other), "percent", 99);
    aircraft.set(quantity_of(other), "gallons", 999);
  }
  for (double percent : {120.0, 0.0}) {
    aircraft.set(level_of(tank), "percent", percent);
    // The hover comes before the tick, so a tooltip that disturbed the needle would show in the
    // reading.
    host.hover(g, 150, 150);
    host.tick();
    EXPECT_DOUBLE_EQ(reading(g), percent);
  }
}

// The tooltip reads the quantity when it shows, with no update in between.
TEST_P(TankGauge, TooltipReadsTheQuantityAtTheHover) {
  for (const Tank& other : kTanks) aircraft.set(quantity_of(other), "gallons", 999);
  // The 5.1f field pads 8.0 to "  8.0" and 81.5 to " 81.5", after the space that follows the
  // colon.
  for (auto [gallons, shown] : {std::pair{8.0, "   8.0 Gallons"}, {81.5, "  81.5 Gallons"}}) {
    aircraft.set(quantity_of(tank), "gallons", gallons);
    EXPECT_EQ(gallons_shown(g), shown);
  }
  // has_reading stays false because no tick ran, so the tooltip's figures came from the hover
  // alone.
  EXPECT_FALSE(g.elements[2].has_reading) << "no update ran";
}

TEST_P(TankGauge, StoresKeepTheirValueWhenTheAircraftGivesNothing) {
  aircraft.set(level_of(tank), "percent", 62.5);
  aircraft.set(quantity_of(tank), "gallons", 17);
  host.tick();
  EXPECT_EQ(gallons_shown(g), "  17.0 Gallons");
  aircraft.forget(level_of(tank));
  aircraft.forget(quantity_of(tank));
  host.tick();
  // After forget, the level store keeps its last value, 62.5, until a new value arrives.
  EXPECT_EQ(reading(g), 62.5);
  EXPECT_EQ(gallons_shown(g), "  17.0 Gallons");
  aircraft.set(level_of(tank), "percent", 10);
  host.tick();
  EXPECT_EQ(reading(g), 10);
}

INSTANTIATE_TEST_SUITE_P(Eleven, TankGauge, ::testing::ValuesIn(kTanks),
                         [](const ::testing::TestParamInfo<Tank>& info) {
                           std::string name = info.param.gauge;
                           std::erase(name, ' ');
                           return name;
                         });

// ---- the totals: arithmetic ---------------------------------------------------------

struct TotalCase {
  const char* gauge;
  // The values are set in the same order as the names capacity_names returns, so Center Total
  // takes three values and the others take one.
  std::vector<double> capacities;  // one per expression, in its order
  std::vector<double> quantities;
  double reading;
};

// Center Total is the only name not matched above, so the final line serves it, and any other name
// as well.
std::vector<std::string> capacity_names(const std::string& gauge) {
  if (gauge == "Aircraft Total") return {"FUEL TOTAL CAPACITY"};
  if (gauge == "Left Total") return {"FUEL LEFT CAPACITY"};
  if (gauge == "Right Total") return {"FUEL RIGHT CAPACITY"};
  return {"FUEL TANK CENTER CAPACITY", "FUEL TANK CENTER2 CAPACITY", "FUEL TANK CENTER3 CAPACITY"};
}
std::vector<std::string> quantity_names(const std::string& gauge) {
  std::vector<std::string> names = capacity_names(gauge);
  // Replaces the eight characters of "CAPACITY": "FUEL LEFT CAPACITY" becomes "FUEL LEFT
  // QUANTITY".
  for (std::string& n : names) n.replace(n.find("CAPACITY"), 8, "QUANTITY");
  return names;
}

// The reading once settled: message 4 at placing, then two updates so that the
// centre's message 10 has reached its needle.
double settled_reading(const TotalCase& c) {
  // A fresh host for each case. Everything is set before placing, because some totals read their
  // capacity only at the message sent when the gauge is placed.
  FuelHost fuel;
  const auto caps = capacity_names(c.gauge), qtys = quantity_names(c.gauge);
  for (size_t i = 0; i < caps.size(); ++i) fuel.aircraft.set(caps[i], "gallons", c.capacities[i]);
  for (size_t i = 0; i < qtys.size(); ++i) fuel.aircraft.set(qtys[i], "gallons", c.quantities[i]);
  auto& g = fuel.place(c.gauge);
  fuel.host.tick(2);
  return FuelHost::reading(g);
}

// The percentages of ordinary groups are the script's; here the ones at the edges.
TEST(TotalGauges, PercentOfCapacity) {
  // Each case is capacity and quantity in gallons, with the percent expected after two ticks. For
  // example, 50 of 40 gives 125.
  const TotalCase cases[] = {
      // Not held to the dial: more than the capacity reads above 100.
      {"Left Total", {40}, {50}, 125},
      {"Aircraft Total", {40}, {50}, 125},
      // No capacity: 0 whatever the quantity.
      {"Left Total", {0}, {10}, 0},
      {"Right Total", {0}, {10}, 0},
      {"Aircraft Total", {0}, {10}, 0},
      {"Center Total", {0, 0, 0}, {5, 5, 5}, 0},
      {"Center Total", {10, -10, 0}, {5, 5, 5}, 0},
      // A negative capacity divides, except in the aircraft's total.
      {"Left Total", {-50}, {10}, -20},
      {"Right Total", {-20}, {5}, -25},
      {"Center Total", {-40, 0, 0}, {10, 0, 0}, -25},
      {"Aircraft Total", {-50}, {10}, 0},
      {"Aircraft Total", {1e-300}, {0}, 0},
  };
  for (const TotalCase& c : cases) {
    // Only the first capacity appears in the message, which is enough to tell these cases apart.
    EXPECT_DOUBLE_EQ(settled_reading(c), c.reading) << c.gauge << " capacity " << c.capacities[0];
  }
}

// Three totals divide first, the aircraft's multiplies first: a third shows it in the last bit.
TEST(TotalGauges, OrderOfOperations) {
#if FLT_EVAL_METHOD != 0
  GTEST_SKIP() << "the 32-bit modules under test compute in x87 extended precision, where both orders round a third alike";
#endif
  // In double precision, 1/3*100 and 100/3 differ in the last bit, so the equality shows which
  // order a gauge used.
  const double divided_first = 1.0 / 3.0 * 100.0;
  const double multiplied_first = 1.0 * 100.0 / 3.0;
  ASSERT_NE(divided_first, multiplied_first);
  EXPECT_EQ(settled_reading({"Left Total", {3}, {1}, 0}), divided_first);
  EXPECT_EQ(settled_reading({"Right Total", {3}, {1}, 0}), divided_first);
  // The quantities sum to 1 and the capacities to 3, giving the same one third as the single-tank
  // cases.
  EXPECT_EQ(settled_reading({"Center Total", {1, 1, 1}, {0.5, 0.25, 0.25}, 0}), divided_first);
  EXPECT_EQ(settled_reading({"Aircraft Total", {3}, {1}, 0}), multiplied_first);
}

// ---- the totals: when they read -----------------------------------------------------

class TotalTiming : public FuelHost, public ::testing::Test {
 protected:
  void gallons(const std::string& name, double value) { aircraft.set(name, "gallons", value); }
};

TEST_F(TotalTiming, CenterShowsTheLastMessageTen) {
  gallons("FUEL TANK CENTER CAPACITY", 60);
  gallons("FUEL TANK CENTER2 CAPACITY", 40);
  gallons("FUEL TANK CENTER QUANTITY", 30);
  gallons("FUEL TANK CENTER2 QUANTITY", 20);
  auto& g = place("Center Total");
  // Nothing has been read before the first message 10, so the tooltip shows zero gallons.
  EXPECT_EQ(gallons_shown(g), "   0.0 Gallons") << "before the first message 10";
  host.tick();
  EXPECT_EQ(reading(g), 0.0) << "the needle runs before the update's message 10";
  // Quantities 30 and 20 sum to 50 gallons, which is 50 percent of the capacity 100.
  EXPECT_EQ(gallons_shown(g), "  50.0 Gallons");
  host.tick();
  EXPECT_EQ(reading(g), 50.0);

  // The quantities now sum to 90 gallons, which is 90 percent of 100 once the needle catches up.
  gallons("FUEL TANK CENTER QUANTITY", 70);  // 90 of 100
  host.update(g);
  EXPECT_EQ(reading(g), 50.0) << "the new quantity waits for the update's message 10";
  EXPECT_EQ(gallons_shown(g), "  90.0 Gallons");
  host.update(g);
  EXPECT_EQ(reading(g), 90.0);
  gallons("FUEL TANK CENTER QUANTITY", 0);
  host.hover(g, 150, 150);
  // A hover and message 5, with no update between them, must leave the 90 gallons read by the last
  // message 10.
  host.send_message(g, 5);
  EXPECT_EQ(gallons_shown(g), "  90.0 Gallons") << "neither tooltip nor other messages read";
}

TEST_F(TotalTiming, CenterCapacityOnlyAtMessageFourAndSetAfresh) {
  gallons("FUEL TANK CENTER CAPACITY", 60);
  gallons("FUEL TANK CENTER2 CAPACITY", 40);
  gallons("FUEL TANK CENTER QUANTITY", 45);
  auto& g = place("Center Total");
  // CENTER3's capacity of 50 is set after placing, so the first capacity is 60 + 40 = 100, and 45
  // gallons reads 45.
  gallons("FUEL TANK CENTER3 CAPACITY", 50);
  host.tick(2);
  EXPECT_EQ(reading(g), 45.0) << "capacity 100 from message 4";
  host.send_message(g, PANEL_SERVICE_PRE_INITIALIZE);
  host.send_message(g, PANEL_SERVICE_PRE_INITIALIZE);
  host.tick(2);
  // Each pre-initialize message reads the capacity again as 60 + 40 + 50 = 150, so 45 gallons
  // reads 30. Had the message added to the old sum, the capacity would exceed 150 and the reading
  // would fall below 30.
  EXPECT_EQ(reading(g), 30.0) << "capacity 150, not added to the old";
}

// A quantity the simulator cannot give adds that tank's last quantity (0 before
// the first), never the capacity read for the same tank at message 4.
TEST_F(TotalTiming, CenterQuantityWithoutAResultAddsNoCapacity) {
  gallons("FUEL TANK CENTER CAPACITY", 60);
  gallons("FUEL TANK CENTER2 CAPACITY", 40);
  gallons("FUEL TANK CENTER3 CAPACITY", 0);
  gallons("FUEL TANK CENTER QUANTITY", 30);
  aircraft.forget("FUEL TANK CENTER2 QUANTITY");
  gallons("FUEL TANK CENTER3 QUANTITY", 0);
  auto& g = place("Center Total");
  host.tick(2);
  EXPECT_EQ(gallons_shown(g), "  30.0 Gallons");
  // 30 + 0 + 0 gallons over 100 of capacity is 30 percent. The missing CENTER2 quantity added 0,
  // not its capacity of 40.
  EXPECT_EQ(reading(g), 30.0);

  gallons("FUEL TANK CENTER2 QUANTITY", 20);
  host.tick(2);
  EXPECT_EQ(reading(g), 50.0);
  aircraft.forget("FUEL TANK CENTER2 QUANTITY");
  host.tick(2);
  // Quantities 30 + 20 over capacity 100 still give 50 percent after CENTER2 is forgotten.
  EXPECT_EQ(reading(g), 50.0) << "the last quantity of CENTER2 stays in the sum";
  EXPECT_EQ(gallons_shown(g), "  50.0 Gallons");
}

struct Side {
  const char* gauge;
  const char* capacity;
  const char* quantity;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const Side& e, std::ostream* out) { *out << e.gauge; }

constexpr Side kSides[] = {
    {"Left Total", "FUEL LEFT CAPACITY", "FUEL LEFT QUANTITY"},
    {"Right Total", "FUEL RIGHT CAPACITY", "FUEL RIGHT QUANTITY"},
};

class SideTotal : public FuelHost, public ::testing::TestWithParam<Side> {
 protected:
  const Side& side = GetParam();
  // Prepends the space that follows the colon, so shows(" 45.0") is "  45.0 Gallons".
  static std::string shows(const char* gallons) { return std::string(" ") + gallons + " Gallons"; }
};

TEST_P(SideTotal, TooltipBeforeTheFirstUpdateShowsNothing) {
  aircraft.set(side.capacity, "gallons", 60);
  aircraft.set(side.quantity, "gallons", 45);
  auto& g = place(side.gauge);
  EXPECT_EQ(gallons_shown(g), shows("  0.0"));
  host.tick();
  // 45 of 60 gallons is 75 percent.
  EXPECT_EQ(reading(g), 75.0);
  EXPECT_EQ(gallons_shown(g), shows(" 45.0"));
  aircraft.set(side.quantity, "gallons", 30);
  EXPECT_EQ(gallons_shown(g), shows(" 45.0")) << "the tooltip does not read the quantity";
  host.tick();
  // 30 of 60 gallons is 50 percent.
  EXPECT_EQ(reading(g), 50.0) << "the quantity follows every update";
}

TEST_P(SideTotal, CapacityOnlyAtMessageFourAndWhenTheTooltipShows) {
  aircraft.set(side.capacity, "gallons", 0);
  aircraft.set(side.quantity, "gallons", 45);
  auto& g = place(side.gauge);
  aircraft.set(side.capacity, "gallons", 60);
  host.tick(3);
  // The capacity read at placing was 0, and a zero capacity reads 0 whatever the quantity.
  EXPECT_EQ(reading(g), 0.0) << "capacity 0 from message 4";
  // Showing the tooltip reads the capacity again, now 60, so the next tick gives 45 of 60, which
  // is 75.
  tooltip(g);
  host.tick();
  EXPECT_EQ(reading(g), 75.0);

  aircraft.set(side.capacity, "gallons", 90);
  host.tick(3);
  EXPECT_EQ(reading(g), 75.0) << "no tooltip: still capacity 60";
  host.send_message(g, PANEL_SERVICE_PRE_DRAW);
  host.tick();
  EXPECT_EQ(reading(g), 75.0) << "message 10 reads nothing";
  host.send_message(g, PANEL_SERVICE_PRE_INITIALIZE);
  host.tick();
  // The pre-initialize message reads the capacity of 90, so 45 gallons becomes 50 percent.
  EXPECT_DOUBLE_EQ(reading(g), 50.0);
}

TEST_P(SideTotal, StoresKeepTheirValueWhenTheAircraftGivesNothing) {
  aircraft.set(side.capacity, "gallons", 80);
  aircraft.set(side.quantity, "gallons", 60);
  auto& g = place(side.gauge);
  host.tick();
  aircraft.forget(side.capacity);
  aircraft.forget(side.quantity);
  EXPECT_EQ(gallons_shown(g), shows(" 60.0"));
  host.send_message(g, PANEL_SERVICE_PRE_INITIALIZE);
  host.tick();
  // The forgotten capacity keeps its stored 80, so 60 of 80 still reads 75.
  EXPECT_EQ(reading(g), 75.0);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, SideTotal, ::testing::ValuesIn(kSides),
                         [](const ::testing::TestParamInfo<Side>& info) {
                           // Keeps the first word: "Left Total" becomes "Left" and "Right Total"
                           // becomes "Right".
                           return std::string(info.param.gauge).substr(0, info.param.gauge[0] == 'L' ? 4 : 5);
                         });

TEST_F(TotalTiming, AircraftFollowsBothOnEveryUpdate) {
  auto& g = place("Aircraft Total");
  gallons("FUEL TOTAL CAPACITY", 100);
  gallons("FUEL TOTAL QUANTITY", 40);
  EXPECT_EQ(gallons_shown(g), "   0.0 Gallons") << "before the first update";
  host.tick();
  EXPECT_EQ(reading(g), 40.0);
  gallons("FUEL TOTAL CAPACITY", 50);
  host.tick();
  // The capacity follows every update: 40 of 50 is 80.
  EXPECT_EQ(reading(g), 80.0);
  gallons("FUEL TOTAL QUANTITY", 10);
  EXPECT_EQ(gallons_shown(g), "  40.0 Gallons") << "the tooltip reads nothing";
  host.tick();
  // 10 of 50 is 20.
  EXPECT_EQ(reading(g), 20.0);
  EXPECT_EQ(gallons_shown(g), "  10.0 Gallons");

  aircraft.forget("FUEL TOTAL CAPACITY");
  gallons("FUEL TOTAL QUANTITY", 25);
  host.tick();
  // The forgotten capacity keeps 50, so 25 gallons reads 50 percent.
  EXPECT_EQ(reading(g), 50.0) << "the last capacity, 50";
  aircraft.forget("FUEL TOTAL QUANTITY");
  gallons("FUEL TOTAL CAPACITY", 100);
  host.tick();
  // The forgotten quantity keeps 25, so against the new capacity of 100 the reading is 25.
  EXPECT_EQ(reading(g), 25.0) << "the last quantity, 25";
}

}  // namespace
