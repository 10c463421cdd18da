// What one client of panelhost serve may cost the others: requests too large,
// malformed, slow or never finished, connections by the hundred, and a stop
// while a slow client is connected. The server runs in-process on a free
// loopback port; the clients are raw sockets, so they send exactly what a
// careless or hostile one would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "serve/serve_command.h"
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

// Ctrl-C stops `panelhost serve` at once with status 0, a slow client
// connected or not, and a second Ctrl-C while it stops changes nothing.
TEST(ServeCommand, StopsAtTheFirstSignalWithASlowClientConnected) {
  const std::vector<std::vector<int>> cases = {{SIGINT}, {SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}};
  for (const std::vector<int>& signals : cases) {
    // A free port, let go again for the server to take.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length), 0);
    const int port = ntohs(any.sin_port);
    ::close(listener);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      host::serve::ServeOptions options;
      options.panel = std::string(DEMO_PANEL);
      options.gauges = GAUGES_DIR;
      options.port = port;
      std::ostringstream out;
      _exit(host::serve::serve_command(options, out, std::cerr));
    }
    std::unique_ptr<Socket> slow;
    for (int tries = 0; tries < 600 && !(slow && slow->connected()); ++tries) {
      std::this_thread::sleep_for(50ms);
      slow = std::make_unique<Socket>(port);
    }
    ASSERT_TRUE(slow->connected()) << "the server did not start";
    slow->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    for (const int signal : signals) {
      kill(child, signal);
      std::this_thread::sleep_for(20ms);  // a second one arrives while the server stops
    }
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 200 && ended == 0; ++tries) {
      std::this_thread::sleep_for(50ms);
      ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 10 s after the signal";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signals " << signals.size() << ": status " << status << (WIFSIGNALED(status) ? " (a signal)" : "");
  }
}

}  // namespace
