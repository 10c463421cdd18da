// The built-in aircraft: what every key event the modules send does to its
// state, and a live engine start from cold.
#include <gtest/gtest.h>

#include "aircraft/aircraft_model.h"

namespace {

// The model writes into tokens and variables, and any window toggle it asks for is recorded in
// toggled_windows.
struct AircraftFixture : ::testing::Test {
  host::TokenVariables tokens;
  host::AircraftVariables variables;
  host::AircraftModel model{tokens, variables};
  std::vector<uint32_t> toggled_windows;
  AircraftFixture() {
    model.set_window_toggle([this](uint32_t ident) { toggled_windows.push_back(ident); });
  }
  // A key event reaches the model as an id and a value; most events here ignore the value.
  void send(uint32_t id, uint32_t value = 0) { model.on_key_event({id, value}); }
};

TEST_F(AircraftFixture, MagnetoEventsSetBothMagnetoTokensOfTheirEngine) {
  struct Case {
    uint32_t event, value;
    uint32_t left_token, right_token;
    double left, right;
  } cases[] = {
      {65929, 0, 133, 134, 1, 0},  // engine 1 left only
      {65928, 0, 133, 134, 0, 1},  // right only
      {65930, 0, 133, 134, 1, 1},  // both
      {65927, 0, 133, 134, 0, 0},  // off
      {66400, 2, 133, 134, 1, 0},  // selector set to left only
      {66400, 3, 133, 134, 1, 1},
      {66400, 9, 133, 134, 1, 1},  // no such position: unchanged
      {65936, 0, 168, 169, 1, 1},  // engine 2 both
      {66402, 1, 203, 204, 0, 1},  // engine 3 set right only
      {65947, 0, 238, 239, 1, 0},  // engine 4 left only
  };
  // The cases share one model and run in order, so each starts from the state the previous one
  // left; that is why 66400 with value 9 still reads both on.
  for (const Case& c : cases) {
    send(c.event, c.value);
    EXPECT_EQ(tokens.get(c.left_token), c.left) << c.event << ":" << c.value;
    EXPECT_EQ(tokens.get(c.right_token), c.right) << c.event << ":" << c.value;
  }
}

TEST_F(AircraftFixture, FuelSelectorEventsSetTheSelectorToken) {
  struct Case {
    uint32_t event, token;
    double value;
  } cases[] = {
      {65955, 422, 0}, {65956, 422, 1}, {65957, 422, 2}, {65958, 422, 3},
      {66516, 461, 0}, {66519, 461, 3}, {66563, 500, 2}, {66570, 539, 1},
  };
  for (const Case& c : cases) {
    send(c.event);
    EXPECT_EQ(tokens.get(c.token), c.value) << c.event;
  }
}

TEST_F(AircraftFixture, SwitchEventsFlipTheirSystems) {
  struct Case {
    uint32_t event, token;
  } cases[] = {
      {66241, 364}, {66363, 566}, {66364, 576}, {66293, 740}, {65751, 14},  {66379, 619}, {65750, 10},
      {65858, 13},  {66338, 904}, {66337, 905}, {66494, 895}, {66495, 896}, {66340, 891}, {66341, 892},
      {66482, 903}, {66239, 368}, {66377, 622}, {65560, 11},  {66290, 778}, {66240, 369}, {66378, 621},
      {65571, 365},
  };
  // Each switch starts at 0, and each event flips it, so two sends must give 1 then 0.
  for (const Case& c : cases) {
    send(c.event);
    EXPECT_EQ(tokens.get(c.token), 1) << c.event;
    send(c.event);
    EXPECT_EQ(tokens.get(c.token), 0) << c.event;
  }
}

TEST_F(AircraftFixture, TailwheelLockAndPanelWindow) {
  send(66541);
  EXPECT_EQ(variables.get("Tailwheel lock on", "bool"), 1.0);
  send(66541);
  EXPECT_EQ(variables.get("Tailwheel lock on", "bool"), 0.0);
  // The value of event 66506 is the window ident handed to the toggle callback.
  send(66506, 40);
  EXPECT_EQ(toggled_windows, std::vector<uint32_t>{40});
}

TEST_F(AircraftFixture, AStarterEventEngagesTheStarterForAShortTime) {
  send(66129);  // engine 2
  EXPECT_EQ(tokens.get(440), 1);
  // The starter holds through three updates and drops on the fourth, which is why tests holding a
  // starter send the event on every tick.
  for (int i = 0; i < 3; ++i) model.on_tick();
  EXPECT_EQ(tokens.get(440), 1);
  model.on_tick();
  EXPECT_EQ(tokens.get(440), 0);
}

// The conditions are added one at a time, each with a full 3-second crank, so each refusal is tied
// to the single thing still missing.
TEST_F(AircraftFixture, LiveEngineStartsOnlyWithBothMagnetosAndFuel) {
  model.go_live();
  auto crank = [&](int seconds) {
    for (int i = 0; i < seconds * 18; ++i) {
      send(66127);  // engine 1 starter, held
      model.on_tick();
    }
  };
  crank(3);
  EXPECT_FALSE(model.running(0)) << "magnetos off";
  send(65929);  // left magneto only
  crank(3);
  EXPECT_FALSE(model.running(0)) << "one magneto";
  send(65930);  // both
  send(65955);  // fuel selector off
  crank(3);
  EXPECT_FALSE(model.running(0)) << "no fuel selected";
  send(65956);  // both tanks
  crank(3);
  EXPECT_FALSE(model.running(0)) << "battery off: the starter motor does not turn";
  EXPECT_EQ(tokens.get(390), 0);
  send(66241);  // master battery on
  crank(3);
  ASSERT_TRUE(model.running(0));
  // A minute at 18 updates a second lets the readings settle before they are checked.
  for (int i = 0; i < 60 * 18; ++i) model.on_tick();
  EXPECT_GT(tokens.get(390), 1000);           // RPM
  EXPECT_GT(tokens.get(418) / 144, 40);       // oil pressure psi
  EXPECT_GT(tokens.get(137), 20);             // fuel flow gph
  EXPECT_LT(tokens.get(391) / 70.7262, 29);   // manifold pressure below ambient
  EXPECT_FALSE(model.running(1));
  EXPECT_EQ(tokens.get(429), 0);
  const double total = variables.get("FUEL TOTAL QUANTITY", "gallons").value();
  // 270 * 2 + 100 * 2 + 60 * 2 + 120 + 40 = 1020 gallons; any total under that means fuel was
  // burned.
  EXPECT_LT(total, 270 * 2 + 100 * 2 + 60 * 2 + 120 + 40);  // it burned fuel
  // Left and right sides plus 160 gallons (the 120 and 40 above) must equal the total, so no fuel
  // is lost or created by the burn.
  EXPECT_NEAR(variables.get("FUEL LEFT QUANTITY", "gallons").value() + variables.get("FUEL RIGHT QUANTITY", "gallons").value() + 160,
              total, 1e-6);

  send(65927);  // magnetos off: the engine stops
  for (int i = 0; i < 30 * 18; ++i) model.on_tick();
  EXPECT_FALSE(model.running(0));
  EXPECT_LT(tokens.get(390), 50);
}

}  // namespace

namespace {

// A log of key events says what each one does.
TEST(AircraftEvents, EachEventTheAircraftKnowsIsDescribed) {
  struct Case {
    host::KeyEvent event;
    const char* what;
  } cases[] = {
      {{65927, 0}, "engine 1 magnetos off"},          {{65948, 0}, "engine 4 magnetos both"},
      {{66401, 2}, "engine 2 magnetos set to left only"}, {{66401, 9}, "engine 2 magnetos set to an unknown position"},
      {{66133, 0}, "engine 4 starter"},               {{66516, 0}, "engine 2 fuel selector off"},
      {{66572, 0}, "engine 4 fuel selector right"},   {{66241, 0}, "master battery switch"},
      {{66541, 0}, "tail wheel lock"},                {{66506, 40}, "show or hide panel window 40"},
      {{1, 0}, ""},
  };
  // describe works on an event alone, without a model; an id it does not know, such as 1, gives an
  // empty string.
  for (const Case& c : cases) EXPECT_EQ(host::AircraftModel::describe(c.event), c.what) << c.event.id;
}

// Engine 2 alone, running on the selector position given, for a minute: what
// each side's tanks gave. The built-in aircraft's sides hold the same fuel.
struct SideDrain {
  double left, right;
};
// Starts engine 2 on the given selector and measures each side's quantity from the moment it runs,
// so fuel burned while cranking does not count.
SideDrain drain_with_engine_2(AircraftFixture& f, uint32_t selector_event, bool right_side_dry = false) {
  f.model.go_live();
  f.send(66241);  // master battery
  f.send(65936);  // engine 2 magnetos both
  f.send(selector_event);
  // The right side is emptied before the engine starts, so any flow must then come from the left.
  if (right_side_dry) {
    for (const char* tank : {"RIGHT MAIN", "RIGHT AUX", "RIGHT TIP"})
      f.variables.set(std::string("FUEL TANK ") + tank + " QUANTITY", "gallons", 0);
  }
  // The starter is held only until engine 2 runs, for at most 3 seconds.
  for (int i = 0; i < 3 * 18 && !f.model.running(1); ++i) {
    f.send(66129);  // engine 2 starter, held
    f.model.on_tick();
  }
  EXPECT_TRUE(f.model.running(1));
  const auto side = [&](const char* which) { return f.variables.get(std::string("FUEL ") + which + " QUANTITY", "gallons").value(); };
  const double left = side("LEFT"), right = side("RIGHT");
  for (int i = 0; i < 60 * 18; ++i) f.model.on_tick();
  EXPECT_TRUE(f.model.running(1));
  // Each field is what that side lost during the running minute.
  return {left - side("LEFT"), right - side("RIGHT")};
}

TEST_F(AircraftFixture, BothSidesFeedAlikeAndEitherSideAlone) {
  const SideDrain both = drain_with_engine_2(*this, 66517);
  EXPECT_GT(both.left, 0.1);
  // With both sides selected and full, the draw on each side must match to within 1e-9 gallons.
  EXPECT_NEAR(both.left, both.right, 1e-9) << "both sides alike";
}

TEST_F(AircraftFixture, LeftFeedsFromTheLeftOnly) {
  const SideDrain left = drain_with_engine_2(*this, 66518);
  EXPECT_GT(left.left, 0.1);
  EXPECT_EQ(left.right, 0);
}

TEST_F(AircraftFixture, WhenOneSideRunsDryTheOtherGivesTheRest) {
  const SideDrain dry = drain_with_engine_2(*this, 66517, true);
  EXPECT_GT(dry.left, 0.1);
  // Selector on both but the right side empty: all the fuel comes from the left and the engine
  // keeps running.
  EXPECT_EQ(dry.right, 0);
}

}  // namespace
