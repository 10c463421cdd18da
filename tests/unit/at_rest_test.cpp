// A panel at load, as the simulator shows it: the aircraft live, cold and
// dark, its needles at rest; and render and serve show the same picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "picture.h"
#include "runtime/session.h"
#include "serve/live_panel.h"

namespace {

using test_support::Picture;

// Loads the demo panel, runs it until settle_at_rest reports the needles still, then reads tokens
// straight from the host rather than from pixels.
TEST(AtRest, ManifoldPressureAndTemperaturesAtAmbientNeedlesStill) {
  host::Session session(GAUGES_DIR);
  std::ostringstream warnings;
  session.load_panel(DEMO_PANEL, false, warnings);
  // The returned tick count must stay below kMostSettlingTicks; reaching that bound is read as
  // needles that never stopped.
  const int ticks = session.settle_at_rest();
  EXPECT_LT(ticks, host::Session::kMostSettlingTicks) << "the needles never came to rest";
  const host::TokenVariables& tokens = session.host().tokens();
  // Token 391 holds pounds per square foot; dividing by 70.7262 gives inches of mercury, so 29.92
  // inHg is about 2116.1 in the token.
  EXPECT_NEAR(tokens.get(391) / 70.7262, 29.92, 0.01);                   // engine 1 manifold pressure, inHg
  // Token 416 is read as Rankine: less 459.67 gives Fahrenheit, then (F - 32) / 1.8 gives Celsius,
  // so 15 C is 518.67 in the token.
  EXPECT_NEAR((tokens.get(416) - 459.67 - 32) / 1.8, 15, 0.5);          // oil temperature, Celsius
  EXPECT_EQ(tokens.get(390), 0);                                         // RPM
  // look_changes is compared before and after 18 more ticks; any increase means something on the
  // panel still moved.
  const uint64_t looks = session.host().look_changes();
  session.host().tick(18);
  EXPECT_EQ(session.host().look_changes(), looks) << "settled means nothing moves any more";
}

TEST(AtRest, RenderDrawsThePanelServeShowsAtLoad) {
  const std::string png = (std::filesystem::path(testing::TempDir()) / "at_rest_render.png").string();
  std::ostringstream out, err;
  ASSERT_EQ(host::cli::main({"render", "--gauges", GAUGES_DIR, "--panel", DEMO_PANEL, "--out", png}, out, err), 0) << err.str();
  const Picture rendered(cairo_image_surface_create_from_png(png.c_str()));

  std::ostringstream warnings;
  host::serve::LivePanelOptions options;
  options.watch_period = std::chrono::milliseconds(0);
  host::serve::LivePanel panel(GAUGES_DIR, DEMO_PANEL, false, warnings, options);
  // The served frame is written to disk and decoded by the same cairo PNG reader as the rendered
  // file, so both sides are compared in one pixel format.
  const host::serve::Frame frame = panel.frame();
  ASSERT_TRUE(frame.png);
  const std::string served_png = (std::filesystem::path(testing::TempDir()) / "at_rest_served.png").string();
  {
    FILE* file = std::fopen(served_png.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(frame.png->data(), 1, frame.png->size(), file);
    std::fclose(file);
  }
  const Picture served(cairo_image_surface_create_from_png(served_png.c_str()));
  ASSERT_EQ(rendered.width(), served.width());
  ASSERT_EQ(rendered.height(), served.height());
  int differing = 0;
  // Every pixel counts; there is no tolerance, so one differing pixel fails the test.
  for (int y = 0; y < served.height(); ++y)
    for (int x = 0; x < served.width(); ++x) differing += rendered.at(x, y) != served.at(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
