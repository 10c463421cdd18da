// The aircraft behind an author's panel, from the aircraft.cfg beside the
// panel folder: how many engines it has and which fuel tanks, with their
// usable and unusable gallons. Read as authors write the file (sections and
// keys in any case, comments after values, CRLF, bytes that are not UTF-8);
// what cannot be used is a warning naming the file and line.
//
//   [GeneralEngineData]
//   engine_type = 0            // 0 piston
//   Engine.0 = -2.0, 0, 0      // one line per engine
//   [fuel]
//   LeftMain = -3, -8, 1, 26.0, 0.5   // position (3 numbers), usable, unusable gallons
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_config.h"

namespace host {

// The tanks the fuel gauges know, in this order everywhere in the aircraft.
inline constexpr int kTankCount = 11;
inline constexpr std::array<std::string_view, kTankCount> kTankKeys = {
    "LeftMain", "RightMain", "LeftAux", "RightAux", "LeftTip",  "RightTip",
    "Center1",  "Center2",   "Center3", "External1", "External2"};

struct TankSpec {
  bool fitted = false;
  double usable = 0, unusable = 0;  // gallons
  double load = 0;                  // gallons aboard when the aircraft is loaded
};

struct AircraftSpec {
  std::string path;  // empty: the built-in four-engine stand-in
  int engines = 4;
  std::array<TankSpec, kTankCount> tanks{};
};

// The built-in stand-in: four engines, tanks partly filled.
AircraftSpec built_in_aircraft();

// Throws PanelError("PATH: cannot open ...") only when the file cannot be read.
AircraftSpec read_aircraft_config(const std::string& path, std::vector<PanelWarning>& warnings);
AircraftSpec parse_aircraft_config(std::string_view text, const std::string& path_for_messages,
                                   std::vector<PanelWarning>& warnings);

}  // namespace host
