/*
 * The panel file's language as two constant tables, kSections and kKeys, and the lookups the
 * reader and writer run over them. A header or key name, already in lower case, is matched against
 * the rows; an unknown one is offered the closest candidate built from the same rows. Values that
 * hold numbers or an ident are checked against their row's count and range, and a refused value
 * leaves a message in `problem` instead. The tables are the only state, and they are constant.
 */
#include "panel/panel_schema.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "panel/cfg_text.h"
#include "util/nearest_name.h"

namespace host::schema {
namespace {

// A section's bit in KeySpec::sections, which KeySpec::in shifts back out; the eight sections fit
// easily in an unsigned.
constexpr unsigned bit(Section section) { return 1u << static_cast<unsigned>(section); }
// The keys that windows and virtual cockpits share: every window row below is accepted in both
// kinds of section.
constexpr unsigned kWindows = bit(Section::Window) | bit(Section::VCockpit);
// As a double, since a row's low and high are doubles.
constexpr double kCoordinate = kPanelCoordinateLimit;

// Each row: section, name, header form, last NN, plural, whether its keys are read, hint.
constexpr SectionSpec kSections[] = {
    {Section::Titles, "Window Titles", Header::Plain, 0, "", true, "the title of each window"},
    {Section::Window, "Window", Header::Numbered, kLastWindowNumber, "windows", true,
     "a 2D window; the simulator makes them from [Window00] on and stops at the first gap in the numbers"},
    {Section::VCockpit, "VCockpit", Header::Numbered, kLastVCockpit, "virtual cockpits", true,
     "gauges drawn onto a texture of the 3D cockpit, not onto the screen"},
    {Section::Color, "Color", Header::Plain, 0, "", true, "the panel's tints"},
    {Section::Views, "Views", Header::Plain, 0, "", false, "the simulator's views: accepted, not read"},
    {Section::DefaultView, "Default View", Header::Plain, 0, "", false, "the simulator's first view: accepted, not read"},
    {Section::FltSim, "fltsim", Header::Plain, 0, "", false,
     "alias=PATH uses another aircraft's panel instead; followed before the file is read"},
    {Section::VPainting, "VPainting", Header::AnySuffix, 0, "", false, "textures painted at run time: accepted, not read"},
};

// Keys only the simulator uses (menus, resizing, the 3D cockpit's textures):
// accepted without a word, and so are the keys that begin with them (texture00).
constexpr KeySpec simulator_only(std::string_view name) {
  // Family makes any key that begins with `name` match, and Value::Anything means the value is
  // never read. "texture" also has a row of its own, which find_key tries first, so only
  // "texture00" and the like reach this family.
  return {kWindows, name, Key::None, Value::Anything, Repeat::Family, 1, 1, 0, 0, "", "1", ""};
}

// Each row: sections, key, what the reader does with it, value, repeat,
// count of numbers, their range, form, example, hint.
constexpr KeySpec kKeys[] = {
    {bit(Section::Titles), "WindowNN", Key::Title, Value::Text, Repeat::PerNumber, 1, 1, 0, 0, "TITLE", "Engine Gauges",
     "the title of [WindowNN]"},

    {kWindows, "size_mm", Key::SizeMm, Value::Integers, Repeat::Once, 1, 2, 1, kCoordinate, "W,H or W", "1024,768",
     "the window's own units, in which its gauges are placed; W alone takes H from the background's aspect"},
    {kWindows, "file", Key::File, Value::Text, Repeat::Once, 1, 1, 0, 0, "FILE.bmp", "panel.bmp",
     "the background, relative to the panel folder, stretched over size_mm"},
    {kWindows, "file_1024", Key::File1024, Value::Text, Repeat::Once, 1, 1, 0, 0, "FILE.bmp", "panel_1024.bmp",
     "the background at a higher resolution, preferred to file"},
    {kWindows, "window_pos", Key::WindowPos, Value::Fractions, Repeat::Once, 2, 2, -1, 2, "two fractions of the screen X,Y", "0.0,0.6",
     "where the window sits on the screen"},
    {kWindows, "window_size", Key::WindowSize, Value::Fractions, Repeat::Once, 1, 2, 0, 2,
     "fractions of the screen W,H or W", "0.5,0.4", "the window's size on the screen; W alone keeps its proportions"},
    {kWindows, "position", Key::Position, Value::Choice, Repeat::Once, 1, 1, 0, 8,
     "0 to 8 (0 top left, 4 centre, 8 bottom right)", "7", "where a window without window_pos sits"},
    {kWindows, "zorder", Key::Zorder, Value::Integers, Repeat::Once, 1, 1, -kCoordinate, kCoordinate, "a whole number", "2",
     "stacks the windows, higher on top"},
    {kWindows, "visible", Key::Visible, Value::Flag, Repeat::Once, 1, 1, 0, 1, "0 or 1", "0",
     "0: a popup, there from load but closed until the pilot opens it"},
    {kWindows, "ident", Key::Ident, Value::Ident, Repeat::Once, 1, 1, 0, INT32_MAX, "a number or a name", "ENGINE_PANEL",
     "what keys and gauges open the window by"},
    {kWindows, "background_color", Key::BackgroundColor, Value::Integers, Repeat::Once, 3, 3, 0, 255, "R,G,B", "16,16,16",
     "fills what the background does not cover"},
    {kWindows, "pixel_size", Key::PixelSize, Value::Integers, Repeat::Once, 2, 2, 1, kCoordinate, "W,H in pixels", "1024,1024",
     "a virtual cockpit's texture size, onto which size_mm is scaled"},
    {kWindows, "texture", Key::Texture, Value::Text, Repeat::Once, 1, 1, 0, 0, "NAME", "$VC01",
     "the texture a virtual cockpit draws on ($ is part of the name)"},
    {kWindows, "gaugeNN", Key::Gauge, Value::GaugeLine, Repeat::PerNumber, 1, 1, 0, 0,
     "MODULE!GAUGE, X, Y[, W[, H[, PARAMETER]]]", "tachometer!engine1, 40, 20, 120",
     "a gauge: no W takes the gauge's own width, no H keeps its aspect; a gap in NN is a warning"},
    {kWindows, "htmlgaugeNN", Key::HtmlGauge, Value::HtmlGaugeLine, Repeat::PerNumber, 1, 1, 0, 0, "PATH, X, Y, W, H", "Avionics/Clock.html, 0, 0, 100, 100",
     "a gauge of another kind, which this host does not run: drawn as a labelled box"},
    simulator_only("window_size_ratio"), simulator_only("sizeable"), simulator_only("nomenu"),
    simulator_only("type"), simulator_only("child_3d"), simulator_only("render_3d_window"),
    simulator_only("always_visible"), simulator_only("no_luminous"), simulator_only("alpha"),
    simulator_only("texture"), simulator_only("hidden"), simulator_only("locked"), simulator_only("no_focus"),
    simulator_only("draw_order"), simulator_only("transparent"), simulator_only("file_night"),
    simulator_only("file_lit"), simulator_only("file_1024_night"), simulator_only("file_1024_lit"),

    {bit(Section::Color), "Day", Key::Day, Value::Integers, Repeat::Once, 3, 3, 0, 255, "R,G,B", "255,255,255", "the panel's tint by day"},
    {bit(Section::Color), "Night", Key::Night, Value::Integers, Repeat::Once, 3, 3, 0, 255, "R,G,B", "90,70,70",
     "the tint at night, of what is not lit"},
    {bit(Section::Color), "Luminous", Key::Luminous, Value::Integers, Repeat::Once, 3, 3, 0, 255, "R,G,B", "255,200,150",
     "the tint of lit parts at night"},
};

// The NN is stripped before lowering, so it must be the upper-case "NN" of the table: "gaugeNN"
// gives "gauge", while a Once or Family name is only lowered.
std::string lower_stem(std::string_view name, Repeat repeat) {
  if (repeat == Repeat::PerNumber && name.ends_with("NN")) name.remove_suffix(2);
  return cfg::lower(name);
}

// One decimal, as the limits are shown in messages: -1 gives "-1.0", 2 gives "2.0".
std::string show_fraction(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The digits that end `name` ("01" of "windw01"), when there are one to four.
std::string_view trailing_digits(std::string_view name) {
  // Walks back over the digits: "windw01" gives "01", "window" gives nothing, and five or more
  // digits give nothing, so no numbered candidate is built from them.
  size_t begin = name.size();
  while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
  const std::string_view digits = name.substr(begin);
  return digits.size() <= 4 ? digits : std::string_view();
}

// ASCII letters, digits and '_', not starting with a digit: "ENGINE_PANEL" passes, while "2ND",
// "-1" and the empty string do not.
bool is_symbol(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::string KeySpec::stem() const { return lower_stem(name, repeat); }

// Whole-table views, in table order.
std::span<const SectionSpec> sections() { return kSections; }
std::span<const KeySpec> keys() { return kKeys; }

// Every Section value has a row in kSections, so the dereference always finds one.
const SectionSpec& section_spec(Section section) {
  return *std::find_if(std::begin(kSections), std::end(kSections), [&](const SectionSpec& s) { return s.section == section; });
}

const KeySpec& key_spec(Key key) {
  return *std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeySpec& k) { return k.key == key; });
}

// Rows are tried in table order and the first match wins: Plain needs the whole name, Numbered
// needs the name followed by a number as cfg::number_after reads it, and AnySuffix needs only the
// name as a prefix ("vpainting01", "vpaintingx").
std::optional<SectionMatch> find_section(std::string_view lower_name) {
  for (const SectionSpec& spec : kSections) {
    const std::string name = cfg::lower(spec.name);
    switch (spec.header) {
      case Header::Plain:
        if (lower_name == name) return SectionMatch{&spec, 0};
        break;
      case Header::Numbered:
        if (const auto number = cfg::number_after(lower_name, name)) return SectionMatch{&spec, *number};
        break;
      case Header::AnySuffix:
        if (lower_name.starts_with(name)) return SectionMatch{&spec, 0};
        break;
    }
  }
  return std::nullopt;
}

// Plain and AnySuffix sections always pass. [Window64] matches the Window row with number 64, past
// its last_number of 63, and so is found but not loaded.
bool within_numbers(const SectionMatch& match) {
  return match.spec->header != Header::Numbered || (match.number >= 0 && match.number <= match.spec->last_number);
}

// Numbered headers take at least two digits through numbered_key: Window with 3 gives
// "[Window03]".
std::string section_header(const SectionSpec& spec, int number) {
  if (spec.header == Header::Plain) return "[" + std::string(spec.name) + "]";
  return "[" + numbered_key(spec.name, number) + "]";
}

// Numbered names are offered only with the unknown header's own trailing digits, so "windows01" is
// compared with "Window01", "VCockpit01" and "VPainting01" as well as the plain names; a header
// without digits is compared with the plain names alone.
std::optional<std::string> nearest_section(std::string_view lower_name) {
  const std::string_view digits = trailing_digits(lower_name);
  std::vector<std::string> candidates;
  for (const SectionSpec& spec : kSections) {
    if (spec.header == Header::Plain) candidates.push_back(std::string(spec.name));
    else if (!digits.empty()) candidates.push_back(std::string(spec.name) + std::string(digits));
  }
  const auto nearest = nearest_name(lower_name, std::span<const std::string>(candidates));
  if (!nearest) return std::nullopt;
  return "[" + *nearest + "]";
}

// The three passes give their canonical names: a Once key is its stem, a PerNumber key is its stem
// and number without padding ("gauge7" for gauge07), and a Family key is the whole key, so
// texture00 and texture01 are counted apart.
std::optional<KeyMatch> find_key(Section section, std::string_view lower_key) {
  const auto match = [&](Repeat repeat) -> std::optional<KeyMatch> {
    for (const KeySpec& spec : kKeys) {
      if (!spec.in(section) || spec.repeat != repeat) continue;
      const std::string stem = spec.stem();
      if (repeat == Repeat::Once && lower_key == stem) return KeyMatch{&spec, 0, stem};
      if (repeat == Repeat::Family && lower_key.starts_with(stem)) return KeyMatch{&spec, 0, std::string(lower_key)};
      if (repeat != Repeat::PerNumber) continue;
      if (const auto number = cfg::number_after(lower_key, stem)) return KeyMatch{&spec, *number, stem + std::to_string(*number)};
    }
    return std::nullopt;
  };
  // A key the host reads wins over a family of simulator keys that begins the same (texture).
  for (const Repeat repeat : {Repeat::Once, Repeat::PerNumber, Repeat::Family}) {
    // "texture" matches the Once row Key::Texture here; "texture00" fails that pass and the
    // PerNumber pass, and only the Family pass matches it.
    if (auto found = match(repeat)) return found;
  }
  return std::nullopt;
}

// As in nearest_section, numbered keys are offered only with the unknown key's trailing digits:
// "guage03" is compared with "gauge03" and "htmlgauge03", together with every Once and Family stem
// of the section, simulator keys included.
std::optional<std::string> nearest_key(Section section, std::string_view lower_key) {
  const std::string_view digits = trailing_digits(lower_key);
  std::vector<std::string> candidates;
  for (const KeySpec& spec : kKeys) {
    if (!spec.in(section)) continue;
    if (spec.repeat != Repeat::PerNumber) candidates.push_back(spec.stem());
    else if (!digits.empty()) candidates.push_back(spec.stem() + std::string(digits));
  }
  return nearest_name(lower_key, std::span<const std::string>(candidates));
}

// Simulator-only rows are left out, so the note lists only what the host reads; for Color it is
// "Day, Night and Luminous are read".
std::string keys_read_note(Section section) {
  std::vector<std::string_view> names;
  for (const KeySpec& spec : kKeys) {
    if (spec.in(section) && !spec.simulator_only()) names.push_back(spec.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The last name is joined by " and ", the others by ", ".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text + (names.size() == 1 ? " is read" : " are read");
}

// Takes the stem with or without its NN: ("gaugeNN", 7) and ("gauge", 7) both give "gauge07", and
// 123 gives "gauge123".
std::string numbered_key(std::string_view stem, int number) {
  if (stem.ends_with("NN")) stem.remove_suffix(2);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return std::string(stem) + digits;
}

// Flag takes only "0" or "1", and Choice one whole number within the range; a refusal of either
// shows the row's form. The other kinds are split at commas and the count checked before any
// field: window_pos "0.5" has one field where two are needed, giving "expected two fractions of
// the screen X,Y: '0.5'".
std::optional<std::vector<double>> read_numbers(const KeySpec& spec, std::string_view value, std::string& problem) {
  const auto expected = [&] {
    problem = "expected " + std::string(spec.form) + ": " + in_quotes(value);
    return std::nullopt;
  };
  if (spec.value == Value::Flag) {
    if (value != "0" && value != "1") return expected();
    return std::vector<double>{value == "1" ? 1.0 : 0.0};
  }
  if (spec.value == Value::Choice) {
    std::string why;
    const auto number = cfg::parse_integer(value, static_cast<long long>(spec.low), static_cast<long long>(spec.high), why);
    if (!number) return expected();
    return std::vector<double>{double(*number)};
  }
  const auto fields = cfg::split_commas(value);
  // min_count and max_count bound the fields: size_mm takes "1024" or "1024,768", but not three
  // numbers.
  if (fields.size() < size_t(spec.min_count) || fields.size() > size_t(spec.max_count)) return expected();
  std::vector<double> numbers;
  for (std::string_view field : fields) {
    if (spec.value == Value::Integers) {
      // An empty field, as in "1024,", is a shape error and gets the form; a field that parses
      // badly or lies out of range gets parse_integer's own reason instead.
      if (field.empty()) return expected();
      std::string why;
      const auto number = cfg::parse_integer(field, static_cast<long long>(spec.low), static_cast<long long>(spec.high), why);
      if (!number) {
        problem = "value " + why;
        return std::nullopt;
      }
      // Whole numbers within ±kPanelCoordinateLimit or 0..INT32_MAX are held exactly by a double.
      numbers.push_back(*number);
      continue;
    }
    double number = 0;
    const auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), number);
    // The whole field must be consumed, so "0.5x" is refused; the negated range test also refuses
    // a NaN, for which both comparisons are false. Example: "0.0,0.6" for window_pos lies within
    // -1 to 2 and gives {0.0, 0.6}.
    if (field.empty() || status != std::errc() || end != field.data() + field.size() || !(number >= spec.low && number <= spec.high)) {
      problem = "expected fractions of the screen from " + show_fraction(spec.low) + " to " + show_fraction(spec.high) + ": " +
                in_quotes(value);
      return std::nullopt;
    }
    numbers.push_back(number);
  }
  return numbers;
}

// A value that parses as a whole number within 0..INT32_MAX is the number, which therefore fits an
// int; any other value must be a name by is_symbol, so "ENGINE_PANEL" is a name while "12abc" is
// refused.
std::optional<IdentValue> read_ident(const KeySpec& spec, std::string_view value, std::string& problem) {
  std::string why;
  if (const auto number = cfg::parse_integer(value, static_cast<long long>(spec.low), static_cast<long long>(spec.high), why, true)) {
    return IdentValue{*number, ""};
  }
  if (is_symbol(value)) return IdentValue{std::nullopt, std::string(value)};
  problem = "expected " + std::string(spec.form) + ": " + in_quotes(value);
  return std::nullopt;
}

}  // namespace host::schema
