// panelhost serve through its own HTTP interface: the server runs in-process
// on a free loopback port and is asked what a browser would ask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "util/output_file.h"
#include "serve/json_text.h"
#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "served_panel_file.h"

namespace {

constexpr uint32_t kBatteryToken = 364;
constexpr uint32_t kStarterEvent1 = 66127;
constexpr uint32_t kMagnetoSelector1 = 66400;

class Serve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ostringstream warnings;
    panel_ = new host::serve::LivePanel(GAUGES_DIR, std::string(DEMO_PANEL), false, warnings);
    server_ = new host::serve::PanelServer(*panel_);
    port_ = server_->start(0);
    panel_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete panel_;
  }

  static serve_client::Answer ask(std::string_view method, std::string_view target, std::string_view headers = {}) {
    return serve_client::ask(port_, method, target, headers);
  }
  static int get(const std::string& path) { return ask("GET", path).status; }
  static int post(const std::string& path) { return ask("POST", path).status; }
  // The first picture point of a gauge's rectangle, shifted by (dx, dy) picture pixels.
  static std::string at(const char* gauge, double dx, double dy) {
    for (const host::serve::GaugeInfo& g : panel_->gauges()) {
      if (g.name == gauge) return "x=" + std::to_string(g.rect.x + dx) + "&y=" + std::to_string(g.rect.y + dy);
    }
    ADD_FAILURE() << gauge << " is not shown";
    return "x=-1&y=-1";
  }
  // A clock that stopped fails the test instead of hanging it.
  static void wait_ticks(int count) {
    const uint64_t until = panel_->ticks() + uint64_t(count);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (panel_->ticks() < until) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the clock stopped at tick " << panel_->ticks() << ", waiting for " << until;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static inline host::serve::LivePanel* panel_ = nullptr;
  static inline host::serve::PanelServer* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(Serve, ServesThePageFilesAndNothingElse) {
  for (const char* path : {"/", "/index.html", "/panel.js", "/editor.js", "/panel.css"}) {
    const auto answer = ask("GET", path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_FALSE(answer.body.empty()) << path;
    const auto head = ask("HEAD", path);
    EXPECT_EQ(head.status, 200) << path;
    EXPECT_EQ(head.header("Content-Length"), std::to_string(answer.body.size())) << "HEAD " << path;
  }
  EXPECT_NE(ask("GET", "/").body.find("/panel.js"), std::string::npos);
  EXPECT_EQ(ask("GET", "/panel.css").header("Content-Type"), "text/css; charset=utf-8");

  for (const char* path : {"/nothing", "/../CMakeLists.txt", "/%2e%2e/CMakeLists.txt", "/%2E%2E/%2E%2E/etc/passwd",
                           "/panel.js/../index.html", "/host/serve/page/panel.js", "/api", "/api/state/x", "//panel.js"}) {
    EXPECT_EQ(get(path), 404) << path;
  }
}

// A restarted serve counts its versions from the start again: every answer,
// a refusal too, names the instance the numbers belong to, so a page can
// tell and take the new ones.
TEST_F(Serve, EveryAnswerNamesTheServerInstance) {
  const std::string instance = panel_->instance();
  ASSERT_FALSE(instance.empty());
  const auto state = ask("GET", "/api/state");
  EXPECT_EQ(state.header("X-Instance"), instance);
  EXPECT_EQ(host::serve::Json::parse(state.body).value("instance", ""), instance) << state.body;
  for (const auto& [method, path] : std::vector<std::pair<const char*, const char*>>{
           {"GET", "/panel.png"}, {"GET", "/"}, {"GET", "/nothing"}, {"POST", "/api/state"}, {"GET", "/api/state?after=x"}}) {
    EXPECT_EQ(ask(method, path).header("X-Instance"), instance) << method << " " << path;
  }
}

TEST_F(Serve, AnswersBadRequestsWithTheirOwnStatus) {
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"GET", "/api/tooltip?y=1", 400},             {"GET", "/api/tooltip?x=abc&y=1", 400},
      {"GET", "/api/tooltip?x=1&y=", 400},          {"GET", "/api/tooltip?x=1e400&y=1", 400},
      {"GET", "/api/tooltip?x=nan&y=1", 400},       {"GET", "/api/tooltip?x=12px&y=1", 400},
      {"GET", "/api/tooltip?x=1&y=5e7", 400},       {"POST", "/api/click?x=1&y=2&button=middle", 400},
      {"POST", "/api/press?x=1", 400},              {"POST", "/api/window?index=1.5&visible=1", 400},
      {"POST", "/api/window?index=1&visible=yes", 400}, {"POST", "/api/window?index=-1&visible=1", 400},
      {"POST", "/api/window?index=7&visible=1", 400}, {"POST", "/api/night", 400},
      {"GET", "/api/click?x=1&y=1", 405},           {"POST", "/", 405},
      {"POST", "/api/state", 405},                  {"GET", "/api/release", 405},
      {"GET", "/panel.png?after=-1", 400},          {"GET", "/panel.png?after=x", 400},
      {"GET", "/panel.png?after=1.5", 400},         {"GET", "/panel.png?wait=2", 400},
      {"POST", "/api/night?on=1&colour=red", 400},  {"GET", "/api/layout?x=1", 400},
      {"POST", "/api/edit?window=0", 400},          {"POST", "/api/edit?window=0&set=1", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.method) == "GET" ? get(c.path) : post(c.path), c.status) << c.method << " " << c.path;
  }
  const auto wrong_method = ask("DELETE", "/api/state");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.header("Allow"), "GET, HEAD");
  EXPECT_NE(ask("GET", "/api/tooltip?x=abc&y=1").body.find("'x'"), std::string::npos) << "the answer names the parameter";
  EXPECT_EQ(ask("GET", "/api/tooltip?x=%31%32&y=+1").status, 200) << "parameters are decoded";
  const auto unknown = ask("POST", "/api/click?x=1&y=2&buton=right");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_NE(unknown.body.find("unknown parameter 'buton': /api/click takes x, y, button"), std::string::npos) << unknown.body;
  EXPECT_EQ(get("/index.html?v=2"), 200) << "a page's address may carry a query";
}

TEST_F(Serve, AClickAtAPicturePointFlipsTheBatterySwitch) {
  ASSERT_EQ(post("/api/window?index=1&visible=1"), 200);
  const double before = panel_->with_session([](host::Session& s) { return s.host().tokens().get(kBatteryToken); });
  const auto answer = ask("POST", "/api/click?" + at("switchbank!battery", 20, 45));
  EXPECT_NE(answer.body.find("\"gauge\":\"switchbank!battery\""), std::string::npos) << answer.body;
  EXPECT_NE(answer.body.find("\"answered\":true"), std::string::npos) << answer.body;
  wait_ticks(2);
  const double after = panel_->with_session([](host::Session& s) { return s.host().tokens().get(kBatteryToken); });
  EXPECT_NE(after, before);
  EXPECT_NE(ask("GET", "/api/state").body.find("\"id\":66241"), std::string::npos) << "the click's key event is listed";
  EXPECT_EQ(post("/api/window?index=1&visible=0"), 200);
}

TEST_F(Serve, TheTooltipAtAFuelGaugeReadsGallons) {
  const auto answer = ask("GET", "/api/tooltip?" + at("tankgauges!Left Tip", 50, 50));
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("\"gauge_x\":151,\"gauge_y\":151"), std::string::npos) << "in the gauge's own pixels";
  EXPECT_NE(answer.body.find("Gallons"), std::string::npos) << answer.body;
  EXPECT_NE(ask("GET", "/api/tooltip?x=5&y=5").body.find("\"gauge\":null"), std::string::npos);
}

TEST_F(Serve, AHeldStarterRepeatsUntilReleased) {
  ASSERT_EQ(post("/api/click?" + at("ignitionkeys!engine1", 20, 130)), 200);  // both magnetos on
  wait_ticks(2);
  ASSERT_EQ(post("/api/click?" + at("ignitionkeys!engine1", 60, 130)), 200);
  wait_ticks(2);
  ASSERT_EQ(post("/api/press?" + at("ignitionkeys!engine1", 40, 40)), 200);
  wait_ticks(4);
  ASSERT_EQ(post("/api/release"), 200);
  auto starts = [] {
    uint64_t n = 0;
    for (const auto& logged : panel_->recent_events()) n += logged.event.id == kStarterEvent1 ? logged.count : 0;
    return n;
  };
  const uint64_t held = starts();
  EXPECT_GE(held, 4u);
  wait_ticks(3);
  EXPECT_EQ(starts(), held) << "nothing repeats after the release";
}

TEST_F(Serve, TheEventListKeepsTheNewestFirstAndStaysBounded) {
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(post("/api/click?" + at(i % 2 ? "switchbank!carb heat" : "switchbank!pitot heat", 20, 45)), 200);
  }
  const auto events = panel_->recent_events();
  ASSERT_EQ(events.size(), host::serve::LivePanel::kLoggedEvents);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_GT(events[i - 1].serial, events[i].serial);
}

// A held starter repeats its event every update: one entry counting them,
// which leaves the events before it in the list.
TEST_F(Serve, RepeatedEventsAreOneEntryWithACount) {
  ASSERT_EQ(post("/api/click?" + at("switchbank!carb heat", 20, 45)), 200);
  const uint32_t carb_heat = panel_->recent_events().at(0).event.id;
  panel_->with_session([](host::Session& s) { s.aircraft().on_key_event({kMagnetoSelector1, 3}); });
  ASSERT_EQ(post("/api/press?" + at("ignitionkeys!engine1", 40, 40)), 200);
  wait_ticks(8);
  ASSERT_EQ(post("/api/release"), 200);
  const auto events = panel_->recent_events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].event.id, kStarterEvent1);
  EXPECT_GE(events[0].count, 8u);
  EXPECT_EQ(events[1].event.id, carb_heat) << "carb heat stays right behind it";
  EXPECT_NE(ask("GET", "/api/state").body.find("\"count\":" + std::to_string(events[0].count)), std::string::npos);
  panel_->with_session([](host::Session& s) { s.aircraft().on_key_event({kMagnetoSelector1, 0}); });
}

TEST_F(Serve, ThePictureIsAPngAndANewFrameOnlyWhenItChanges) {
  const auto picture = ask("GET", "/panel.png");
  EXPECT_EQ(picture.header("Content-Type"), "image/png");
  EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Hold the aircraft still (an earlier test may have started an engine, and a
  // running engine burns fuel every update) and let the needles come to rest:
  // then later updates draw the same pixels.
  panel_->with_session([](host::Session& s) { s.aircraft().go_static(); });
  uint64_t frame = panel_->frame().number;
  for (int tries = 0; tries < 300; ++tries) {
    wait_ticks(2);
    const uint64_t now = panel_->frame().number;
    if (now == frame) break;
    frame = now;
  }
  wait_ticks(2);
  EXPECT_EQ(panel_->frame().number, frame) << "later updates, same pixels";
  EXPECT_EQ(get("/panel.png?after=" + std::to_string(frame)), 204) << "nothing new to send";
  EXPECT_EQ(get("/panel.png?after=" + std::to_string(frame - 1)), 200);
  panel_->set_night(true);
  EXPECT_GT(panel_->frame().number, frame);
  panel_->set_night(false);
  panel_->with_session([](host::Session& s) { s.aircraft().go_live(); });
}

// A page kept up by the parts it is sent ends up with the picture's own
// pixels: each part lands where X-Parts says, taken from one under another.
TEST_F(Serve, APageKeptUpByPartsShowsExactlyThePicture) {
  struct Png {
    cairo_surface_t* surface;
    explicit Png(const std::string& bytes) {
      std::string_view rest = bytes;
      surface = cairo_image_surface_create_from_png_stream(
          [](void* closure, unsigned char* data, unsigned int length) {
            auto* from = static_cast<std::string_view*>(closure);
            if (from->size() < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, from->data(), length);
            from->remove_prefix(length);
            return CAIRO_STATUS_SUCCESS;
          },
          &rest);
      cairo_surface_flush(surface);
    }
    ~Png() { cairo_surface_destroy(surface); }
    const uint32_t* row(int y) const {
      return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                               size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
    }
  };
  const auto picture = ask("GET", "/panel.png");
  ASSERT_EQ(picture.status, 200);
  const Png first(picture.body);
  const int width = cairo_image_surface_get_width(first.surface), height = cairo_image_surface_get_height(first.surface);
  std::vector<uint32_t> page(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) std::copy_n(first.row(y), width, page.begin() + ptrdiff_t(y) * width);
  uint64_t frame = std::stoull(picture.header("X-Frame"));

  // Battery and both magnetos on, the starter held: needles move all over the panel.
  panel_->with_session([](host::Session& s) {
    s.host().tokens().set(kBatteryToken, 1);
    s.aircraft().on_key_event({kMagnetoSelector1, 3});
  });
  ASSERT_EQ(post("/api/press?" + at("ignitionkeys!engine1", 40, 40)), 200);
  int parts_answers = 0;
  const auto follow = [&](const std::string& query) {
    const auto answer = ask("GET", "/panel.png?after=" + std::to_string(frame) + query);
    if (answer.status == 204) return false;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("X-Size"), std::to_string(width) + "," + std::to_string(height)) << "no window changed";
    const Png sheet(answer.body);
    const std::string parts = answer.header("X-Parts");
    if (parts.empty()) {
      for (int y = 0; y < height; ++y) std::copy_n(sheet.row(y), width, page.begin() + ptrdiff_t(y) * width);
    } else {
      ++parts_answers;
      std::istringstream list(parts);
      int sheet_y = 0;
      for (std::string part; std::getline(list, part, ';');) {
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(std::sscanf(part.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << parts;
        EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width && y + h <= height) << parts;
        for (int row = 0; row < h; ++row) {
          std::copy_n(sheet.row(sheet_y + row), w, page.begin() + ptrdiff_t(y + row) * width + x);
        }
        sheet_y += h;
      }
      EXPECT_EQ(sheet_y, cairo_image_surface_get_height(sheet.surface)) << parts;
    }
    frame = std::stoull(answer.header("X-Frame"));
    return true;
  };
  for (int i = 0; i < 30; ++i) follow("&wait=1&part=1");
  for (int i = 0; i < 5; ++i) {  // a page a few frames behind gets the parts of them all
    wait_ticks(3);
    follow("&part=1");
  }
  ASSERT_EQ(post("/api/release"), 200);
  // Held still until no new frame comes, then the page and the picture compared.
  panel_->with_session([](host::Session& s) { s.aircraft().go_static(); });
  for (int quiet = 0, tries = 0; quiet < 3 && tries < 300; ++tries) {
    wait_ticks(1);
    quiet = follow("&part=1") ? 0 : quiet + 1;
  }
  const auto last = ask("GET", "/panel.png");
  EXPECT_EQ(last.header("X-Frame"), std::to_string(frame));
  const Png whole(last.body);
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) differing += whole.row(y)[x] != page[size_t(y) * size_t(width) + size_t(x)];
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(parts_answers, 10) << "most answers are parts";
  panel_->with_session([](host::Session& s) {
    s.aircraft().on_key_event({kMagnetoSelector1, 0});
    s.aircraft().go_live();
  });
}

// A page of another site in the same browser may neither drive the panel nor,
// through a name of its own rebound to 127.0.0.1, read it.
TEST_F(Serve, AnswersOnlyItsOwnAddressAndChangesOnlyForItsOwnPage) {
  const std::string port = std::to_string(port_);
  struct Case {
    const char* method;
    const char* target;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"GET", "/api/state", "", 200},
      {"GET", "/api/state", "Host: localhost:" + port + "\r\n", 200},
      {"GET", "/api/state", "Host: rebound.example:" + port + "\r\n", 403},
      {"GET", "/api/state", "Host: 127.0.0.1\r\n", 403},
      {"GET", "/api/state", "Host: 127.0.0.1:1\r\n", 403},
      {"GET", "/panel.png", "Host: 127.0.0.2:" + port + "\r\n", 403},
      {"GET", "/api/state", "Host: 127.0.0.1:" + port + "\r\nHost: rebound.example\r\n", 400},
      {"POST", "/api/night?on=1", "Origin: http://elsewhere.example\r\n", 403},
      {"POST", "/api/night?on=1", "Origin: null\r\n", 403},
      {"POST", "/api/night?on=1", "Origin: http://127.0.0.1:1\r\n", 403},
      {"POST", "/api/night?on=1", "Origin: https://127.0.0.1:" + port + "\r\n", 403},
      {"POST", "/api/night?on=1", "Origin: http://localhost:" + port + "\r\n", 403},
      {"POST", "/api/press?x=1&y=1", "Origin: http://elsewhere.example\r\n", 403},
      {"POST", "/api/release", "Host: rebound.example:" + port + "\r\nOrigin: http://rebound.example:" + port + "\r\n", 403},
      {"GET", "/api/state", "Origin: http://elsewhere.example\r\n", 200},  // the browser keeps the answer from that page
      {"GET", "/panel.png", "Sec-Fetch-Site: cross-site\r\n", 200},
      // A tooltip runs the gauge's own code: as guarded as a click.
      {"GET", "/api/tooltip?x=1&y=1", "Origin: http://elsewhere.example\r\n", 403},
      {"GET", "/api/tooltip?x=1&y=1", "Sec-Fetch-Site: cross-site\r\n", 403},
      {"POST", "/api/night?on=1", "Sec-Fetch-Site: same-site\r\n", 403},
      {"GET", "/api/tooltip?x=1&y=1", "Sec-Fetch-Site: same-origin\r\n", 200},
      {"GET", "/api/tooltip?x=1&y=1", "Sec-Fetch-Site: none\r\n", 200},
  };
  for (const Case& c : cases) {
    const auto answer = ask(c.method, c.target, c.headers);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target << " with " << c.headers;
    if (c.status == 403) {
      EXPECT_NE(answer.body.find("refused"), std::string::npos) << answer.body;
    }
  }
  EXPECT_FALSE(panel_->night()) << "no refused request changed anything";
  const auto nameless = serve_client::round_trip(port_, "GET /api/state HTTP/1.0\r\n\r\n");
  EXPECT_EQ(nameless.status, 403);
  EXPECT_NE(nameless.body.find("names no Host"), std::string::npos) << nameless.body;

  const std::string own = "Origin: http://127.0.0.1:" + port + "\r\n";
  EXPECT_EQ(ask("POST", "/api/night?on=1", own).status, 200) << "the page itself";
  EXPECT_TRUE(panel_->night());
  EXPECT_EQ(ask("POST", "/api/night?on=0", "Host: localhost:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n").status, 200);
  EXPECT_FALSE(panel_->night());
}

// A press lasts while the page renews it; one it stops renewing (a page
// closed, a network gone) lapses instead of repeating for ever.
TEST_F(Serve, ARenewedPressStaysHeldAndAnAbandonedOneLapses) {
  using namespace std::chrono_literals;
  panel_->set_press_lease(300ms);
  auto newest_start = [] {
    for (const auto& logged : panel_->recent_events()) {
      if (logged.event.id == kStarterEvent1) return logged.serial;
    }
    return uint64_t(0);
  };
  // Both magnetos on, or the starter sends nothing.
  panel_->with_session([](host::Session& s) { s.aircraft().on_key_event({kMagnetoSelector1, 3}); });
  wait_ticks(2);
  ASSERT_EQ(post("/api/press?" + at("ignitionkeys!engine1", 40, 40)), 200);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(100ms);
    EXPECT_NE(ask("POST", "/api/hold").body.find("\"held\":true"), std::string::npos) << "renewed in time";
  }
  const uint64_t renewed = newest_start();
  wait_ticks(2);
  EXPECT_GT(newest_start(), renewed) << "a second after the press it still repeats";

  std::this_thread::sleep_for(600ms);  // twice the lease, without renewing
  const uint64_t lapsed = newest_start();
  wait_ticks(4);
  EXPECT_EQ(newest_start(), lapsed) << "nothing repeats after the press lapsed";
  EXPECT_NE(ask("POST", "/api/hold").body.find("\"held\":false"), std::string::npos) << "a lapsed press is not renewed";
  panel_->set_press_lease(host::serve::LivePanel::kPressLease);
}

TEST(JsonText, PassesUtf8AndReplacesWhatIsNot) {
  struct Case {
    std::string text, json;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\xC3\x9C" "berkopf 20\xC2\xB0", "\"\xC3\x9C" "berkopf 20\xC2\xB0\""},  // Überkopf 20°
      {"\xE2\x82\xAC \xF0\x9F\x9B\xA9", "\"\xE2\x82\xAC \xF0\x9F\x9B\xA9\""},      // three and four bytes
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {std::string("a\0b\n\x1f\x7f", 6), "\"a\\u0000b\\n\\u001f\x7f\""},
      {"\xFF", "\"" + fffd + "\""},                                       // never in UTF-8
      {"\xDC" "berkopf", "\"" + fffd + "berkopf\""},                      // Latin-1
      {"\xC0\xAF", "\"" + fffd + fffd + "\""},                            // overlong '/'
      {"\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},                 // overlong, three bytes
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},                 // a surrogate
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},      // past U+10FFFF
      {"x\xE2\x82", "\"x" + fffd + "\""},                                 // cut short at the end
      {"\xE2\x82" "A", "\"" + fffd + "A\""},                              // cut short by ASCII
      {"\x80", "\"" + fffd + "\""},                                       // a lone continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(host::serve::json_text(c.text), c.json) << c.text;
}

// The local addresses of the sockets listening on `port`, from the kernel's
// own table: "127.0.0.1", "0.0.0.0", or "IPv6 HEX" for an IPv6 socket.
std::vector<std::string> listening_addresses(int port) {
  std::vector<std::string> addresses;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const size_t colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
      const std::string address = local.substr(0, colon);
      if (address.size() != 8) {
        addresses.push_back("IPv6 " + address);
        continue;
      }
      in_addr bound{};
      bound.s_addr = uint32_t(std::stoul(address, nullptr, 16));  // as the kernel holds it, in network order
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &bound, text, sizeof text);
      addresses.push_back(text);
    }
  }
  return addresses;
}

// Only the loopback interface listens: the one socket on the port is bound to
// 127.0.0.1, whatever addresses this machine has.
TEST_F(Serve, ListensOnLoopbackOnly) {
  EXPECT_EQ(get("/api/state"), 200);
  EXPECT_EQ(listening_addresses(port_), std::vector<std::string>{"127.0.0.1"});
  host::serve::PanelServer second(*panel_);
  try {
    second.start(port_);
    ADD_FAILURE() << "a port in use is shared";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << "the reason is given: " << e.what();
  }
}

// A held answer is woken by no thread that holds the panel: whatever the
// wake does (here: another thread reading the panel) goes ahead at once.
TEST_F(Serve, AWaiterIsWokenWithNoLockOfThePanelHeld) {
  std::promise<bool> woken;
  panel_->when_changed(host::serve::Watch::State, panel_->state_version(), std::chrono::seconds(5), [&woken] {
    auto read = std::make_shared<std::promise<void>>();
    std::future<void> done = read->get_future();
    std::thread([read] {
      panel_->ticks();
      read->set_value();
    }).detach();
    woken.set_value(done.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
  });
  panel_->set_night(true);
  EXPECT_TRUE(woken.get_future().get()) << "the panel stayed locked while the waiter was woken";
  panel_->set_night(false);
}

// An update that throws is shown in the page, like a failed reload, and the
// clock goes on: the process does not end, and once updates work again the
// message goes.
TEST_F(Serve, AFailingUpdateIsShownAndTheClockGoesOn) {
  struct Failing : host::Simulation {
    void on_key_event(const host::KeyEvent&) override {}
    void on_tick() override { throw std::runtime_error("the aircraft broke down"); }
  } failing;
  panel_->with_session([&](host::Session& s) { s.host().set_simulation(&failing); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string state;
  while (state.find("updating the panel failed: the aircraft broke down") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    state = ask("GET", "/api/state").body;
  }
  EXPECT_NE(state.find("updating the panel failed: the aircraft broke down"), std::string::npos) << state;
  panel_->with_session([](host::Session& s) { s.host().set_simulation(&s.aircraft()); });
  wait_ticks(2);
  EXPECT_NE(ask("GET", "/api/state").body.find("\"error\":\"\""), std::string::npos) << "the message goes";
}

// Removing a panel's gauges kills each on its own host, as module code: a
// kill that calls back reaches the host the gauge lives on, even while
// another host is the active one.
TEST(ServeReload, AGaugeTakenOffIsKilledOnItsOwnHost) {
  host::PanelHost own(GAUGES_DIR);
  own.place("switchbank", "battery");
  const host::PanelHost other(GAUGES_DIR);  // the newest host is the active one
  own.remove_gauges(false);
  ASSERT_FALSE(own.frame_calls().empty());
  EXPECT_EQ(own.frame_calls().back().operation, "kill");
  EXPECT_TRUE(other.frame_calls().empty());
}

}  // namespace

// A panel file of its own, watched, edited and saved while it runs.
class ServeEditing : public ServedPanelFile {
 protected:
  static constexpr const char* kPanel =
      "// trainer panel, placed by hand\r\n"
      "[Window Titles]\r\n"
      "Window00=Main\r\n"
      "\r\n"
      "[Window00]\r\n"
      "size_mm=400,200\r\n"
      "visible=1\r\n"
      "\r\n"
      "gauge00=tachometer!engine1, 10, 10, 150   // the big one\r\n"
      "gauge01=switchbank!battery,200,20,40,60\r\n";

  ServeEditing() : ServedPanelFile("serve_editing") {}
  void SetUp() override { start(kPanel); }
  void start(const std::string& text) { serve(text, std::chrono::milliseconds(50)); }

  // Waits up to three seconds for the answer at `target` to contain `text`.
  bool shows(const std::string& target, const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
      if (ask("GET", target).body.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The size of the picture served now, as "WIDTH,HEIGHT".
  std::string picture_size() const {
    const auto answer = ask("GET", "/panel.png");
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.header("X-Size");
  }
  double token(uint32_t id) const {
    return panel_->with_session([id](host::Session& s) { return s.host().tokens().get(id); });
  }
};

TEST_F(ServeEditing, AChangedFileIsShownWithinSecondsAndTheAircraftRunsOn) {
  // Engine 1 running, the battery on: the state a reload must not lose.
  const bool running = panel_->with_session([](host::Session& s) {
    s.host().tokens().set(kBatteryToken, 1);
    s.aircraft().on_key_event({kMagnetoSelector1, 3});
    for (int i = 0; i < 400 && !s.aircraft().running(0); ++i) {
      s.aircraft().on_key_event({kStarterEvent1, 0});
      s.host().tick();
    }
    return s.aircraft().running(0);
  });
  ASSERT_TRUE(running);
  EXPECT_NE(ask("GET", "/api/layout").body.find("\"placed\":{\"x\":10,\"y\":10,\"width\":150"), std::string::npos);

  std::string moved = kPanel;
  moved.replace(moved.find("10, 10, 150"), 11, "30, 40, 150");
  moved += "gauge02=nosuchmodule!dial, 300, 10\r\n";
  write(moved);
  EXPECT_TRUE(shows("/api/layout", "\"placed\":{\"x\":30,\"y\":40,\"width\":150")) << "the moved gauge";
  EXPECT_TRUE(shows("/api/state", "nosuchmodule.gau")) << "the new warning is shown";
  EXPECT_TRUE(panel_->with_session([](host::Session& s) { return s.aircraft().running(0); })) << "the engine runs on";
  EXPECT_EQ(token(kBatteryToken), 1) << "the switch stays where it was";
}

TEST_F(ServeEditing, AFileThatNoLongerReadsKeepsTheLastGoodPanel) {
  std::filesystem::rename(path_, path_ + ".away");
  EXPECT_TRUE(shows("/api/state", "the panel as last loaded stays"));
  EXPECT_NE(ask("GET", "/api/layout").body.find("tachometer!engine1"), std::string::npos) << "still on screen";
  std::string moved = kPanel;
  moved.replace(moved.find("10, 10, 150"), 11, "20, 10, 150");
  write(moved);
  EXPECT_TRUE(shows("/api/layout", "\"placed\":{\"x\":20,"));
  EXPECT_TRUE(shows("/api/state", "\"error\":\"\""));
}

TEST_F(ServeEditing, SaveWritesOnlyTheEditedLinesAndKeepsTheOriginalOnce) {
  auto answer = ask("POST", "/api/edit?window=0&set=1&value=switchbank!battery,%20210,%2020,%2040,%2060");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_NE(ask("GET", "/api/layout").body.find("\"placed\":{\"x\":210,"), std::string::npos) << "shown before it is saved";
  EXPECT_EQ(read(path_), kPanel) << "nothing written before the save";
  answer = ask("POST", "/api/save");
  ASSERT_EQ(answer.status, 200) << answer.body;
  std::string expected = kPanel;
  expected.replace(expected.find("battery,200,"), 12, "battery,210,");  // in the line's own style
  EXPECT_EQ(read(path_), expected);
  EXPECT_EQ(read(path_ + ".bak"), kPanel);

  ASSERT_EQ(ask("POST", "/api/edit?window=0&add=lubepress!oil_pressure,%20250,%20100").status, 200);
  ASSERT_EQ(ask("POST", "/api/undo").status, 200);
  EXPECT_EQ(ask("GET", "/api/layout").body.find("lubepress"), std::string::npos) << "undone";
  ASSERT_EQ(ask("POST", "/api/redo").status, 200);
  EXPECT_NE(ask("GET", "/api/layout").body.find("lubepress!oil_pressure"), std::string::npos) << "redone";
  ASSERT_EQ(ask("POST", "/api/save").status, 200);
  EXPECT_EQ(read(path_), expected + "gauge02=lubepress!oil_pressure,250,100\r\n");
  EXPECT_EQ(read(path_ + ".bak"), kPanel) << "the second save keeps the first backup";
}

TEST_F(ServeEditing, TheServerRefusesBadEditsAndASaveOverAChangedFile) {
  struct Case {
    const char* target;
    int status;
  };
  const Case cases[] = {
      {"/api/edit?window=0&set=1&value=switchbank!battery,%20999999999,%2020", 400},
      {"/api/edit?window=0&set=1&value=switchbank!battery,%20abc,%2020", 400},
      {"/api/edit?window=0&set=1&value=switchbank!battery,%2010,%2020,%20-5", 400},
      {"/api/edit?window=0&set=1&value=switchbank!battery%20//%20x,%2010,%2020", 400},
      {"/api/edit?window=0&set=1&value=", 400},
      {"/api/edit?window=0&set=1.5&value=switchbank!battery,%2010,%2020", 400},
      {"/api/edit?window=0&set=10000&value=switchbank!battery,%2010,%2020", 400},
      {"/api/edit?window=64&set=1&value=switchbank!battery,%2010,%2020", 400},
      {"/api/edit?window=5&set=1&value=switchbank!battery,%2010,%2020", 400},
      {"/api/edit?window=0", 400},
      {"/api/edit?window=0&remove=1&version=999", 409},
      {"/api/undo", 409},
      {"/api/redo", 409},
  };
  for (const Case& c : cases) {
    const auto answer = ask("POST", c.target);
    EXPECT_EQ(answer.status, c.status) << c.target << ": " << answer.body;
  }
  EXPECT_EQ(read(path_), kPanel);
  EXPECT_NE(ask("GET", "/api/layout").body.find("\"placed\":{\"x\":200,"), std::string::npos) << "nothing changed";

  ASSERT_EQ(ask("POST", "/api/edit?window=0&remove=0").status, 200);
  const std::string theirs = std::string(kPanel) + "gauge02=switchbank!avionics, 250, 20, 40, 60\r\n";
  write(theirs);
  EXPECT_TRUE(shows("/api/state", "\"changed_on_disk\":true"));
  const auto refused = ask("POST", "/api/save");
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.body.find("changed on disk"), std::string::npos) << refused.body;
  EXPECT_EQ(read(path_), theirs) << "the other edit is kept";
  EXPECT_FALSE(std::filesystem::exists(path_ + ".bak"));
  ASSERT_EQ(ask("POST", "/api/revert").status, 200);
  EXPECT_NE(ask("GET", "/api/layout").body.find("switchbank!avionics"), std::string::npos) << "the file as it is now";
  // The history starts afresh: no undo brings back the text from before the other program's edit.
  EXPECT_EQ(ask("POST", "/api/undo").status, 409);
  EXPECT_EQ(ask("POST", "/api/save").status, 200);
  EXPECT_EQ(read(path_), theirs);
}

// The same bytes written again (a touch, a checkout) are no change: the
// page's edits stay, its version holds, and Save is not refused.
TEST_F(ServeEditing, TouchingTheFileWhileEditedChangesNothing) {
  ASSERT_EQ(ask("POST", "/api/edit?window=0&set=1&value=switchbank!battery,%20210,%2020").status, 200);
  const uint64_t version = panel_->status().version;
  write(kPanel);
  std::filesystem::last_write_time(path_, std::filesystem::last_write_time(path_) + std::chrono::seconds(5));
  panel_->check_files();  // two looks: a file is read once it has stayed as it is from one to the next
  panel_->check_files();
  const host::serve::PanelStatus status = panel_->status();
  EXPECT_FALSE(status.changed_on_disk);
  EXPECT_EQ(status.version, version);
  const auto answer =
      ask("POST", "/api/edit?window=0&set=1&value=switchbank!battery,%20220,%2020&version=" + std::to_string(version));
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(ask("POST", "/api/save").status, 200);
  EXPECT_NE(read(path_).find("battery,220,20\r\n"), std::string::npos);
}

// The file is written with the panel running: the clock and requests do not
// wait for the disk.
TEST_F(ServeEditing, SavingLeavesThePanelRunning) {
  ASSERT_EQ(ask("POST", "/api/edit?window=0&set=1&value=switchbank!battery,%20210,%2020").status, 200);
  std::future<uint64_t> ticks;
  bool answered = false;
  host::set_file_step_hook([&](host::FileStep, const std::string&) {
    if (!ticks.valid()) {
      ticks = std::async(std::launch::async, [this] { return panel_->ticks(); });
      answered = ticks.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    }
    return 0;
  });
  const auto saved = ask("POST", "/api/save");
  host::set_file_step_hook(nullptr);
  EXPECT_EQ(saved.status, 200) << saved.body;
  EXPECT_TRUE(answered) << "the panel waited for the disk";
}

// A picture past what can be drawn (windows side by side wider than 16384
// pixels) is refused with a message in the page; the last picture stays, the
// server serves on, and hiding a window draws again.
TEST_F(ServeEditing, APictureTooLargeIsRefusedAndTheServerServesOn) {
  start("[Window00]\nsize_mm=9000,100\nvisible=1\n[Window01]\nsize_mm=9000,100\nvisible=1\n");
  EXPECT_EQ(picture_size(), "1,1") << "nothing was drawn yet";
  EXPECT_TRUE(shows("/api/state", "18012 x 100 pixels, more than 16384 a side")) << ask("GET", "/api/state").body;
  ASSERT_EQ(ask("POST", "/api/window?index=1&visible=0").status, 200);
  EXPECT_EQ(picture_size(), "9000,100");
  EXPECT_TRUE(shows("/api/state", "\"error\":\"\""));
  ASSERT_EQ(ask("POST", "/api/window?index=1&visible=1").status, 200);
  EXPECT_EQ(picture_size(), "9000,100") << "the last picture stays";
  EXPECT_TRUE(shows("/api/state", "hide some windows"));
  ASSERT_EQ(ask("POST", "/api/window?index=1&visible=0").status, 200);
  EXPECT_EQ(picture_size(), "9000,100");
  EXPECT_TRUE(shows("/api/state", "\"error\":\"\"")) << "drawn again, nothing to say";
}

// The palette comes from the module files as they are on disk: no module is
// loaded (none runs its code) to list what it offers.
TEST_F(ServeEditing, ThePaletteListsEveryGaugeWithoutLoadingAModule) {
  const auto loaded = [this] { return panel_->with_session([](host::Session& s) { return s.host().module_paths().size(); }); };
  const size_t before = loaded();
  const auto answer = ask("GET", "/api/palette");
  ASSERT_EQ(answer.status, 200);
  for (const char* entry : {"{\"module\":\"tankgauges\",\"gauge\":\"Left Main\",\"default_width\":80}",
                            "{\"module\":\"switchbank\",\"gauge\":\"battery\",\"default_width\":20}",
                            "{\"module\":\"ignitionkeys\",\"gauge\":\"engine4\",\"default_width\":85}"}) {
    EXPECT_NE(answer.body.find(entry), std::string::npos) << entry;
  }
  EXPECT_EQ(loaded(), before);
}

// A module file rebuilt while the panel runs is loaded anew, its gauges placed
// again, and the aircraft's switches stay where they were.
TEST(ServeModuleReload, ARebuiltModuleIsLoadedAgain) {
  const auto folder = std::filesystem::path(testing::TempDir()) / ("serve_modules_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "gauges");
  const auto module = folder / "gauges" / "switchbank.gau";
  std::filesystem::copy_file(std::filesystem::path(GAUGES_DIR) / "switchbank.gau", module);
  const std::string panel = (folder / "panel.cfg").string();
  std::ofstream(panel) << "[Window00]\nsize_mm=100,80\ngauge00=switchbank!battery, 10, 10, 40, 60\n";
  std::ostringstream warnings;
  host::serve::LivePanelOptions options;
  options.watch_period = std::chrono::milliseconds(0);  // looked at by the test itself
  host::serve::LivePanel live((folder / "gauges").string(), panel, false, warnings, options);
  live.with_session([](host::Session& s) { s.host().tokens().set(kBatteryToken, 1); });
  const uint64_t version = live.status().version;

  // Replaced as a build does: a new file renamed over the old one.
  std::filesystem::copy_file(std::filesystem::path(GAUGES_DIR) / "switchbank.gau", module.string() + ".new");
  std::filesystem::last_write_time(module.string() + ".new", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  std::filesystem::rename(module.string() + ".new", module);
  live.check_files();
  EXPECT_EQ(live.status().version, version) << "a file just changed may still be being written";
  live.check_files();
  const uint64_t reloaded = live.status().version;
  EXPECT_GT(reloaded, version) << "unchanged since the look before: loaded again";
  EXPECT_TRUE(live.status().warnings.empty());
  ASSERT_EQ(live.gauges().size(), 1u);
  EXPECT_EQ(live.gauges()[0].name, "switchbank!battery");
  EXPECT_EQ(live.with_session([](host::Session& s) { return s.host().tokens().get(kBatteryToken); }), 1);
  const auto result = live.click(live.gauges()[0].rect.x + 20, live.gauges()[0].rect.y + 45, false);
  EXPECT_TRUE(result.answered) << "the gauge of the new module answers";
  live.check_files();
  EXPECT_EQ(live.status().version, reloaded) << "nothing changed since";
  std::filesystem::remove_all(folder);
}

namespace {

// An aircraft folder of its own for watching files fail and come back: the
// panel places a gauge of its own module file over a background, and the
// aircraft.cfg beside it has one engine. The files are looked at only when
// the test says so.
class ServeWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) / ("serve_watch_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "panel");
    std::filesystem::create_directories(folder_ / "gauges");
    replace("gauges/switchbank.gau", module_bytes());
    replace("panel/face.bmp", bitmap());
    replace("aircraft.cfg", aircraft(1));
    replace("panel/panel.cfg", "[Window00]\nsize_mm=100,80\nfile=face.bmp\ngauge00=switchbank!battery, 10, 10, 40, 60\n");
  }
  void TearDown() override {
    live_.reset();
    std::filesystem::remove_all(folder_);
  }
  void start(std::string aircraft = {}) {
    std::ostringstream warnings;
    host::serve::LivePanelOptions options;
    options.aircraft = std::move(aircraft);
    options.watch_period = std::chrono::milliseconds(0);
    live_ = std::make_unique<host::serve::LivePanel>(path("gauges"), path("panel/panel.cfg"), false, warnings, options);
  }

  std::string path(const std::string& relative) const { return (folder_ / relative).string(); }
  // Written beside and renamed over, as editors and builds do; nullopt removes the file.
  void replace(const std::string& relative, const std::optional<std::string>& bytes) const {
    if (!bytes) {
      std::filesystem::remove(folder_ / relative);
      return;
    }
    const std::string temporary = path(relative) + ".new";
    std::ofstream(temporary, std::ios::binary) << *bytes;
    std::filesystem::rename(temporary, folder_ / relative);
  }
  // Two looks: a change is loaded once it has stayed as it is from one look to the next.
  void look() {
    live_->check_files();
    live_->check_files();
  }

  static std::string module_bytes() {
    std::ifstream in(std::string(GAUGES_DIR) + "/switchbank.gau", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A 2 x 2 picture at 24 bits, grey.
  static std::string bitmap() {
    std::string bytes = "BM";
    const auto word = [&bytes](uint32_t value, int size) {
      for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xff);
    };
    word(70, 4), word(0, 4), word(54, 4);  // file size, reserved, where the pixels start
    word(40, 4), word(2, 4), word(2, 4), word(1, 2), word(24, 2), word(0, 4), word(16, 4), word(2835, 4), word(2835, 4),
        word(0, 4), word(0, 4);
    return bytes + std::string(16, '\x60');  // two rows of two pixels, each row padded to 8 bytes
  }
  static std::string aircraft(int engines) {
    std::string text = "[GeneralEngineData]\r\nengine_type=0\r\n";
    for (int i = 0; i < engines; ++i) text += "Engine." + std::to_string(i) + "=-2.0, 0, 0\r\n";
    return text + "[fuel]\r\nLeftMain=-3, -8, 1, 26.0, 0.5\r\n";
  }
  int engines() { return live_->with_session([](host::Session& s) { return s.aircraft().spec().engines; }); }

  std::filesystem::path folder_;
  std::unique_ptr<host::serve::LivePanel> live_;
};

// A file the panel names that failed to load (or went away) is still
// watched: putting a good one in its place loads it.
TEST_F(ServeWatch, AFileThatFailedIsWatchedUntilAGoodOneIsBack) {
  struct Case {
    const char* what;
    const char* file;
    std::optional<std::string> bad, good;
    std::function<bool()> loaded_good;
  };
  const Case cases[] = {
      {"module", "gauges/switchbank.gau", "not a module", module_bytes(),
       [this] { return live_->gauges().size() == 1 && !live_->gauges()[0].missing; }},
      {"background", "panel/face.bmp", "not a picture", bitmap(),
       [this] { return live_->status().warnings.empty(); }},
      {"aircraft.cfg", "aircraft.cfg", std::nullopt, aircraft(2), [this] { return engines() == 2; }},
  };
  for (const Case& c : cases) {
    SetUp();
    start();
    ASSERT_TRUE(live_->status().warnings.empty() && live_->gauges().size() == 1 && engines() == 1) << "as written";
    replace(c.file, c.bad);
    look();
    EXPECT_FALSE(c.loaded_good()) << c.what << ": the broken file was not loaded";
    replace(c.file, c.good);
    look();
    EXPECT_TRUE(c.loaded_good()) << c.what << ": the good file put back was not loaded";
    live_.reset();
  }
}

// A FIFO where the panel file or the aircraft.cfg given was is never opened:
// opening it would block until some program writes it. The panel stays as
// it was, and the page says why.
TEST_F(ServeWatch, AFifoInPlaceOfAFileIsRefusedUnread) {
  struct Case {
    const char* what;
    const char* file;
  };
  for (const Case& c : {Case{"panel file", "panel/panel.cfg"}, Case{"aircraft.cfg given", "aircraft.cfg"}}) {
    SetUp();
    start(path("aircraft.cfg"));
    const std::string fifo = path(c.file) + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::rename(fifo, path(c.file));
    // Should the watcher open it after all, a writer lets it go on after a while.
    std::atomic<bool> looked = false;
    std::thread unblock([&] {
      for (int i = 0; i < 1000 && !looked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (looked) return;
      const int fd = ::open(path(c.file).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    look();
    looked = true;
    unblock.join();
    EXPECT_NE(live_->status().error.find(path(c.file) + ": a FIFO, not a regular file"), std::string::npos)
        << c.what << ": " << live_->status().error;
    EXPECT_EQ(live_->gauges().size(), 1u) << c.what << ": the panel as it was";
    live_.reset();
  }
  // Nor is one read when serving starts.
  SetUp();
  ASSERT_EQ(mkfifo(path("given.cfg").c_str(), 0600), 0);
  EXPECT_THROW(start(path("given.cfg")), host::PanelError);
}

// A panel of popups only opens on all of them, as render draws it, not on an
// empty picture; windows after the gap in the numbering stay out.
TEST(ServeOpening, APanelOfPopupsOnlyOpensOnEveryPopup) {
  std::ostringstream warnings;
  host::serve::LivePanelOptions options;
  options.watch_period = std::chrono::milliseconds(0);
  host::serve::LivePanel panel(GAUGES_DIR, TEST_DATA_DIR "/aircraft/airplanes/Heron 2/Panel.IFR/Panel.CFG", false,
                               warnings, options);
  std::vector<int> shown;
  for (const host::serve::WindowInfo& window : panel.windows()) {
    if (window.visible) shown.push_back(window.index);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
  EXPECT_NE(warnings.str().find("no window is visible at load: showing the 3 hidden ones"), std::string::npos)
      << warnings.str();
  EXPECT_GT(panel.frame().width, 1);
}

}  // namespace
