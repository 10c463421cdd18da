// The live panel's picture is drawn from a copy of the panel, outside its
// lock: while a drawing is under way the state, the pointer and the lighting
// answer at once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "serve/live_panel.h"

namespace {

using namespace std::chrono_literals;

// Every wait is bounded: a drawing that held the panel would fail the test, not hang it.
constexpr auto kGiveUp = 20s;

struct Action {
  const char* what;
  std::function<void(host::serve::LivePanel&)> act;
};

TEST(ServePainter, ADrawingUnderWayHoldsNoRequestUp) {
  const Action actions[] = {
      {"the state", [](host::serve::LivePanel& p) { (void)p.status(), (void)p.recent_events(), (void)p.windows(); }},
      {"a click", [](host::serve::LivePanel& p) { (void)p.click(100, 100, false); }},
      {"a hover", [](host::serve::LivePanel& p) { (void)p.hover(120, 80); }},
      {"the night lighting", [](host::serve::LivePanel& p) { p.set_night(true); }},
      {"a window shown", [](host::serve::LivePanel& p) { (void)p.set_window_visible(1, true); }},
      {"the gauges' places", [](host::serve::LivePanel& p) { (void)p.gauges(); }},
  };
  std::ostringstream warnings;
  host::serve::LivePanel panel(GAUGES_DIR, std::string(DEMO_PANEL), false, warnings);
  for (const Action& action : actions) {
    SCOPED_TRACE(action.what);
    std::promise<void> entered, go_on;
    std::shared_future<void> released = go_on.get_future().share();
    bool held = false;
    panel.set_before_drawing([&] {
      if (held) return;
      held = true;
      entered.set_value();
      released.wait_for(kGiveUp);
    });
    // Something to draw: the panel moves on.
    panel.set_outline_mouse(!panel.outline_mouse());
    std::thread drawing([&] { (void)panel.frame(); });
    ASSERT_EQ(entered.get_future().wait_for(kGiveUp), std::future_status::ready) << "the drawing never started";
    std::future<void> acted = std::async(std::launch::async, [&] { action.act(panel); });
    const bool answered = acted.wait_for(kGiveUp) == std::future_status::ready;
    go_on.set_value();
    drawing.join();
    acted.wait();
    EXPECT_TRUE(answered) << "waited for the drawing";
    panel.set_before_drawing({});
  }
}

}  // namespace
