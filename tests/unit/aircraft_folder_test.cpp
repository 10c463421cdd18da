// An author's aircraft folder as shipped: the panel file as written in the
// wild, the aircraft.cfg beside it, modules found as Windows finds files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "aircraft/aircraft_config.h"
#include "aircraft_folder.h"
#include "cli/cli.h"
#include "panel/aircraft_folder.h"
#include "scratch_folder.h"
#include "runtime/session.h"

namespace {

using test_support::AircraftFolder;
using test_support::BmpDepth;

// Module names as the trainer's panel spells them; "sub/tachometer" sits in a subfolder, and the
// mixed case of "TankGauges" and "IgnitionKeys" is what lets a test see modules found whatever the
// case.
constexpr std::initializer_list<const char*> kTrainerModules = {"sub/tachometer", "lubepress", "TankGauges", "switchbank",
                                                               "IgnitionKeys", "tankvalve"};

void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The trainer's main window: 1280 x 960 with a pure black hole to see through.
void write_trainer_background(const AircraftFolder& folder, BmpDepth depth) {
  // Every pixel is one of three colours, so a palette, 24-bit or 32-bit file all hold the same
  // picture; the 200 x 100 black block at (100, 100) is the part to see through.
  test_support::write_bmp(folder.root() / "panel" / "Panel Trainer Main.bmp", 1280, 960, depth, [](int x, int y) -> uint32_t {
    if (x >= 100 && x < 300 && y >= 100 && y < 200) return 0x000000;  // the windscreen
    return y < 480 ? 0x305070 : 0x806040;
  });
}

TEST(AircraftFolder, TheTrainerLoadsCleanWithItsBackgroundShapeAndAircraft) {
  // The same panel is loaded from each bitmap depth, and every expectation below must hold for all
  // three.
  for (BmpDepth depth : {BmpDepth::Palette8, BmpDepth::Rgb24, BmpDepth::Rgb32}) {
    SCOPED_TRACE(int(depth));
    AircraftFolder folder("trainer");
    write_trainer_background(folder, depth);
    host::Session session(folder.gauges(kTrainerModules));
    std::ostringstream warnings;
    // Passing true makes the load strict, so any problem would throw here; the warnings text is
    // printed with the failure to show why.
    ASSERT_NO_THROW(session.load_panel(folder.panel(), true, warnings)) << warnings.str();
    EXPECT_EQ(warnings.str(), "");

    const host::WindowShape& main = session.window_shape(0);
    ASSERT_TRUE(main.background.has_value());
    EXPECT_EQ(main.size.width, 1280);
    // Only the width comes from size_mm here; the height follows the picture: 1280 x 960 is 4:3,
    // so 1280 wide gives 960 tall.
    EXPECT_EQ(main.size.height, 960);  // a single size_mm takes the picture's 4:3
    EXPECT_EQ(session.window_shape(3).size.height, 150) << "no picture: as tall as its gauges";
    // sub\tachometer, LubePress and TankGauges were all found, once each.
    EXPECT_NE(session.host().find("tachometer!engine1"), nullptr);
    EXPECT_NE(session.host().find("lubepress!oil_pressure"), nullptr);
    // A second placement of the same gauge in the panel is found under the "#2" suffix, so both
    // instances must exist.
    EXPECT_NE(session.host().find("lubepress!oil_pressure#2"), nullptr);
    EXPECT_TRUE(session.missing_gauges().empty());

    // The aircraft.cfg one folder up: one engine, two 26-gallon mains, full.
    EXPECT_EQ(session.aircraft().spec().engines, 1);
    host::AircraftVariables& avars = session.variables();
    EXPECT_EQ(avars.get("FUEL TANK LEFT MAIN QUANTITY", "gallons"), 26.0);
    EXPECT_EQ(avars.get("FUEL TANK LEFT AUX QUANTITY", "gallons"), 0.0);
    EXPECT_EQ(avars.get("FUEL TOTAL CAPACITY", "gallons"), 52.0);
  }
}

// Each gauge line is named in an odd case or misspelt, and the test checks that the warnings are
// grouped per missing module rather than given one per line.
TEST(AircraftFolder, ModulesFoundInAnyCaseAndMissingOnesWarnedOnce) {
  AircraftFolder folder("trainer");
  write_file(folder.root() / "panel" / "odd.cfg",
             "[Window00]\r\nsize_mm=400,300\r\n"
             "gauge00=Sub\\Tachometer!engine1, 0, 0, 100\r\n"
             "gauge01=kx155!comm, 0, 100\r\n"
             "gauge02=kx155!nav, 0, 140\r\n"
             "gauge03=LUBEPRESS!oil_presure, 200, 0, 100\r\n"
             "gauge04=kx155!dme, 0, 180\r\n"
             "gauge05=attitude!ai, 100, 200\r\n");
  // Only two modules are supplied, so kx155 and attitude have no module file at all.
  host::Session session(folder.gauges({"sub/tachometer", "lubepress"}));
  std::ostringstream warnings;
  session.load_panel((folder.root() / "panel" / "odd.cfg").string(), false, warnings);
  const std::string text = warnings.str();
  EXPECT_NE(session.host().find("tachometer!engine1"), nullptr) << text;
  EXPECT_NE(text.find("odd.cfg:6: warning: module LUBEPRESS has no gauge 'oil_presure'; did you mean 'oil_pressure'?"), std::string::npos)
      << text;
  EXPECT_NE(text.find("odd.cfg:4: warning: no module file 'kx155.gau' in "), std::string::npos) << text;
  EXPECT_NE(text.find("(wanted by 3 gauge lines: 4, 5, 7)"), std::string::npos) << text;
  EXPECT_NE(text.find("odd.cfg:8: warning: no module file 'attitude.gau'"), std::string::npos) << text;
  // Three lines in all: the misspelt gauge, kx155 once, and attitude.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  // Five gauge lines stay unplaced: oil_presure, the three kx155 lines and attitude.
  EXPECT_EQ(session.missing_gauges().size(), 5u);
}

// Every way the background can fail must come down to a single warning, and the window then falls
// back to its gauges' size.
TEST(AircraftFolder, AMissingOrBrokenBackgroundIsOneWarningAtItsLine) {
  struct Case {
    const char* name;
    std::function<void(const AircraftFolder&)> make;
    const char* warning;
  } cases[] = {
      {"missing", [](const AircraftFolder&) {}, "background 'Panel Trainer Main.bmp' not found in "},
      {"truncated",
       [](const AircraftFolder& f) {
         write_trainer_background(f, BmpDepth::Rgb24);
         // Cutting the file to 5000 bytes leaves a valid header but far fewer pixel bytes than
         // 1280 x 960 at 24 bits need.
         std::filesystem::resize_file(f.root() / "panel" / "Panel Trainer Main.bmp", 5000);
       },
       "background unreadable: "},
      {"huge header",
       [](const AircraftFolder& f) {
         test_support::write_bmp(f.root() / "panel" / "Panel Trainer Main.bmp", 4, 4, BmpDepth::Rgb24, [](int, int) { return 0x123456u; });
         std::fstream bmp(f.root() / "panel" / "Panel Trainer Main.bmp", std::ios::in | std::ios::out | std::ios::binary);
         // In a BMP info header the width sits at byte 18 and the height at byte 22, both
         // little-endian, so these eight bytes set both to 0x40000000.
         bmp.seekp(18);
         const char huge[8] = {0, 0, 0, 0x40, 0, 0, 0, 0x40};  // 1 Gi pixels a side
         bmp.write(huge, 8);
       },
       "is absurd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AircraftFolder folder("trainer");
    c.make(folder);
    host::Session session(folder.gauges(kTrainerModules));
    std::ostringstream warnings;
    session.load_panel(folder.panel(), false, warnings);
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // Whatever the failure, the warning points at the same line of the trainer's panel.cfg.
    EXPECT_NE(text.find("panel.cfg:18: warning: "), std::string::npos) << text;
    EXPECT_NE(text.find(c.warning), std::string::npos) << text;
    EXPECT_FALSE(session.window_shape(0).background.has_value());
    // With no picture the height is no longer taken from the 4:3 image but from how far the gauges
    // reach.
    EXPECT_EQ(session.window_shape(0).size.height, 931) << "as tall as its gauges";
  }
}

// A path an author's file names stays inside its root: alias= inside the
// folder that holds the aircraft folders, [fltsim.N] panel= inside the
// aircraft folder, a background inside the aircraft's folder. Each escape
// leads to a real panel, as it would in the wild, so that only the refusal
// keeps it from being read (and written by Save, Record and edit).
TEST(AircraftFolder, PathsFromAuthorsFilesStayInsideTheirRoot) {
  // Layout: scratch/Outside holds a panel that must never be read, scratch/Planes holds the
  // aircraft folders Inside and Heron.
  test_support::ScratchFolder scratch;
  const std::filesystem::path planes = scratch / "Planes";
  const auto make = [](const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, text);
  };
  const std::string outside_panel = "[Window00]\r\nsize_mm=100,100\r\n";
  make(scratch / "Outside" / "panel" / "panel.cfg", outside_panel);
  make(planes / "Inside" / "panel" / "panel.cfg", "[Window00]\r\nsize_mm=200,100\r\n");
  // panel.x has to exist, since variant 1's "panel=x" names it and the escape is meant to resolve
  // through a real folder.
  std::filesystem::create_directories(planes / "Heron" / "panel.x");
  // From Heron, panel.x\..\..\..\Outside\panel climbs to Heron, to Planes, to scratch, and so
  // lands on the real Outside panel.
  make(planes / "Heron" / "aircraft.cfg", "[fltsim.0]\r\npanel=\r\n[fltsim.1]\r\npanel=x\\..\\..\\..\\Outside\\panel\r\n");

  struct Case {
    const char* name;
    // An alias is taken relative to Planes: "..\Outside\panel" is scratch/Outside/panel, while
    // "Heron\..\Inside\panel" ends in Planes/Inside/panel and stays inside.
    std::string alias;     // of Heron's panel.cfg; empty: the aircraft's variant 1 instead
    std::string refused;   // the end of the message; empty: loads, and from inside
  } const cases[] = {
      {"up and out", "..\\Outside\\panel", "alias=..\\Outside\\panel: leaves the folder that holds the aircraft folders (" +
                                               planes.string() + ") (" + (planes / "Heron/panel/panel.cfg").string() + ")"},
      {"down, then further up", "Inside\\..\\..\\Outside\\panel", "leaves the folder that holds the aircraft folders (" + planes.string()},
      {"forward slashes", "../Outside/panel", "leaves the folder that holds the aircraft folders"},
      {"down and up again, inside", "Heron\\..\\Inside\\panel", ""},
      {"variant's folder", "", "[fltsim.1] panel=x\\..\\..\\..\\Outside\\panel: the folder panel.x\\..\\..\\..\\Outside\\panel leaves the aircraft folder (" +
                                   (planes / "Heron").string() + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Heron's own panel.cfg is rewritten on each pass, so each case sees only its own alias.
    make(planes / "Heron" / "panel" / "panel.cfg", "[fltsim]\r\nalias=" + c.alias + "\r\n");
    // With no alias, the request asks for aircraft variant 1, whose panel= line is the escape
    // under test.
    const host::PanelRequest request{(planes / "Heron").string(), {}, c.alias.empty() ? std::optional(1) : std::nullopt};
    try {
      const host::PanelSource source = host::find_panel(request);
      // Reaching here means find_panel did not throw, which is right only for the case that
      // expects no refusal.
      EXPECT_TRUE(c.refused.empty()) << "read " << source.panel_file;
      // The only case that loads goes through the alias to Inside's panel, not Heron's own file.
      EXPECT_EQ(source.panel_file, (planes / "Inside" / "panel" / "panel.cfg").string());
    } catch (const host::PanelError& e) {
      EXPECT_FALSE(c.refused.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
    }
  }

  // check names the escape instead of calling the panel clean, and edit writes nothing.
  make(planes / "Heron" / "panel" / "panel.cfg", "[fltsim]\r\nalias=..\\Outside\\panel\r\n");
  std::ostringstream out, err;
  // Exit status 2 marks a panel that could not be read at all, and the refusal must be named on
  // the error stream.
  EXPECT_EQ(host::cli::main({"check", (planes / "Heron").string()}, out, err), 2) << out.str();
  EXPECT_NE(err.str().find("leaves the folder that holds the aircraft folders"), std::string::npos) << err.str();
  std::ostringstream edit_out, edit_err;
  EXPECT_EQ(host::cli::main({"edit", (planes / "Heron").string(), "--window", "0", "gauge00=a!b, 1, 2"}, edit_out, edit_err), 2);
  // The outside panel's bytes are compared with what was written, so edit must not have touched
  // it.
  EXPECT_EQ(test_support::slurp(scratch / "Outside" / "panel" / "panel.cfg"), outside_panel);
}

// A background may reach a sibling of the panel folder ("..\panel.common"),
// as real panels share pictures, but not past the aircraft's folder.
TEST(AircraftFolder, BackgroundsStayInsideTheAircraftsFolder) {
  test_support::ScratchFolder scratch;
  const std::filesystem::path aircraft = scratch / "Heron";
  std::filesystem::create_directories(aircraft / "panel");
  const auto picture = [](const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    test_support::write_bmp(path, 40, 30, BmpDepth::Rgb24, [](int, int) { return 0x102030u; });
  };
  // panel.common is a sibling of the panel folder, inside Heron, while outside.bmp sits one level
  // above Heron.
  picture(aircraft / "panel.common" / "shared.bmp");
  picture(scratch / "outside.bmp");
  struct Case {
    std::string file;
    std::string warning;  // empty: found
  } const cases[] = {
      {"..\\panel.common\\shared.bmp", ""},
      {"..\\PANEL.COMMON\\Shared.BMP", ""},
      {"sub\\..\\..\\panel.common\\shared.bmp", ""},
      {"..\\..\\outside.bmp", "leaves the aircraft's folder (" + aircraft.string() + ")"},
      {"sub\\..\\..\\..\\outside.bmp", "leaves the aircraft's folder"},
      {"../../outside.bmp", "leaves the aircraft's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string panel = (aircraft / "panel" / "panel.cfg").string();
    // The file= value is resolved from the panel folder, so ".." reaches Heron and "..\.." reaches
    // scratch; the upper-case spelling must still find the lower-case files.
    write_file(panel, "[Window00]\r\nfile=" + c.file + "\r\nsize_mm=400\r\n");
    host::Session session(GAUGES_DIR);
    std::ostringstream warnings;
    session.load_panel(panel, false, warnings);
    if (c.warning.empty()) {
      EXPECT_EQ(warnings.str(), "");
      ASSERT_TRUE(session.window_shape(0).background.has_value());
      // size_mm gives only the width, 400, and the 40 x 30 picture sets the rest: 400 * 30 / 40 =
      // 300.
      EXPECT_EQ(session.window_shape(0).size.height, 300);
    } else {
      EXPECT_NE(warnings.str().find("panel.cfg:2: warning: background '" + c.file + "' " + c.warning), std::string::npos)
          << warnings.str();
      EXPECT_FALSE(session.window_shape(0).background.has_value());
    }
  }
}

// Each case parses text straight from memory, named "a.cfg", so warnings carry that name and a
// line.
TEST(AircraftFolder, AircraftCfgTable) {
  struct Case {
    const char* name;
    std::string text;
    int engines;
    // A tank's index is its position in kTankKeys; any tank not listed here must read as not
    // fitted.
    std::vector<std::pair<int, double>> usable;  // tank (kTankKeys order), gallons; the rest absent
    std::vector<std::string> warnings;
  } cases[] = {
      {"twin with tips, messy",
       "[GENERALENGINEDATA]\r\nEngine_Type=0\r\nengine.0=1,-5,0 ; left\r\nENGINE.1 = 1, 5, 0\r\n"
       "[FUEL]\r\nleftmain=0,-5,0,50.5,1\r\nRightMain = 0, 5, 0, 50.5, 1 //r\r\nLeftTip=0,-15,0,20,0\r\nRightTip=0,15,0,20,0\r\n"
       "; \xE9\xE8 commentaire\r\nCenter1=0,0,0,0,0\r\nfuel_type=1\r\n",
       2, {{0, 50.5}, {1, 50.5}, {4, 20}, {5, 20}, {6, 0}}, {}},
      {"no engines, no fuel", "[fltsim.0]\ntitle=glider\n", 0, {},
       {"a.cfg:1: no [GeneralEngineData] and no [fuel] section: read as an aircraft without engines and without fuel tanks"}},
      {"jet and too many engines",
       "[GeneralEngineData]\nengine_type=1\nEngine.0=0,0,0\nEngine.1=0,0,0\nEngine.2=0,0,0\nEngine.3=0,0,0\nEngine.4=0,0,0\n",
       4, {},
       {"a.cfg:2: engine_type 1: the built-in aircraft runs piston engines (engine_type 0); its engines run as piston engines",
        "a.cfg:7: the built-in aircraft runs at most 4 engines; engines after the fourth are left out"}},
      {"bad tank lines",
       "[fuel]\nLeftMain=0,0,0\nRightMain=0,0,0,lots,0\nLeftAux=0,0,0,-3,0\nRightAux=0,0,0,10\nRightAux=0,0,0,11,0\n",
       0, {{3, 10}},
       {"a.cfg:2: LeftMain: expected longitudinal, lateral, vertical, usable gallons, unusable gallons: '0,0,0'",
        "a.cfg:3: RightMain: expected longitudinal, lateral, vertical, usable gallons, unusable gallons: '0,0,0,lots,0'",
        "a.cfg:4: LeftAux: expected longitudinal, lateral, vertical, usable gallons, unusable gallons: '0,0,0,-3,0'",
        "a.cfg:6: RightAux repeats; ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<host::PanelWarning> warnings;
    const host::AircraftSpec spec = host::parse_aircraft_config(c.text, "a.cfg", warnings);
    EXPECT_EQ(spec.engines, c.engines);
    // Every tank slot is checked, so a tank the case does not list fails if it reads as fitted.
    for (int t = 0; t < host::kTankCount; ++t) {
      const auto wanted = std::find_if(c.usable.begin(), c.usable.end(), [&](const auto& u) { return u.first == t; });
      EXPECT_EQ(spec.tanks[size_t(t)].fitted, wanted != c.usable.end()) << host::kTankKeys[size_t(t)];
      if (wanted != c.usable.end()) {
        EXPECT_EQ(spec.tanks[size_t(t)].usable, wanted->second);
      }
    }
    std::vector<std::string> texts;
    for (const auto& w : warnings) texts.push_back(host::to_string(w));
    EXPECT_EQ(texts, c.warnings);
  }
}

// A text editor on Windows saves "Unicode" as UTF-16, with or without its
// byte order mark: the panel file and aircraft.cfg read as the same lines.
TEST(AircraftFolder, UnicodeFilesOfEitherByteOrderReadAsTheirText) {
  struct Encoding {
    const char* name;
    bool big_endian, byte_order_mark;
  } encodings[] = {{"UTF-16LE with its mark", false, true}, {"UTF-16BE with its mark", true, true},
                   {"UTF-16LE without a mark", false, false}, {"UTF-16BE without a mark", true, false}};
  // Each byte of the fixtures (ASCII and Latin-1) as one UTF-16 unit.
  auto utf16 = [](const std::filesystem::path& path, const Encoding& e) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string out;
    // Writes one 16-bit unit as two bytes, high byte first for big-endian and low byte first
    // otherwise.
    auto unit = [&](unsigned value) {
      out += char(e.big_endian ? value >> 8 : value & 0xFF);
      out += char(e.big_endian ? value & 0xFF : value >> 8);
    };
    // 0xFEFF is the byte order mark, written in the same order as the text after it.
    if (e.byte_order_mark) unit(0xFEFF);
    // The cast to unsigned char keeps bytes above 0x7F from sign-extending, so a Latin-1 byte
    // becomes the unit of the same value.
    for (char c : bytes) unit(static_cast<unsigned char>(c));
    write_file(path, out);
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.name);
    AircraftFolder folder("trainer");
    write_trainer_background(folder, BmpDepth::Rgb24);
    utf16(folder.root() / "aircraft.cfg", e);
    utf16(folder.panel(), e);
    host::Session session(folder.gauges(kTrainerModules));
    std::ostringstream warnings;
    // A strict load, as in the plain-text test, must give the same result from UTF-16 files.
    ASSERT_NO_THROW(session.load_panel(folder.panel(), true, warnings)) << warnings.str();
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(session.window_shape(0).size.width, 1280);
    EXPECT_NE(session.host().find("lubepress!oil_pressure#2"), nullptr);
    EXPECT_EQ(session.aircraft().spec().engines, 1);
    EXPECT_EQ(session.variables().get("FUEL TOTAL CAPACITY", "gallons"), 52.0);
  }
}

// A file of bad lines keeps a thousand warnings and counts the rest, as the
// panel reader does: a 4 MB aircraft.cfg must not print a warning a line.
TEST(AircraftFolder, AFileOfBadLinesKeepsAThousandWarningsAndCountsTheRest) {
  std::string text = "[GeneralEngineData]\n";
  for (int i = 0; i < 2500; ++i) text += "engine_type=x\n";
  std::vector<host::PanelWarning> warnings;
  host::parse_aircraft_config(text, "a.cfg", warnings);
  // 1000 warnings are kept, plus one that counts the rest.
  ASSERT_EQ(warnings.size(), 1001u);
  EXPECT_EQ(host::to_string(warnings[999]), "a.cfg:1001: engine_type: expected a number: 'x'");
  // The count line carries the line of the last kept warning, and 2500 - 1000 = 1500 go unlisted.
  EXPECT_EQ(host::to_string(warnings[1000]), "a.cfg:1001: 1500 more warnings after this one are not listed");
}

// Engines the aircraft does not have read 0 and never start; a starter turns
// its engine only with the battery on.
TEST(AircraftFolder, AOneEngineAircraftLeavesEngineTwoAtZero) {
  AircraftFolder folder("trainer");
  host::Session session(GAUGES_DIR);
  std::ostringstream warnings;
  session.load_aircraft((folder.root() / "aircraft.cfg").string(), true, warnings);
  host::AircraftModel& aircraft = session.aircraft();
  host::TokenVariables& tokens = session.host().tokens();
  aircraft.go_live();
  host::GaugeInstance& oil = session.host().place("lubepress", "oil_pressure");
  auto event = [&](uint32_t id) { aircraft.on_key_event({id, 0}); };
  event(65930);  // engine 1 magnetos both
  event(65933 + 3);  // engine 2 magnetos both
  // 3 * 18 ticks: the tests count 18 updates per second, and the starter events are sent again on
  // each tick to hold them.
  for (int i = 0; i < 3 * 18; ++i) {
    event(66127), event(66129);  // both starters held, battery off
    session.host().tick();
  }
  EXPECT_EQ(tokens.get(390), 0) << "no battery, no cranking";
  event(66241);  // master battery
  for (int i = 0; i < 3 * 18; ++i) {
    event(66127), event(66129);
    session.host().tick();
  }
  // Twenty more seconds with no input, time for engine 1's needles to come up.
  for (int i = 0; i < 20 * 18; ++i) session.host().tick();
  EXPECT_TRUE(aircraft.running(0));
  EXPECT_FALSE(aircraft.running(1));
  // Engine 2's tokens must all stay at 0 even though its magnetos and starter were worked just
  // like engine 1's.
  for (uint32_t token : {429u, 430u, 172u, 457u, 455u, 181u}) EXPECT_EQ(tokens.get(token), 0) << "engine 2 token " << token;
  EXPECT_GT(oil.elements[1].reading, 20) << "engine 1's needle";
  EXPECT_EQ(oil.elements[2].reading, 0) << "engine 2's needle";
}

// check lists what an author would fix, and says so in its exit status.
TEST(AircraftFolder, CheckListsProblemsWithTheirLines) {
  AircraftFolder folder("trainer");
  write_trainer_background(folder, BmpDepth::Rgb24);
  const std::string gauges = folder.gauges(kTrainerModules);
  std::ostringstream out, err;
  // A clean panel exits with 0; the summary counts the trainer's windows, virtual cockpit and
  // gauge lines.
  EXPECT_EQ(host::cli::main({"check", folder.panel(), "--gauges", gauges}, out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("5 windows, 1 virtual cockpit, 10 gauge lines, no problems found"), std::string::npos) << out.str();

  write_file(folder.root() / "panel" / "crowded.cfg",
             "[Window00]\nsize_mm=300,200\nfrob=1\n"
             "gauge00=lubepress!oil_pressure, 0, 0, 150, 150\n"
             "gauge01=lubepress!oil_pressure, 100, 100, 150, 150\n"
             "gauge02=tankgauges!Left Mian, 0, 0\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(host::cli::main({"check", (folder.root() / "panel" / "crowded.cfg").string(), "--gauges", gauges}, out2, err2), 1);
  const std::string report = out2.str();
  EXPECT_NE(report.find("crowded.cfg:3: unknown key 'frob' ignored"), std::string::npos) << report;
  // gauge01 spans 100 to 250 both ways; 250 fits the 300 width but not the 200 height.
  EXPECT_NE(report.find("crowded.cfg:5: gauge01 lubepress!oil_pressure (100, 100, 150 x 150) reaches past its window's edge (300 x 200)"),
            std::string::npos) << report;
  // gauge00 covers 0 to 150 and gauge01 starts at 100, so they share 50 on each axis.
  EXPECT_NE(report.find("crowded.cfg:5: gauge01 lubepress!oil_pressure overlaps gauge00 lubepress!oil_pressure (line 4) by 50 x 50"),
            std::string::npos) << report;
  EXPECT_NE(report.find("did you mean 'Left Main'?"), std::string::npos) << report;
  // The four problems are frob, the edge, the overlap and the misspelt tank gauge; problems make
  // the exit status 1.
  EXPECT_NE(report.find("4 problems"), std::string::npos) << report;

  std::ostringstream out3, err3;
  // A panel file that does not exist is status 2, like a refused path.
  EXPECT_EQ(host::cli::main({"check", (folder.root() / "nowhere.cfg").string()}, out3, err3), 2);
}

}  // namespace
