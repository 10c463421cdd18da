// The oil temperature gauge through the host loading the real module file,
// and what it shares with the cylinder head temperature gauge: dial face,
// needle L, needle R and bezel in one chain, needle R keeping the lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/panel_host.h"
#include "settled.h"
#include "tooltip_expectations.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr char kLighting[] = "ovk_luminous_gauge";

// One row per module sharing this layout: module file, gauge name, and the token ids needle L and
// needle R read.
struct DualNeedleModule {
  const char* module;
  const char* gauge;
  uint32_t token_l, token_r;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const DualNeedleModule& e, std::ostream* out) { *out << e.module; }

// Every TEST_P below runs once for each of these two rows.
constexpr DualNeedleModule kDualNeedleModules[] = {
    {"lubetemp", "oil_temperature", 416, 455},
    {"headtemp", "dual_cht", 146, 181},
};

// `row` comes from GetParam and is declared before `host` and `gauge`, which are initialised from
// it in declaration order.
class DualNeedleGauge : public ::testing::TestWithParam<DualNeedleModule> {
 protected:
  const DualNeedleModule& row = GetParam();
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& gauge = host.place(row.module, row.gauge);

  uint32_t flags(int depth) const { return gauge.elements[depth].view.header->image_flags; }
  double lighting() { return host.named().value(kLighting).value_or(-1); }
};

TEST_P(DualNeedleGauge, IsFaceNeedleLNeedleRBezel) {
  ASSERT_EQ(gauge.elements.size(), 4u);
  // Expected kind, bitmap id and source token per depth; static images read no token, so theirs is
  // 0.
  struct Row {
    uint32_t kind, bitmap, token;
  } rows[] = {{ELEMENT_KIND_STATIC_IMAGE, 0x0100, 0},
              {ELEMENT_KIND_NEEDLE, 0x0200, row.token_l},
              {ELEMENT_KIND_NEEDLE, 0x0300, row.token_r},
              {ELEMENT_KIND_STATIC_IMAGE, 0x0400, 0}};
  for (int depth = 0; depth < 4; ++depth) {
    const host::ElementView& view = gauge.elements[depth].view;
    EXPECT_EQ(view.header->kind, rows[depth].kind) << depth;
    EXPECT_EQ(view.header->bitmap, rows[depth].bitmap) << depth;
    EXPECT_EQ(view.header->image_flags, 0x83u) << depth;
    EXPECT_EQ(view.header->gauge, gauge.gauge->header) << depth;
    // needle() is non-null only at depths 1 and 2, so the position, pivot and rate checks run for
    // the two needles alone.
    if (const ELEMENT_NEEDLE* needle = view.needle()) {
      EXPECT_EQ(needle->source.id, rows[depth].token) << depth;
      EXPECT_EQ(needle->header.position.x, 151);
      EXPECT_EQ(needle->header.position.y, 151);
      EXPECT_EQ(needle->header.pivot.x, 59);
      EXPECT_EQ(needle->header.pivot.y, 14);
      EXPECT_EQ(needle->max_degrees_per_tick, 5);
      // Both needles must use the same calibration, so one value puts them at one angle.
      EXPECT_EQ(needle->calibration, gauge.elements[1].view.needle()->calibration) << "one scale for both";
    }
  }
  EXPECT_EQ(gauge.gauge->header->default_width_mm, 80u);
}

// 700 is written to both tokens so each needle has a settled angle that the NaN must then leave
// untouched.
TEST_P(DualNeedleGauge, NaNPassesAndLeavesTheNeedlesWhereTheyAre) {
  host.tokens().set(row.token_l, 700);
  host.tokens().set(row.token_r, 700);
  ASSERT_TRUE(test_support::tick_until_settled(host, gauge));
  const double settled_l = gauge.elements[1].angle, settled_r = gauge.elements[2].angle;
  host.tokens().set(row.token_l, kNaN);
  host.tokens().set(row.token_r, kNaN);
  host.tick(5);
  EXPECT_TRUE(std::isnan(gauge.elements[1].reading));
  EXPECT_TRUE(std::isnan(gauge.elements[2].reading));
  EXPECT_EQ(gauge.elements[1].angle, settled_l);
  EXPECT_EQ(gauge.elements[2].angle, settled_r);
}

// Same face as the oil pressure gauge, plus the bottom-left corner (1, 300), which must also
// toggle the lighting.
TEST_P(DualNeedleGauge, TheWholeFaceIsOneClickArea) {
  struct Case {
    int x, y;
    bool flips;
  } cases[] = {
      {1, 1, true},    {150, 150, true}, {300, 300, true},  {150, 1, true},   {1, 300, true},
      {0, 150, false}, {150, 0, false},  {301, 150, false}, {150, 301, false},
  };
  host.tick();
  for (const Case& c : cases) {
    const double before = lighting();
    host.click(gauge, c.x, c.y);
    EXPECT_EQ(lighting() != before, c.flips) << c.x << "," << c.y;
  }
  const double before = lighting();
  host.click(gauge, 150, 150, MOUSE_RIGHTSINGLE);
  EXPECT_EQ(lighting(), before) << "a right click is not the face's click";
}

// The variable does not exist until the first update, which registers it at 0 and leaves all four
// elements unlit.
TEST_P(DualNeedleGauge, RegistersAtTheFirstUpdateAndStaysUnlitAtZero) {
  EXPECT_FALSE(host.named().value(kLighting));
  host.tick();
  EXPECT_EQ(lighting(), 0.0);
  for (int depth = 0; depth < 4; ++depth) EXPECT_EQ(flags(depth), 0x83u) << depth;
}

// How the panel shows a click is the scripts'; here the variable as another
// module leaves it, followed from the first update, and a value between 0 and 1
// taken as the 0 already applied.
TEST_P(DualNeedleGauge, FollowsTheVariableFromTheFirstUpdateAndTruncatesIt) {
  host.named().set_by_name(kLighting, 1.0);
  host.tick();
  EXPECT_EQ(flags(0), 0x4083u);
  host.named().set_by_name(kLighting, 0.0);
  host.tick();
  EXPECT_EQ(flags(0), 0x83u);
  // 0.5 truncates to the 0 already applied, so no element changes.
  host.named().set_by_name(kLighting, 0.5);
  host.tick();
  for (int depth = 0; depth < 4; ++depth) EXPECT_EQ(flags(depth), 0x83u) << depth;
  host.named().set_by_name(kLighting, 1.0);
  host.tick();
  EXPECT_EQ(flags(2), 0x4083u);
}

// The name generator returns the module name, so each instance is named after lubetemp or headtemp
// rather than an index.
INSTANTIATE_TEST_SUITE_P(BothTemperatureModules, DualNeedleGauge, ::testing::ValuesIn(kDualNeedleModules),
                         [](const ::testing::TestParamInfo<DualNeedleModule>& info) {
                           return std::string(info.param.module);
                         });

// ---- oil temperature ----------------------------------------------------------------

constexpr uint32_t kEngine1OilTemperature = 416;
constexpr uint32_t kEngine2OilTemperature = 455;

class OilTemperature : public ::testing::Test {
 protected:
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& gauge = host.place("lubetemp", "oil_temperature");

  // Writes the same Rankine temperature to both engines' tokens, so both needles have one expected
  // reading.
  void set_both(double rankine) {
    host.tokens().set(kEngine1OilTemperature, rankine);
    host.tokens().set(kEngine2OilTemperature, rankine);
  }
};

// The readings on the dial are the script's; here the limits, which hold the
// converted reading to exactly 0 and 250.
TEST_F(OilTemperature, ReadingsAreHeldWithinTheDial) {
  struct Case {
    // Rankine to Celsius is (R − 491.67) × 5/9: 941.7 R gives 250.017 and clamps to 250, while
    // 491.6 R gives −0.039 and clamps to 0.
    double rankine, celsius;
  } cases[] = {
      {941.7, 250}, {942, 250}, {1000, 250}, {1e300, 250}, {kInf, 250},
      {491.6, 0},   {491, 0},   {400, 0},    {0, 0},       {-kInf, 0},
  };
  for (const Case& c : cases) {
    set_both(c.rankine);
    host.tick();
    // Exact equality, not DOUBLE_EQ, because the limits must hold the reading at exactly 0 and
    // 250.
    EXPECT_EQ(gauge.elements[1].reading, c.celsius) << "needle L, " << c.rankine << " R";
    EXPECT_EQ(gauge.elements[2].reading, c.celsius) << "needle R, " << c.rankine << " R";
  }
}

TEST_F(OilTemperature, TooltipHalvesLeaveColumn150Uncovered) {
  struct Case {
    int x, y;
    // Help ids 0x30f1 for x 1..149 and 0x30f2 for x 151..299. Here (150, 1) is checked too, and y
    // 301 gets no tooltip on either half.
    uint32_t help;  // 0: no tooltip
  } cases[] = {
      {1, 1, 0x30f1},   {149, 150, 0x30f1}, {149, 300, 0x30f1}, {150, 1, 0},       {150, 150, 0},
      {151, 150, 0x30f2}, {299, 1, 0x30f2}, {299, 300, 0x30f2}, {300, 150, 0},     {0, 150, 0},
      {75, 0, 0},       {75, 301, 0},       {225, 301, 0},
  };
  for (const Case& c : cases) expect_help_tooltip(host, gauge, c.x, c.y, c.help);
}

}  // namespace
