// An author's aircraft folder drawn: the window's background under our
// gauges, its shape from the picture, night tints from [Color], windows on a
// screen where the simulator puts them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "aircraft_folder.h"
#include "picture.h"
#include "render/renderer.h"
#include "runtime/session.h"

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

}  // namespace
