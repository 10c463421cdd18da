// What one client of panelhost serve may cost the others: requests too large,
// malformed, slow or never finished, connections by the hundred, and a stop
// while a slow client is connected. The server runs in-process on a free
// loopback port; the clients are raw sockets, so they send exactly what a
// careless or hostile one would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "serve/serve_command.h"
#include "serve/server_threads.h"
#include "serve_client.h"

namespace {

using namespace std::chrono_literals;
using serve_client::Socket;

class ServeLimits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ostringstream warnings;
    panel_ = new host::serve::LivePanel(GAUGES_DIR, std::string(DEMO_PANEL), false, warnings);
    panel_->start();
  }
  static void TearDownTestSuite() { delete panel_; }

  // A server of its own for each test, with the limits it needs.
  int serve(host::serve::ServerLimits limits = {}) {
    server_ = std::make_unique<host::serve::PanelServer>(*panel_, limits);
    return server_->start(0);
  }

  static inline host::serve::LivePanel* panel_ = nullptr;
  std::unique_ptr<host::serve::PanelServer> server_;
};

std::string fields(int count, size_t value_length = 8) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "X-Field-" + std::to_string(i) + ": " + std::string(value_length, 'v') + "\r\n";
  return text;
}

TEST_F(ServeLimits, RefusesRequestsLargerThanItsBounds) {
  const int port = serve();
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    const char* says;
  };
  const std::string post = "POST /api/release HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
  const Case cases[] = {
      {"60 fields", serve_client::request(port, "GET", "/api/state", fields(60)), 200, ""},
      {"65 fields", serve_client::request(port, "GET", "/api/state", fields(65)), 431, "header fields; at most 64 are read"},
      {"a 9 kB field", serve_client::request(port, "GET", "/api/state", fields(1, 9000)), 431, "longer than 8192 bytes"},
      {"a 9 kB target", serve_client::request(port, "GET", "/api/state?x=" + std::string(9000, '1')), 431, "8192 bytes"},
      {"200 kB of fields", serve_client::request(port, "GET", "/api/state", fields(4000, 40)), 431, "8192 bytes"},
      {"a body within bounds", post + "Content-Length: 100\r\n\r\n" + std::string(100, 'b'), 200, ""},
      {"a 5 kB body", post + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'b'), 413, "longer than 4096 bytes"},
      {"a 199 MB body announced", post + "Content-Length: 199000000\r\n\r\n", 413, "longer than 4096 bytes"},
      {"5 kB in chunks", post + "Transfer-Encoding: chunked\r\n\r\n" + [] {
         std::string chunks;
         for (int i = 0; i < 5; ++i) chunks += "3e8\r\n" + std::string(1000, 'c') + "\r\n";
         return chunks + "0\r\n\r\n";
       }(),
       413, "longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    const auto answer = serve_client::round_trip(port, c.bytes);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_NE(answer.body.find(c.says), std::string::npos) << c.what << ": " << answer.body;
  }
}

// What the server keeps of a request is bounded, so a client that keeps
// sending is cut off: it cannot push 64 MB of header or body into the server.
TEST_F(ServeLimits, AClientThatKeepsSendingIsCutOff) {
  const int port = serve();
  const std::string megabyte_of_fields = fields(20000, 40);
  const std::string megabyte_of_chunks = [] {
    std::string chunks;
    for (int i = 0; i < 256; ++i) chunks += "1000\r\n" + std::string(4096, 'c') + "\r\n";
    return chunks;
  }();
  struct Case {
    const char* what;
    std::string start, repeated;
  };
  const Case cases[] = {
      {"header", "GET /api/state HTTP/1.1\r\n", megabyte_of_fields},
      {"body", serve_client::request(port, "POST", "/api/release", "Transfer-Encoding: chunked\r\n"), megabyte_of_chunks},
  };
  for (const Case& c : cases) {
    Socket socket(port);
    ASSERT_TRUE(socket.send(c.start)) << c.what;
    int megabytes = 0;
    while (megabytes < 64 && socket.send(c.repeated)) ++megabytes;
    EXPECT_LT(megabytes, 64) << c.what << ": the server took everything";
    EXPECT_EQ(serve_client::ask(port, "GET", "/api/state").status, 200) << "and still answers others";
  }
}

TEST_F(ServeLimits, SaysWhatIsWrongWithAMalformedRequest) {
  const int port = serve();
  const std::string post = "POST /api/release HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Case {
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {post + "Content-Length: -1\r\n\r\n", "Content-Length"},
      {post + "Content-Length: 12abc\r\n\r\n", "Content-Length"},
      {post + "Content-Length: 99999999999999999999999\r\n\r\n", "Content-Length"},
      {post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", "Content-Length"},
      {post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", "chunked body is malformed"},
      {post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX0\r\n\r\n", "chunked body is malformed"},
      {post + "Transfer-Encoding: gzip\r\n\r\n", "Transfer-Encoding"},
      {"GET /api/state HTTP/9.9\r\nHost: x\r\n\r\n", "HTTP version"},
      {"G(T /api/state HTTP/1.1\r\nHost: x\r\n\r\n", "method"},
      {"GET /api/state HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", "header field's name"},
  };
  for (const Case& c : cases) {
    const auto answer = serve_client::round_trip(port, c.bytes);
    EXPECT_EQ(answer.status, 400) << c.bytes;
    EXPECT_NE(answer.body.find(c.says), std::string::npos) << c.bytes << "\nanswered: " << answer.body;
  }
}

// Slow and idle connections wait on their own: others are answered meanwhile.
TEST_F(ServeLimits, SlowAndIdleClientsHoldUpNoOne) {
  const int port = serve();
  std::vector<std::unique_ptr<Socket>> idle, slow;
  for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<Socket>(port));
  for (int i = 0; i < 10; ++i) {
    slow.push_back(std::make_unique<Socket>(port));
    slow.back()->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    for (auto& s : slow) s->send("X-Slow: " + std::to_string(round) + "\r\n");
    EXPECT_EQ(serve_client::ask(port, "GET", "/api/state").status, 200) << "round " << round;
  }
  // Several on one connection, the second sent before the first is answered.
  Socket kept(port);
  const std::string kept_alive = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  kept.send(kept_alive + kept_alive + serve_client::request(port, "GET", "/panel.css"));
  std::string received = kept.receive_all();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(serve_client::take_answer(received).status, 200) << "answer " << i;
}

// The time to send a request is bounded as a whole: trickling it a byte at a
// time does not stretch it.
TEST_F(ServeLimits, ARequestMustArriveWithinItsTime) {
  host::serve::ServerLimits limits;
  limits.request_time = 300ms;
  const int port = serve(limits);
  struct Case {
    const char* what;
    std::string sent;
    bool trickles;
    int status;  // -1: closed without an answer
  };
  const Case cases[] = {
      {"nothing sent", "", false, -1},
      {"half a request", "GET /api/state HTTP/1.1\r\nHost: 1", false, 408},
      {"a byte every 50 ms", "GET /api/state HTTP/1.1\r\n", true, 408},
  };
  for (const Case& c : cases) {
    Socket socket(port);
    socket.send(c.sent);
    std::atomic<bool> answered = false;
    std::thread trickle([&] {
      while (c.trickles && !answered && socket.send("X")) std::this_thread::sleep_for(50ms);
    });
    std::string received = socket.receive_all();
    answered = true;
    trickle.join();
    EXPECT_TRUE(socket.closed()) << c.what << ": the connection stayed open";
    const auto answer = serve_client::take_answer(received);
    EXPECT_EQ(answer.status, c.status) << c.what;
    if (c.status == 408) {
      EXPECT_NE(answer.body.find("within 0.3 s"), std::string::npos) << answer.body;
    }
  }
  // A kept-alive connection gets the same time for its next request.
  Socket kept(port);
  kept.send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  std::string received = kept.receive_all();
  EXPECT_EQ(serve_client::take_answer(received).status, 200);
  EXPECT_TRUE(kept.closed());
}

// At the connection limit a newcomer is still answered: the connection that
// has waited the longest for a request of its own makes room.
TEST_F(ServeLimits, AtTheConnectionLimitTheLongestIdleMakesRoom) {
  host::serve::ServerLimits limits;
  limits.connections = 8;
  const int port = serve(limits);
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<Socket>(port, "127.0.0.1", 5));
    EXPECT_EQ(serve_client::ask(port, "GET", "/api/state").status, 200) << "connection " << i;
  }
  EXPECT_EQ(idle.front()->receive_all(), "");
  EXPECT_TRUE(idle.front()->closed()) << "the oldest idle connection was closed";
}

// Held answers (a page's state and picture polls) make room for a newcomer:
// at the connection limit, with every connection held, the one held longest
// is answered now and closed, and the newcomer is answered too.
TEST_F(ServeLimits, AtTheConnectionLimitAHeldPollMakesRoom) {
  host::serve::ServerLimits limits;
  limits.connections = 8;
  const int port = serve(limits);
  panel_->with_session([](host::Session& s) { s.aircraft().go_static(); });  // nothing changes the state meanwhile
  const size_t held_before = panel_->waiting();
  const std::string poll = serve_client::request(port, "GET", "/api/state?after=" + std::to_string(panel_->state_version()));
  std::vector<std::unique_ptr<Socket>> polls;
  for (int i = 0; i < 8; ++i) {
    polls.push_back(std::make_unique<Socket>(port));
    polls.back()->send(poll);
  }
  for (int tries = 0; tries < 10000 && panel_->waiting() < held_before + 8; ++tries) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(panel_->waiting(), held_before + 8) << "every poll is held";
  const auto newcomer = serve_client::ask(port, "GET", "/api/layout");
  EXPECT_EQ(newcomer.status, 200) << "the newcomer is answered";
  std::string first = polls.front()->receive_all();
  EXPECT_EQ(serve_client::take_answer(first).status, 200) << "the poll that made room is answered";
  panel_->with_session([](host::Session& s) { s.aircraft().go_live(); });
}

// A thread of the server that cannot start leaves none of the others
// running: the error is an exception to report, not the end of the process.
TEST_F(ServeLimits, AServerThreadThatCannotStartStopsTheOthers) {
  for (const int started : {0, 2, 3}) {
    host::serve::thread_starts_before_failure = started;
    host::serve::PanelServer server(*panel_);
    EXPECT_THROW(server.start(0), std::system_error) << started << " started";
  }
  host::serve::thread_starts_before_failure = -1;
  EXPECT_EQ(serve_client::ask(serve(), "GET", "/api/state").status, 200);
}

// `panelhost serve` in a child process, on a port free a moment ago.
struct ServeProcess {
  pid_t pid = -1;
  int port = 0;

  explicit ServeProcess(const std::string& panel) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    ::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length);
    port = ntohs(any.sin_port);
    ::close(listener);
    pid = fork();
    if (pid == 0) {
      host::serve::ServeOptions options;
      options.panel = panel;
      options.gauges = GAUGES_DIR;
      options.port = port;
      std::ostringstream out;
      _exit(host::serve::serve_command(options, out, std::cerr));
    }
  }
  // A connection once the server listens; not connected when it never did.
  std::unique_ptr<Socket> connect() const {
    std::unique_ptr<Socket> socket;
    for (int tries = 0; tries < 600 && !(socket && socket->connected()); ++tries) {
      std::this_thread::sleep_for(50ms);
      socket = std::make_unique<Socket>(port);
    }
    return socket;
  }
  // The exit status, or nullopt when it was still running after 10 s (then it is killed).
  std::optional<int> ended() {
    int status = 0;
    for (int tries = 0; tries < 200; ++tries) {
      std::this_thread::sleep_for(50ms);
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
};

// Ctrl-C stops `panelhost serve` at once, with status 0, a slow client
// connected or not, and a second Ctrl-C while it stops changes nothing.
TEST(ServeCommand, StopsAtTheFirstSignalWithASlowClientConnected) {
  const std::vector<std::vector<int>> cases = {{SIGINT}, {SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}};
  for (const std::vector<int>& signals : cases) {
    ServeProcess serve(DEMO_PANEL);
    ASSERT_GT(serve.pid, 0);
    const auto slow = serve.connect();
    ASSERT_TRUE(slow->connected()) << "the server did not start";
    slow->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    for (const int signal : signals) {
      kill(serve.pid, signal);
      std::this_thread::sleep_for(20ms);  // a second one arrives while the server stops
    }
    const std::optional<int> status = serve.ended();
    ASSERT_TRUE(status) << "still running 10 s after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "signals " << signals.size() << ": status " << *status << (WIFSIGNALED(*status) ? " (a signal)" : "");
  }
}

// A FIFO put in place of the panel file holds nothing up: the page is told,
// and SIGTERM stops the server as ever.
TEST(ServeCommand, AFifoInPlaceOfThePanelFileStopsNothing) {
  const auto folder = std::filesystem::path(testing::TempDir()) / ("serve_fifo_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string panel = (folder / "panel.cfg").string();
  std::ofstream(panel) << "[Window00]\nsize_mm=100,80\ngauge00=switchbank!battery, 10, 10, 40, 60\n";
  ServeProcess serve(panel);
  ASSERT_GT(serve.pid, 0);
  ASSERT_TRUE(serve.connect()->connected()) << "the server did not start";
  ASSERT_EQ(mkfifo((panel + ".fifo").c_str(), 0600), 0);
  std::filesystem::rename(panel + ".fifo", panel);
  std::string state;
  for (int tries = 0; tries < 100 && state.find("a FIFO, not a regular file") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(100ms);
    state = serve_client::ask(serve.port, "GET", "/api/state").body;
  }
  EXPECT_NE(state.find("a FIFO, not a regular file"), std::string::npos) << state;
  kill(serve.pid, SIGTERM);
  const std::optional<int> status = serve.ended();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "stopped by SIGTERM";
  std::filesystem::remove_all(folder);
}

}  // namespace
