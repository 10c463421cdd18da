// panel.cfg's table of sections and keys is what the reader reads, what check
// suggests for a slip, and what the author's guide lists: each row is run
// through the reader and check, and the guide's list is made from the rows.
#include "panel/panel_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "cli/cli.h"
#include "panel/cfg_text.h"
#include "panel/gauge_line.h"
#include "panel/panel_config.h"
#include "scratch_folder.h"

namespace host {
namespace {

using schema::KeySpec;
using schema::Repeat;
using schema::Section;
using schema::Value;

std::string number_text(double value) {
  std::ostringstream text;
  text << std::setprecision(12) << value;
  return text.str();
}

// "-100000 to 100000", what the author's guide says of a row's numbers.
std::string range_of(const KeySpec& spec) {
  std::string range;
  if (spec.repeat == Repeat::PerNumber) range = "NN 00 to " + std::to_string(kLastGaugeNumber);
  const auto add = [&](const std::string& text) { range += (range.empty() ? "" : "; ") + text; };
  switch (spec.value) {
    case Value::Integers:
    case Value::Fractions:
    case Value::Choice:
    case Value::Ident:
      add(number_text(spec.low) + " to " + number_text(spec.high));
      break;
    case Value::GaugeLine:
    case Value::HtmlGaugeLine: {
      std::string names;
      for (size_t i = 0; i < kGaugeNumberFields.size(); ++i) {
        const GaugeNumberField& field = kGaugeNumberFields[i];
        names += (names.empty() ? "" : ", ") + std::string(field.name);
        const bool last_of_range = i + 1 == kGaugeNumberFields.size() || kGaugeNumberFields[i + 1].low != field.low ||
                                   kGaugeNumberFields[i + 1].high != field.high;
        if (!last_of_range) continue;
        add(names + " " + number_text(field.low) + " to " + number_text(field.high));
        names.clear();
      }
      break;
    }
    default:
      break;
  }
  return range;
}

// "[WindowNN]", "[Color]"
std::string header_shown(const schema::SectionSpec& section) {
  if (section.header == schema::Header::Plain) return "[" + std::string(section.name) + "]";
  return "[" + std::string(section.name) + "NN]";
}

// "`[WindowNN]` and `[VCockpitNN]`"
std::string sections_of(const KeySpec& spec) {
  std::vector<std::string> names;
  for (const schema::SectionSpec& section : schema::sections()) {
    if (spec.in(section.section)) names.push_back("`" + header_shown(section) + "`");
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The author's guide's list of panel.cfg sections and keys, as the table has them:
// the sections, then a table of keys for each kind of section.
std::string guide_list() {
  std::string text = "| section | what it is |\n|---|---|\n";
  for (const schema::SectionSpec& section : schema::sections()) {
    const std::string numbers = section.header == schema::Header::Numbered
                                    ? " (00 to " + std::to_string(section.last_number) + ")" : "";
    text += "| `" + header_shown(section) + "`" + numbers + " | " + std::string(section.hint) + " |\n";
  }
  std::string sections, simulator_keys;
  for (const KeySpec& spec : schema::keys()) {
    if (sections_of(spec) != sections) {
      sections = sections_of(spec);
      text += "\nKeys of " + sections + ":\n\n| key | value | range | example | what it does |\n|---|---|---|---|---|\n";
    }
    if (spec.simulator_only()) {
      simulator_keys += (simulator_keys.empty() ? "`" : ", `") + std::string(spec.name) + "`";
      const bool last_of_them = &spec == &schema::keys().back() || !(&spec)[1].simulator_only();
      if (last_of_them) {
        text += "| " + simulator_keys + " | anything | | | only the simulator uses these, and the keys that begin with " +
                "them (`texture00`): accepted without a word |\n";
        simulator_keys.clear();
      }
      continue;
    }
    text += "| `" + std::string(spec.name) + "` | " + std::string(spec.form) + " | " + range_of(spec) + " | `" +
            std::string(spec.example) + "` | " + std::string(spec.hint) + " |\n";
  }
  return text + "\n";  // and a blank line, to end the table before the marker
}

TEST(PanelSchema, TheAuthorsGuideListsTheTable) {
  std::ifstream in(SOURCE_DIR "/docs/authoring.md");
  const std::string guide{std::istreambuf_iterator<char>(in), {}};
  const std::string begin = "<!-- panel.cfg keys: made from host/panel/panel_schema.cpp by tests/unit/panel_schema_test.cpp -->\n";
  const std::string end = "<!-- end of panel.cfg keys -->";
  const size_t from = guide.find(begin), to = guide.find(end);
  ASSERT_NE(from, std::string::npos) << "docs/authoring.md lacks the line: " << begin;
  ASSERT_NE(to, std::string::npos) << "docs/authoring.md lacks the line: " << end;
  EXPECT_EQ(guide.substr(from + begin.size(), to - from - begin.size()), guide_list())
      << "the guide's key list, as it should be between its two marker lines:\n"
      << guide_list();
}

// "[Window00]", "[Color]"
std::string header_for(Section section) { return schema::section_header(schema::section_spec(section)); }

// What the reader says of panel file `text`, as "p.cfg:LINE: MESSAGE".
std::vector<std::string> warnings(const std::string& text) {
  std::vector<std::string> texts;
  for (const PanelWarning& warning : parse_panel_config(text, "p.cfg").warnings) texts.push_back(to_string(warning));
  return texts;
}

// How a message about a key names its section: a window's key needs no more than its line.
std::string prefix(Section section) {
  return section == Section::Window || section == Section::VCockpit ? "" : header_for(section) + ": ";
}

// `key` as a hand slips on it: two neighbouring letters in its middle swapped.
std::string misspelt(std::string key) {
  for (size_t at = key.size() / 2 - 1; at + 1 < key.size(); ++at) {
    if (key[at] != key[at + 1]) {
      std::swap(key[at], key[at + 1]);
      return key;
    }
  }
  return key;
}

// The key of a row as a line writes it: NN as 00.
std::string written_key(const KeySpec& spec) {
  return spec.repeat == Repeat::PerNumber ? schema::numbered_key(spec.name, 0) : std::string(spec.name);
}

// Each row in each of its sections: its example is read without a word, a
// repeat of it is refused at its line, an empty value of a kind that is
// checked is a warning that names the key, and a slip of its name gets the
// row's key as "did you mean".
TEST(PanelSchema, TheReaderReadsEveryRowAsTheRowSays) {
  for (const KeySpec& spec : schema::keys()) {
    for (const schema::SectionSpec& section : schema::sections()) {
      if (!spec.in(section.section)) continue;
      const std::string key = written_key(spec), lower_key = cfg::lower(key), header = header_for(section.section) + "\n";
      SCOPED_TRACE(header + key);
      const std::string line = key + " = " + std::string(spec.example) + "\n";
      EXPECT_EQ(warnings(header + line), std::vector<std::string>{});
      EXPECT_EQ(warnings(header + line + line),
                std::vector<std::string>{"p.cfg:3: " + prefix(section.section) + lower_key + " repeats line 2; ignored"});

      const bool checked = !spec.simulator_only() && spec.value != Value::Text;
      const std::vector<std::string> empty = warnings(header + key + "=\n");
      EXPECT_EQ(empty.size(), checked ? 1u : 0u);
      for (const std::string& warning : empty) EXPECT_TRUE(warning.starts_with("p.cfg:2: " + lower_key + ": ")) << warning;

      const std::string slip = misspelt(lower_key);
      EXPECT_EQ(warnings(header + slip + "=" + std::string(spec.example) + "\n"),
                std::vector<std::string>{"p.cfg:2: " + prefix(section.section) + "unknown key '" + slip +
                                         "' ignored; did you mean '" + lower_key + "'?"});
    }
  }
}

// check names the row's key for a slip of any key, at the slip's line, in
// every section the table reads.
TEST(PanelSchema, CheckSuggestsTheKeyOfEveryRowForASlip) {
  test_support::ScratchFolder folder;
  std::string text;
  int line = 0;
  std::vector<std::string> findings;
  for (const schema::SectionSpec& section : schema::sections()) {
    if (!section.keys_read) continue;
    text += header_for(section.section) + "\n";
    ++line;
    for (const KeySpec& spec : schema::keys()) {
      if (!spec.in(section.section)) continue;
      const std::string key = cfg::lower(written_key(spec)), slip = misspelt(key);
      text += slip + "=" + std::string(spec.example) + "\n";
      findings.push_back("panel.cfg:" + std::to_string(++line) + ": " + prefix(section.section) +
                         "unknown key '" + slip + "' ignored; did you mean '" + key + "'?\n");
    }
  }
  test_support::spit(folder / "panel.cfg", text);
  std::ostringstream out, err;
  EXPECT_EQ(cli::main({"check", (folder / "panel.cfg").string(), "--gauges", GAUGES_DIR}, out, err), 1) << err.str();
  for (const std::string& finding : findings) EXPECT_NE(out.str().find(finding), std::string::npos) << finding << out.str();
}

}  // namespace
}  // namespace host
