// The panel script language written as well as read: words quoted as the
// lexer reads them, lines made through the runner's own table; and what a
// script does with a panel's windows and textures, and with `run --gauges`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "cli/cli.h"
#include "script/script_lexer.h"
#include "script/script_runner.h"
#ifndef PANELHOST_NO_DRAWING
#include "picture.h"
#endif

namespace {

namespace fs = std::filesystem;
using host::script::format_real;
using host::script::format_word;
using host::script::script_line;
using host::script::split_words;

// Each word goes through format_word and back through split_words, placed between "click" and "1
// 2", so a wrongly quoted word shows up as a wrong word count or changed text. For example, "  "
// left unquoted would vanish and leave three words.
TEST(ScriptWriter, EveryWordReadsBackAsWritten) {
  // The list covers the empty word, words of spaces only or ending in a space, embedded quotes and
  // backslashes, a trailing backslash, and a leading or inner '#'. "odd\x01" "byte" is two
  // literals because a \x escape takes every hex digit that follows it, so "\x01byte" would also
  // swallow the 'b'.
  const std::string words[] = {"plain", "tankgauges!Left Main", "tab\there", "say \"hi\"", "back\\slash", "ends\\",
                               "#2", "a#2", "", "\"", "\\\"", "  ", "trailing ", "odd\x01" "byte", "\xc3\xa9t\xc3\xa9"};
  for (const std::string& word : words) {
    const std::string written = format_word(word);
    // Four words means the written form stayed one word: command, word, 1, 2.
    const std::vector<host::script::Word> read = split_words("click " + written + " 1 2");
    ASSERT_EQ(read.size(), 4u) << written;
    EXPECT_EQ(read[1].text, word) << written;
  }
  // Quotes are added only when a word needs them, so ordinary gauge names stay readable.
  EXPECT_EQ(format_word("tachometer!engine1"), "tachometer!engine1");  // nothing quoted that needs no quotes
  // A line break cannot be kept on one script line, so format_word throws std::invalid_argument
  // instead of writing it.
  for (const char* broken : {"two\nlines", "carriage\rreturn"}) EXPECT_THROW(format_word(broken), std::invalid_argument) << broken;
}

// format_real must write text that parse_real turns back into the very same double, bit for bit.
TEST(ScriptWriter, EveryRealReadsBackExactly) {
  // The values cover both zeros, a fraction with no exact binary form, the smallest denormal, the
  // largest finite value, both infinities and NaN.
  const double values[] = {0.0, -0.0, 0.1, 1.0 / 3, -2.5e-7, 1e300, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")};
  for (const double value : values) {
    const std::optional<double> read = host::script::parse_real(format_real(value));
    ASSERT_TRUE(read) << format_real(value);
    // NaN never equals itself, so for NaN only its NaN-ness is checked.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(*read));
    } else {
      // The bytes are compared with memcmp, not with ==, because == holds between 0.0 and -0.0 and
      // would hide a lost sign.
      EXPECT_EQ(std::memcmp(&*read, &value, sizeof value), 0) << format_real(value);
    }
  }
}

// script_line builds a line from a command and its arguments. Arguments it cannot accept make it
// throw std::invalid_argument: a missing or extra argument, an unknown or incomplete command, or a
// line break.
TEST(ScriptWriter, LinesComeFromTheRunnersTable) {
  struct Case {
    const char* command;
    std::vector<std::string> arguments;
    const char* line;  // null: refused
  } const cases[] = {
      {"click", {"tankgauges!Left Main", "3", "4"}, "click \"tankgauges!Left Main\" 3 4"},
      {"tick", {}, "tick"},
      {"tick", {"12"}, "tick 12"},
      {"show window", {"1"}, "show window 1"},
      {"expect events", {}, "expect events"},
      {"expect events", {"66127:0", "66128:1"}, "expect events 66127:0 66128:1"},
      // The text "help" would read as the longer command "expect tooltip help".
      {"expect tooltip", {"help"}, "expect tooltip \"help\""},
      {"expect tooltip", {""}, "expect tooltip \"\""},
      {"hold", {"crankpanel!starters", "4", "4"}, nullptr},  // no tick count
      {"tick", {"1", "2"}, nullptr},
      {"clik", {"a!b", "1", "2"}, nullptr},
      {"expect", {"reading"}, nullptr},
      {"click", {"two\nlines", "1", "2"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A null expected line marks a case that must be refused.
    if (!c.line) {
      EXPECT_THROW(script_line(c.command, c.arguments), std::invalid_argument);
      continue;
    }
    EXPECT_EQ(script_line(c.command, c.arguments), c.line);
  }
  // script_comment turns line breaks into spaces after "# ", so a comment stays on one line.
  EXPECT_EQ(host::script::script_comment("one\ntwo"), "# one two");
}

// ---- scripts run through the command line ---------------------------------------------

struct Outcome {
  // The exit status that host::cli::main returned, and below it what it wrote to its out and err
  // streams.
  int status;
  std::string out, err;
};

// Each test gets an empty temporary folder named after the process id, so test processes running
// at once do not share one.
class ScriptFolder : public ::testing::Test {
 protected:
  ScriptFolder() : folder_(fs::path(testing::TempDir()) / ("script_writer_" + std::to_string(getpid()))) {
    // Clearing first removes anything a previous process with the same id left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~ScriptFolder() override { fs::remove_all(folder_); }

  // Runs TEXT as a script named NAME, with `extra` before it on the command line.
  Outcome run(const std::string& name, const std::string& text, std::vector<std::string> extra = {"--gauges", GAUGES_DIR}) {
    const fs::path script = folder_ / name;
    // The temporary stream is flushed and closed at the end of this statement, before main reads
    // the file. Binary mode writes the text exactly as given.
    std::ofstream(script, std::ios::binary) << text;
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(script.string());
    std::ostringstream out, err;
    // The command line runs in this process, with both streams captured.
    const int status = host::cli::main(args, out, err);
    return {status, out.str(), err.str()};
  }
  // Heron 2's IFR panel: three popups, a fourth window after a gap, two textures.
  static std::string ifr_panel() { return "panel \"" TEST_DATA_DIR "/aircraft/airplanes/Heron 2/Panel.IFR\"\n"; }

  fs::path folder_;
};

TEST_F(ScriptFolder, WindowAndTextureMistakesStopTheScriptAtTheirLine) {
  struct Case {
    const char* name;
    std::string script;
    const char* message;  // after "FILE:LINE: "
  } const cases[] = {
      {"no panel", "show window 1\n", ":1: show window needs a panel: no 'panel' line has loaded one"},
      {"no panel to hide", "place tachometer!engine1\nhide window 0\n", ":2: hide window needs a panel"},
      {"no such number", ifr_panel() + "show window 7\n", ": no window '7' (by number or ident)"},
      {"no such ident", ifr_panel() + "hide window GPS_PANEL\n", "no window 'GPS_PANEL' (by number or ident); its windows are [Window00]"},
      {"after a gap", ifr_panel() + "show window RADIO_PANEL\n", "comes after a gap in the window numbers"},
      {"not a window", ifr_panel() + "show windows 1\n", ":2: show takes window, not 'windows'"},
      {"no texture", ifr_panel() + "render x.png vcockpit 9\n", ":2: no virtual cockpit \"9\""},
      {"no texture by name", ifr_panel() + "expect picture x.png vcockpit $Heron_Radio\n", "its virtual cockpits are [VCockpit01] ($Heron_Gauges)"},
      {"a texture without a panel", "place tachometer!engine1\nrender x.png vcockpit 1\n", ":2: vcockpit needs a panel"},
      {"a texture named nothing", ifr_panel() + "render x.png vcockpit\n", ":2: render takes 'night' and 'vcockpit N|TEXTURE' after the file, not 'vcockpit'"},
      {"something else", ifr_panel() + "render x.png sideways\n", "not 'sideways'"},
      {"twice night", ifr_panel() + "expect picture x.png 8 night night\n", ":2: usage: expect picture FILE.png [TOL] [night] [vcockpit N|TEXTURE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run("mistake.panel", c.script);
    // Status 2 is a script that stops at a mistake. Status 1, seen in the next tests, is a script
    // whose expectations failed.
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find((folder_ / "mistake.panel").string() + ":"), std::string::npos) << outcome.err;
  }
}

#ifndef PANELHOST_NO_DRAWING
TEST_F(ScriptFolder, RenderAndExpectPictureDrawTheWindowsShownOrATexture) {
  const Outcome outcome = run("windows.panel", ifr_panel() +
                                                   "render start.png\n"         // every popup, as render draws by default
                                                   "hide window 1\n"
                                                   "render two.png\n"
                                                   "hide window engine_panel\n"  // by ident, in any case
                                                   "show window 10010\n"         // an ident that is a number
                                                   "render idents.png night\n"
                                                   "render texture.png vcockpit 1\n"
                                                   "render clock.png night vcockpit heron_clock\n"  // by texture, without its $
                                                   "render after.png\n"  // the windows as they were
                                                   "expect picture stored.png vcockpit $Heron_Gauges\n");
  // The last line compares against a stored.png that does not exist yet, which fails and leaves
  // stored.actual.png behind.
  ASSERT_EQ(outcome.status, 1) << outcome.err;  // no stored picture yet
  struct Case {
    const char* file;
    int width, height;
  } const cases[] = {{"start.png", 320 + 12 + 200 + 12 + 300, 160}, {"two.png", 320 + 12 + 300, 160}, {"idents.png", 200 + 12 + 300, 100},
                     {"texture.png", 1024, 512}, {"clock.png", 256, 256}, {"after.png", 200 + 12 + 300, 100},
                     {"stored.actual.png", 1024, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const test_support::Picture picture(cairo_image_surface_create_from_png((folder_ / c.file).string().c_str()));
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
  }
  // The texture stored, then compared: it matches the texture, not the windows.
  fs::rename(folder_ / "stored.actual.png", folder_ / "stored.png");
  const std::string compare = ifr_panel() + "expect picture stored.png vcockpit 1\nexpect picture stored.png\n";
  const Outcome compared = run("compare.panel", compare);
  EXPECT_EQ(compared.status, 1) << compared.err;
  EXPECT_NE(compared.out.find("1 passed, 1 failed"), std::string::npos) << compared.out << compared.err;
  EXPECT_NE(compared.err.find("compare.panel:3: expected picture"), std::string::npos) << compared.err;
}
#endif

// CI runs every script against the files it built: the command line's
// --gauges wins over a script's own gauges line; without it, the line counts.
TEST_F(ScriptFolder, TheCommandLinesGaugesWin) {
  fs::create_directories(folder_ / "own");
  // The script's own folder holds only the tachometer module, through a link to the built file.
  fs::create_symlink(fs::path(GAUGES_DIR) / "tachometer.gau", folder_ / "own" / "tachometer.gau");
  const std::string script = "gauges own\nplace tachometer!engine1\nplace lubepress!oil_pressure\n";
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int status;
  } const cases[] = {
      {"--gauges given", {"--gauges", GAUGES_DIR}, 0},  // lubepress is there, not in own/
      {"no --gauges: the script's folder", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run("gauges.panel", script, c.extra);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    if (c.status == 2) {
      EXPECT_NE(outcome.err.find("gauges.panel:3: "), std::string::npos) << outcome.err;
    }
  }
}

}  // namespace
