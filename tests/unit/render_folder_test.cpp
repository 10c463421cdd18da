// An author's aircraft folder drawn: the window's background under our
// gauges, its shape from the picture, night tints from [Color], windows on a
// screen where the simulator puts them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "aircraft_folder.h"
#include "panel/window_choice.h"
#include "picture.h"
#include "render/renderer.h"
#include "runtime/session.h"
#include "scratch_folder.h"

namespace {

using test_support::AircraftFolder;
using test_support::BmpDepth;

using test_support::Picture;

constexpr uint32_t kUpper = 0x305070, kLower = 0x806040, kFill = 0x101010;  // background_color=16,16,16

struct Trainer {
  AircraftFolder folder{"trainer"};
  host::Session session;
  host::Renderer renderer;

  explicit Trainer(const std::function<void(const AircraftFolder&)>& extra = {})
      : session(folder.gauges({"sub/tachometer", "lubepress", "TankGauges", "switchbank", "IgnitionKeys", "tankvalve"})) {
    test_support::write_bmp(folder.root() / "panel" / "Panel Trainer Main.bmp", 1280, 960, BmpDepth::Palette8,
                            [](int x, int y) -> uint32_t {
                              if (x >= 100 && x < 300 && y >= 100 && y < 200) return 0x000000;  // see-through
                              return y < 480 ? kUpper : kLower;
                            });
    if (extra) extra(folder);
    std::ostringstream warnings;
    session.load_panel(folder.panel(), true, warnings);
    session.host().tick();
  }
  Picture draw(bool night = false) { return Picture(renderer.draw_session(session, {night, false, 1.0})); }
};

TEST(RenderFolder, TheBackgroundShowsAroundOurGauges) {
  Trainer trainer;
  const Picture day = trainer.draw();
  ASSERT_EQ(day.width(), 1280);
  ASSERT_EQ(day.height(), 960);
  EXPECT_EQ(day.at(640, 300), kUpper);
  EXPECT_EQ(day.at(640, 900), kLower);
  EXPECT_EQ(day.at(150, 150), kFill) << "pure black shows the window's fill";
  EXPECT_EQ(day.at(0, 0), kUpper);
  EXPECT_EQ(day.at(1279, 959), kLower);
  // The tachometer's dial at 450,640 (150 x 150) covers the picture there.
  int covered = 0;
  for (int y = 650; y < 780; y += 10) {
    for (int x = 460; x < 590; x += 10) covered += day.at(x, y) != kLower;
  }
  EXPECT_GT(covered, 150);
  EXPECT_EQ(day.at(449, 700), kLower);
}

TEST(RenderFolder, NightTintsFollowTheColorSection) {
  const auto tinted = [](uint32_t rgb, int r, int g, int b) {
    return uint32_t((((rgb >> 16) & 0xFF) * r / 255) << 16 | (((rgb >> 8) & 0xFF) * g / 255) << 8 | ((rgb & 0xFF) * b / 255));
  };
  {
    Trainer trainer;
    const Picture night = trainer.draw(true);
    const uint32_t got = night.at(640, 300), want = tinted(kUpper, 60, 40, 40);  // [Color] Night=60,40,40
    for (int shift : {16, 8, 0}) EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1) << std::hex << got;
    EXPECT_EQ(night.at(150, 150), tinted(kFill, 60, 40, 40));
  }
  {
    Trainer trainer([](const AircraftFolder& f) {
      test_support::write_bmp(f.root() / "panel" / "panel trainer main_NIGHT.bmp", 640, 480, BmpDepth::Rgb24,
                              [](int, int) { return 0x203040u; });
    });
    const Picture night = trainer.draw(true);
    EXPECT_EQ(night.at(640, 300), 0x203040u) << "its own night picture, stretched, untinted";
    EXPECT_EQ(trainer.draw(false).at(640, 300), kUpper);
  }
}

TEST(RenderFolder, OnAScreenWindowsSitWhereTheSimulatorPutsThem) {
  Trainer trainer;
  trainer.renderer.set_screen(host::ScreenSize{1600, 1200});
  const Picture screen = trainer.draw();
  ASSERT_EQ(screen.width(), 1600);
  ASSERT_EQ(screen.height(), 1200);
  EXPECT_EQ(screen.at(800, 300), kUpper) << "window_size 1.0 x 0.75 of the screen";
  EXPECT_EQ(screen.at(800, 850), kLower);
  EXPECT_EQ(screen.at(800, 1100), 0u) << "below the window: nothing";
  // A click lands on the gauge drawn there, in its own pixels, at the window's
  // scale: 1600 / 1280 across, 900 / 960 down.
  int gx = -1, gy = -1;
  const host::LaidOutGauge* rpm = trainer.renderer.layout(trainer.session).gauge_at((450 + 75.5) * 1.25, (640 + 75.5) * 0.9375, &gx, &gy);
  ASSERT_NE(rpm, nullptr);
  EXPECT_EQ(rpm->gauge, trainer.session.host().find("tachometer!engine1"));
  EXPECT_NEAR(gx, rpm->native_width / 2, 1);

  // The GPS (zorder 5, top right anchor) shown over the radios (zorder 0).
  trainer.session.set_window_visible(1, true);
  trainer.session.set_window_visible(2, true);
  const host::PanelLayout& layout = trainer.renderer.layout(trainer.session);
  ASSERT_EQ(layout.windows.size(), 3u);
  EXPECT_EQ(layout.windows.back().index, 2);
  EXPECT_DOUBLE_EQ(layout.windows.back().rect.x, 1600 - 400);
  EXPECT_DOUBLE_EQ(layout.windows.back().rect.y, 0);
  const host::LayoutRect radios = layout.windows[1].rect;
  EXPECT_DOUBLE_EQ(radios.x, 0.7 * 1600);
  EXPECT_DOUBLE_EQ(radios.width, 0.25 * 1600);
}

// Two windows on a 400 x 300 screen, the upper over the lower's right half.
// The upper one's picture has a pure-black band; what it shows there, and
// what an upper window with no picture shows, depends on its background_color.
struct StackedWindows {
  static constexpr uint32_t kLowerFill = 0x2080c0, kUpperPicture = 0xc04020, kUpperFill = 0x30a030;
  test_support::ScratchFolder folder;
  host::Session session;
  host::Renderer renderer;

  // `upper`: the upper window's own lines (file=, background_color=).
  explicit StackedWindows(const std::string& upper, const char* lower_zorder = "0", const char* upper_zorder = "3")
      : session(GAUGES_DIR) {
    test_support::write_bmp(folder.path() / "band.bmp", 200, 100, BmpDepth::Rgb24, [](int, int y) -> uint32_t {
      return y >= 40 && y < 60 ? 0x000000 : kUpperPicture;  // a see-through band across the middle
    });
    // The upper window comes first in the file: zorder, not the file's order, stacks them.
    std::ofstream(folder.path() / "panel.cfg")
        << "[Window Titles]\nWindow00=Upper\nWindow01=Lower\n\n"
        << "[Window00]\nsize_mm=200,100\nwindow_pos=0.5,0.0\nwindow_size=0.5,0.5\nvisible=1\nzorder=" << upper_zorder
        << "\n" << upper << "\n"
        << "[Window01]\nsize_mm=400,300\nwindow_pos=0,0\nwindow_size=1.0,0.5\nvisible=1\nzorder=" << lower_zorder
        << "\nbackground_color=32,128,192\n";
    std::ostringstream warnings;
    session.load_panel((folder.path() / "panel.cfg").string(), true, warnings);
    renderer.set_screen(host::ScreenSize{400, 300});
  }
  Picture draw() { return Picture(renderer.draw_session(session, {false, false, 1.0})); }
};

TEST(RenderFolder, ASeeThroughWindowShowsTheWindowsBeneathIt) {
  struct Case {
    const char* what;
    std::string upper;
    uint32_t band, elsewhere;  // at the band (300, 75) and on the upper window's picture (300, 20)
  };
  constexpr uint32_t kLowerFill = StackedWindows::kLowerFill, kPicture = StackedWindows::kUpperPicture;
  const Case cases[] = {
      {"a picture, no background_color: the band shows the window beneath", "file=band.bmp\n", kLowerFill, kPicture},
      {"a picture over background_color: the band shows the fill", "file=band.bmp\nbackground_color=48,160,48\n",
       StackedWindows::kUpperFill, kPicture},
      {"neither picture nor background_color: all of it shows the window beneath", "", kLowerFill, kLowerFill},
      {"background_color alone fills it", "background_color=48,160,48\n", StackedWindows::kUpperFill,
       StackedWindows::kUpperFill},
      {"a pure black background_color is see-through as pure black is in a picture",
       "file=band.bmp\nbackground_color=0,0,0\n", kLowerFill, kPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StackedWindows stacked(c.upper);
    const Picture screen = stacked.draw();
    EXPECT_EQ(screen.at(300, 75), c.band);
    EXPECT_EQ(screen.at(300, 20), c.elsewhere);
    EXPECT_EQ(screen.at(100, 75), kLowerFill) << "the lower window where no window is over it";
    EXPECT_EQ(screen.at(100, 250), 0u) << "the world where no window is";
  }
}

TEST(RenderFolder, ZorderStacksTheWindowsNotTheFilesOrder) {
  // The picture's window under the lower one's fill: the lower one covers it.
  StackedWindows below("file=band.bmp\n", "5", "1");
  EXPECT_EQ(below.draw().at(300, 20), StackedWindows::kLowerFill);
  // Of one zorder, the file's order: the later one (the filled lower window) on top.
  StackedWindows same("file=band.bmp\n", "2", "2");
  EXPECT_EQ(same.draw().at(300, 20), StackedWindows::kLowerFill);
}

// A panel of `count` popups, each `width` x 300 units and filled with a
// colour of its own, drawn as render --all-windows draws them.
struct ManyWindows {
  static uint32_t fill(int i) { return uint32_t(0x10 + 3 * i) << 16 | 0xa000 | uint32_t(0xf0 - 3 * i); }
  test_support::ScratchFolder folder;
  host::Session session;
  host::Renderer renderer;

  ManyWindows(int count, int width) : session(GAUGES_DIR) {
    std::ofstream panel(folder.path() / "panel.cfg");
    panel << "[Window Titles]\n";
    for (int i = 0; i < count; ++i) panel << "Window" << (i < 10 ? "0" : "") << i << "=Popup " << i << "\n";
    for (int i = 0; i < count; ++i) {
      const uint32_t c = fill(i);
      panel << "\n[Window" << (i < 10 ? "0" : "") << i << "]\nsize_mm=" << width << ",300\nvisible=0\nbackground_color="
            << (c >> 16) << "," << (c >> 8 & 0xff) << "," << (c & 0xff) << "\n";
    }
    panel.close();
    std::ostringstream warnings;
    session.load_panel((folder.path() / "panel.cfg").string(), true, warnings);
    host::WindowRequest all;
    all.all_windows = true;
    const host::WindowChoice choice = host::choose_windows(*session.panel(), all);
    session.show_only(choice.windows, choice.vcockpits);
    renderer.set_contact_sheet(true);  // as render sets it
  }
};

TEST(RenderFolder, ManyWindowsGoInRowsWithinThePictureBound) {
  ManyWindows many(64, 1000);  // side by side, a row of 64 756 pixels
  const Picture sheet(many.renderer.draw_session(many.session, {false, false, 1.0}));
  EXPECT_LE(sheet.width(), host::kMaxPictureSide);
  EXPECT_LE(sheet.height(), host::kMaxPictureSide);
  const host::PanelLayout& layout = many.renderer.layout(many.session);
  ASSERT_EQ(layout.windows.size(), 64u);
  for (const host::LaidOutWindow& window : layout.windows) {
    SCOPED_TRACE(window.index);
    const std::string number = (window.index < 10 ? "0" : "") + std::to_string(window.index);
    EXPECT_EQ(window.label, "[Window" + number + "] Popup " + std::to_string(window.index));
    EXPECT_EQ(sheet.at(int(window.rect.x + 500), int(window.rect.y + 150)), ManyWindows::fill(window.index));
    // Its label: light lettering in the strip above it.
    int lettering = 0;
    for (int y = int(window.rect.y - host::kSheetLabelHeight); y < int(window.rect.y); ++y) {
      for (int x = int(window.rect.x); x < int(window.rect.x + 200); ++x) lettering += (sheet.at(x, y) & 0xff) > 0x80;
    }
    EXPECT_GT(lettering, 20);
    for (const host::LaidOutWindow& other : layout.windows) {
      const host::LayoutRect& a = window.rect;
      const host::LayoutRect& b = other.rect;
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(&window == &other || apart) << "over window " << other.index;
    }
  }

  // A few windows still stand in one row, unlabelled.
  ManyWindows few(3, 1000);
  const host::PanelLayout& row = few.renderer.layout(few.session);
  ASSERT_EQ(row.windows.size(), 3u);
  for (const host::LaidOutWindow& window : row.windows) {
    EXPECT_EQ(window.rect.y, 0);
    EXPECT_EQ(window.label, "");
  }
}

TEST(RenderFolder, OnlyAWindowTooWideByItselfIsRefused) {
  ManyWindows wide(2, 10000);  // two rows at one pixel a unit
  const Picture rows(wide.renderer.draw_session(wide.session, {false, false, 1.0}));
  EXPECT_EQ(rows.width(), 10000);
  try {
    Picture(wide.renderer.draw_session(wide.session, {false, false, 2.0}));
    FAIL() << "drawn at twice the size";
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 16384 a side"), std::string::npos) << e.what();
  }
}

}  // namespace
