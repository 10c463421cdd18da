// A kept picture, brought up to date by drawing again only what changed, has
// after every update exactly the pixels of the same picture drawn whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "picture.h"
#include "render/kept_picture.h"
#include "runtime/session.h"

namespace {

using test_support::Picture;

// Key events the aircraft acts on (engine N: the first plus 2 (N - 1) for the starter, plus N - 1 for the magnetos).
constexpr uint32_t kBatterySwitch = 66241, kStarter1 = 66127, kMagnetos1 = 66400;

void start_engines(host::Session& session, int tick, uint32_t engines = 4) {
  if (tick == 0) {
    session.aircraft().on_key_event({kBatterySwitch, 0});
    for (uint32_t e = 0; e < engines; ++e) session.aircraft().on_key_event({kMagnetos1 + e, 3});
  }
  if (tick < 40) {
    for (uint32_t e = 0; e < engines; ++e) session.aircraft().on_key_event({kStarter1 + 2 * e, 0});
  }
}

host::GaugeInstance& gauge(host::Session& session, const char* handle) {
  host::GaugeInstance* found = session.host().find(handle);
  if (!found) throw std::runtime_error(std::string(handle) + " is not placed");
  return *found;
}

// A click between updates, as serve answers one: the gauge is updated at
// once, and its rectangle (`clicked`) drawn again.
void click_between_updates(host::Session& session, host::Renderer& renderer, const char* handle, int x, int y,
                           std::vector<host::LayoutRect>& clicked) {
  host::GaugeInstance& g = gauge(session, handle);
  session.host().click(g, x, y);
  session.host().update(g);
  for (const host::LaidOutWindow& window : renderer.layout(session).windows) {
    for (const host::LaidOutGauge& laid : window.gauges) {
      if (laid.gauge == &g) clicked.push_back(laid.rect);
    }
  }
}

// Gauges over one another, placed on a screen at a scale that puts their
// edges between pixels: the tachometer moves beneath a switch and a fuel
// gauge of a tank no engine draws from, which stand, one inside its
// rectangle and one across its edge.
std::string overlapping_panel() {
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "kept_picture_overlap.cfg";
  std::ofstream(file) << "[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=400,300\nwindow_pos=0.03,0.05\n"
                         "window_size=0.71\nvisible=1\nbackground_color=90,60,30\n"
                         "gauge00=tachometer!engine1, 10, 10, 200, 200\n"
                         "gauge01=switchbank!battery, 150, 130, 37\n"
                         "gauge02=tankgauges!Center1, 170, 150, 100\n"
                         "gauge03=nosuchmodule!gauge, 250, 20, 90, 60\n";
  return file.string();
}

// Two windows stacked on a screen, the upper one (zorder 2, first in the
// file) with neither picture nor background_color: see-through but for its
// gauges, so the tachometer of the lower one turns where it shows through.
std::string stacked_panel() {
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "kept_picture_stacked.cfg";
  std::ofstream(file) << "[Window Titles]\nWindow00=Upper\nWindow01=Lower\n\n"
                         "[Window00]\nsize_mm=300,200\nwindow_pos=0.31,0.22\nwindow_size=0.5\nvisible=1\nzorder=2\n"
                         "gauge00=switchbank!battery, 0, 0, 60\n"
                         "gauge01=tankgauges!Center1, 40, 30, 120\n\n"
                         "[Window01]\nsize_mm=400,300\nwindow_pos=0.0,0.0\nwindow_size=0.9\nvisible=1\n"
                         "background_color=90,60,30\n"
                         "gauge00=tachometer!engine1, 120, 60, 200, 200\n";
  return file.string();
}

// Where the kept picture first differs from the whole one, or nothing.
std::string first_difference(cairo_surface_t* kept, const Picture& whole) {
  cairo_surface_flush(kept);
  const Picture view(cairo_surface_reference(kept));
  if (view.width() != whole.width() || view.height() != whole.height()) {
    return "sizes " + std::to_string(view.width()) + "x" + std::to_string(view.height()) + " and " +
           std::to_string(whole.width()) + "x" + std::to_string(whole.height());
  }
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) {
      if (view.at(x, y) != whole.at(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

struct UpdateRun {
  const char* what;
  std::string panel;
  std::optional<host::ScreenSize> screen;
  // Before update `tick`: what changes; `clicked` takes the rectangles of gauges clicked between updates.
  std::function<void(host::Session&, host::Renderer&, host::RenderOptions&, int tick,
                     std::vector<host::LayoutRect>& clicked)>
      before_update;
};

TEST(KeptPicture, DrawingOnlyWhatChangedGivesTheWholePicturesPixels) {
  const std::string demo = DEMO_PANEL;
  const UpdateRun runs[] = {
      {"demo panel, four engines started", demo, std::nullopt,
       [](host::Session& s, host::Renderer&, host::RenderOptions&, int tick, auto&) { start_engines(s, tick); }},
      {"engine 1 alone started, on a screen: one needle of each two-needle dial moves", demo, host::ScreenSize{1201, 693},
       [](host::Session& s, host::Renderer&, host::RenderOptions& options, int tick, auto&) {
         start_engines(s, tick, 1);
         options.outline_mouse = tick >= 30;
       }},
      {"demo panel at night, the lighting clicked on and off", demo, std::nullopt,
       [](host::Session& s, host::Renderer& r, host::RenderOptions& options, int tick, auto& clicked) {
         options.night = true;
         start_engines(s, tick);
         if (tick == 12 || tick == 30) click_between_updates(s, r, "lubepress!oil_pressure", 150, 150, clicked);
       }},
      {"night and outlines toggled, switches clicked between updates", demo, std::nullopt,
       [](host::Session& s, host::Renderer& r, host::RenderOptions& options, int tick, auto& clicked) {
         if (tick == 2) s.set_window_visible(1, true);
         if (tick % 7 == 3) click_between_updates(s, r, "switchbank!battery", 30, 45, clicked);
         if (tick % 7 == 4) click_between_updates(s, r, "ignitionkeys!engine1", 20, 130, clicked);
         if (tick == 20) options.night = true;
         if (tick == 24) options.outline_mouse = true;
         if (tick == 33) options.night = false;
         start_engines(s, tick);
       }},
      {"the electrical panel shown and hidden on a screen", demo, host::ScreenSize{1111, 777},
       [](host::Session& s, host::Renderer& r, host::RenderOptions&, int tick, auto& clicked) {
         start_engines(s, tick);
         if (tick == 5) s.set_window_visible(1, true);
         if (tick == 9) click_between_updates(s, r, "switchbank!battery", 30, 45, clicked);
         if (tick == 25) s.set_window_visible(1, false);
       }},
      {"overlapping gauges at a fractional scale", overlapping_panel(), host::ScreenSize{1013, 701},
       [](host::Session& s, host::Renderer& r, host::RenderOptions&, int tick, auto& clicked) {
         start_engines(s, tick);
         if (tick % 9 == 4) click_between_updates(s, r, "switchbank!battery", 30, 45, clicked);
       }},
      {"a see-through window over another's moving needle", stacked_panel(), host::ScreenSize{997, 613},
       [](host::Session& s, host::Renderer&, host::RenderOptions& options, int tick, auto&) {
         start_engines(s, tick, 1);
         options.night = tick >= 35;
       }},
      {"a messy author's panel with a texture shown", TEST_DATA_DIR "/panels/messy.cfg", host::ScreenSize{1280, 720},
       [](host::Session& s, host::Renderer&, host::RenderOptions&, int tick, auto&) {
         if (tick == 0) s.set_vcockpit_shown(1, true);
         start_engines(s, tick);
       }},
  };
  for (const UpdateRun& run : runs) {
    SCOPED_TRACE(run.what);
    host::Session session(GAUGES_DIR);
    std::ostringstream warnings;
    session.load_panel(run.panel, false, warnings);
    session.aircraft().go_live();
    host::Renderer renderer;
    renderer.set_screen(run.screen);
    host::KeptPicture kept;
    host::RenderOptions options;
    int partial = 0;
    for (int tick = 0; tick < 45; ++tick) {
      std::vector<host::LayoutRect> clicked;
      run.before_update(session, renderer, options, tick, clicked);
      if (!clicked.empty()) kept.draw(renderer, session, options, clicked);
      session.host().tick();
      const host::KeptPicture::Drawn& drawn = kept.draw(renderer, session, options);
      partial += !drawn.whole && !drawn.changed.empty();
      if (tick % 11 != 10 && tick != 44) continue;
      const Picture whole(renderer.draw_session(session, options));
      EXPECT_EQ(first_difference(kept.image(), whole), "") << "after update " << tick;
    }
    EXPECT_GT(partial, 10) << "most updates draw only what changed";
  }
}

// Only what changed is drawn again, and reported: one moving needle is its gauge's rectangle at most.
TEST(KeptPicture, OneMovingNeedleIsOneSmallPart) {
  host::Session session(GAUGES_DIR);
  std::ostringstream warnings;
  session.load_panel(DEMO_PANEL, false, warnings);
  session.aircraft().go_static();
  session.host().tick(200);  // every needle at rest
  host::Renderer renderer;
  host::KeptPicture kept;
  EXPECT_TRUE(kept.draw(renderer, session, {}).whole);
  session.host().tick();
  EXPECT_TRUE(kept.draw(renderer, session, {}).changed.empty()) << "nothing moved, nothing changed";
  const host::GaugeInstance& tachometer = gauge(session, "tachometer!engine3");
  session.host().tokens().set(host::AircraftModel::engine_tokens(2).rpm, 2000);
  session.host().tick();
  const host::KeptPicture::Drawn& drawn = kept.draw(renderer, session, {});
  ASSERT_EQ(drawn.changed.size(), 1u);
  EXPECT_FALSE(drawn.whole);
  const host::PixelRect part = drawn.changed[0];
  for (const host::LaidOutWindow& window : renderer.layout(session).windows) {
    for (const host::LaidOutGauge& g : window.gauges) {
      if (g.gauge != &tachometer) continue;
      EXPECT_GE(part.x, int(g.rect.x));
      EXPECT_GE(part.y, int(g.rect.y));
      EXPECT_LE(part.x + part.width, int(g.rect.x + g.rect.width) + 1);
      EXPECT_LE(part.y + part.height, int(g.rect.y + g.rect.height) + 1);
    }
  }
}

// A panel file of one window, written for the test.
std::string panel_file(const std::string& name, const std::string& window) {
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / (name + ".cfg");
  std::ofstream(file) << "[Window Titles]\nWindow00=Main\n\n[Window00]\n" << window;
  return file.string();
}

struct EdgeCase {
  const char* what;
  std::string window;  // its section's lines
  std::optional<host::ScreenSize> screen;
  host::RenderOptions options;
};

// Gauges reach past their window's edges in real panels, and so past the
// picture's: as a needle of theirs moves, the kept picture is drawn again
// only where it lies, and every part it reports is inside it.
TEST(KeptPicture, GaugesPastThePicturesEdgesMoveInsideIt) {
  const EdgeCase cases[] = {
      {"a dial past the right and bottom edges", "size_mm=200,200\nvisible=1\ngauge00=tachometer!engine1, 70, 80, 200, 200\n",
       std::nullopt, {}},
      {"a dial past the top and left edges", "size_mm=200,200\nvisible=1\ngauge00=tachometer!engine1, -110, -95, 200, 200\n",
       std::nullopt, {}},
      {"a dial past every edge, scaled", "size_mm=120,90\nvisible=1\ngauge00=tachometer!engine1, -60, -70, 250, 260\n",
       std::nullopt, {false, false, 1.37}},
      {"a popup hanging off the bottom of a screen",
       "size_mm=300,300\nwindow_pos=0.3,0.75\nwindow_size=0.5\nvisible=1\ngauge00=tachometer!engine1, 0, 0, 300, 300\n",
       host::ScreenSize{200, 200}, {}},
      {"a popup off the screen's right, mouse areas shown",
       "size_mm=300,300\nwindow_pos=0.8,0.1\nwindow_size=0.5\nvisible=1\ngauge00=tachometer!engine1, 0, 0, 300, 300\n"
       "gauge01=switchbank!battery, 250, 20, 100\n",
       host::ScreenSize{200, 200}, {false, true, 1.0}},
      {"dials off the top and left at night, mouse areas shown",
       "size_mm=200,200\nvisible=1\ngauge00=tachometer!engine1, -110, -95, 200, 200\n"
       "gauge01=tachometer!engine1, 50, -120, 180, 180\n",
       std::nullopt, {true, true, 1.0}},
  };
  const uint32_t rpm = host::AircraftModel::engine_tokens(0).rpm;
  int n = 0;
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::Session session(GAUGES_DIR);
    std::ostringstream warnings;
    session.load_panel(panel_file("kept_picture_edge_" + std::to_string(n++), c.window), false, warnings);
    session.aircraft().go_static();
    session.host().tick(100);
    host::Renderer renderer;
    renderer.set_screen(c.screen);
    host::KeptPicture kept;
    ASSERT_TRUE(kept.draw(renderer, session, c.options).whole);
    const auto [width, height] = host::Renderer::picture_size(renderer.layout(session), c.options.scale);
    int partial = 0;
    for (const double value : {2400.0, 700.0, 1900.0, 0.0, 2700.0}) {
      session.host().tokens().set(rpm, value);
      session.host().tick(3);
      const host::KeptPicture::Drawn& drawn = kept.draw(renderer, session, c.options);
      partial += !drawn.whole && !drawn.changed.empty();
      for (const host::PixelRect& part : drawn.changed) {
        EXPECT_TRUE(part.x >= 0 && part.y >= 0 && part.x + part.width <= width && part.y + part.height <= height)
            << "part " << part.x << "," << part.y << "," << part.width << "," << part.height << " of a " << width << "x"
            << height << " picture, at " << value << " rpm";
      }
      const Picture whole(renderer.draw_session(session, c.options));
      EXPECT_EQ(first_difference(kept.image(), whole), "") << "at " << value << " rpm";
    }
    EXPECT_GT(partial, 2) << "the needle's moves are drawn as parts";
  }
}

TEST(KeptPicture, DamageMergesNeighboursAndCapsItsRectangles) {
  host::Damage damage({0, 0, 1000, 1000});
  damage.add({0, 0, 10, 10});
  damage.add({10, 0, 10, 10});  // beside it: one rectangle, no pixel more
  damage.add({2, 2, 3, 3});     // inside it
  ASSERT_EQ(damage.rects().size(), 1u);
  EXPECT_EQ(damage.rects()[0], (host::PixelRect{0, 0, 20, 10}));
  damage.add({100, 100, 10, 10});  // far away: its own
  EXPECT_EQ(damage.rects().size(), 2u);
  damage.add({0, 0, 0, 5});
  EXPECT_EQ(damage.rects().size(), 2u) << "an empty rectangle adds nothing";
  for (int i = 0; i < 30; ++i) damage.add({i * 20, 500, 5, 5});
  EXPECT_EQ(damage.rects().size(), 32u) << "far apart: each its own";
  damage.add({700, 600, 5, 5});
  ASSERT_EQ(damage.rects().size(), 1u) << "too many: their bounds";
  EXPECT_EQ(damage.rects()[0], (host::PixelRect{0, 0, 705, 605}));
}

TEST(KeptPicture, DamageIsCutToThePicture) {
  struct Case {
    host::PixelRect added, kept;  // kept empty: nothing
  };
  const Case cases[] = {
      {{180, 190, 50, 30}, {180, 190, 20, 10}},  // past the right and bottom
      {{-20, -30, 50, 40}, {0, 0, 30, 10}},      // past the top and left
      {{-10, 50, 300, 20}, {0, 50, 200, 20}},    // across
      {{200, 0, 10, 10}, {}},                    // beside it
      {{0, -40, 10, 40}, {}},                    // above it
      {{-2147483000, -2147483000, 2147483000, 2147483000}, {}},  // far off: no overflow
  };
  for (const Case& c : cases) {
    host::Damage damage({0, 0, 200, 200});
    damage.add(c.added);
    if (c.kept.empty()) {
      EXPECT_TRUE(damage.empty()) << c.added.x << "," << c.added.y;
    } else {
      ASSERT_EQ(damage.rects().size(), 1u);
      EXPECT_EQ(damage.rects()[0], c.kept) << c.added.x << "," << c.added.y;
    }
  }
}

}  // namespace
