// "oil_temperature": engine 1 and 2 oil temperature on one dial (scale: oil_temperature_scale.h).
// Here needle R carries the module's lighting: it registers the variable on
// its first call and, after computing its reading, keeps the gauge lit.
#include <algorithm>

#include "dual_gauge.h"
#include "oil_temperature_scale.h"

namespace lubetemp {
namespace {

constexpr double kRankineAtZeroFahrenheit = 459.67;  // the token is in degrees Rankine
constexpr double kCelsiusPerFahrenheit = 0.5555555555555556;

constinit int32_t lighting_registered;
constinit int32_t lighting_slot;

double celsius_reading(const ELEMENT_HEADER* needle) {
  const double celsius = (frame::token_value(needle) - kRankineAtZeroFahrenheit - 32.0) * kCelsiusPerFahrenheit;
  return std::clamp(celsius, scale::kScale.low(), scale::kScale.high());
}

struct OilTemperature {
  static inline constinit auto calibration = frame::calibration_table(scale::kPoints);
  static constexpr frame::DualDial dial = {
      .gauge_name = "oil_temperature", .left_token = 416, .right_token = 455,
      .left_help = 0x30f1, .right_help = 0x30f2,  // engine 1, engine 2 oil temperature
      .right_half_x = 151, .scale = calibration};

  static double GAUGE_CALL needle_l(ELEMENT_HEADER* needle) { return celsius_reading(needle); }
  static double GAUGE_CALL needle_r(ELEMENT_HEADER* needle) {
    frame::register_lighting_once(lighting_registered);
    const double reading = celsius_reading(needle);
    frame::lighting_check(needle, lighting_slot, frame::kDualGaugeLitDepths);
    return reading;
  }
};

constinit GAUGEHDR* const gauges[] = {&frame::DualGauge<OilTemperature>::header, nullptr};

}  // namespace
}  // namespace lubetemp

extern "C" {
GAUGE_EXPORT constinit GAUGESLINKAGE Linkage = frame::linkage(lubetemp::gauges);
}
