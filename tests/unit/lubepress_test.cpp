// The oil pressure gauge as the simulator meets it: the host loads the real
// module file and talks to it through ImportTable and Linkage only.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lubepress/oil_pressure_scale.h"
#include "runtime/panel_host.h"
#include "settled.h"
#include "tooltip_expectations.h"

namespace {

// Token ids the tests write oil pressure into, in pounds per square foot:
// ReadingsAreHeldWithinTheDial multiplies psi by 144 to get them, and sets both to the same value
// so each needle has one expected reading.
constexpr uint32_t kEngine1OilPressure = 418;
constexpr uint32_t kEngine2OilPressure = 457;
// A quiet NaN, written both to a pressure token and to the lighting variable, and neither changes
// what the gauge shows.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each test gets a fresh host reading modules from GAUGES_DIR with one oil_pressure gauge placed;
// `gauge` is initialised from `host`, so `host` must stay declared first.
class OilPressure : public ::testing::Test {
 protected:
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& gauge = host.place("lubepress", "oil_pressure");

  // Image flags of the element at `depth` in the gauge's chain, compared as whole values: 0x4083
  // once the lighting variable is 1, 0x83 otherwise.
  uint32_t flags(int depth) const { return gauge.elements[depth].view.header->image_flags; }
  // The lighting variable, or -1 while the module has not registered it, so a before-and-after
  // comparison still works when it is absent.
  double lighting() { return host.named().value("ovk_luminous_gauge").value_or(-1); }
};

// What the needles read on the dial is the script's; here the limits, the ends of the dial's scale.
TEST_F(OilPressure, ReadingsAreHeldWithinTheDial) {
  // The dial's ends in psi, read from lubepress's scale header rather than copied here.
  constexpr double low = lubepress::scale::kScale.low(), high = lubepress::scale::kScale.high();
  struct Case {
    // One psf past an end is 1/144 psi past it: with high = 100, 144 * 100 + 1 = 14401 psf is
    // 100.007 psi and must read exactly 100.
    double psf, psi;
  } cases[] = {
      {144 * high + 1, high}, {1e300, high}, {std::numeric_limits<double>::infinity(), high},
      {144 * low - 1, low},   {-1e300, low},
  };
  for (const Case& c : cases) {
    host.tokens().set(kEngine1OilPressure, c.psf);
    host.tokens().set(kEngine2OilPressure, c.psf);
    // One update recomputes the readings; `reading` is the clamped value, so nothing needs to
    // settle first.
    host.tick();
    EXPECT_DOUBLE_EQ(gauge.elements[1].reading, c.psi) << "needle L, " << c.psf << " psf";
    EXPECT_DOUBLE_EQ(gauge.elements[2].reading, c.psi) << "needle R, " << c.psf << " psf";
  }
}

TEST_F(OilPressure, NaNPassesTheLimitsAndLeavesTheNeedleWhereItIs) {
  // 144 * 80 = 11520 psf, that is 80 psi.
  host.tokens().set(kEngine1OilPressure, 144 * 80);
  ASSERT_TRUE(test_support::tick_until_settled(host, gauge));
  const double settled = gauge.elements[1].angle;
  host.tokens().set(kEngine1OilPressure, kNaN);
  // Five updates give a needle still following its value time to move, so an unchanged angle means
  // the NaN held it.
  host.tick(5);
  EXPECT_TRUE(std::isnan(gauge.elements[1].reading));
  EXPECT_EQ(gauge.elements[1].angle, settled);
}

TEST_F(OilPressure, TooltipHalvesLeaveColumn150Uncovered) {
  struct Case {
    int x, y;
    // Two help ids split the face: 0x3101 for x 1..149, 0x3102 for x 151..299. Column 150, x 0 and
    // 300, and y 0 and 301 get none, while y 300 is covered.
    uint32_t help;  // 0: no tooltip
  } cases[] = {
      {1, 1, 0x3101},   {149, 150, 0x3101}, {149, 300, 0x3101}, {150, 150, 0},      {151, 150, 0x3102},
      {299, 1, 0x3102}, {299, 300, 0x3102}, {300, 150, 0},      {0, 150, 0},        {75, 0, 0},
      {75, 301, 0},     {-5, 150, 0},
  };
  for (const Case& c : cases) expect_help_tooltip(host, gauge, c.x, c.y, c.help);
}

TEST_F(OilPressure, TheWholeFaceIsOneClickArea) {
  struct Case {
    int x, y;
    // Whether a left click there changes the lighting variable: 1..300 on each axis is inside, 0
    // and 301 are outside.
    bool flips;
  } cases[] = {
      {1, 1, true}, {150, 150, true}, {300, 300, true}, {150, 1, true},
      {0, 150, false}, {150, 0, false}, {301, 150, false}, {150, 301, false},
  };
  host.tick();  // the first update registers the lighting variable
  for (const Case& c : cases) {
    const double before = lighting();
    host.click(gauge, c.x, c.y);
    // Only a change is checked, not the new value, because successive clicks toggle the variable
    // back and forth.
    EXPECT_EQ(lighting() != before, c.flips) << c.x << "," << c.y;
  }
  // A right click is not the face's click.
  const double before = lighting();
  host.click(gauge, 150, 150, MOUSE_RIGHTSINGLE);
  EXPECT_EQ(lighting(), before);
}

// The module reads the variable at each update, not only after its own clicks, so a value set by
// name lights the face and needle R by the next update.
TEST_F(OilPressure, FollowsTheVariableWhoeverFlipsIt) {
  host.tick();
  host.named().set_by_name("ovk_luminous_gauge", 1.0);  // another module's click
  host.tick();
  EXPECT_EQ(flags(0), 0x4083u);
  EXPECT_EQ(flags(2), 0x4083u);
}

TEST_F(OilPressure, FirstUpdateFollowsTheVariableAsItStands) {
  // Before any update the module has not registered the variable.
  EXPECT_FALSE(host.named().value("ovk_luminous_gauge"));
  host.tick();
  EXPECT_EQ(lighting(), 0.0);
  EXPECT_EQ(flags(0), 0x83u);
}

// A value already set before the first update is taken as it stands rather than reset to 0; the
// bezel (depth 3) stays at 0x83.
TEST_F(OilPressure, FirstUpdateWithTheVariableAtOneLightsTheGauge) {
  host.named().set_by_name("ovk_luminous_gauge", 1.0);
  host.tick();
  EXPECT_EQ(flags(0), 0x4083u);
  EXPECT_EQ(flags(3), 0x83u);
}

TEST_F(OilPressure, ValuesOtherThanZeroAndOneChangeNoFlagButAreRecorded) {
  host.tick();
  host.named().set_by_name("ovk_luminous_gauge", 0.7);  // truncates to the recorded 0: no sync
  host.tick();
  EXPECT_EQ(flags(0), 0x83u);
  host.named().set_by_name("ovk_luminous_gauge", 1.5);  // truncates to 1: a sync that changes nothing
  host.tick();
  EXPECT_EQ(flags(0), 0x83u);
  host.named().set_by_name("ovk_luminous_gauge", 1.0);  // 1 is recorded already: no sync
  host.tick();
  EXPECT_EQ(flags(0), 0x83u);
  // Going through 0 first makes the recorded value 0 again, so the following 1 is a real change
  // and lights the gauge.
  host.named().set_by_name("ovk_luminous_gauge", 0.0);
  host.tick();
  host.named().set_by_name("ovk_luminous_gauge", 1.0);
  host.tick();
  EXPECT_EQ(flags(0), 0x4083u);
}

TEST_F(OilPressure, NaNLightingChangesNothingAndAClickRecoversNoOverflow) {
  host.tick();
  host.named().set_by_name("ovk_luminous_gauge", kNaN);
  host.tick();
  EXPECT_EQ(flags(0), 0x83u);
  // The click toggles from the NaN as recorded.
  host.click(gauge, 150, 150);
  EXPECT_EQ(lighting(), 2147483649.0);  // 1 - INT32_MIN, as the x86 conversion gives
}

// The host logs every frame routine the module calls; each must name the gauge's root element, and
// install must pass the gauge's serial through.
TEST_F(OilPressure, FrameRoutinesNameTheRootAndPassArgumentsThrough) {
  const ELEMENT_HEADER* root = gauge.elements[0].view.header;
  bool saw_install = false;
  for (const host::FrameCall& call : host.frame_calls()) {
    EXPECT_EQ(call.root, root) << call.operation;
    if (call.operation == "install") {
      saw_install = true;
      EXPECT_EQ(call.argument, static_cast<uint32_t>(gauge.serial));
    }
  }
  EXPECT_TRUE(saw_install);
}

// The first host is destroyed at the closing brace before the second is built, so the second
// places the gauge from a fresh load and must find it unlit even though the first left it lit.
TEST(OilPressureModule, ReloadingStartsFromZero) {
  {
    host::PanelHost first{GAUGES_DIR};
    auto& gauge = first.place("lubepress", "oil_pressure");
    first.named().set_by_name("ovk_luminous_gauge", 1.0);
    first.tick();
    // If the first host never lit the gauge, the check on the second would prove nothing.
    ASSERT_EQ(gauge.elements[0].view.header->image_flags, 0x4083u);
  }
  host::PanelHost second{GAUGES_DIR};
  auto& gauge = second.place("lubepress", "oil_pressure");
  EXPECT_EQ(gauge.elements[0].view.header->image_flags, 0x83u) << "module data must be fresh after a reload";
}

}  // namespace
