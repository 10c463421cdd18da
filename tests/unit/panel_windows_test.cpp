// Every window of an aircraft as authors ship them, through the command line:
// popups drawn on request, virtual-cockpit textures at their pixel size,
// panel variants and aliases followed, and check, edit and render agreeing
// on what the panel holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "aircraft_folder.h"
#include "cli/cli.h"
#include "picture.h"
#include "render/scene.h"
#include "runtime/session.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::AircraftFolder;
using test_support::Picture;

// Window and texture backgrounds as 0xRRGGBB. A Spot compares Picture::at with one of these as a
// whole number, and a spot of 0 expects black.
constexpr uint32_t kEngineFill = 0x283C50, kFuelFill = 0x5A1E1E, kSwitchFill = 0x141414;  // the popups' background_color
constexpr uint32_t kGaugesTexture = 0x102030;  // [VCockpit01] of the IFR panel
// The html gauge boxes in AnAliasedPanelOfTexturesOnly must be exactly this colour, one pixel
// inside each box.
constexpr uint32_t kMagenta = 0xFF00FF;        // what cannot be run here

// tests/data/aircraft/airplanes: aircraft folders side by side, as the simulator keeps them.
struct Airplanes {
  // Every test builds its own Airplanes and writes its extra folders and files under
  // folder.root(), such as Link0 to Link9, lint and order.
  AircraftFolder folder{"airplanes"};
  // This initialiser uses `folder`, so `gauges` must stay declared after it: members are
  // initialised in declaration order.
  std::string gauges = folder.gauges({"tachometer", "lubepress", "tankgauges", "switchbank"});
  // Resolves against the root of the aircraft folders. path(".") is the root itself, which is
  // neither an aircraft folder nor a panel folder.
  std::string path(const std::string& relative) const { return (folder.root() / relative).string(); }
};

// The exit status and the captured stdout and stderr of one command.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the command line in-process with string streams in place of the console. `args` starts with
// the subcommand, not a program name. The tests read status 0 as success, 1 as check having found
// problems, and 2 as a refusal.
Outcome panelhost(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = host::cli::main(args, out, err);
  return {status, out.str(), err.str()};
}

// Parent folders are made first, so deep paths like Link3/panel/panel.cfg need no setup. Binary
// mode writes "\r\n" line ends exactly as given.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Binary mode keeps "\r\n" intact, so a test can look for CRLF line ends that edit wrote.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The share of a 10-pixel grid over the rectangle that is not `fill`: a gauge drawn there.
double covered(const Picture& picture, int x, int y, int width, int height, uint32_t fill) {
  // Samples every 10th pixel from (x, y). For a 90 x 90 square at (40, 35) that is x = 40..120 and
  // y = 35..115, 9 x 9 = 81 points. A result above 0.8 then means more than 64 of them differ from
  // `fill`. Width and height must be positive, or `points` stays 0.
  int points = 0, other = 0;
  for (int py = y; py < y + height; py += 10) {
    for (int px = x; px < x + width; px += 10) {
      ++points;
      // The comparison adds 1 for each sampled pixel that is not the background.
      other += picture.at(px, py) != fill;
    }
  }
  return double(other) / points;
}

// One pixel that must hold exactly `rgb`.
struct Spot {
  int x, y;
  uint32_t rgb;
};

// A rectangle that must be mostly drawn over: covered() must give more than 0.8.
struct Gauge {
  int x, y, width, height;  // a square well inside the gauge's dial, in picture pixels
  uint32_t fill;            // what lies around it
};

TEST(PanelWindows, RenderDrawsTheWindowsAskedForOrTheDefault) {
  Airplanes planes;
  const std::string heron = planes.path("Heron 2");
  // Variant 1 of Heron 2 reads Panel.IFR/Panel.CFG: three popups, the third 300 x 100, plus two
  // virtual-cockpit textures.
  const std::vector<std::string> ifr = {"--panel", heron, "--variant", "1"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string note;  // on stderr; empty: none
    // Several windows are laid side by side with 12 pixels between them, and the picture is as
    // high as the tallest. The three popups give 320 + 12 + 200 + 12 + 300 = 844 by 160, and the
    // fuel popup starts at x = 332.
    int width, height;
    std::vector<Spot> spots;
    std::vector<Gauge> gauges;
  } const cases[] = {
      {"no window visible: every popup", {}, "no window is visible at load: drawing the 3 hidden windows", 320 + 12 + 200 + 12 + 300, 160,
       {{316, 156, kEngineFill}, {332 + 195, 95, kFuelFill}, {544 + 295, 95, kSwitchFill}, {844 - 1, 159, 0}},
       {{40, 35, 90, 90, kEngineFill}}},
      {"one popup by its number", {"--window", "1"}, "", 200, 100, {{195, 95, kFuelFill}}, {{30, 30, 40, 40, kFuelFill}}},
      {"one by its ident, in any case", {"--window", "switch_panel"}, "", 300, 100, {{295, 95, kSwitchFill}}, {}},
      {"two by their idents", {"--window", "10010", "--window", "ENGINE_PANEL"}, "", 320 + 12 + 200, 160,
       {{316, 156, kEngineFill}, {332 + 195, 95, kFuelFill}}, {}},
      {"every window", {"--all-windows"}, "", 844, 160, {{316, 156, kEngineFill}}, {}},
      // size_mm 512 x 256 on 1024 x 512 pixels: the tachometer at (100, 50), 100 wide, covers 200..400 x 100..300.
      {"a texture at its pixel size", {"--vcockpit", "1"}, "", 1024, 512, {{1000, 500, kGaugesTexture}, {150, 100, kGaugesTexture}},
       {{250, 150, 100, 100, kGaugesTexture}}},
      {"a texture by its name, any case, the '$' left out", {"--vcockpit", "heron_GAUGES"}, "", 1024, 512,
       {{1000, 500, kGaugesTexture}, {150, 100, kGaugesTexture}}, {{250, 150, 100, 100, kGaugesTexture}}},
      {"a texture at half scale", {"--vcockpit", "$Heron_Clock", "--scale", "0.5"}, "", 128, 128, {{64, 64, 0}}, {}},
      // window_size=0.32 of a 2000-pixel screen: 640 wide, 320 high keeping its proportions, at 0.60 down.
      {"the screen, then the textures", {"--window", "0", "--vcockpit", "1", "--screen", "2000x1000"}, "", 2000 + 12 + 1024, 1000,
       {{636, 916, kEngineFill}, {645, 916, 0}, {636, 925, 0}, {2012 + 1000, 500, kGaugesTexture}},
       {{80, 670, 180, 180, kEngineFill}}},
  };
  // Each case runs render with the shared arguments and the IFR variant, then checks stderr, the
  // picture's size, its spots and its gauges.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = planes.path("out.png");
    // The output path is the same for every case, so each case's picture replaces the last one.
    std::vector<std::string> args = {"render", "--gauges", planes.gauges, "--out", out};
    args.insert(args.end(), ifr.begin(), ifr.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = panelhost(args);
    // ASSERT returns from the whole test, so a failing case also skips the cases after it.
    ASSERT_EQ(run.status, 0) << run.err;
    // With no note, stderr must begin with the variant line. The search for a second "panelhost
    // render:" starts after that line, so the line's own prefix is not counted.
    if (c.note.empty()) {
      const std::string variant = "panelhost render: variant 1 reads Panel.IFR/Panel.CFG\n";
      EXPECT_EQ(run.err.substr(0, variant.size()), variant);
      EXPECT_EQ(run.err.find("panelhost render:", variant.size()), std::string::npos) << run.err;
    } else {
      // A note may sit anywhere in stderr, since the variant line comes too.
      EXPECT_NE(run.err.find("panelhost render: " + c.note), std::string::npos) << run.err;
    }
    // Reads back the PNG that render wrote to `out`.
    const Picture picture(cairo_image_surface_create_from_png(out.c_str()));
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    for (const Spot& spot : c.spots) EXPECT_EQ(picture.at(spot.x, spot.y), spot.rgb) << std::hex << "at " << std::dec << spot.x << ", " << spot.y;
    // A missing or blank gauge leaves the square mostly background, below the 0.8 share.
    for (const Gauge& g : c.gauges) EXPECT_GT(covered(picture, g.x, g.y, g.width, g.height, g.fill), 0.8) << "a gauge at " << g.x << ", " << g.y;
  }
}

// Variant 0's panel folder is an alias of another aircraft's panel, which has
// only virtual-cockpit textures: both are drawn, html gauges as labelled boxes.
// A script that shows many popups draws them as render --all-windows does:
// in labelled rows within the picture bound, not refused as one long row.
TEST(PanelWindows, AScriptsPictureOfManyWindowsGoesInRows) {
  test_support::ScratchFolder folder;
  std::string panel = "[Window Titles]\n", script = "panel panel.cfg\n";
  // Forty hidden windows. The number is padded to two digits (5 gives "05", 12 gives "12") to form
  // the [WindowNN] headers.
  for (int i = 0; i < 40; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    // visible=0 makes each window a popup, which the script's `show window` line then opens.
    panel += "\n[Window" + number + "]\nsize_mm=1000,300\nvisible=0\nbackground_color=40,60,80\n";
    script += "show window " + std::to_string(i) + "\n";
  }
  // The script names panel.cfg and many.png without a folder. Both files sit next to the script,
  // and the test reads many.png from there.
  write_file(folder.path() / "panel.cfg", panel);
  write_file(folder.path() / "many.panel", script + "render many.png\n");
  // `run` takes the script path after its options.
  const Outcome run = panelhost({"run", "--gauges", GAUGES_DIR, (folder.path() / "many.panel").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture sheet(cairo_image_surface_create_from_png((folder.path() / "many.png").c_str()));
  // Forty windows 1000 mm wide in one row would exceed the bound. Staying within kMaxPictureSide
  // and growing past 600 high shows they wrapped into rows.
  EXPECT_LE(sheet.width(), host::kMaxPictureSide);
  EXPECT_GT(sheet.height(), 600) << "more than one row";
}

TEST(PanelWindows, AnAliasedPanelOfTexturesOnly) {
  Airplanes planes;
  // The panel folder and the aircraft.cfg path must pick the same default variant and draw the
  // same picture.
  for (const auto& args : {std::vector<std::string>{"--panel", planes.path("Heron 2")},
                           std::vector<std::string>{"--aircraft", planes.path("Heron 2/aircraft.cfg")}}) {
    SCOPED_TRACE(args[0]);
    // --strict fails on any warning, so this run also requires the aliased panel to read cleanly.
    std::vector<std::string> all = {"render", "--gauges", planes.gauges, "--out", planes.path("vc.png"), "--strict"};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome run = panelhost(all);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the panel has no 2D window: drawing the 2 virtual-cockpit textures that place gauges, "
                           "[VCockpit01] ($Heron_VC_1), [VCockpit02] ($Heron_VC_2)"),
              std::string::npos)
        << run.err;
    const Picture picture(cairo_image_surface_create_from_png(planes.path("vc.png").c_str()));
    // The two textures sit side by side with the 12-pixel gap: 1024 + 12 + 512 wide, and as high
    // as the taller, 1024.
    EXPECT_EQ(picture.width(), 1024 + 12 + 512);
    EXPECT_EQ(picture.height(), 1024);
    EXPECT_EQ(picture.at(1000, 1000), 0u) << "Background_color=0,0,0";
    EXPECT_GT(covered(picture, 80, 80, 120, 120, 0), 0.8) << "the tachometer";
    EXPECT_EQ(picture.at(501, 140), kMagenta) << "htmlgauge00's box";
    // 1036 + 1 is 1024 + 12 + 1, the first column inside the second texture plus one.
    EXPECT_EQ(picture.at(1036 + 1, 300), kMagenta) << "the second texture's html gauge";
  }
}

// The aircraft behind an aliased panel is the one whose folder was named; the
// backgrounds come from the folder the panel is read from.
TEST(PanelWindows, AliasesAreFollowedEightDeepFromTheFolderOfAircraft) {
  Airplanes planes;
  const fs::path root = planes.folder.root();
  // Target's window has a 40 x 20 bitmap background. Its presence is checked after loading through
  // Link0.
  write_file(root / "Target" / "panel" / "panel.cfg", "[Window00]\nfile=face.bmp\nsize_mm=40,20\n");
  // A 24-bit bitmap of one colour is enough for the background to load.
  test_support::write_bmp(root / "Target" / "panel" / "face.bmp", 40, 20, test_support::BmpDepth::Rgb24,
                          [](int, int) { return 0x336699u; });
  // Link0 -> Link1 -> ... -> Link7 -> Target: eight aliases, written as authors do.
  for (int i = 0; i < 8; ++i) {
    // Link7 names "TARGET\\Panel", a folder, with backslashes and other case. The others name a
    // file, for example Link3 names link4/PANEL/panel.cfg. The chain must resolve names regardless
    // of case or slash direction.
    const std::string next = i == 7 ? "TARGET\\Panel" : "link" + std::to_string(i + 1) + "/PANEL/panel.cfg";
    // CRLF line ends, as in files written on Windows.
    write_file(root / ("Link" + std::to_string(i)) / "panel" / "panel.cfg", "[fltsim]\r\nalias=" + next + "\r\n");
  }
  write_file(root / "Link0" / "aircraft.cfg", "[fltsim.0]\npanel=\n[GeneralEngineData]\nEngine.0=0,0,0\n");
  {
    // The session lives only for this block and is destroyed before the refusals below run.
    host::Session session(planes.gauges);
    std::ostringstream warnings;
    session.load_panel(planes.path("Link0"), {true, {}}, warnings);
    // Eight alias files, Link0 to Link7, plus the Target panel make a chain of 9.
    EXPECT_EQ(session.panel_chain().size(), 9u);
    // The panel actually read is the last link of the chain.
    EXPECT_EQ(fs::path(session.panel()->path), root / "Target" / "panel" / "panel.cfg");
    EXPECT_EQ(session.aircraft().spec().engines, 1) << "Link0's aircraft, not the built-in one";
    // The background can only come from face.bmp in Target's folder, since no link folder has one.
    ASSERT_TRUE(session.window_shape(0).background.has_value());
  }
  // One more link is one too many; a loop and a missing target are refused, naming the chain.
  write_file(root / "Link9" / "panel" / "panel.cfg", "[fltsim]\nalias=Link0\\panel\n");
  // The alias names a folder that is not there.
  write_file(root / "Nowhere" / "panel" / "panel.cfg", "[fltsim]\nalias=No Such Plane\\panel\n");
  struct Refusal {
    std::string panel, message;
  } const refusals[] = {
      {"Link9/panel", "more than 8 aliases in a row: " + planes.path("Link9/panel/panel.cfg") + " -> "},
      {"Loop A", "the aliases go round in a loop: " + planes.path("Loop A/panel/panel.cfg") + " -> " +
                     planes.path("Loop B/panel/panel.cfg") + " -> " + planes.path("Loop A/panel/panel.cfg") + "\n"},
      {"Nowhere/panel", "Nowhere/panel/panel.cfg:2: alias=No Such Plane\\panel: no such file or folder in "},
  };
  // Each refusal must exit with 2, name the chain in stderr and leave no picture behind.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.panel);
    const Outcome run = panelhost({"render", "--gauges", planes.gauges, "--panel", planes.path(r.panel), "--out", planes.path("x.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    // No case ever writes x.png, so this check still holds on every pass.
    EXPECT_FALSE(fs::exists(planes.path("x.png")));
  }
}

TEST(PanelWindows, NothingToDrawOrAWindowThatIsNotThereWritesNoPicture) {
  Airplanes planes;
  const std::string heron = planes.path("Heron 2"), out = planes.path("none.png");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } const cases[] = {
      {{"--panel", heron, "--variant", "1", "--window", "4"},
       "[Window04] (Radio Stack, ident RADIO_PANEL) comes after a gap in the window numbers ([Window03] is missing) and is not loaded"},
      {{"--panel", heron, "--variant", "1", "--window", "MAIN_PANEL"},
       "no window 'MAIN_PANEL' (by number or ident); its windows are [Window00] (Engine Gauges, ident ENGINE_PANEL), "
       "[Window01] (Fuel, ident 10010), [Window02] (Switches, ident SWITCH_PANEL)"},
      {{"--panel", heron, "--variant", "1", "--vcockpit", "3"},
       "no [VCockpit03]; its virtual cockpits are [VCockpit01] ($Heron_Gauges), [VCockpit02] ($Heron_Clock)"},
      {{"--panel", heron, "--variant", "1", "--vcockpit", "$Heron_VC_1"},
       "no texture '$Heron_VC_1'; its virtual cockpits are [VCockpit01] ($Heron_Gauges), [VCockpit02] ($Heron_Clock)"},
      {{"--panel", heron, "--window", "0"}, "no window '0' (by number or ident); the panel has no 2D window"},
      {{"--panel", TEST_DATA_DIR "/panels/colors_only.cfg"}, "nothing to draw: no [WindowNN] and no [VCockpitNN] that places a gauge"},
      {{"--panel", heron, "--variant", "3"}, "Heron 2/aircraft.cfg: no [fltsim.3]; its variants are 0, 1"},
      {{"--panel", planes.path("Heron 2/Panel.IFR/Panel.CFG"), "--variant", "1"},
       "--variant picks an [fltsim.N] of an aircraft folder, and this is a panel"},
      {{"--panel", planes.path(".")}, "is neither an aircraft folder (no aircraft.cfg) nor a panel folder: no panel.cfg in "},
  };
  // Every case must refuse with status 2, print nothing on stdout and write no picture.
  for (const Case& c : cases) {
    // The message doubles as the case's name in the trace.
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"render", "--gauges", planes.gauges, "--out", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = panelhost(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(PanelWindows, CheckReadsTexturesAndPlacesWhatItCannotLoad) {
  Airplanes planes;
  const std::string panel = planes.path("lint/panel.cfg");
  write_file(panel,
             "[Window00]\n"                                             // 1
             "size_mm=400,200\n"                                        // 2
             "windowsize_ratio=1.0\n"                                   // 3
             "visible=1\n"                                              // 4
             "gauge00=lubepress!oil_pressure, 0, 0, 150\n"              // 5
             "gauge01=Radios!nav_com, 380, 10, 50, 40\n"                // 6
             "gauge02=Radios!adf, 390, 150, 60\n"                       // 7: no height, no place
             "[VCockpit01]\n"                                           // 8
             "size_mm=256,256\n"                                        // 9
             "pixel_size=512,512\n"                                     // 10
             "texture=$VC\n"                                            // 11
             "gauge00=tachometer!engin1, 0, 0, 100\n"                   // 12
             "gauge01=tankgauges!Left Main, 200, 0, 100, 100\n"         // 13
             "gauge02=lubepress!oil_pressure, 150, 50, 100, 100\n"      // 14
             "htmlgauge00=Avionics/Clock.html, 0, 180, 100, 100\n");    // 15
  // Any problem makes check exit with 1.
  const Outcome run = panelhost({"check", panel, "--gauges", planes.gauges});
  EXPECT_EQ(run.status, 1);
  for (const std::string finding : {
           ":3: unknown key 'windowsize_ratio' ignored; did you mean 'window_size_ratio'?",
           ":6: no module file 'Radios.gau' in ",
           ":6: gauge01 Radios!nav_com (380, 10, 50 x 40) reaches past its window's edge (400 x 200)",
           ":12: module tachometer has no gauge 'engin1'; did you mean 'engine1'?",
           ":13: gauge01 tankgauges!Left Main (200, 0, 100 x 100) reaches past its texture's edge (256 x 256)",
           ":14: gauge02 lubepress!oil_pressure overlaps gauge01 tankgauges!Left Main (line 13) by 50 x 50",
           ":15: htmlgauge00 Avionics/Clock.html (0, 180, 100 x 100) reaches past its texture's edge (256 x 256)",
           "lint/panel.cfg: 1 window, 1 virtual cockpit, 6 gauge lines, 1 html gauge line, 7 problems\n",
       }) {
    EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
  }

  // Popups only: a note naming them, not a problem; an alias is a note too.
  const Outcome popups = panelhost({"check", planes.path("Heron 2"), "--variant", "1", "--gauges", planes.gauges});
  // The gap at [Window04] is the one problem; popups alone are only a note.
  EXPECT_EQ(popups.status, 1) << "the gap in the window numbers";
  EXPECT_NE(popups.out.find("Panel.CFG: note: no window is visible at load, all are popups: [Window00] (Engine Gauges, ident "
                            "ENGINE_PANEL), [Window01] (Fuel, ident 10010), [Window02] (Switches, ident SWITCH_PANEL)\n"),
            std::string::npos)
      << popups.out;
  EXPECT_NE(popups.out.find("3 windows, 2 virtual cockpits, 9 gauge lines, 1 problem\n"), std::string::npos) << popups.out;
  // Variant 0 by default: the alias and its textures-only panel give no problems, so the status is
  // 0.
  const Outcome alias = panelhost({"check", planes.path("Heron 2"), "--gauges", planes.gauges});
  EXPECT_EQ(alias.status, 0) << alias.out;
  EXPECT_NE(alias.out.find("note: an alias: "), std::string::npos) << alias.out;
  EXPECT_NE(alias.out.find("0 windows, 2 virtual cockpits, 5 gauge lines, 4 html gauge lines, no problems found"), std::string::npos)
      << alias.out;
}

// Modules an author knows are not here (another maker's avionics): named on the
// command line, their gauge lines are notes, so --strict passes; one so named
// that is here is a warning. Names compare as Windows compares file names.
TEST(PanelWindows, ModulesExpectedMissingAreNotesAndOneThatIsThereAWarning) {
  Airplanes planes;
  const std::string panel = planes.path("avionics/panel.cfg");
  write_file(panel,
             "[Window00]\n"                                      // 1
             "size_mm=600,200\n"                                 // 2
             "visible=1\n"                                       // 3
             "gauge00=lubepress!oil_pressure, 0, 0, 150\n"       // 4
             "gauge01=Avionics\\GPS_500!map, 200, 0, 100, 100\n"  // 5
             "gauge02=radar!scope, 400, 0, 100, 100\n"           // 6
             "gauge03=Avionics\\GPS_500!keys, 200, 120, 100, 50\n");  // 7
  const std::string gps_note = "avionics/panel.cfg:5: note: no module file 'Avionics\\GPS_500.gau' in " + planes.gauges +
                               ", as --expect-missing says (wanted by 2 gauge lines: 5, 7)\n";
  // `says` must all appear on check's stdout; `never` must not appear at all.
  struct Case {
    const char* name;
    std::vector<std::string> expect;  // the --expect-missing arguments
    int status;
    std::vector<std::string> says, never;
  } const cases[] = {
      {"none expected", {}, 1, {":5: no module file 'Avionics\\GPS_500.gau'", ":6: no module file 'radar.gau'", "2 problems\n"}, {"note:"}},
      {"both, any case and either slash", {"avionics/gps_500,RADAR"}, 0,
       {gps_note, ":6: note: no module file 'radar.gau'", "no problems found\n"}, {"warning"}},
      {"repeated", {"radar", "AVIONICS\\Gps_500"}, 0, {gps_note, "no problems found\n"}, {}},
      {"one of them only", {"radar"}, 1, {":5: no module file 'Avionics\\GPS_500.gau'", ":6: note: ", "1 problem\n"}, {}},
      {"one that is there", {"radar,avionics/gps_500,LubePress"}, 1,
       {":4: --expect-missing names LubePress, but the gauges folder has it", "1 problem\n"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expect;
    // Each entry becomes its own --expect-missing argument. A comma inside one entry lists several
    // modules.
    for (const std::string& names : c.expect) expect.insert(expect.end(), {"--expect-missing", names});
    // Under --strict a note still passes, while a warning makes the status 1.
    std::vector<std::string> check = {"check", panel, "--gauges", planes.gauges, "--strict"};
    check.insert(check.end(), expect.begin(), expect.end());
    const Outcome checked = panelhost(check);
    EXPECT_EQ(checked.status, c.status) << checked.out << checked.err;
    for (const std::string& said : c.says) EXPECT_NE(checked.out.find(said), std::string::npos) << said << "\n" << checked.out;
    for (const std::string& unsaid : c.never) EXPECT_EQ(checked.out.find(unsaid), std::string::npos) << unsaid << "\n" << checked.out;

    // render --strict draws exactly when check passes, and says the notes on stderr.
    std::vector<std::string> render = {"render", "--panel", panel, "--gauges", planes.gauges, "--strict", "--out", planes.path("a.png")};
    render.insert(render.end(), expect.begin(), expect.end());
    const Outcome drawn = panelhost(render);
    // render --strict succeeds when check succeeds and refuses with 2 when check finds a problem.
    EXPECT_EQ(drawn.status, c.status == 0 ? 0 : 2) << drawn.err;
    if (c.status == 0) {
      // A successful strict render still reports the expected-missing notes on stderr.
      EXPECT_NE(drawn.err.find(gps_note), std::string::npos) << drawn.err;
    }
  }

  // The notes are in line order among the warnings.
  const Outcome sorted = panelhost({"check", panel, "--gauges", planes.gauges, "--expect-missing", "radar"});
  const size_t five = sorted.out.find(":5: "), six = sorted.out.find(":6: note: ");
  EXPECT_LT(five, six) << sorted.out;

  // run takes the same names for a script's panel.
  write_file(planes.path("avionics/uses.panel"), "panel panel.cfg\ntick\n");
  // The script loads the panel and ticks once. Without the names, --strict fails on the missing
  // modules.
  const Outcome strict_run = panelhost({"run", "--gauges", planes.gauges, "--strict", planes.path("avionics/uses.panel")});
  EXPECT_EQ(strict_run.status, 2) << strict_run.out << strict_run.err;
  // The same comma and backslash forms that check accepts work for `run` too.
  const Outcome expected_run = panelhost({"run", "--gauges", planes.gauges, "--strict", "--expect-missing", "radar,avionics\\gps_500",
                                          planes.path("avionics/uses.panel")});
  EXPECT_EQ(expected_run.status, 0) << expected_run.out << expected_run.err;
}

// With --variant, check and render say which file the variant reads, from the
// aircraft folder, and the aliases followed; warnings come in line order.
TEST(PanelWindows, AVariantSaysWhatItReadsAndWarningsComeInLineOrder) {
  Airplanes planes;
  struct Case {
    std::string variant, reads;
  } const cases[] = {
      {"0", "variant 0 reads panel/panel.cfg -> ../Heron Base/panel/panel.cfg (alias)\n"},
      {"1", "variant 1 reads Panel.IFR/Panel.CFG\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // check reports the variant's file on stdout, while render reports it on stderr.
    const Outcome check = panelhost({"check", planes.path("Heron 2"), "--variant", c.variant, "--gauges", planes.gauges});
    EXPECT_NE(check.out.find("panelhost check: " + c.reads), std::string::npos) << check.out;
    const Outcome render =
        panelhost({"render", "--panel", planes.path("Heron 2"), "--variant", c.variant, "--gauges", planes.gauges, "--out", planes.path("v.png")});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find("panelhost render: " + c.reads), std::string::npos) << render.err;
  }

  // A missing module (line 4) is found after the gauge lines are placed, an unknown key (line 2) as the file is read.
  write_file(planes.path("order/panel.cfg"),
             "[Window00]\n"                                  // 1
             "size_mmm=400,200\n"                            // 2
             "visible=1\n"                                   // 3
             "gauge00=nosuch!dial, 0, 0, 50, 50\n"           // 4
             "gauge01=tachometer!engin1, 100, 0, 100\n");    // 5
  const Outcome render = panelhost({"render", "--panel", planes.path("order/panel.cfg"), "--gauges", planes.gauges, "--out", planes.path("o.png")});
  EXPECT_EQ(render.status, 0) << render.err;
  // npos is the largest size_t, so a missing line-2 or line-4 warning also fails the order checks
  // below.
  const size_t two = render.err.find("panel.cfg:2: warning: "), four = render.err.find("panel.cfg:4: warning: "),
               five = render.err.find("panel.cfg:5: warning: ");
  ASSERT_NE(five, std::string::npos) << render.err;
  EXPECT_LT(two, four) << render.err;
  EXPECT_LT(four, five) << render.err;
  const Outcome strict =
      panelhost({"render", "--panel", planes.path("order/panel.cfg"), "--gauges", planes.gauges, "--out", planes.path("o.png"), "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_NE(strict.err.find("panelhost render: " + planes.path("order/panel.cfg") + ":2: unknown key"), std::string::npos) << strict.err;
}

// switchbank's electrical panel switch shows or hides the window of ident 40:
// check names it where no window answers, and a window named instead.
TEST(PanelWindows, CheckNamesAWindowButtonThatOpensNoWindow) {
  Airplanes planes;
  const auto panel = [](const std::string& ident) {
    return "[Window00]\nsize_mm=300,100\nvisible=1\n"
           "gauge00=switchbank!electrical panel, 0, 0, 60\n"  // 4
           "[Window01]\nsize_mm=200,100\nvisible=0\nident=" + ident + "\n"
           "gauge00=lubepress!oil_pressure, 0, 0, 100\n";
  };
  // ident=40 answers the switch. ident=41 leaves it opening nothing. ident=ELECTRICAL is a name,
  // which the switch cannot open.
  struct Case {
    std::string ident, finding;  // empty: none
  } const cases[] = {
      {"40", ""},
      {"41", "gauge00 switchbank!electrical panel toggles window 40, but no window has ident=40\n"},
      {"ELECTRICAL", "gauge00 switchbank!electrical panel toggles window 40, but no window has ident=40; [Window01] has ident=ELECTRICAL, "
                     "a name, which the button cannot open\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    write_file(planes.path("buttons/panel.cfg"), panel(c.ident));
    const Outcome check = panelhost({"check", planes.path("buttons/panel.cfg"), "--gauges", planes.gauges});
    // A finding makes check exit with 1; with none it exits 0.
    EXPECT_EQ(check.status, c.finding.empty() ? 0 : 1) << check.out;
    if (c.finding.empty()) {
      EXPECT_EQ(check.out.find("toggles window"), std::string::npos) << check.out;
    } else {
      EXPECT_NE(check.out.find("buttons/panel.cfg:4: " + c.finding), std::string::npos) << check.out;
    }
  }
}

// A generated panel of stacked gauges lists its first thousand overlaps and counts the rest.
TEST(PanelWindows, CheckCountsOverlapsPastAThousand) {
  Airplanes planes;
  std::string text = "[Window00]\nsize_mm=100,100\n";
  // Fifty gauges, gauge10 to gauge59, all at the same rectangle, so every pair overlaps: 50 x 49 /
  // 2 = 1225 pairs. That is 1000 listed and 225 counted.
  for (int i = 0; i < 50; ++i) text += "gauge" + std::to_string(10 + i) + "=nosuch!dial, 10, 10, 20, 20\n";
  write_file(planes.path("stacked/panel.cfg"), text);
  const Outcome run = panelhost({"check", planes.path("stacked/panel.cfg"), "--gauges", planes.gauges});
  size_t listed = 0;
  // Each search restarts one past the last match, counting every listed overlap.
  for (size_t at = run.out.find(" overlaps gauge"); at != std::string::npos; at = run.out.find(" overlaps gauge", at + 1)) ++listed;
  EXPECT_EQ(listed, 1000u);
  EXPECT_NE(run.out.find(":1: [Window00]: 225 more overlaps of its gauges, not listed one by one"), std::string::npos) << run.out;
}

// edit writes what it is given, in a window or a texture, and says what check finds in it.
TEST(PanelWindows, EditReachesTexturesWritesAnAliasTargetAndSaysWhatCheckFinds) {
  Airplanes planes;
  const fs::path alias = planes.folder.root() / "Heron 2" / "panel" / "panel.cfg";
  const fs::path target = planes.folder.root() / "Heron Base" / "panel" / "panel.cfg";
  // Kept so the test can show that edit left the alias file untouched.
  const std::string alias_text = slurp(alias);
  // The texture is named in other case and without its '$'. The edit lands in the alias's target,
  // Heron Base.
  const Outcome edit = panelhost({"edit", planes.path("Heron 2"), "--vcockpit", "HERON_vc_1", "--gauges", planes.gauges,
                              "gauge05=tankgauges!Right Main, 800, 600, 100, 100"});
  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_NE(edit.out.find("an alias: writing " + target.string()), std::string::npos) << edit.out;
  EXPECT_NE(edit.out.find(target.string() + ":15: added gauge05=tankgauges!Right Main, 800, 600, 100, 100\n"), std::string::npos)
      << edit.out;
  EXPECT_EQ(edit.err, "") << "a clean line: nothing to say";
  EXPECT_EQ(slurp(alias), alias_text);
  // gauge05 goes after the last gauge line and before the html gauge, with the target's CRLF line
  // ends kept.
  EXPECT_NE(slurp(target).find("720, 320, 60\r\ngauge05=tankgauges!Right Main, 800, 600, 100, 100\r\nhtmlgauge00="), std::string::npos)
      << slurp(target);

  // $Heron_Gauges exists only in variant 1's panel. Variant 0 refuses it with status 2 and changes
  // nothing.
  const Outcome unknown = panelhost({"edit", planes.path("Heron 2"), "--vcockpit", "$Heron_Gauges", "gauge05="});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no texture '$Heron_Gauges'; its virtual cockpits are [VCockpit01] ($Heron_VC_1), [VCockpit02] "
                             "($Heron_VC_2)\n"),
            std::string::npos)
      << unknown.status << unknown.err << unknown.out;
  EXPECT_EQ(slurp(alias), alias_text);

  const Outcome findings = panelhost({"edit", planes.path("Heron 2"), "--variant", "1", "--window", "engine_panel", "--gauges", planes.gauges,
                                      "gauge02=nosuch!thing, 10, 10, 50, 50",
                                  "gauge03=tachometer!engine9, 300, 0, 100, 100"});
  // Warnings do not stop the edit: the lines are written anyway.
  EXPECT_EQ(findings.status, 0) << "written all the same";
  for (const std::string finding : {
           "Panel.CFG:19: warning: no module file 'nosuch.gau' in ",
           "Panel.CFG:19: warning: gauge02 nosuch!thing overlaps gauge00 Tachometer!engine1 (line 17) by 50 x 50",
           "Panel.CFG:20: warning: module tachometer has no gauge 'engine9'; did you mean 'engine1'?",
           "Panel.CFG:20: warning: gauge03 tachometer!engine9 (300, 0, 100 x 100) reaches past its window's edge (320 x 160)",
       }) {
    EXPECT_NE(findings.err.find(finding), std::string::npos) << finding << "\n" << findings.err;
  }
  // The [Window04] gap is elsewhere in the file, and edit reports only what its own lines cause.
  EXPECT_EQ(findings.err.find("is not loaded"), std::string::npos) << "the file's other problems are not the edit's";
}

// Our own panels pass our own lint: check finds nothing and render --strict draws them.
TEST(PanelWindows, OurOwnPanelsPassCheckAndStrictRender) {
  Airplanes planes;
  AircraftFolder trainer("trainer");
  // An 8-bit palette bitmap with two colours, split at row 24.
  test_support::write_bmp(trainer.root() / "panel" / "Panel Trainer Main.bmp", 64, 48, test_support::BmpDepth::Palette8,
                          [](int, int y) -> uint32_t { return y < 24 ? 0x305070 : 0x806040; });
  // Module names in a subfolder and in mixed case must still resolve for the trainer.
  const std::string trainer_gauges =
      trainer.gauges({"sub/tachometer", "lubepress", "TankGauges", "switchbank", "IgnitionKeys", "tankvalve"});
  struct Panel {
    std::string name, path, gauges;
  } const panels[] = {
      {"the first panel", SOURCE_DIR "/panels/first/panel.cfg", GAUGES_DIR},
      {"the demo panel", DEMO_PANEL, GAUGES_DIR},
      {"the trainer", trainer.panel(), trainer_gauges},
      {"the textures-only panel", planes.path("Heron Base/panel"), planes.gauges},
      {"an aircraft folder with an alias", planes.path("Heron 2"), planes.gauges},
  };
  // Every panel must pass check with status 0 and draw under --strict. Each panel's picture
  // replaces ours.png.
  for (const Panel& p : panels) {
    SCOPED_TRACE(p.name);
    const Outcome check = panelhost({"check", p.path, "--gauges", p.gauges});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const Outcome render = panelhost({"render", "--panel", p.path, "--gauges", p.gauges, "--strict", "--out", planes.path("ours.png")});
    EXPECT_EQ(render.status, 0) << render.err;
  }
}

}  // namespace
