// serve stops at Ctrl-C without waiting for a large picture to be encoded:
// the encoding gives up as soon as the stop is asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "served_panel_file.h"

namespace {

using namespace std::chrono_literals;

// Long enough that only a hang reaches it.
constexpr auto kHang = 20s;

// A wall of a panel: 4000 x 2000 pixels, 125 bands of rows to encode.
constexpr const char* kLargePanel =
    "[Window00]\n"
    "size_mm=4000,2000\n"
    "background_color=30,30,30\n"
    "gauge00=tachometer!engine1, 100, 100, 400\n"
    "gauge01=lubepress!oil_pressure, 3500, 1500, 400\n";

class ServeStop : public ServedPanelFile {
 protected:
  ServeStop() : ServedPanelFile("serve_stop") {}
};

// Asked for while the encoding is under way, the stop ends it at the
// encoder's next look: the request gets no half-made picture.
TEST_F(ServeStop, AStopAskedForWhileEncodingEndsTheEncoding) {
  std::ostringstream warnings;
  write(kLargePanel);
  host::serve::LivePanelOptions options;
  options.watch_period = 0ms;
  host::serve::LivePanel panel(GAUGES_DIR, path_, false, warnings, options);
  int looks = 0;
  panel.set_while_encoding([&] {
    if (++looks == 3) panel.request_stop();
  });
  EXPECT_THROW((void)panel.frame(), host::serve::PictureAbandoned);
  EXPECT_EQ(looks, 3) << "the encoding went on after the stop";
  EXPECT_THROW((void)panel.frame(), host::serve::PictureAbandoned) << "a picture asked for after the stop";
}

// serve's own order at Ctrl-C, with a page's picture being encoded: each
// band of rows is made to take 40 ms, so that an encoding which does not
// give up holds the stop for five seconds.
TEST_F(ServeStop, TheServerStopsWithoutFinishingAPictureUnderWay) {
  serve(kLargePanel, 0ms);
  std::promise<void> encoding;
  std::atomic<int> looks = 0;
  std::atomic<bool> stop_asked = false;
  std::atomic<int> looks_after_stop = 0;
  panel_->set_while_encoding([&] {
    if (looks++ == 0) encoding.set_value();
    if (stop_asked) ++looks_after_stop;
    std::this_thread::sleep_for(40ms);
  });
  auto asked = std::async(std::launch::async, [this] { return ask("GET", "/panel.png"); });
  ASSERT_EQ(encoding.get_future().wait_for(kHang), std::future_status::ready) << "the picture was never encoded";

  const auto started = std::chrono::steady_clock::now();
  stop_asked = true;
  panel_->request_stop();
  server_->stop();
  panel_->stop();
  const auto took = std::chrono::steady_clock::now() - started;
  std::cout << "stopped in " << std::chrono::duration<double, std::milli>(took).count() << " ms after " << looks
            << " bands\n";
  EXPECT_LT(took, 2s) << "the stop waited for the encoding";
  EXPECT_LE(looks_after_stop, 1) << "the encoding went on after the stop";
  ASSERT_EQ(asked.wait_for(kHang), std::future_status::ready);
  EXPECT_NE(asked.get().status, 200) << "a picture was sent after all";
}

}  // namespace
