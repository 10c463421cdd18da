/*
 * Turns an aircraft.cfg into an AircraftSpec. A Reader walks the text line by line through
 * cfg::for_each_line and tracks which section it is in. It counts distinct Engine.N keys under
 * [GeneralEngineData] and fills tank specs from [fuel] keys named in kTankKeys. Anything it cannot
 * use becomes a PanelWarning naming the file and line, not an error; only an unreadable file
 * throws, as PanelError. Warnings are capped per file, followed by one summary line.
 * built_in_aircraft builds its spec from a fixed table and reads no file.
 */
#include "aircraft/aircraft_config.h"

#include <charconv>
#include <filesystem>
#include <map>

#include "util/file_reading.h"
#include "panel/cfg_text.h"
#include "panel/windows_path.h"
#include "util/printable.h"

namespace host {

namespace {

// Engine lines past this count draw one warning and are dropped when spec.engines is capped.
constexpr int kMostEngines = 4;  // what the built-in aircraft can run
// Both the usable and the unusable gallons of a tank must lie in 0 to this value.
constexpr double kMostGallons = 100000;
// 4 << 20 is 4 MiB, the most read_bounded_file is asked to read.
constexpr size_t kMaxAircraftFile = 4 << 20;
// A file of nothing but bad lines would otherwise hold a warning per line:
// past the first thousand they are only counted.
constexpr size_t kMostWarnings = 1000;

// Parses a whole field as a double. It strips one leading '+', which from_chars itself rejects.
// Empty text (including a lone "+"), a failed conversion or trailing characters such as "26.0g"
// give nullopt.
std::optional<double> number(std::string_view text) {
  double value = 0;
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads a single file. The current section and the seen-flags carry from line to line, so lines
// must arrive in file order.
class Reader {
 public:
  Reader(const std::string& path, std::vector<PanelWarning>& warnings) : path_(path), warnings_(warnings) {
    spec_.path = path;
    spec_.engines = 0;
  }

  // Engine numbers need not be contiguous: Engine.0, Engine.1 and Engine.5 give 3 engines. The
  // over-limit warning points at the line of the highest-numbered engine, because the map is
  // ordered by index.
  AircraftSpec read(std::string_view text) {
    cfg::for_each_line(text, [this](int number, std::string_view line) { read_line(number, line); });
    if (engine_lines_.size() > size_t(kMostEngines)) {
      warn(engine_lines_.rbegin()->second, "the built-in aircraft runs at most " + std::to_string(kMostEngines) +
                                               " engines; engines after the fourth are left out");
    }
    spec_.engines = int(std::min(engine_lines_.size(), size_t(kMostEngines)));
    // Only when neither section appears at all. The spec then keeps 0 engines and no fitted tanks.
    if (!engine_section_seen_ && !fuel_section_seen_) {
      warn(1, "no [GeneralEngineData] and no [fuel] section: read as an aircraft without engines and without fuel tanks");
    }
    // The summary is attached to the line of the last warning that was kept.
    if (warnings_not_kept_ > 0) {
      warnings_.push_back({path_, last_warning_line_,
                           std::to_string(warnings_not_kept_) + " more warnings after this one are not listed"});
    }
    return spec_;
  }

 private:
  enum class Section { Other, Engines, Fuel };

  // The first kMostWarnings warnings are stored and later ones are only counted. The void callers
  // use it as "return warn(...)" to report and stop in one step.
  void warn(int line, std::string message) {
    if (warnings_kept_ == kMostWarnings) {
      ++warnings_not_kept_;
      return;
    }
    warnings_.push_back({path_, line, std::move(message)});
    ++warnings_kept_;
    last_warning_line_ = line;
  }

  // Comments and surrounding blanks are removed first. A header's name is trimmed and lowercased,
  // so "[ Fuel ]" selects the fuel section. A header missing its ']' takes the rest of the line as
  // its name.
  void read_line(int line, std::string_view text) {
    text = cfg::trim(cfg::strip_comment(text));
    if (text.empty()) return;
    if (text.front() == '[') {
      const size_t close = text.find(']');
      const std::string name = cfg::lower(cfg::trim(text.substr(1, close == std::string_view::npos ? text.size() : close - 1)));
      // Any other header switches back to Other, so keys under, say, [lights] are skipped until
      // the next engine or fuel header.
      section_ = name == "generalenginedata" ? Section::Engines : name == "fuel" ? Section::Fuel : Section::Other;
      engine_section_seen_ |= section_ == Section::Engines;
      fuel_section_seen_ |= section_ == Section::Fuel;
      return;
    }
    if (section_ == Section::Other) return;  // the rest of the aircraft is the simulator's
    const size_t equals = text.find('=');
    // Lines without '=' are skipped without a warning.
    if (equals == std::string_view::npos) return;
    // Keys are lowercased, so "Engine.0" and "ENGINE.0" match; values keep their case.
    const std::string key = cfg::lower(cfg::trim(text.substr(0, equals)));
    const std::string_view value = cfg::trim(text.substr(equals + 1));
    if (section_ == Section::Engines) read_engine_key(line, key, value);
    else read_fuel_key(line, key, value);
  }

  void read_engine_key(int line, const std::string& key, std::string_view value) {
    // engine_type only ever produces warnings; it never changes the spec.
    if (key == "engine_type") {
      const auto type = number(value);
      if (!type) return warn(line, "engine_type: expected a number: '" + printable(value) + "'");
      if (*type != 0) {
        warn(line, "engine_type " + printable(value) +
                       ": the built-in aircraft runs piston engines (engine_type 0); its engines run as piston engines");
      }
      return;
    }
    if (!key.starts_with("engine.")) return;
    const std::string_view digits = std::string_view(key).substr(7);
    int index = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Accepts "engine.3". Rejects "engine.", "engine.-1" (from_chars takes the sign), "engine.1a"
    // and "engine.100".
    if (digits.empty() || status != std::errc() || end != digits.data() + digits.size() || index < 0 || index > 99) {
      return warn(line, "expected Engine.N with N a number from 0: '" + printable(key) + "'");
    }
    // For a repeated index, the first line stays recorded.
    if (!engine_lines_.emplace(index, line).second) warn(line, "Engine." + std::to_string(index) + " repeats; ignored");
  }

  void read_fuel_key(int line, const std::string& key, std::string_view value) {
    // Compares the key with each kTankKeys name, lowercased. The matching position is the tank's
    // slot in spec_.tanks, which keeps the kTankKeys order.
    for (size_t tank = 0; tank < kTankKeys.size(); ++tank) {
      if (key != cfg::lower(kTankKeys[tank])) continue;
      TankSpec& spec = spec_.tanks[tank];
      // fitted doubles as the flag that this tank's key has already been seen.
      if (spec.fitted) return warn(line, std::string(kTankKeys[tank]) + " repeats; ignored");
      const auto fields = cfg::split_commas(value);
      // unusable defaults to 0 so that a four-field line is valid, and fields past the fifth are
      // ignored. For "-3, -8, 1, 26.0, 0.5", usable is 26 and unusable is 0.5.
      std::optional<double> usable, unusable = 0.0;
      if (fields.size() >= 4) usable = number(fields[3]);
      if (fields.size() >= 5) unusable = number(fields[4]);
      // The range tests are written negated so that a NaN value fails them as well.
      if (fields.size() < 4 || !usable || !unusable || !(*usable >= 0 && *usable <= kMostGallons) ||
          !(*unusable >= 0 && *unusable <= kMostGallons)) {
        return warn(line, std::string(kTankKeys[tank]) +
                              ": expected longitudinal, lateral, vertical, usable gallons, unusable gallons: '" +
                              printable(value) + "'");
      }
      // The fields follow TankSpec's order: fitted, usable, unusable, load.
      spec = {true, *usable, *unusable, *usable};  // tanks load full
      return;
    }
    // Other [fuel] keys (fuel type, selectors, pumps) are the simulator's.
  }

  std::string path_;
  std::vector<PanelWarning>& warnings_;
  AircraftSpec spec_;
  Section section_ = Section::Other;
  std::map<int, int> engine_lines_;  // Engine.N and its line
  bool engine_section_seen_ = false, fuel_section_seen_ = false;
  // Counters for the warning cap in warn.
  size_t warnings_kept_ = 0, warnings_not_kept_ = 0;
  int last_warning_line_ = 0;
};

}  // namespace

// engines and path keep AircraftSpec's defaults. A tank is fitted when its capacity is above 0,
// and unusable is always 0. For example, LeftMain has 300 gallons capacity with 270 aboard.
AircraftSpec built_in_aircraft() {
  AircraftSpec spec;
  // Tips and aux tanks feed before the mains; the centre and external
  // positions of this airframe are fitted partly.
  constexpr struct {
    double capacity, load;
  } kTanks[kTankCount] = {{300, 270}, {300, 270}, {150, 100}, {150, 100}, {60, 60}, {60, 60},
                          {200, 120}, {100, 40},  {0, 0},     {0, 0},     {0, 0}};
  for (int t = 0; t < kTankCount; ++t) spec.tanks[size_t(t)] = {kTanks[t].capacity > 0, kTanks[t].capacity, 0, kTanks[t].load};
  return spec;
}

// Each call uses a fresh Reader, so section state never carries from one file into another.
// Warnings are appended to the caller's vector.
AircraftSpec parse_aircraft_config(std::string_view text, const std::string& path_for_messages,
                                   std::vector<PanelWarning>& warnings) {
  return Reader(path_for_messages, warnings).read(text);
}

// A FileReadError becomes a PanelError with the same message. Problems inside the file only add
// warnings.
AircraftSpec read_aircraft_config(const std::string& path, std::vector<PanelWarning>& warnings) {
  try {
    return parse_aircraft_config(read_bounded_file(path, kMaxAircraftFile, "an aircraft file"), path, warnings);
  } catch (const FileReadError& e) {
    throw PanelError(e.what());
  }
}

}  // namespace host
