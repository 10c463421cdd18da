/*
 * Simulates the built-in aircraft by writing directly into token variables and kept aircraft
 * variables. The constructor finds each tank, fuel-group and throttle variable once by name. load
 * and go_live set up the engines and fuel. on_key_event maps event ids onto magnetos, starters,
 * fuel selectors, switch tokens, the tail wheel lock and the window toggle. on_tick counts down
 * starters and, when live, runs each fitted engine and recomputes the fuel totals. Engine readings
 * are read back from the tokens every tick, so engines_ holds only the running flag and starter
 * count.
 */
#include "aircraft/aircraft_model.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace host {

namespace {

// Tokens step by 39 (or 35) from engine to engine, as the simulator numbers them.
constexpr AircraftModel::EngineTokens kEngineTokens[AircraftModel::kEngines] = {
    {390, 391, 137, 418, 416, 146, 401, 133, 134, 422},
    {429, 430, 172, 457, 455, 181, 440, 168, 169, 461},
    {468, 469, 207, 496, 494, 216, 479, 203, 204, 500},
    {507, 508, 242, 535, 533, 251, 518, 238, 239, 539},
};

// Magneto selector events per engine: off, right only, left only, both; then selector set and starter.
constexpr uint32_t kMagnetoOff[] = {65927, 65933, 65939, 65945};
// One event per engine. The event's value, 0 to 3, selects the position in off, right, left, both
// order.
constexpr uint32_t kMagnetoSet[] = {66400, 66401, 66402, 66403};
// Each event keeps that engine's starter engaged for kStarterEngagedTicks ticks.
constexpr uint32_t kStarter[] = {66127, 66129, 66131, 66133};
// Fuel selector events per engine, in the order off, both, left, right (the selector's own values 0 to 3).
constexpr uint32_t kFuelSelectorOff[] = {65955, 66516, 66561, 66569};

// Each switch event flips one system, whose state the switch's token shows.
struct SwitchEvent {
  // event is the key event id; token is the token toggled between 0 and 1 when it arrives.
  uint32_t event, token;
  const char* system;
};
// Searched after the engine events, and the first matching entry wins.
constexpr SwitchEvent kSwitches[] = {
    {65571, 365, "carburettor heat"},
    {66363, 566, "alternator / generator 1"},
    {66364, 576, "alternator / generator 2"},
    {66293, 740, "avionics"},
    {66241, 364, "master battery"},
    {65751, 14, "landing lights"},
    {66379, 619, "navigation lights"},
    {65750, 10, "panel lights"},
    {65858, 13, "pitot heat"},
    {66338, 904, "propeller de-ice"},
    {66337, 905, "structural de-ice"},
    {66494, 895, "left fuel valve"},
    {66495, 896, "right fuel valve"},
    {66340, 891, "left fuel pump"},
    {66341, 892, "right fuel pump"},
    {66482, 903, "landing lights extension"},
    {66239, 368, "beacon lights"},
    {66377, 622, "recognition lights"},
    {65560, 11, "strobe lights"},
    {66290, 778, "standby vacuum"},
    {66240, 369, "taxi lights"},
    {66378, 621, "wing lights"},
};
constexpr uint32_t kTailwheelLockToggle = 66541;
// The event's value carries the ident of the panel window to show or hide.
constexpr uint32_t kTogglePanelWindow = 66506;

// At 18 ticks a second, four ticks is about 0.22 s, so the starter drops out unless events keep
// arriving.
constexpr int kStarterEngagedTicks = 4;  // a held button re-engages it every tick
// The throttle variables start at this value, and run_engine also passes it to get.
constexpr double kDefaultThrottlePercent = 45;

// The aircraft variables of each tank, in kTankKeys order, and its side.
struct Tank {
  const char* name;
  int side;  // 0 left, 1 right, -1 centre line
};
// Must follow kTankKeys, because tanks_, spec_.tanks and this table are all indexed by the same
// position.
constexpr Tank kTanks[kTankCount] = {
    {"LEFT MAIN", 0}, {"RIGHT MAIN", 1}, {"LEFT AUX", 0}, {"RIGHT AUX", 1}, {"LEFT TIP", 0},   {"RIGHT TIP", 1},
    {"CENTER", -1},   {"CENTER2", -1},   {"CENTER3", -1}, {"EXTERNAL1", -1}, {"EXTERNAL2", -1},
};
constexpr uint32_t kBatteryToken = 364;  // the master battery switch's state
// Indices into the tank order: 4, 2, 0 are LeftTip, LeftAux and LeftMain.
constexpr int kFeedOrder[2][3] = {{4, 2, 0}, {5, 3, 1}};  // each side's tip, aux, then main

// For LEFT MAIN and "QUANTITY" this gives "FUEL TANK LEFT MAIN QUANTITY".
std::string tank_variable(const Tank& tank, const char* what) { return std::string("FUEL TANK ") + tank.name + " " + what; }

// A first-order lag: each tick moves the value by the fraction tick / settle of the gap. With a
// settle time of 2.5 s, going from 600 toward 1500 rpm moves 900 × 0.0222 = 20 rpm. A settle time
// shorter than a tick jumps straight to the target.
double approach(double value, double target, double seconds_to_settle) {
  return value + (target - value) * std::min(1.0, AircraftModel::kTickSeconds / seconds_to_settle);
}

constexpr double kPsfPerPsi = 144.0;
constexpr double kPsfPerInHg = 70.7262;
// Oil temperature tokens are in Rankine: 15 °C is 59 °F, which is 518.67 R.
double rankine_from_celsius(double c) { return c * 1.8 + 32.0 + 459.67; }
double celsius_from_rankine(double r) { return (r - 459.67 - 32.0) / 1.8; }

}  // namespace

// Each variable is looked up once and then held as a Kept handle. groups_ is built in left, right,
// total order, which matches indices 0, 1 and 2 in update_fuel_totals.
AircraftModel::AircraftModel(TokenVariables& tokens, AircraftVariables& variables)
    : tokens_(tokens),
      variables_(variables),
      tailwheel_lock_(variables.keep("TAILWHEEL LOCK ON", UnitKind::Boolean)) {
  for (const Tank& tank : kTanks) {
    tanks_.push_back({variables.keep(tank_variable(tank, "QUANTITY"), UnitKind::Volume),
                      variables.keep(tank_variable(tank, "CAPACITY"), UnitKind::Volume),
                      variables.keep(tank_variable(tank, "LEVEL"), UnitKind::Percent)});
  }
  for (const char* group : {"FUEL LEFT", "FUEL RIGHT", "FUEL TOTAL"}) {
    groups_.push_back({variables.keep(std::string(group) + " QUANTITY", UnitKind::Volume),
                       variables.keep(std::string(group) + " CAPACITY", UnitKind::Volume)});
  }
  // Throttle variable names number engines from 1, while tokens and arrays count from 0.
  for (int e = 1; e <= kEngines; ++e) {
    throttles_.push_back(variables.keep("GENERAL ENG THROTTLE LEVER POSITION:" + std::to_string(e), UnitKind::Percent,
                                        kDefaultThrottlePercent));
  }
}

// engine must be 0 to 3.
const AircraftModel::EngineTokens& AircraftModel::engine_tokens(int engine) { return kEngineTokens[engine]; }

// Matches events in the same order as on_key_event, so the text names what the event does.
// Example: kMagnetoOff[1] + 3 gives "engine 2 magnetos both". A magneto-set value above 3 is
// described as an unknown position.
std::string AircraftModel::describe(const KeyEvent& event) {
  static constexpr const char* kMagnetos[] = {"off", "right only", "left only", "both"};
  static constexpr const char* kFuel[] = {"off", "both sides", "left", "right"};
  for (int e = 0; e < kEngines; ++e) {
    const std::string engine = "engine " + std::to_string(e + 1);
    if (event.id >= kMagnetoOff[e] && event.id < kMagnetoOff[e] + 4) return engine + " magnetos " + kMagnetos[event.id - kMagnetoOff[e]];
    if (event.id == kMagnetoSet[e]) {
      return engine + " magnetos set to " + (event.value <= 3 ? kMagnetos[event.value] : "an unknown position");
    }
    if (event.id == kStarter[e]) return engine + " starter";
    if (event.id >= kFuelSelectorOff[e] && event.id < kFuelSelectorOff[e] + 4) {
      return engine + " fuel selector " + kFuel[event.id - kFuelSelectorOff[e]];
    }
  }
  for (const SwitchEvent& s : kSwitches) {
    if (event.id == s.event) return std::string(s.system) + " switch";
  }
  if (event.id == kTailwheelLockToggle) return "tail wheel lock";
  if (event.id == kTogglePanelWindow) return "show or hide panel window " + std::to_string(event.value);
  return {};
}

// The engine count is clamped to 0 to 4. Engines the spec lacks are stopped with 0 manifold
// pressure so all their tokens read 0. Fitted engines are left as they stand, and fuel is loaded
// whether the model is static or live.
void AircraftModel::load(const AircraftSpec& spec) {
  spec_ = spec;
  spec_.engines = std::clamp(spec_.engines, 0, kEngines);
  for (int e = spec_.engines; e < kEngines; ++e) stop_engine(e, 0);
  load_fuel();
}

// Tanks that are not fitted get 0 capacity and 0 quantity. Quantity is capped at usable, and
// capacity counts only usable gallons, not unusable ones.
void AircraftModel::load_fuel() {
  for (size_t i = 0; i < tanks_.size(); ++i) {
    const TankSpec& tank = spec_.tanks[i];
    tanks_[i].capacity.set(tank.fitted ? tank.usable : 0);
    tanks_[i].quantity.set(tank.fitted ? std::min(tank.load, tank.usable) : 0);
  }
  update_fuel_totals();
}

// Standing still: the engine's tokens as a cold engine shows them, or all 0
// for an engine the aircraft does not have.
void AircraftModel::stop_engine(int e, double ambient_manifold_pressure) {
  // Also clears the running flag and the starter count. A fitted engine's fuel selector goes to 1,
  // meaning both sides.
  const EngineTokens& t = kEngineTokens[e];
  const bool fitted = e < spec_.engines;
  engines_[e] = {};
  tokens_.set(t.rpm, 0);
  tokens_.set(t.manifold_pressure, ambient_manifold_pressure);
  tokens_.set(t.fuel_flow, 0);
  tokens_.set(t.oil_pressure, 0);
  tokens_.set(t.oil_temperature, fitted ? rankine_from_celsius(15) : 0);
  // 59 °F is the same 15 °C ambient used for the oil.
  tokens_.set(t.cylinder_head_temperature, fitted ? 59 : 0);
  tokens_.set(t.starter, 0);
  tokens_.set(t.left_magneto, 0);
  tokens_.set(t.right_magneto, 0);
  tokens_.set(t.fuel_selector, fitted ? 1 : 0);  // both
}

// Fitted engines get 29.92 inHg, converted to psf, as manifold pressure. The battery goes off and
// the tanks refill from the spec.
void AircraftModel::go_live() {
  live_ = true;
  for (int e = 0; e < kEngines; ++e) stop_engine(e, e < spec_.engines ? 29.92 * kPsfPerInHg : 0);
  tokens_.set(kBatteryToken, 0);
  load_fuel();
}

// Treats the token as a boolean with a threshold of 0.5.
bool AircraftModel::battery_on() const { return tokens_.get(kBatteryToken) > 0.5; }

// Bit 2 is the left magneto and bit 1 the right: 0 off, 1 right, 2 left, 3 both.
void AircraftModel::set_magnetos(int engine, int position) {
  tokens_.set(kEngineTokens[engine].left_magneto, (position & 2) ? 1 : 0);
  tokens_.set(kEngineTokens[engine].right_magneto, (position & 1) ? 1 : 0);
}

// Engine events are checked before switches, and the first match returns.
void AircraftModel::on_key_event(const KeyEvent& event) {
  for (int e = 0; e < kEngines; ++e) {
    if (event.id >= kMagnetoOff[e] && event.id < kMagnetoOff[e] + 4) {
      set_magnetos(e, int(event.id - kMagnetoOff[e]));  // off, right, left, both
      return;
    }
    if (event.id == kMagnetoSet[e]) {
      if (event.value <= 3) set_magnetos(e, int(event.value));
      return;
    }
    if (event.id == kStarter[e]) {
      engines_[e].starter_ticks = kStarterEngagedTicks;
      tokens_.set(kEngineTokens[e].starter, 1);
      return;
    }
    if (event.id >= kFuelSelectorOff[e] && event.id < kFuelSelectorOff[e] + 4) {
      // The token takes the offset 0 to 3, in off, both, left, right order.
      tokens_.set(kEngineTokens[e].fuel_selector, event.id - kFuelSelectorOff[e]);
      return;
    }
  }
  for (const SwitchEvent& s : kSwitches) {
    if (event.id == s.event) {
      tokens_.set(s.token, tokens_.get(s.token) > 0.5 ? 0 : 1);
      return;
    }
  }
  if (event.id == kTailwheelLockToggle) {
    tailwheel_lock_.set(tailwheel_lock_.get() > 0.5 ? 0 : 1);
  } else if (event.id == kTogglePanelWindow && window_toggle_) {
    window_toggle_(event.value);
  }
}

// Starter countdowns run even when static, so the starter token still falls back to 0. Engines and
// fuel totals update only when live, and only fitted engines run.
void AircraftModel::on_tick() {
  for (int e = 0; e < kEngines; ++e) {
    Engine& engine = engines_[e];
    // A starter event sets the count to 4, and the token returns to 0 on the fourth tick after.
    if (engine.starter_ticks > 0 && --engine.starter_ticks == 0) tokens_.set(kEngineTokens[e].starter, 0);
    if (live_ && e < spec_.engines) run_engine(e);
  }
  if (live_) update_fuel_totals();
}

void AircraftModel::run_engine(int e) {
  const EngineTokens& t = kEngineTokens[e];
  Engine& engine = engines_[e];
  const bool both_magnetos = tokens_.get(t.left_magneto) > 0.5 && tokens_.get(t.right_magneto) > 0.5;
  const bool any_magneto = tokens_.get(t.left_magneto) > 0.5 || tokens_.get(t.right_magneto) > 0.5;
  // The starter motor is electric: it turns only while the battery is on.
  const bool cranking = engine.starter_ticks > 0 && battery_on();
  double rpm = tokens_.get(t.rpm);
  // Guards against a non-finite rpm token, for example one set by a script.
  if (!std::isfinite(rpm)) rpm = 0;

  // A running engine needs a magneto and fuel; it catches on the starter with both magnetos on.
  const double throttle = std::clamp(throttles_[size_t(e)].get(kDefaultThrottlePercent), 0.0, 100.0);
  // Gallons per hour. At 45 % throttle it is 8 + 36 = 44, so each tick wants 44 / 18 / 3600 ≈
  // 0.00068 gallons.
  const double fuel_flow = engine.running ? 8.0 + 0.8 * throttle : 0.0;
  if (engine.running) {
    const double wanted = fuel_flow * kTickSeconds / 3600.0;
    // The engine stops when both magnetos are off or the tanks give less than half of what it
    // wants.
    if (!any_magneto || burn(e, wanted) < wanted * 0.5) engine.running = false;
  } else if (cranking && both_magnetos && rpm > 120 && burn(e, 0.0001) > 0) {
    engine.running = true;
  }

  // At 45 % throttle a running engine targets 600 + 900 = 1500 rpm. Cranking targets 180, and a
  // stopped engine winds down to 0.
  const double target_rpm = engine.running ? 600 + 20 * throttle : cranking ? 180 : 0;
  rpm = approach(rpm, target_rpm, engine.running ? 2.5 : cranking ? 1.0 : 3.0);
  tokens_.set(t.rpm, rpm);
  tokens_.set(t.fuel_flow, engine.running ? fuel_flow : 0);

  const double ambient_map = 29.92;
  // At 45 % throttle the target is 12 + 8.1 = 20.1 inHg. The token is in psf, so it is converted
  // to inHg, moved toward the target, and converted back.
  const double map_inhg = engine.running ? 12 + 0.18 * throttle : cranking ? 28.5 : ambient_map;
  tokens_.set(t.manifold_pressure, approach(tokens_.get(t.manifold_pressure) / kPsfPerInHg, map_inhg, 1.0) * kPsfPerInHg);

  // Capped at 85 psi. At 1500 rpm it is 35 + 30 = 65 psi.
  const double oil_psi = engine.running ? std::min(85.0, 35 + rpm / 50) : cranking ? 8 : 0;
  tokens_.set(t.oil_pressure, approach(tokens_.get(t.oil_pressure) / kPsfPerPsi, oil_psi, 2.0) * kPsfPerPsi);

  // Settles over 90 s toward 70 + 0.15 × throttle °C while running, or 15 °C when stopped.
  const double oil_celsius = engine.running ? 70 + 0.15 * throttle : 15;
  tokens_.set(t.oil_temperature,
              rankine_from_celsius(approach(celsius_from_rankine(tokens_.get(t.oil_temperature)), oil_celsius, 90)));
  // The token is in Fahrenheit. At 45 % throttle it settles over 45 s toward 354 °F.
  const double cht_fahrenheit = engine.running ? 300 + 1.2 * throttle : 59;
  tokens_.set(t.cylinder_head_temperature, approach(tokens_.get(t.cylinder_head_temperature), cht_fahrenheit, 45));
}

// Returns the gallons actually drawn. Selector 0 or any value outside 1 to 3 gives 0, which stops
// a running engine.
double AircraftModel::burn(int engine, double gallons) {
  // Selector 0 off, 1 both sides, 2 left, 3 right.
  switch (to_token_integer(tokens_.get(kEngineTokens[engine].fuel_selector))) {
    case 1: {
      // Both sides give half; a side that runs dry leaves the rest to the other.
      const double left = draw_from_side(0, gallons / 2);
      const double right = draw_from_side(1, gallons - left);
      return left + right + draw_from_side(0, gallons - left - right);
    }
    case 2: return draw_from_side(0, gallons);
    case 3: return draw_from_side(1, gallons);
    default: return 0;
  }
}

// Draws from the side's tip, aux and main tanks in that order, skipping tanks that are unfitted or
// empty. The return value may be less than asked for. The negated test also stops the loop on a
// NaN request.
double AircraftModel::draw_from_side(int side, double gallons) {
  double supplied = 0;
  for (int index : kFeedOrder[side]) {
    if (!(supplied < gallons)) break;
    if (!spec_.tanks[size_t(index)].fitted) continue;
    AircraftVariables::Kept& quantity_left = tanks_[size_t(index)].quantity;
    const double quantity = quantity_left.get();
    if (!(quantity > 0)) continue;
    const double taken = std::min(quantity, gallons - supplied);
    quantity_left.set(quantity - taken);
    supplied += taken;
  }
  return supplied;
}

// Level is the percent of capacity, or 0 when capacity is 0. Centre-line tanks count only toward
// the total, which is group index 2.
void AircraftModel::update_fuel_totals() {
  double quantity[3] = {}, capacity[3] = {};  // left, right, all
  for (size_t i = 0; i < tanks_.size(); ++i) {
    const double q = tanks_[i].quantity.get(), c = tanks_[i].capacity.get();
    tanks_[i].level.set(c > 0 ? 100.0 * q / c : 0.0);
    if (kTanks[i].side >= 0) {
      quantity[kTanks[i].side] += q;
      capacity[kTanks[i].side] += c;
    }
    quantity[2] += q;
    capacity[2] += c;
  }
  for (size_t g = 0; g < groups_.size(); ++g) {
    groups_[g].quantity.set(quantity[g]);
    groups_[g].capacity.set(capacity[g]);
  }
}

}  // namespace host
