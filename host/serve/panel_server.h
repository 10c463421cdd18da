// The HTTP server of `panelhost serve`: listens on the loopback interface
// only. Every connection is served asynchronously on a few threads of its
// own, so a slow, idle or long-lived connection holds nothing but itself; what
// one client may send, and for how long, is bounded by ServerLimits.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace host::serve {

class LivePanel;

struct ServerLimits {
  size_t header_bytes = 8192;  // the request line and the header fields (431 past it)
  size_t header_fields = 64;   // 431 past it
  size_t body_bytes = 4096;    // 413 past it; the page sends no bodies at all
  // From the moment a connection waits for a request until the request has
  // arrived whole: 408 when part of it came, closed quietly when none did.
  std::chrono::milliseconds request_time{10000};
  std::chrono::milliseconds answer_time{10000};  // to hand over one answer
  size_t connections = 256;  // past it the connection idle the longest is closed
};

class PanelServer {
 public:
  explicit PanelServer(LivePanel& panel, ServerLimits limits = {});
  ~PanelServer();
  PanelServer(const PanelServer&) = delete;
  PanelServer& operator=(const PanelServer&) = delete;

  // Binds 127.0.0.1:port (0: a free port) and starts answering. Returns the
  // port bound; throws std::runtime_error saying why when it cannot bind.
  int start(int port);
  // Closes every connection, however slow, and returns once no answer is
  // being worked on.
  void stop();
  std::string address() const;  // http://127.0.0.1:PORT/

  class Impl;

 private:
  LivePanel& panel_;
  ServerLimits limits_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace host::serve
