// The manifold pressure gauges, and the ring gauge they set out, checked on
// every engine gauge of the three ring modules (boostgauge, burnrate,
// tachometer) through the host loading the real module files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/panel_host.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A named variable the ring gauges register at their first update; the tests use changes in its
// value to see whether a click reached the face.
constexpr char kLighting[] = "ovk_luminous_gauge";

// One engine gauge of a ring module, as its module declares it.
struct RingEngine {
  const char* module;
  const char* gauge;
  uint32_t token;
  uint32_t help_id;
  uint32_t face_bitmap, bezel_bitmap, needle_bitmap;
  PIXPOINT pivot;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const RingEngine& e, std::ostream* out) { *out << e.module << "!" << e.gauge; }

// Twelve cases, four engines per module. Face, bezel and needle bitmap ids repeat within a module,
// but tachometer swaps the bezel and needle ids of the other two, and only burnrate has pivot y
// 11.
constexpr RingEngine kRingEngines[] = {
    {"boostgauge", "engine1", 391, 0x30a1, 0x0100, 0x0300, 0x0200, {52, 10}},
    {"boostgauge", "engine2", 430, 0x30a2, 0x0100, 0x0300, 0x0200, {52, 10}},
    {"boostgauge", "engine3", 469, 0x30a3, 0x0100, 0x0300, 0x0200, {52, 10}},
    {"boostgauge", "engine4", 508, 0x30a4, 0x0100, 0x0300, 0x0200, {52, 10}},
    {"burnrate", "engine1", 137, 0x30c1, 0x0100, 0x0300, 0x0200, {52, 11}},
    {"burnrate", "engine2", 172, 0x30c2, 0x0100, 0x0300, 0x0200, {52, 11}},
    {"burnrate", "engine3", 207, 0x30c3, 0x0100, 0x0300, 0x0200, {52, 11}},
    {"burnrate", "engine4", 242, 0x30c4, 0x0100, 0x0300, 0x0200, {52, 11}},
    {"tachometer", "engine1", 390, 0x3211, 0x0100, 0x0200, 0x0300, {52, 10}},
    {"tachometer", "engine2", 429, 0x3212, 0x0100, 0x0200, 0x0300, {52, 10}},
    {"tachometer", "engine3", 468, 0x3213, 0x0100, 0x0200, 0x0300, {52, 10}},
    {"tachometer", "engine4", 507, 0x3214, 0x0100, 0x0200, 0x0300, {52, 10}},
};

// Each case builds a fresh PanelHost and places one gauge, so no token or variable state carries
// from one case to the next.
class RingEngineGauge : public ::testing::TestWithParam<RingEngine> {
 protected:
  const RingEngine& engine = GetParam();
  host::PanelHost host{GAUGES_DIR};
  host::GaugeInstance& gauge = host.place(engine.module, engine.gauge);

  // Reads the image flags straight from the element header at the given depth: 0 face, 1 bezel, 2
  // needle.
  uint32_t flags(int depth) const { return gauge.elements[depth].view.header->image_flags; }
  // Returns -1 while the variable is unregistered, so its first registration also counts as a
  // change.
  double lighting() { return host.named().value(kLighting).value_or(-1); }
};

TEST_P(RingEngineGauge, IsFaceBezelNeedleFromTheModulesBitmaps) {
  ASSERT_EQ(gauge.elements.size(), 3u);
  const ELEMENT_HEADER* face = gauge.elements[0].view.header;
  const ELEMENT_HEADER* bezel = gauge.elements[1].view.header;
  const ELEMENT_NEEDLE* needle = gauge.elements[2].view.needle();
  ASSERT_NE(needle, nullptr);
  EXPECT_EQ(face->kind, ELEMENT_KIND_STATIC_IMAGE);
  EXPECT_EQ(bezel->kind, ELEMENT_KIND_STATIC_IMAGE);
  EXPECT_EQ(face->bitmap, engine.face_bitmap);
  EXPECT_EQ(bezel->bitmap, engine.bezel_bitmap);
  EXPECT_EQ(needle->header.bitmap, engine.needle_bitmap);
  EXPECT_EQ(needle->header.position.x, 151);
  EXPECT_EQ(needle->header.position.y, 151);
  EXPECT_EQ(needle->header.pivot.x, engine.pivot.x);
  EXPECT_EQ(needle->header.pivot.y, engine.pivot.y);
  EXPECT_EQ(needle->source.id, engine.token);
  EXPECT_EQ(needle->max_degrees_per_tick, 5);
  // Compared with engine1 of the same module, placed a second time in this host, so every engine
  // of a module must share one calibration.
  EXPECT_EQ(needle->calibration, host.place(engine.module, "engine1").elements[2].view.needle()->calibration)
      << "one scale for the module's engines";
  for (int depth = 0; depth < 3; ++depth) {
    EXPECT_EQ(flags(depth), 0x83u) << depth;
    EXPECT_EQ(gauge.elements[depth].view.header->gauge, gauge.gauge->header) << depth;
  }
  EXPECT_EQ(gauge.gauge->header->default_width_mm, 80u);
  EXPECT_EQ(gauge.gauge->header->gauge_callback, nullptr);
}

// Hover and click are probed on the same points: the help tooltip answers on all of them,
// including 0 and 301 on either axis, while the click area covers only 1 to 300 on both axes.
TEST_P(RingEngineGauge, TooltipAndClickAreaCoverTheFace) {
  struct Case {
    int x, y;
    bool clickable;
  } cases[] = {
      {1, 1, true},    {300, 300, true}, {150, 150, true}, {1, 300, true},   {300, 1, true},
      {0, 150, false}, {150, 0, false},  {301, 150, false}, {150, 301, false}, {0, 0, false},
  };
  // One tick first, so the variable is registered before any click is compared against it.
  host.tick();
  for (const Case& c : cases) {
    const host::Tooltip& tip = host.hover(gauge, c.x, c.y);
    EXPECT_EQ(tip.kind, host::Tooltip::Kind::Help) << c.x << "," << c.y;
    EXPECT_EQ(tip.help_id, engine.help_id) << c.x << "," << c.y;
    const double before = lighting();
    host.click(gauge, c.x, c.y);
    // A click is seen only through a change of the lighting variable; the host's key events are
    // not looked at.
    EXPECT_EQ(lighting() != before, c.clickable) << c.x << "," << c.y;
  }
  const double before = lighting();
  host.click(gauge, 150, 150, MOUSE_RIGHTSINGLE);
  EXPECT_EQ(lighting(), before) << "a right click is not the face's click";
}

TEST_P(RingEngineGauge, RegistersTheVariableAtItsFirstUpdate) {
  // The variable does not exist before the first tick; after it the variable reads 0 and all three
  // elements keep flags 0x83.
  EXPECT_FALSE(host.named().value(kLighting));
  host.tick();
  EXPECT_EQ(host.named().value(kLighting), 0.0);
  for (int depth = 0; depth < 3; ++depth) EXPECT_EQ(flags(depth), 0x83u) << depth;
}

// Which elements a click lights is the scripts'; here the variable as another
// module left it, followed from the first update.
TEST_P(RingEngineGauge, LitFromTheFirstUpdateWhenTheVariableIsOne) {
  // Set before the first tick, so the update that registers the variable finds 1 already there and
  // the face takes 0x4083, which is 0x83 with the 0x4000 bit added.
  host.named().set_by_name(kLighting, 1.0);
  host.tick();
  EXPECT_EQ(flags(0), 0x4083u);
}

INSTANTIATE_TEST_SUITE_P(AllRingModules, RingEngineGauge, ::testing::ValuesIn(kRingEngines),
                         [](const ::testing::TestParamInfo<RingEngine>& info) {
                           // Names each case module_gauge, for example boostgauge_engine1.
                           return std::string(info.param.module) + "_" + info.param.gauge;
                         });

// The whole-gauge region ends where the face does.
TEST(RingEngineGauges, NoTooltipOffTheGauge) {
  host::PanelHost host{GAUGES_DIR};
  for (const RingEngine& engine : kRingEngines) {
    host::GaugeInstance& gauge = host.place(engine.module, engine.gauge);
    // Without the face's size the whole-gauge region would hold every point, and the test would hold nothing.
    ASSERT_GT(gauge.width, 0) << engine.module << "!" << engine.gauge << ": the host does not know the gauge's size";
    ASSERT_GT(gauge.height, 0) << engine.module << "!" << engine.gauge;
    const int w = gauge.width, h = gauge.height;
    EXPECT_NE(host.hover(gauge, w / 2, h / 2).kind, host::Tooltip::Kind::None) << engine.module << "!" << engine.gauge << " on its face";
    // The four points just outside each edge: -1 on either axis, and w or h themselves, which lie
    // one past the last pixel.
    for (auto [x, y] : {std::pair{-1, h / 2}, {w / 2, -1}, {w, h / 2}, {w / 2, h}}) {
      EXPECT_EQ(host.hover(gauge, x, y).kind, host::Tooltip::Kind::None) << engine.module << "!" << engine.gauge << " " << x << "," << y;
    }
  }
}

// ---- manifold pressure -------------------------------------------------------------

constexpr uint32_t kManifoldPressureTokens[] = {391, 430, 469, 508};

class ManifoldPressure : public ::testing::Test {
 protected:
  host::PanelHost host{GAUGES_DIR};
  std::vector<host::GaugeInstance*> engines = {
      &host.place("boostgauge", "engine1"), &host.place("boostgauge", "engine2"),
      &host.place("boostgauge", "engine3"), &host.place("boostgauge", "engine4")};
};

// What the needles read on the dial is the script's; here the limit at the top
// and the missing one below.
TEST_F(ManifoldPressure, ReadingsAreHeldAtSixtyOnly) {
  // 4243.5 psf is just under 60 inHg (60 × 70.7262 = 4243.572), so it passes scaled; 4243.6 is
  // just over and reads 60. Below there is no clamp: -707.262 psf reads -10 and -inf stays -inf.
  struct Case {
    double psf, inches;
  } cases[] = {
      {4243.5, 4243.5 / 70.7262},
      {4243.6, 60},
      {5000, 60},
      {1e300, 60},
      {kInf, 60},
      {-707.262, -10},  // no lower bound
      {-1e6, -1e6 / 70.7262},
      {-kInf, -kInf},
  };
  for (const Case& c : cases) {
    // All four tokens take the same value, so each engine gauge is checked on the same case after
    // one tick.
    for (uint32_t token : kManifoldPressureTokens) host.tokens().set(token, c.psf);
    host.tick();
    for (size_t e = 0; e < engines.size(); ++e) {
      EXPECT_DOUBLE_EQ(engines[e]->elements[2].reading, c.inches) << "engine" << e + 1 << ", " << c.psf << " psf";
    }
  }
}

// 2121.786 psf is 30 inHg; 40 ticks give the needle time to move, then five ticks of NaN follow.
// The reading must be NaN itself, not a clamped or replaced number, and the angle must be within
// 1e-9 of 0.
TEST_F(ManifoldPressure, NaNPassesAndLeavesTheNeedleWhereItIs) {
  for (uint32_t token : kManifoldPressureTokens) host.tokens().set(token, 2121.786);
  host.tick(40);
  for (uint32_t token : kManifoldPressureTokens) host.tokens().set(token, kNaN);
  host.tick(5);
  for (size_t e = 0; e < engines.size(); ++e) {
    EXPECT_TRUE(std::isnan(engines[e]->elements[2].reading)) << "engine" << e + 1;
    EXPECT_NEAR(engines[e]->elements[2].angle, 0, 1e-9) << "engine" << e + 1;
  }
}

// Only a value of exactly 1 lights the face here; 2 leaves the flags at 0x83, so a nonzero value
// alone is not enough.
TEST_F(ManifoldPressure, AVariableOfTwoChangesNoFlag) {
  host.tick();
  host.named().set_by_name(kLighting, 2.0);
  host.tick();
  for (auto* engine : engines) EXPECT_EQ(engine->elements[0].view.header->image_flags, 0x83u);
  host.named().set_by_name(kLighting, 1.0);
  host.tick();
  for (auto* engine : engines) EXPECT_EQ(engine->elements[0].view.header->image_flags, 0x4083u);
}

}  // namespace
