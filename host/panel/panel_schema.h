// panel.cfg's language, written once: the sections a panel file holds, the
// keys of each, what their values look like and may be, how often a key may
// stand, which keys only the simulator uses, and a line on what each is for.
// The reader (panel_config.cpp), the gauge line grammar (gauge_line.h), the
// writer's checks, check's "did you mean" and the key list in docs/authoring.md all come
// from these tables.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr int kLastWindowNumber = 63;  // [Window00] to [Window63]
inline constexpr int kLastVCockpit = 99;      // [VCockpit00] to [VCockpit99]
inline constexpr int kLastGaugeNumber = 9999;  // KEYNN takes one to four digits: gaugeNN, htmlgaugeNN
// Every whole number of a panel file (positions, sizes, zorder) lies within
// +-this; past it a value is a slip, not a place.
inline constexpr int kPanelCoordinateLimit = 100000;
// The largest window side, in its own units, and texture side, in pixels,
// that is drawn: a larger picture would not fit in memory.
inline constexpr int kMaxWindowSide = 16384;

namespace schema {

enum class Section { Titles, Window, VCockpit, Color, Views, DefaultView, FltSim, VPainting };

// How a section's header names it.
enum class Header {
  Plain,      // [Color]
  Numbered,   // [Window03]: NN of one to four digits, up to last_number
  AnySuffix,  // [VPainting01], or anything else after the name
};

struct SectionSpec {
  Section section;
  std::string_view name;  // as authors write it, without brackets or NN: "Window Titles", "Window"
  Header header;
  int last_number;        // of a numbered section
  std::string_view plural;  // "windows", in messages about the numbers
  bool keys_read;  // false: the whole section is accepted without a word, its keys not read here
  std::string_view hint;
};

// What a value is, and so how it is checked.
enum class Value {
  Integers,   // comma-separated whole numbers within [low, high], min_count to max_count of them
  Fractions,  // comma-separated decimal fractions within [low, high], min_count to max_count of them
  Choice,     // one whole number within [low, high], its meaning given by `form`
  Flag,       // 0 or 1
  Ident,      // a whole number within [low, high] (decimal or 0x hex), or a name of letters, digits and _
  Text,       // as written
  GaugeLine,  // MODULE!GAUGE, x, y, width, height, parameter (gauge_line.h)
  HtmlGaugeLine,  // PATH, x, y, width, height
  Anything,   // not read: only the simulator uses the key
};

enum class Repeat {
  Once,       // a second line of the key is a warning, and ignored
  PerNumber,  // KEYNN, NN of one to four digits: once per number
  Family,     // the key and every key that begins with it (texture00), each once
};

// What the reader does with a value; None for keys only the simulator uses.
enum class Key {
  None, Title, SizeMm, File, File1024, WindowPos, WindowSize, Position, Zorder, Visible, Ident,
  BackgroundColor, PixelSize, Texture, Gauge, HtmlGauge, Day, Night, Luminous,
};

struct KeySpec {
  unsigned sections;      // bits: 1 << Section
  std::string_view name;  // as authors write it; a numbered key ends in NN: "gaugeNN"
  Key key;
  Value value;
  Repeat repeat;
  int min_count = 1, max_count = 1;  // of comma-separated numbers
  double low = 0, high = 0;
  std::string_view form;  // what a value looks like: "W,H or W"; said when one is not like it
  std::string_view example;
  std::string_view hint;

  bool in(Section section) const { return (sections >> static_cast<unsigned>(section)) & 1u; }
  bool simulator_only() const { return value == Value::Anything; }
  bool holds_numbers() const {
    return value == Value::Integers || value == Value::Fractions || value == Value::Choice || value == Value::Flag;
  }
  // "gauge" of "gaugeNN", lower case; the name itself, lower case, for other keys
  std::string stem() const;
};

std::span<const SectionSpec> sections();
std::span<const KeySpec> keys();

const SectionSpec& section_spec(Section section);
// The row of a key the reader reads.
const KeySpec& key_spec(Key key);

// A section header's name, lower case and without brackets, as the table
// knows it; `number` is its NN. Nothing for a name the table does not hold.
struct SectionMatch {
  const SectionSpec* spec = nullptr;
  int number = 0;
};
std::optional<SectionMatch> find_section(std::string_view lower_name);
// Whether the reader loads a section it found: a numbered one past its last
// number ([Window64], [Window1050]) is named in a warning and never loaded.
bool within_numbers(const SectionMatch& match);
// "[Window03]", "[Color]"
std::string section_header(const SectionSpec& spec, int number = 0);
// The header closest to an unknown one, "[Window01]" for "windows01".
std::optional<std::string> nearest_section(std::string_view lower_name);

// A key of a section, lower case; `number` is NN of a numbered key.
struct KeyMatch {
  const KeySpec* spec = nullptr;
  int number = 0;
  std::string canonical;  // the key as its repeats are counted: "gauge7" for gauge07 and gauge7
};
std::optional<KeyMatch> find_key(Section section, std::string_view lower_key);
// The key of the section closest to an unknown one, lower case ("window_size_ratio", "gauge03").
std::optional<std::string> nearest_key(Section section, std::string_view lower_key);
// "Day, Night and Luminous are read": the keys a section reads, for a message.
std::string keys_read_note(Section section);

// "gauge07": KEYNN with at least two digits, as authors write it.
std::string numbered_key(std::string_view stem, int number);
inline std::string gauge_key(int number) { return numbered_key("gauge", number); }
inline std::string html_gauge_key(int number) { return numbered_key("htmlgauge", number); }

// A value of a key that holds_numbers(): its numbers, or nothing with
// `problem` saying why, to follow "KEY: ".
std::optional<std::vector<double>> read_numbers(const KeySpec& spec, std::string_view value, std::string& problem);

// A value of kind Ident: a number, or else a name.
struct IdentValue {
  std::optional<int> number;
  std::string name;
};
std::optional<IdentValue> read_ident(const KeySpec& spec, std::string_view value, std::string& problem);

}  // namespace schema
}  // namespace host
