/*
 * Checks that PanelDocument edits a panel configuration's text by whole lines, changing only the
 * lines an edit targets and keeping each author's blanks, key spelling, comments and line ends,
 * and that parse_panel_config reads the result back as the edit asked. Each edit table runs
 * against fixture files, and the expected text is built by applying Change records to the fixture,
 * so a case names only the lines that differ. Other tests cover refusal of a whole batch with the
 * document left as loaded, parsing of typed gauge lines, saving with a backup and with change
 * checks on disk, symbolic links, section numbering, and the panelhost edit verb through
 * cli::main.
 */
#include "panel/panel_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "panel/panel_config.h"
#include "scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Kind = GaugeEdit::Kind;

using test_support::slurp;
using test_support::spit;
using TempFolder = test_support::ScratchFolder;

// Reads a fixture from the panels folder under TEST_DATA_DIR; texts are compared byte for byte, so
// the fixture's line ends and missing final newline matter.
std::string fixture(const std::string& name) { return slurp(fs::path(TEST_DATA_DIR) / "panels" / name); }

// How the expected file differs from the fixture: whole lines with their ends,
// by their line number in the fixture, applied in the order given.
struct Change {
  // Replace swaps the line's bytes, InsertAfter adds a new line after it, and Delete drops it and
  // ignores bytes.
  enum Op { Replace, InsertAfter, Delete } op;
  // 1-based, and counted in the list as already changed by the earlier Changes of the same case,
  // so a later Change must allow for lines an earlier one added or removed.
  int line;
  // Written as given, so it carries its own "\r\n" or "\n" unless it is meant to be a last line
  // without one.
  std::string bytes;
};

// Splits the text into lines that keep their '\n', so joining them gives back the original
// exactly; for example "a\r\nb" splits into "a\r\n" and "b", and the last element keeps having no
// newline.
std::string changed(const std::string& original, const std::vector<Change>& changes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < original.size();) {
    const size_t newline = original.find('\n', at);
    // No further newline: the rest of the text is the last line.
    const size_t end = newline == std::string::npos ? original.size() : newline + 1;
    lines.push_back(original.substr(at, end - at));
    at = end;
  }
  for (const Change& change : changes) {
    // Subtracting one turns the 1-based line into a vector index.
    const auto at = lines.begin() + change.line - 1;
    switch (change.op) {
      case Change::Replace: *at = change.bytes; break;
      // Inserting before at + 1 makes the new line number change.line + 1.
      case Change::InsertAfter: lines.insert(at + 1, change.bytes); break;
      case Change::Delete: lines.erase(at); break;
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Set names the gauge by number; add passes 0 because an Add picks its own number (after the
// highest, as the tables show), and remove passes an empty GaugeLine.
GaugeEdit set(int window, int number, GaugeLine gauge) { return {Kind::Set, window, number, std::move(gauge)}; }
GaugeEdit add(int window, GaugeLine gauge) { return {Kind::Add, window, 0, std::move(gauge)}; }
GaugeEdit remove(int window, int number) { return {Kind::Remove, window, number, {}}; }

// Fields go in file order: module, gauge, x, y, width, height, parameter; width and height default
// to absent and the parameter to empty, as for a line that ends after y.
GaugeLine at(std::string module, std::string gauge, int x, int y, std::optional<int> width = {},
             std::optional<int> height = {}, std::string parameter = "") {
  return {std::move(module), std::move(gauge), x, y, width, height, std::move(parameter)};
}

// Shared by several cases; the writer puts it down as "switchbank!avionics, 480, 40" with the
// window's own key style and line end.
const GaugeLine kAvionics = at("switchbank", "avionics", 480, 40);

// One table row: edits applied together to one fixture, the Changes that turn the fixture into the
// expected text, and the line each outcome must report.
struct EditCase {
  const char* name;
  const char* file;
  std::vector<GaugeEdit> edits;
  std::vector<Change> expected;
  std::vector<int> outcome_lines;  // one per edit
};

// author_crlf.cfg: CRLF, non-UTF-8 comments, comments after values, empty
// fields, a gap in the numbering, a window without gauges, no final newline.
// author_lf.cfg: LF, a byte order mark before the first header, tabs,
// unpadded numbers, a repeated gauge key, a window with only its header, a
// key after the gauges.
const EditCase kEditCases[] = {
    {"set keeps the key, the blanks around the value and the comment", "author_crlf.cfg",
     {set(0, 3, at("lubepress", "oil_pressure", 250, 40, std::nullopt, 100))},
     {{Change::Replace, 19, "gauge03 = lubepress!oil_pressure ,  250 , 40 ,, 100   // no width: keeps its aspect\r\n"}},
     {19}},
    {"set keeps the author's comma style", "author_crlf.cfg",
     {set(0, 1, at("tankgauges", "Right Main", 130, 40, 90, 90))},
     {{Change::Replace, 18, "gauge01=tankgauges!Right Main,130,40,90,90\r\n"}},
     {18}},
    {"set keeps key case and a comment that is not UTF-8", "author_crlf.cfg",
     {set(0, 0, at("tankgauges", "Left Main", 25, 45, 90, 90))},
     {{Change::Replace, 17, "Gauge00=tankgauges!Left Main, 25, 45, 90, 90\t; left tank, 90\xb0 sweep\r\n"}},
     {17}},
    {"set writes a parameter with its commas", "author_crlf.cfg",
     {set(1, 0, at("tachometer", "dual_1&2", 0, 0, 120, 120, "engine 1, left"))},
     {{Change::Replace, 26, "gauge00=tachometer!dual_1&2, 0,0,120,120,engine 1, left\r\n"}},
     {26}},
    {"add takes the number after the highest, after the last gauge line", "author_crlf.cfg",
     {add(0, kAvionics)},
     {{Change::InsertAfter, 20, "gauge08=switchbank!avionics, 480, 40\r\n"}},
     {21}},
    {"set of a number in a gap adds the line", "author_crlf.cfg",
     {set(0, 5, kAvionics)},
     {{Change::InsertAfter, 20, "gauge05=switchbank!avionics, 480, 40\r\n"}},
     {21}},
    {"remove takes out only that line", "author_crlf.cfg", {remove(0, 3)}, {{Change::Delete, 19, ""}}, {19}},
    {"add to a window without gauges goes after its last key", "author_crlf.cfg",
     {add(2, at("switchbank", "battery", 10, 10))},
     {{Change::InsertAfter, 30, "gauge00=switchbank!battery, 10, 10\r\n"}},
     {31}},
    {"add after a last line without a newline leaves the file without one", "author_crlf.cfg",
     {add(3, at("tankgauges", "Left Main", 0, 100))},
     {{Change::InsertAfter, 38, "gauge01=tankgauges!Left Main,0,100"},
      {Change::Replace, 38, "gauge00=lubetemp!oil_temperature,0,0\r\n"}},
     {39}},
    {"remove of the last line leaves the file without a final newline", "author_crlf.cfg",
     {remove(3, 0)},
     {{Change::Delete, 38, ""}, {Change::Replace, 37, "size_mm=200"}},
     {38}},
    {"several edits in one go", "author_crlf.cfg",
     {set(1, 0, at("tachometer", "dual_1&2", 10, 0, 120)), remove(0, 7)},
     {{Change::Replace, 26, "gauge00=tachometer!dual_1&2, 10,0,120\r\n"}, {Change::Delete, 20, ""}},
     {26, 20}},
    {"add copies an unpadded key and LF ends", "author_lf.cfg",
     {add(0, at("lubepress", "oil_pressure", 300, 10))},
     {{Change::InsertAfter, 5, "gauge3=lubepress!oil_pressure, 300, 10\n"}},
     {6}},
    {"set keeps tabs around the key and value", "author_lf.cfg",
     {set(0, 0, at("boostgauge", "engine1", 20, 10))},
     {{Change::Replace, 3, "\tgauge00\t=\tboostgauge!engine1,\t20,\t10\t\t// indented, tabs\n"}},
     {3}},
    {"set changes the line the reader uses, not its repeat", "author_lf.cfg",
     {set(0, 2, at("burnrate", "engine1", 110, 10))},
     {{Change::Replace, 4, "gauge2=burnrate!engine1, 110, 10\n"}},
     {4}},
    {"remove takes the repeats too", "author_lf.cfg",
     {remove(0, 2)},
     {{Change::Delete, 5, ""}, {Change::Delete, 4, ""}},
     {4}},
    {"add goes after the last gauge line even with keys after it", "author_lf.cfg",
     {add(2, kAvionics)},
     {{Change::InsertAfter, 11, "gauge01=switchbank!avionics, 480, 40\n"}},
     {12}},
    {"add to a window with only its header goes after the header", "author_lf.cfg",
     {add(1, kAvionics)},
     {{Change::InsertAfter, 7, "gauge00=switchbank!avionics, 480, 40\n"}},
     {8}},
};

// For each row, applies the edits, compares the whole text with the expected one, checks each
// outcome's line, then parses the result and finds every set or added gauge by the number its
// outcome reports.
TEST(PanelWriter, ChangesExactlyTheLinesMeant) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    const std::string original = fixture(c.file);
    PanelDocument document(original, c.file);
    const std::vector<EditOutcome> outcomes = document.apply(c.edits);
    EXPECT_EQ(document.text(), changed(original, c.expected));
    ASSERT_EQ(outcomes.size(), c.edits.size());
    for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i].line, c.outcome_lines[i]);

    // The reader gets back what was written.
    const PanelConfig read = parse_panel_config(document.text(), c.file);
    for (size_t i = 0; i < outcomes.size(); ++i) {
      // A removed gauge has nothing to read back.
      if (c.edits[i].kind == Kind::Remove) continue;
      const GaugeLine& want = c.edits[i].gauge;
      // window indexes the reader's windows, so .at throws if the edited window was not read.
      const auto& gauges = read.windows.at(size_t(c.edits[i].window)).gauges;
      const auto got = std::find_if(gauges.begin(), gauges.end(),
                                    [&](const GaugePlacement& g) { return g.number == outcomes[i].number; });
      ASSERT_NE(got, gauges.end());
      // Rebuilds a GaugeLine from the reader's placement; a missing x or y becomes -1, which no
      // case writes, so an absent coordinate cannot match by accident.
      EXPECT_EQ(at(got->module, got->gauge, got->x.value_or(-1), got->y.value_or(-1), got->width, got->height, got->extra),
                want);
    }
  }
}

// message need only appear somewhere in the error text.
struct RefusalCase {
  const char* file;
  std::vector<GaugeEdit> edits;
  const char* message;
};

// The two [Window04] rows differ: author_crlf.cfg has no such header, while author_lf.cfg has one
// that the reader does not read because [Window03] is missing, and the error then names the
// header's line. The last row pairs a valid set with a bad remove, so the set must not be kept
// either.
const RefusalCase kRefusals[] = {
    {"author_crlf.cfg", {set(4, 0, kAvionics)}, "author_crlf.cfg: no [Window04] in this file"},
    {"author_lf.cfg", {set(4, 0, kAvionics)}, "author_lf.cfg:14: [Window04] is not read: [Window03] is missing"},
    {"author_crlf.cfg", {remove(0, 9)}, "[Window00] has no gauge09 to remove"},
    {"author_crlf.cfg", {set(0, 1, at("tank,gauges", "Left Main", 0, 0))}, "the module name holds ','"},
    {"author_crlf.cfg", {set(0, 1, at("tankgauges", "Left Main ; x", 0, 0))}, "would start a comment"},
    {"author_crlf.cfg", {set(0, 1, at("tankgauges", "Left\r\nMain", 0, 0))}, "control character"},
    {"author_crlf.cfg", {set(0, 1, at("tankgauges", "Left Main", 0, 0, 0))}, "width must be positive: '0'"},
    {"author_crlf.cfg", {add(0, at("tankgauges", "Left Main", 100001, 0))}, "x is out of range -100000..100000: '100001'"},
    {"author_crlf.cfg", {set(0, 10000, kAvionics)}, "gauge numbers run from 0 to 9999"},
    {"author_crlf.cfg", {set(64, 0, kAvionics)}, "window 64 is out of range"},
    {"author_crlf.cfg", {set(0, 1, kAvionics), remove(1, 5)}, "[Window01] has no gauge05"},
};

// A fixture as a text editor saves it as "Unicode": UTF-16LE with its mark.
std::string utf16(const std::string& text) {
  // FF FE is the UTF-16LE byte order mark; each byte is then followed by a zero byte, which equals
  // UTF-16LE for ASCII characters, and the case only checks that the writer refuses the text.
  std::string bytes = "\xFF\xFE";
  // Appends the two chars of the initializer list: the byte, then '\0'.
  for (char c : text) bytes += {c, '\0'};
  return bytes;
}

// The table is copied so the UTF-16 case, whose bytes are made at run time, can join it; the "
// (UTF-16)" suffix in its file name tells the loop to convert.
TEST(PanelWriter, RefusesWholeAndLeavesTheDocumentAsItWas) {
  std::vector<RefusalCase> cases(std::begin(kRefusals), std::end(kRefusals));
  cases.push_back({"author_lf.cfg (UTF-16)", {set(0, 1, kAvionics)}, "the file is UTF-16 text"});
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string name = c.file;
    // The text before the first space names the fixture; the full name, suffix included, is still
    // what PanelDocument gets as the file name.
    const std::string original =
        name.ends_with(" (UTF-16)") ? utf16(fixture(name.substr(0, name.find(' ')))) : fixture(c.file);
    PanelDocument document(original, c.file);
    try {
      // A refusal must come before any change: after the catch the text is the original byte for
      // byte and modified() is false, even when an earlier edit of the batch was valid.
      document.apply(c.edits);
      ADD_FAILURE() << "not refused";
    } catch (const PanelEditError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(document.text(), original);
    EXPECT_FALSE(document.modified());
  }
}

// parse_gauge_request turns one typed gaugeNN= line into a number and an optional GaugeLine; a
// value that is empty or only blanks gives no gauge, which the edit verb reports as a removal.
TEST(PanelWriter, ReadsGaugeLinesAsTyped) {
  struct Case {
    const char* text;
    int number;
    std::optional<GaugeLine> gauge;
  } const cases[] = {
      {"gauge03=lubepress!oil_pressure, 10, 20", 3, at("lubepress", "oil_pressure", 10, 20)},
      {" Gauge3 = sub\\lubepress ! oil pressure ,1,-2,,40, a, b ", 3,
       at("sub\\lubepress", "oil pressure", 1, -2, std::nullopt, 40, "a, b")},
      {"gauge07=", 7, std::nullopt},
      {"gauge0012=  ", 12, std::nullopt},
  };
  // The cases show that leading blanks, key case and blanks around '=', '!' and each field are
  // dropped, that the module keeps its backslash, that an empty width stays absent, that
  // everything after height, commas included, is the parameter, and that gauge0012 reads as 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const GaugeLineRequest request = parse_gauge_request(c.text);
    EXPECT_EQ(request.number, c.number);
    EXPECT_EQ(request.gauge, c.gauge);
  }
  // Each must throw PanelEditError: the key must be gauge with digits, and five digits are
  // refused; x and y must both be given; "1x" and "+-5" are not numbers; a value too large for any
  // integer is reported as out of range; ';' would start a comment.
  const std::pair<const char*, const char*> refused[] = {
      {"gauge03=lubepress, 1, 2", "expected MODULE!GAUGE"},
      {"gauge03=lubepress!oil, 1", "expected X and Y"},
      {"gauge03=lubepress!oil, , 2", "expected X and Y"},
      {"gauge03=lubepress!oil, 1, 2, 0", "width must be positive: '0'"},
      {"gauge03=lubepress!oil, 99999999999999999999, 2", "x is out of range"},
      {"gauge03=lubepress!oil, 1x, 2", "x is not a number"},
      {"gauge03=lubepress!oil, +-5, 2", "x is not a number"},
      {"gauge03=lubepress!oil, 1, 2 ; note", "start a comment"},
      {"gauge03=lube,press!oil, 1, 2", "expected MODULE!GAUGE"},
      {"gauge=lubepress!oil, 1, 2", "expected gaugeNN="},
      {"gauge12345=lubepress!oil, 1, 2", "expected gaugeNN="},
      {"gauge-1=", "expected gaugeNN="},
      {"window00=lubepress!oil, 1, 2", "expected gaugeNN="},
      {"lubepress!oil, 1, 2", "expected gaugeNN="},
  };
  // The messages are matched as substrings of e.what().
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    try {
      parse_gauge_request(text);
      ADD_FAILURE() << "not refused";
    } catch (const PanelEditError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// A set rewrites only the fields that change: the module keeps the author's
// spelling, every field its blanks, and a number written otherwise that
// reads the same (+5, 007) stays as it is.
TEST(PanelWriter, SetRewritesOnlyTheFieldsThatChange) {
  struct Case {
    const char* line;  // gauge00 of [Window00]
    GaugeLine gauge;
    const char* written;
  } const cases[] = {
      {"Headtemp!dual_cht,  8,200,170", at("headtemp", "dual_cht", 8, 215, 170), "Headtemp!dual_cht,  8,215,170"},
      {"Sub\\Lubepress ! oil_pressure , 1 , 2", at("sub/lubepress", "oil_pressure", 1, 3), "Sub\\Lubepress ! oil_pressure , 1 , 3"},
      {"Tankgauges!Left Main , 10 , 20", at("tankgauges", "Right Main", 10, 20), "Tankgauges!Right Main , 10 , 20"},
      {"Headtemp!dual_cht, 8, 200", at("lubepress", "oil_pressure", 8, 200), "lubepress!oil_pressure, 8, 200"},
      {"a!b, +5, 007", at("a", "b", 6, 7), "a!b, 6, 007"},
      {"a!b,  1,  2,  150", at("a", "b", 1, 2), "a!b,  1,  2"},
      {"a!b, 1, 2, , 100", at("a", "b", 1, 2), "a!b, 1, 2"},
      {"a!b, 1, 2, ,", at("a", "b", 1, 4), "a!b, 1, 4, ,"},
      {"a!b,\t1,\t2", at("a", "b", 1, 2, 30, 40), "a!b,\t1,\t2,\t30,\t40"},
      {"a!b, 1, 2, 3, 4,  old, text", at("a", "b", 1, 2, 3, 4, "new"), "a!b, 1, 2, 3, 4,  new"},
  };
  // Each line becomes gauge00 of a one-window document with a trailing "   ; note" that must
  // survive. Modules compare without case and with '\' equal to '/', so "Sub\Lubepress" stays; a y
  // of 200 set to 215 rewrites only that field; a new module!gauge takes the request's spelling;
  // "+5" changes to 6 while "007" stays; dropped width and height go with their blanks; new fields
  // copy the tab separator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PanelDocument document(std::string("[Window00]\ngauge00=") + c.line + "   ; note\n", "panel.cfg");
    document.apply(std::vector{set(0, 0, c.gauge)});
    EXPECT_EQ(document.text(), std::string("[Window00]\ngauge00=") + c.written + "   ; note\n");
    const PanelConfig read = parse_panel_config(document.text(), "panel.cfg");
    ASSERT_EQ(read.windows.at(0).gauges.size(), 1u);
    const GaugePlacement& got = read.windows[0].gauges[0];
    // Uses the requested module, not the one read, because the file keeps the author's spelling
    // such as "Sub\Lubepress" while the request says "sub/lubepress".
    EXPECT_EQ(at(c.gauge.module, got.gauge, got.x.value_or(-1), got.y.value_or(-1), got.width, got.height, got.extra), c.gauge);
  }
}

// What an edit writes, the reader reads back as it was given, however the
// line it replaces ends.
TEST(PanelWriter, TheReaderReadsBackWhatWasWritten) {
  struct Case {
    const char* name;
    const char* line;  // gauge00 of [Window00]
    GaugeLine gauge;
  } const cases[] = {
      {"a parameter ending in '/' before a comment", "gauge00=a!b, 1, 2, , , old//note",
       at("lubepress", "oil_pressure", 1, 2, std::nullopt, std::nullopt, "dir/")},
      {"a parameter of slashes before a comment", "gauge00=a!b,1,2,3,4,x// note", at("a", "b", 1, 2, 3, 4, "/")},
      {"a parameter ending in '/' before a blank and a comment", "gauge00=a!b, 1, 2 // note",
       at("a", "b", 1, 2, 3, std::nullopt, "a/b/")},
  };
  // Each case puts the parameter's '/' right before or near where a "//" comment begins; the
  // written line must read back as the request and keep the word "note".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Here the case gives the whole line, key included, unlike the test above.
    PanelDocument document(std::string("[Window00]\n") + c.line + "\n", "panel.cfg");
    document.apply(std::vector{set(0, 0, c.gauge)});
    const std::string once = document.text();
    const PanelConfig read = parse_panel_config(once, "panel.cfg");
    ASSERT_EQ(read.windows.size(), 1u);
    ASSERT_EQ(read.windows[0].gauges.size(), 1u);
    const GaugePlacement& got = read.windows[0].gauges[0];
    EXPECT_EQ(at(got.module, got.gauge, got.x.value_or(-1), got.y.value_or(-1), got.width, got.height, got.extra), c.gauge)
        << once;
    EXPECT_NE(once.find("note"), std::string::npos) << "the comment stays";
    // Setting the same gauge on its own output must be idempotent: once a line reads as asked, the
    // text stays as it is.
    document.apply(std::vector{set(0, 0, c.gauge)});
    EXPECT_EQ(document.text(), once) << "the same edit again changes nothing";
  }
}

// The file gets mode 0640 so the test can check that saving keeps its permission bits.
TEST(PanelWriter, SavesAtomicallyAndKeepsTheOriginalOnce) {
  TempFolder folder;
  const std::string original = fixture("author_crlf.cfg");
  const std::string path = (folder / "panel.cfg").string();
  spit(path, original);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  // load records a fingerprint of the loaded file; after a save it must equal that of a fresh load
  // of the saved file.
  PanelDocument document = PanelDocument::load(path);
  const std::string loaded_fingerprint = document.fingerprint();
  document.apply(std::vector{set(0, 3, kAvionics)});
  EXPECT_TRUE(document.modified());
  // keep_backup writes panel.cfg.bak with the loaded bytes, and the folder then holds just the two
  // files, so nothing temporary is left behind.
  document.save({.keep_backup = true});
  EXPECT_EQ(slurp(path), document.text());
  EXPECT_EQ(slurp(path + ".bak"), original);
  EXPECT_FALSE(document.modified());
  EXPECT_NE(document.fingerprint(), loaded_fingerprint);
  struct stat status{};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"}));

  // A second save in the same session keeps the first backup.
  document.apply(std::vector{remove(0, 7)});
  // The backup still holds the loaded original, not the text of the first save.
  document.save({.keep_backup = true});
  EXPECT_EQ(slurp(path), document.text());
  EXPECT_EQ(slurp(path + ".bak"), original);
  EXPECT_EQ(PanelDocument::load(path).fingerprint(), document.fingerprint());
}

// After load, the file on disk is replaced with the fixture plus a comment, so it no longer holds
// what was loaded.
TEST(PanelWriter, RefusesToSaveOverAFileChangedOnDisk) {
  TempFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  spit(path, fixture("author_lf.cfg"));
  PanelDocument document = PanelDocument::load(path);
  document.apply(std::vector{add(0, kAvionics)});

  const std::string theirs = fixture("author_lf.cfg") + "; saved from a text editor meanwhile\n";
  spit(path, theirs);
  try {
    // save must throw PanelError naming the path and leave the disk copy and the folder untouched:
    // no backup and no temporary file.
    document.save({.keep_backup = true});
    ADD_FAILURE() << "saved over the change";
  } catch (const PanelError& e) {
    EXPECT_NE(std::string(e.what()).find(path + ": changed on disk since it was loaded; not saved"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(slurp(path), theirs);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"panel.cfg"});

  // A file made read-only stays as it is, even though its folder would allow replacing it.
  spit(path, fixture("author_lf.cfg"));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_THROW(document.save(), PanelError);
  EXPECT_EQ(slurp(path), fixture("author_lf.cfg"));

  // With the file gone, save throws rather than creating it, and the folder stays empty.
  fs::remove(path);
  EXPECT_THROW(document.save(), PanelError);
  EXPECT_TRUE(folder.names().empty());
}

// Loads through a link in the folder to a file in shared/; the save must write the target's
// contents and leave the link a link rather than a regular file.
TEST(PanelWriter, SavesThroughASymbolicLinkToItsTarget) {
  TempFolder folder;
  fs::create_directory(folder / "shared");
  const std::string target = (folder / "shared" / "panel.cfg").string();
  spit(target, fixture("author_lf.cfg"));
  fs::create_symlink(target, folder / "panel.cfg");
  PanelDocument document = PanelDocument::load((folder / "panel.cfg").string());
  document.apply(std::vector{remove(0, 0)});
  document.save();
  EXPECT_TRUE(fs::is_symlink(folder / "panel.cfg"));
  EXPECT_EQ(slurp(target), document.text());
}

// Sections are those the reader loads: [Window1050] is a window past the
// last, not [VCockpit50], and a gauge line in it is no line of a virtual cockpit.
TEST(PanelWriter, FindsSectionsAsTheReaderNumbersThem) {
  // beyond has no [VCockpit50] header, so every edit of virtual cockpit 50 on it is refused;
  // with_vcockpit appends one, whose gauge line is the sixth.
  const std::string beyond = "[Window00]\ngauge00=a!b, 1, 2\n[Window1050]\ngauge00=a!b, 3, 4\n";
  const std::string with_vcockpit = beyond + "[VCockpit50]\ngauge00=a!b, 5, 6\n";
  {
    PanelDocument document(with_vcockpit, "panel.cfg");
    // One number names a surface: kVCockpitSurface + n is virtual cockpit n, while a plain number
    // is a window.
    const std::vector<EditOutcome> outcomes = document.apply(std::vector{set(kVCockpitSurface + 50, 0, at("a", "b", 7, 8))});
    ASSERT_EQ(outcomes.size(), 1u);
    // The edit must land on the [VCockpit50] gauge, the sixth line, not on the fourth, the
    // [Window1050] gauge.
    EXPECT_EQ(outcomes[0].line, 6);
    EXPECT_EQ(document.text(), changed(with_vcockpit, {{Change::Replace, 6, "gauge00=a!b, 7, 8\n"}}));
  }
  struct Case {
    GaugeEdit edit;
    const char* message;
  } const cases[] = {
      {set(kVCockpitSurface + 50, 0, at("a", "b", 7, 8)), "panel.cfg: no [VCockpit50] in this file"},
      {remove(kVCockpitSurface + 50, 0), "panel.cfg: no [VCockpit50] in this file"},
      {add(kVCockpitSurface + 50, at("a", "b", 7, 8)), "panel.cfg: no [VCockpit50] in this file"},
      {set(kVCockpitSurface + 100, 0, at("a", "b", 7, 8)), "panel.cfg: virtual cockpit 100 is out of range 0..99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PanelDocument document(beyond, "panel.cfg");
    try {
      document.apply(std::vector{c.edit});
      ADD_FAILURE() << "not refused";
    } catch (const PanelEditError& e) {
      // Here the whole message is compared, file name prefix included; virtual cockpits run 0..99.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(document.text(), beyond);
  }

  TempFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  spit(path, beyond);
  std::ostringstream out, err;
  // The verb takes --vcockpit N; a refusal exits with status 2, writes "panelhost edit: ", the
  // error and "; nothing written" to err, and leaves the file as it was.
  EXPECT_EQ(cli::main({"edit", path, "--vcockpit", "50", "gauge00=a!b, 7, 8"}, out, err), 2) << out.str();
  EXPECT_EQ(err.str(), "panelhost edit: " + path + ": no [VCockpit50] in this file; nothing written\n");
  EXPECT_EQ(slurp(path), beyond);
}

// panelhost edit, as a panel author runs it.
TEST(PanelWriter, EditVerbChangesOneLineOrNothing) {
  const std::string original = fixture("author_crlf.cfg");
  // The fixture's gauge03 line with x changed from 240 to 250, as the first case must write it;
  // the last two cases show the fixture holds 240.
  const std::string line19 = "gauge03 = lubepress!oil_pressure ,  250 , 40 ,, 100   // no width: keeps its aspect\r\n";
  struct Case {
    std::vector<std::string> args;  // after "edit PANEL"
    int status;
    const char* output;  // in stdout for 0, stderr for 2; PANEL stands for the file's path
    std::vector<Change> expected;
  } const cases[] = {
      {{"--window", "0", "gauge03=lubepress!oil_pressure, 250, 40, , 100"}, 0,
       "PANEL:19: set gauge03 = lubepress!oil_pressure ,  250 , 40 ,, 100",
       {{Change::Replace, 19, line19}}},
      {{"--window", "0", "gauge03="}, 0, "PANEL:19: removed gauge03", {{Change::Delete, 19, ""}}},
      {{"gauge8=switchbank!avionics,480,40", "--window", "0"}, 0, "PANEL:21: added gauge08=switchbank!avionics, 480, 40",
       {{Change::InsertAfter, 20, "gauge08=switchbank!avionics, 480, 40\r\n"}}},
      {{"--window", "5", "gauge03=lubepress!oil_pressure, 250, 40"}, 2, "PANEL: no [Window05] in this file", {}},
      {{"--window", "0", "gauge03=lubepress, 250, 40"}, 2,
       "PANEL: 'gauge03=lubepress, 250, 40': expected MODULE!GAUGE", {}},
      {{"--window", "0", "gauge03=lubepress!oil_pressure, 1, 2", "gauge09="}, 2,
       "PANEL: [Window00] has no gauge09 to remove", {}},
      {{"gauge03="}, 2, "--window N is needed", {}},
      {{"--window", "0"}, 2, "no gauge line given", {}},
      {{"--window", "64", "gauge03="}, 2, "--window: expected a whole number from 0 to 63, got '64'", {}},
      // Already as asked: neither the file nor a backup is written.
      {{"--window", "0", "--backup", "gauge03=lubepress!oil_pressure, 240, 40, , 100"}, 0,
       "PANEL:19: unchanged gauge03 = lubepress!oil_pressure ,  240 , 40 ,, 100   // no width: keeps its aspect", {}},
      {{"--window", "0", "--backup", "gauge03=lubepress!oil_pressure, 240, 40, , 100"}, 0, "PANEL: already as asked; not written", {}},
  };
  // Each case gets a fresh copy in its own folder, so no case sees another's writes; options and
  // the gauge line may come in any order, and an unpadded gauge8 is written as gauge08.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempFolder folder;
    const std::string path = (folder / "panel.cfg").string();
    spit(path, original);
    std::vector<std::string> args = {"edit", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(cli::main(args, out, err), c.status) << err.str();
    std::string output = c.output;
    // Only the first PANEL is replaced, which suffices since each message holds it at most once.
    if (const size_t at = output.find("PANEL"); at != std::string::npos) output.replace(at, 5, path);
    // Status 0 reports on out and 2 on err, matched as a substring; the last two cases run the
    // same command, each checking one of the two lines it prints.
    EXPECT_NE((c.status == 0 ? out : err).str().find(output), std::string::npos) << out.str() << err.str();
    // An empty expected list means the file must still be the original byte for byte, as for every
    // refusal and for the already-as-asked runs.
    EXPECT_EQ(slurp(path), changed(original, c.expected));
    // Only panel.cfg remains: even with --backup, no .bak is made when nothing is written.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"panel.cfg"});
  }
}

}  // namespace
}  // namespace host
