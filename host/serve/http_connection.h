// One client connection of the panel server: reads a request within the
// server's limits, has the routes answer it, writes the answer, and waits for
// the next. Everything it does runs on its own strand, so a connection that
// is slow, idle or kept open for a long answer never holds up another.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "http_routes.h"
#include "panel_server.h"

namespace host::serve {

class Connection;

// What the connections of one server share.
struct ConnectionTable {
  ServerLimits limits;
  std::string instance;  // the panel's, on every answer as X-Instance
  std::optional<Routes> routes;
  std::mutex mutex;
  std::list<std::weak_ptr<Connection>> open;  // the one waiting the longest first
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Registers the connection in `table` and starts reading. At the
  // connection limit the connection that has waited the longest for a
  // request is closed to make room, else the one whose answer has been held
  // the longest is answered now and closed (its page asks again); when every
  // one is busy answering, the new one is answered 503 at once.
  static void open(boost::asio::ip::tcp::socket socket, ConnectionTable& table);

  Connection(boost::asio::ip::tcp::socket socket, ConnectionTable& table);
  ~Connection();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void read_request();
  void on_header(boost::beast::error_code error);
  void on_request(boost::beast::error_code error);
  void on_read_failed(boost::beast::error_code error);
  void answer(Response response, bool head, bool keep_alive);
  void answer_held(bool keep_alive);
  void send(Response response, bool keep_alive);
  void refuse(int status, const std::string& message);
  void on_written(boost::beast::error_code error, bool keep_alive);
  void linger();
  void close();
  void arm(std::chrono::milliseconds limit);
  void shed();

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer deadline_;
  bool timed_out_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::optional<Request> held_;  // a request whose answer waits for the panel to change
  bool held_head_ = false, held_keep_alive_ = false;
  boost::beast::http::response<boost::beast::http::string_body> answer_;
  std::atomic<bool> reading_ = false;  // waiting for a request: may be closed to make room
  std::atomic<bool> holding_ = false;  // its answer is held: may be answered now to make room
  std::atomic<bool> shed_ = false;     // chosen to make room: ends once it has answered
  std::array<char, 4096> discarded_;
  size_t discarded_bytes_ = 0;
  ConnectionTable& table_;
  std::list<std::weak_ptr<Connection>>::iterator place_;
  bool listed_ = false;  // place_ is in the table
};

}  // namespace host::serve
