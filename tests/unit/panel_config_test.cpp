/*
 * Tests the panel file reader: parse_panel_config turns text and a file name into a PanelConfig of
 * windows, virtual cockpits, colours and warnings, and read_panel_config does the same for a path,
 * throwing PanelError when it cannot open it. Each bad line becomes one warning carrying the file
 * name and line number, as to_string shows it, and costs only that line, so what was read before
 * still loads. Windows load only from [Window00] on without a gap, while gauges, html gauges and
 * virtual cockpits come out in the order of their numbers, not of the file.
 */
#include "panel/panel_config.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace host {
namespace {

// Formats each warning with to_string, giving the "file:line: text" form the tests compare whole.
std::vector<std::string> warning_texts(const PanelConfig& config) {
  std::vector<std::string> texts;
  for (const PanelWarning& warning : config.warnings) texts.push_back(to_string(warning));
  return texts;
}

// Mirrors the GaugePlacement fields being checked; nullopt stands for a field absent or refused,
// and line is the file line of the gauge's key.
struct ExpectedGauge {
  std::string module, gauge;
  std::optional<int> x, y, width, height;
  std::string extra;
  int line;
};

void expect_gauges(const PanelWindow& window, const std::vector<ExpectedGauge>& expected) {
  // Asserted first so the loop below never indexes past the gauges read; SCOPED_TRACE then names
  // the gauge in any failure.
  ASSERT_EQ(window.gauges.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const GaugePlacement& got = window.gauges[i];
    SCOPED_TRACE(expected[i].gauge);
    EXPECT_EQ(got.module, expected[i].module);
    EXPECT_EQ(got.gauge, expected[i].gauge);
    EXPECT_EQ(got.x, expected[i].x);
    EXPECT_EQ(got.y, expected[i].y);
    EXPECT_EQ(got.width, expected[i].width);
    EXPECT_EQ(got.height, expected[i].height);
    EXPECT_EQ(got.extra, expected[i].extra);
    EXPECT_EQ(got.line, expected[i].line);
  }
}

// A hand-edited file: BOM, CRLF, tabs, mixed case, both comment styles, sections
// not drawn here, a window after a gap, and no newline at the end.
TEST(PanelConfig, ReadsAMessyFileAsWritten) {
  const std::string path = TEST_DATA_DIR "/panels/messy.cfg";
  const PanelConfig config = read_panel_config(path);
  EXPECT_EQ(config.path, path);
  // The file's only warning: [Window04] is dropped because [Window03] is absent, which leaves the
  // three windows checked below.
  EXPECT_EQ(warning_texts(config),
            std::vector<std::string>{path + ":48: [Window04] is not loaded: [Window03] is missing"});
  ASSERT_EQ(config.windows.size(), 3u);

  const PanelWindow& main = config.windows[0];
  EXPECT_EQ(main.index, 0);
  EXPECT_EQ(main.line, 19);
  EXPECT_EQ(main.title, "Main Panel");
  EXPECT_EQ(main.size_w, 1024);
  EXPECT_EQ(main.size_h, 768);
  EXPECT_EQ(main.window_pos, (std::array<double, 2>{0.010, 0.020}));
  EXPECT_EQ(main.anchor, 7);
  EXPECT_EQ(main.background, "background.bmp");
  EXPECT_EQ(main.background_line, 20);
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.ident, std::nullopt);
  // A name given to ident goes to ident_name and leaves ident empty; the Electrical window below
  // shows a number filling ident.
  EXPECT_EQ(main.ident_name, "MAIN_PANEL");
  EXPECT_EQ(main.background_color, (std::array<int, 3>{10, 20, 30}));
  expect_gauges(main, {
                          {"tankgauges", "Right Main", 10, 20, 80, 80, "", 28},
                          {"tankgauges", "Left Main", 100, 20, 80, std::nullopt, "", 29},
                          {"sub/lubepress", "oil_pressure", -5, -10, std::nullopt, std::nullopt, "", 30},
                          {"switchbank", "landing lights extend", 221, std::nullopt, std::nullopt, std::nullopt, "", 31},
                          {"tachometer", "dual_1&2", 300, 300, 120, 120, "extra param, with comma", 33},
                          {"switchbank", "battery", 400, 10, std::nullopt, std::nullopt, "", 32},
                      });

  const PanelWindow& engines = config.windows[1];
  EXPECT_EQ(engines.title, "Engine Gauges");
  EXPECT_EQ(engines.size_w, 640);
  EXPECT_EQ(engines.size_h, 0);  // a single size_mm leaves the height to the background or the gauges
  EXPECT_EQ(engines.window_pos, (std::array<double, 2>{0, 0}));
  EXPECT_EQ(engines.anchor, 4);
  EXPECT_FALSE(engines.background_color.has_value());
  expect_gauges(engines, {
                             {"burnrate", "engine1", 80, 0, std::nullopt, std::nullopt, "", 40},
                             {"boostgauge", "engine1", 0, 0, std::nullopt, std::nullopt, "", 39},
                         });

  const PanelWindow& electrical = config.windows[2];
  EXPECT_EQ(electrical.title, "Electrical");
  EXPECT_EQ(electrical.window_pos, std::nullopt);
  EXPECT_EQ(electrical.anchor, 5);
  EXPECT_EQ(electrical.ident, 40);
  EXPECT_FALSE(electrical.visible);
  EXPECT_TRUE(electrical.gauges.empty());
}

// A line appended to a small valid file, with the warning expected for it after the "panel.cfg:4:
// " prefix.
struct BadLine {
  std::string line;
  std::string warning;
};

// Each bad line comes at line 4 after a good window and gauge, and costs only itself.
TEST(PanelConfig, BadLinesBecomeWarningsWithTheirLine) {
  // Numbers are decimal integers only, so 1.5 and 0x10 are refused, and digits beyond any integer
  // range still report the range; a gauge number is its value, so gauge0 repeats gauge00 and
  // gauge02 leaves a gap. Keys match without regard to case and appear lower-cased in warnings,
  // unknown keys and sections close to a known one get a suggestion, and a repeated key or section
  // points at the line of the first.
  const BadLine cases[] = {
      {"gauge01=lubepress!oil_pressure, abc, 10", "gauge01: x is not a number: 'abc'"},
      {"gauge01=lubepress!oil_pressure, 1.5, 10", "gauge01: x is not a number: '1.5'"},
      {"gauge01=lubepress!oil_pressure, 10, 100001", "gauge01: y is out of range -100000..100000: '100001'"},
      {"gauge01=lubepress!oil_pressure, 10, -99999999999999999999999",
       "gauge01: y is out of range -100000..100000: '-99999999999999999999999'"},
      {"gauge01=lubepress!oil_pressure, 10, 10, 0", "gauge01: width must be positive: '0'"},
      {"gauge01=lubepress!oil_pressure, 10, 10, 50, -5", "gauge01: height must be positive: '-5'"},
      {"gauge01=lubepress!oil_pressure, 10, 10, 50, 0x10", "gauge01: height is not a number: '0x10'"},
      {"gauge01=lubepress oil_pressure, 10, 10", "gauge01: expected MODULE!GAUGE: 'lubepress oil_pressure'"},
      {"gauge01=!oil_pressure", "gauge01: no module before '!': '!oil_pressure'"},
      {"gauge01=lubepress!  , 1, 2", "gauge01: no gauge name after '!': 'lubepress!'"},
      {"gauge0=lubepress!oil_pressure, 1, 2", "gauge0 repeats line 3; ignored"},
      {"gauge02=lubepress!oil_pressure, 1, 2", "gauge02 follows a gap in the numbering: no gauge01"},
      {"size_mm=200", "size_mm repeats line 2; ignored"},
      {"window_pos=100,50", "window_pos: expected fractions of the screen from -1.0 to 2.0: '100,50'"},
      {"window_pos=5", "window_pos: expected two fractions of the screen X,Y: '5'"},
      {"window_size=0.5,0", "window_size: a window needs a width and a height above 0: '0.5,0'"},
      {"position=1,2,3", "position: expected 0 to 8 (0 top left, 4 centre, 8 bottom right): '1,2,3'"},
      {"zorder=high", "zorder: value is not a number: 'high'"},
      {"frobnicate=1", "unknown key 'frobnicate' ignored"},
      {"windowsize_ratio=1.0", "unknown key 'windowsize_ratio' ignored; did you mean 'window_size_ratio'?"},
      {"window_size=0", "window_size: a window needs a width and a height above 0: '0'"},
      {"window_size=0.5,0.5,0.5", "window_size: expected fractions of the screen W,H or W: '0.5,0.5,0.5'"},
      {"pixel_size=512", "pixel_size: expected W,H in pixels: '512'"},
      {"htmlgauge00=, 1, 2", "htmlgauge00: expected PATH, X, Y, W, H: ', 1, 2'"},
      {"[VCockpit100]", "[VCockpit100]: virtual cockpits run from [VCockpit00] to [VCockpit99]; not loaded"},
      {"background_color=255,0,256", "background_color: value is out of range 0..255: '256'"},
      {"background_color=255,0", "background_color: expected R,G,B: '255,0'"},
      {"background_color=255,,0", "background_color: expected R,G,B: '255,,0'"},
      {"visible=yes", "visible: expected 0 or 1: 'yes'"},
      {"ident=4 0", "ident: expected a number or a name: '4 0'"},
      {"ident=99999999999", "ident: expected a number or a name: '99999999999'"},
      {"no equals sign here", "expected KEY=VALUE: 'no equals sign here'"},
      {"=5", "no key before '=': '=5'"},
      {"Colour=red", "unknown key 'colour' ignored"},
      {"[Window00]", "[Window00] repeats line 1; this one is ignored"},
      {"[Window64]", "[Window64]: windows run from [Window00] to [Window63]; not loaded"},
      {"[Windows01]", "section [Windows01] is not one this host reads; did you mean [Window01]?"},
      {"[Colour]", "section [Colour] is not one this host reads; did you mean [Color]?"},
      {"[Panel]", "section [Panel] is not one this host reads"},
      {"[Window01", "section header without ']': '[Window01'"},
      {"[Window01] junk", "text after the section header ignored: ' junk'"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = "[Window00]\nsize_mm=100,50\ngauge00=lubepress!oil_pressure, 1, 2\n" + c.line + "\n";
    const PanelConfig config = parse_panel_config(text, "panel.cfg");
    // Exactly one warning, and the window's size and first gauge survive: a bad line changes
    // nothing read before it.
    EXPECT_EQ(warning_texts(config), std::vector<std::string>{"panel.cfg:4: " + c.warning});
    ASSERT_FALSE(config.windows.empty());
    EXPECT_EQ(config.windows[0].size_w, 100);
    EXPECT_EQ(config.windows[0].size_h, 50);
    ASSERT_FALSE(config.windows[0].gauges.empty());
    EXPECT_EQ(config.windows[0].gauges[0].gauge, "oil_pressure");
  }
}

// Keys real panel files carry for the simulator alone pass without a word; a
// window too large to draw is refused at its line.
TEST(PanelConfig, ReadsWhatRealFilesCarry) {
  // Spaces around '=' and a trailing ';' comment are dropped from Night's value; keys such as
  // nomenu or alpha pass silently, while Shade in [Color] draws a warning.
  const PanelConfig config = parse_panel_config(
      "[Color]\nDay=255,255,255\nNight = 40,30,30 ;dim\nLuminous=255,200,120\nShade=1,2,3\n"
      "[Window00]\nfile=day.bmp\nfile_1024=day 1024.bmp\nwindow_size_ratio=1.000\nnomenu=1\nsizeable=0\n"
      "child_3d=1\nalpha=1\nrender_3d_window=0\npixel_size=1024,768\ntexture00=$panel\nzorder=3\n"
      "window_size=0.5,0.25\n"
      "[Window01]\nsize_mm=20000,100\n",
      "p.cfg");
  EXPECT_EQ(warning_texts(config), (std::vector<std::string>{
                                       "p.cfg:5: [Color]: unknown key 'shade' ignored (Day, Night and Luminous are read)",
                                       "p.cfg:20: size_mm: 20000,100 is larger than 16384 units a side; this window is not drawn",
                                   }));
  EXPECT_EQ(config.colors.night, (Rgb{40, 30, 30}));
  EXPECT_EQ(config.colors.luminous, (Rgb{255, 200, 120}));
  ASSERT_EQ(config.windows.size(), 2u);
  EXPECT_EQ(config.windows[0].background, "day 1024.bmp");  // the higher resolution wins
  EXPECT_EQ(config.windows[0].background_line, 8);
  EXPECT_EQ(config.windows[0].zorder, 3);
  EXPECT_EQ(config.windows[0].window_size, (std::array<double, 2>{0.5, 0.25}));
  // The oversized window still counts among the windows, marked too_large rather than dropped.
  EXPECT_TRUE(config.windows[1].too_large);
}

// A virtual cockpit's texture, its gauges and html gauges, in the order of
// their numbers; a single window_size; the sections a panel may carry besides.
TEST(PanelConfig, ReadsVirtualCockpitsAndAOneValueWindowSize) {
  const PanelConfig config = parse_panel_config(
      "[Window00]\nwindow_size=0.32\n"
      "[VCockpit02]\ntexture=$Heron_VC\npixel_size=1024,512\nsize_mm=512,256\nBackground_color=0,0,0\n"
      "gauge00=tachometer!engine1, 1, 2, 3\n"
      "htmlgauge01=Heron/Radio.html?Index=1, 500, 40, 480, 200\n"
      "htmlgauge00=Heron/Clock.html, 0, 0\n"
      "[VCockpit01]\nsize_mm=100\n"
      "[fltsim]\nalias=Other\\panel\n[VPainting01]\ntexture=$registration\n",
      "p.cfg");
  EXPECT_EQ(warning_texts(config), std::vector<std::string>{});
  ASSERT_EQ(config.windows.size(), 1u);
  // A single window_size value sets the width and leaves the height 0.
  EXPECT_EQ(config.windows[0].window_size, (std::array<double, 2>{0.32, 0}));
  ASSERT_EQ(config.vcockpits.size(), 2u);
  // Virtual cockpits come sorted by number and, unlike windows, need no [VCockpit00] before them.
  EXPECT_EQ(config.vcockpits[0].section(), "[VCockpit01]");
  const PanelWindow& vc = config.vcockpits[1];
  EXPECT_TRUE(vc.vcockpit());
  // A virtual cockpit's surface is kVCockpitSurface plus its section number, here 2; find_surface
  // looks up by that id, and 2 alone finds nothing in this config.
  EXPECT_EQ(vc.surface(), kVCockpitSurface + 2);
  EXPECT_EQ(vc.texture, "$Heron_VC");
  EXPECT_EQ(vc.pixel_size, (std::array<int, 2>{1024, 512}));
  EXPECT_EQ(vc.size_w, 512);
  EXPECT_EQ(vc.background_color, (std::array<int, 3>{0, 0, 0}));
  expect_gauges(vc, {{"tachometer", "engine1", 1, 2, 3, std::nullopt, "", 8}});
  ASSERT_EQ(vc.html_gauges.size(), 2u);
  // htmlgauge00, written after htmlgauge01, still comes first; a query after the path stays part
  // of the gauge name.
  EXPECT_EQ(vc.html_gauges[0].gauge, "Heron/Clock.html");
  EXPECT_EQ(vc.html_gauges[1].gauge, "Heron/Radio.html?Index=1");
  EXPECT_EQ(vc.html_gauges[1].x, 500);
  EXPECT_EQ(vc.html_gauges[1].height, 200);
  EXPECT_EQ(find_surface(config, kVCockpitSurface + 2), &vc);
  EXPECT_EQ(find_surface(config, 2), nullptr);
}

TEST(PanelConfig, AFileOfBadLinesKeepsAThousandWarningsAndCountsTheRest) {
  std::string text = "[Window00]\n";
  for (int i = 0; i < 5000; ++i) text += "junk\n";
  const PanelConfig config = parse_panel_config(text, "p.cfg");
  ASSERT_EQ(config.warnings.size(), 1001u);
  EXPECT_EQ(to_string(config.warnings.back()), "p.cfg:1001: 4000 more warnings after this one are not listed");
}

// x "abc" is refused with a warning, yet the gauge loads with x empty and y and width read.
TEST(PanelConfig, GaugeWithAnUnusableFieldStillLoadsWithoutIt) {
  const PanelConfig config = parse_panel_config("[Window00]\ngauge00=a!b, abc, 7, 40\n", "p.cfg");
  ASSERT_EQ(config.windows.at(0).gauges.size(), 1u);
  const GaugePlacement& gauge = config.windows[0].gauges[0];
  EXPECT_EQ(gauge.x, std::nullopt);
  EXPECT_EQ(gauge.y, 7);
  EXPECT_EQ(gauge.width, 40);
}

TEST(PanelConfig, WarnsAboutKeysOutsideAnySectionAndWindowsAfterAGap) {
  const PanelConfig config =
      parse_panel_config("size_mm=10\n[Window01]\nsize_mm=5\n[Window Titles]\nbogus=1\n", "p.cfg");
  // size_mm before any header is refused; with no [Window00], [Window01] is not loaded and its own
  // size_mm raises nothing further; [Window Titles] is a known section that reads only WindowNN
  // keys.
  EXPECT_EQ(warning_texts(config), (std::vector<std::string>{
                                       "p.cfg:1: size_mm: outside any section",
                                       "p.cfg:2: [Window01] is not loaded: [Window00] is missing",
                                       "p.cfg:5: [Window Titles]: unknown key 'bogus' ignored (WindowNN is read)",
                                   }));
  EXPECT_TRUE(config.windows.empty());
}

TEST(PanelConfig, ReadingAMissingFileThrows) {
  const std::string missing = TEST_DATA_DIR "/panels/no such panel.cfg";
  try {
    read_panel_config(missing);
    FAIL() << "no exception";
  } catch (const PanelError& error) {
    // rfind from position 0 is a starts-with test: the message opens with the path, then ": cannot
    // open".
    EXPECT_EQ(std::string(error.what()).rfind(missing + ": cannot open", 0), 0u) << error.what();
  }
  // A directory in place of a file also throws PanelError.
  EXPECT_THROW(read_panel_config(TEST_DATA_DIR "/panels"), PanelError);
}

// Each scrap of a file reads as what it holds: the windows and gauges it can,
// and a warning at its line for the rest.
TEST(PanelConfig, GarbageNeverCrashes) {
  struct Case {
    std::string text;
    size_t windows, gauges;  // gauges of the first window
    std::vector<std::string> warnings;
  } const cases[] = {
      {"", 0, 0, {}},
      {"\xEF\xBB\xBF", 0, 0, {}},
      {"[", 0, 0, {"garbage.cfg:1: section header without ']': '['"}},
      {"]", 0, 0, {"garbage.cfg:1: expected KEY=VALUE: ']'"}},
      {"[]", 0, 0, {"garbage.cfg:1: section [] is not one this host reads"}},
      {"=", 0, 0, {"garbage.cfg:1: no key before '=': '='"}},
      {"\r\n\r\n\r", 0, 0, {}},
      {std::string("[Window00]\ngauge00=a\0!b, 1\0, 2\n", 28), 1, 1,
       {std::string("garbage.cfg:2: gauge00: x is not a number: '1\0'", 47)}},
      {"[Window00]\ngauge00=a!b," + std::string(100000, ',') + "\n", 1, 1, {}},
      {"[Window00]\ngauge9999=a!b\ngauge99999=a!b\n", 1, 1,
       {"garbage.cfg:2: gauge9999 follows a gap in the numbering: no gauge00", "garbage.cfg:3: unknown key 'gauge99999' ignored"}},
      {"[Window0000000000000000000000]\n[Window-1]\n[Window+1]\n", 0, 0,
       {"garbage.cfg:1: section [Window0000000000000000000000] is not one this host reads",
        "garbage.cfg:2: section [Window-1] is not one this host reads; did you mean [Window1]?",
        "garbage.cfg:3: section [Window+1] is not one this host reads; did you mean [Window1]?"}},
      {"[Window00]\nsize_mm=" + std::string(5000, '9') + "\n", 1, 0,
       {"garbage.cfg:2: size_mm: value is out of range 1..100000: '" + std::string(5000, '9') + "'"}},
      {"[Window00]\nident=-0x\nident=0x\n", 1, 0,
       {"garbage.cfg:2: ident: expected a number or a name: '-0x'", "garbage.cfg:3: ident repeats line 2; ignored"}},
  };
  // Among the cases: a BOM alone or bare carriage returns read as empty, a NUL byte stays in the
  // warning text (hence the explicit lengths 28 and 47), four digits still make a gauge key but
  // five do not, a sign is not part of a window number, and a key refused for its value still
  // counts as seen, so the second ident is a repeat.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const PanelConfig config = parse_panel_config(c.text, "garbage.cfg");
    EXPECT_EQ(warning_texts(config), c.warnings);
    ASSERT_EQ(config.windows.size(), c.windows);
    if (c.windows > 0) {
      EXPECT_EQ(config.windows[0].gauges.size(), c.gauges);
    }
  }

  // Random lines from panel-file characters, with a fixed seed.
  std::mt19937 random(12345);
  // Characters drawn from headers, keys, numbers and separators, so random lines often look like
  // real ones; the fixed seed repeats them each run.
  const std::string alphabet = "[]=!,;/ \t\r\n-+0123456789xWindowgaugesize_mm";
  for (int round = 0; round < 200; ++round) {
    std::string text = "[Window00]\n";
    for (int i = 0; i < 400; ++i) text += alphabet[random() % alphabet.size()];
    const PanelConfig config = parse_panel_config(text, "random.cfg");
    // Only that parsing finishes and that every warning has a line from 1 up is checked.
    for (const PanelWarning& warning : config.warnings) EXPECT_GE(warning.line, 1);
  }
}

}  // namespace
}  // namespace host
