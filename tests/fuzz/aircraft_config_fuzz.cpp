// aircraft.cfg text as anyone may write it: the aircraft is built from what can
// be used, within what the built-in aircraft can run, and the rest is warnings,
// each naming the file and a line, a thousand at most.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "aircraft/aircraft_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<host::PanelWarning> warnings;
  const host::AircraftSpec spec = host::parse_aircraft_config(text, "fuzz.cfg", warnings);
  if (spec.engines < 0 || spec.engines > 4) std::abort();
  for (const host::TankSpec& tank : spec.tanks) {
    if (!(tank.usable >= 0 && tank.usable <= 100000 && tank.load <= tank.usable)) std::abort();
  }
  // A thousand warnings at most, and one that counts the rest.
  if (warnings.size() > 1001) std::abort();
  for (const host::PanelWarning& warning : warnings) {
    if (warning.file != "fuzz.cfg" || warning.line < 1 || warning.message.empty()) std::abort();
  }
  return 0;
}
