#include "http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

namespace host::serve {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::beast::error_code;

namespace {

// After an answer that ends the connection, what the client still sends is
// read and dropped for a moment, so the answer is not lost to a reset.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr size_t kLingerBytes = 1 << 20;

struct Refusal {
  http::error error;
  int status;
  const char* message;  // "%" stands for the limit that was passed
};

const Refusal kRefusals[] = {
    {http::error::header_limit, 431, "the request's line and header fields are longer than % bytes"},
    {http::error::buffer_overflow, 431, "the request's line and header fields are longer than % bytes"},
    {http::error::body_limit, 413, "the request's body is longer than % bytes"},
    {http::error::bad_content_length, 400, "the Content-Length is not one whole number of bytes"},
    {http::error::bad_transfer_encoding, 400, "the Transfer-Encoding is malformed"},
    {http::error::bad_chunk, 400, "the chunked body is malformed"},
    {http::error::bad_chunk_extension, 400, "the chunked body is malformed (a chunk extension)"},
    {http::error::bad_method, 400, "the request line's method is malformed"},
    {http::error::bad_target, 400, "the request line's target is malformed"},
    {http::error::bad_version, 400, "the request line's HTTP version is malformed or not 1.0 or 1.1"},
    {http::error::bad_field, 400, "a header field's name is malformed"},
    {http::error::bad_value, 400, "a header field's value is malformed"},
    {http::error::bad_line_ending, 400, "a line of the request does not end in CR LF"},
    {http::error::bad_obs_fold, 400, "a header field is folded onto a second line"},
};

std::string with_limit(const char* message, size_t limit) {
  std::string text = message;
  if (const size_t at = text.find('%'); at != std::string::npos) text.replace(at, 1, std::to_string(limit));
  return text;
}

// Every connection is busy answering: the newcomer is told so at once, in a
// few bytes the new socket's buffer takes whole, rather than left unanswered.
void answer_busy(asio::ip::tcp::socket& socket, size_t connections, const std::string& instance) {
  const std::string body = "the server is busy answering " + std::to_string(connections) + " connections; try again shortly\n";
  const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nRetry-After: 1\r\n"
                             "X-Instance: " + instance + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  error_code ignored;
  socket.non_blocking(true, ignored);
  socket.write_some(asio::buffer(answer), ignored);
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  // What the client already sent is read, so that closing does not reset the connection under the answer.
  std::array<char, 4096> sink;
  while (socket.read_some(asio::buffer(sink), ignored) > 0) {
  }
  socket.close(ignored);
}

}  // namespace

void Connection::open(asio::ip::tcp::socket socket, ConnectionTable& table) {
  // Made before the table is locked, and every reference taken under the
  // lock let go after it: a last reference closes its connection, which
  // takes itself off the table.
  auto connection = std::make_shared<Connection>(std::move(socket), table);
  std::vector<std::shared_ptr<Connection>> looked_at;
  {
    std::lock_guard lock(table.mutex);
    if (table.open.size() >= table.limits.connections) {
      // The one waiting longest for a request makes room, else the one held longest.
      Connection* idle = nullptr;
      Connection* held = nullptr;
      for (const auto& weak : table.open) {
        std::shared_ptr<Connection> other = weak.lock();
        if (!other) continue;
        looked_at.push_back(other);
        if (other->shed_) continue;
        if (other->reading_) {
          idle = other.get();
          break;
        }
        if (other->holding_ && !held) held = other.get();
      }
      Connection* room = idle ? idle : held;
      if (!room) {
        answer_busy(connection->socket_, table.open.size(), table.instance);
        return;
      }
      room->shed();
    }
    connection->place_ = table.open.insert(table.open.end(), connection);
    connection->listed_ = true;
  }
  asio::dispatch(connection->socket_.get_executor(), [connection] { connection->read_request(); });
}

Connection::Connection(asio::ip::tcp::socket socket, ConnectionTable& table)
    : socket_(std::move(socket)), deadline_(socket_.get_executor()), table_(table) {
  // An answer goes out whole at once instead of its last piece waiting for
  // the client's acknowledgement of the one before: tens of milliseconds.
  error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  // Bounded, so neither an endless header nor chunk overhead can grow it; the
  // parser's own limits are met first.
  buffer_.max_size(table_.limits.header_bytes + table_.limits.body_bytes + 1);
}

Connection::~Connection() {
  if (!listed_) return;
  std::lock_guard lock(table_.mutex);
  table_.open.erase(place_);
}

void Connection::arm(std::chrono::milliseconds limit) {
  timed_out_ = false;
  deadline_.expires_after(limit);
  deadline_.async_wait([self = shared_from_this()](error_code error) {
    // A wait that ended as the deadline was moved is not a timeout.
    if (error || self->deadline_.expiry() > asio::steady_timer::clock_type::now()) return;
    self->timed_out_ = true;
    self->socket_.cancel(error);
  });
}

void Connection::read_request() {
  if (shed_) return close();
  {
    std::lock_guard lock(table_.mutex);
    table_.open.splice(table_.open.end(), table_.open, place_);
  }
  reading_ = true;
  parser_.emplace();
  parser_->header_limit(uint32_t(std::min<size_t>(table_.limits.header_bytes, UINT32_MAX)));
  parser_->body_limit(table_.limits.body_bytes);
  arm(table_.limits.request_time);
  http::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](error_code error, size_t) { self->on_header(error); });
}

void Connection::on_header(error_code error) {
  if (error) return on_read_failed(error);
  const auto& header = parser_->get();
  const size_t fields = size_t(std::distance(header.begin(), header.end()));
  if (fields > table_.limits.header_fields) {
    return refuse(431, "the request has " + std::to_string(fields) + " header fields; at most " +
                           std::to_string(table_.limits.header_fields) + " are read");
  }
  // A body in an encoding not read here has no known end: nothing after it could be trusted.
  if (header.count(http::field::transfer_encoding) && !parser_->chunked()) {
    return refuse(400, "the Transfer-Encoding is not one this server reads (only chunked)");
  }
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](error_code error, size_t) { self->on_request(error); });
}

void Connection::on_request(error_code error) {
  if (error) return on_read_failed(error);
  reading_ = false;
  const auto& message = parser_->get();
  if (message.count(http::field::host) > 1) return refuse(400, "the request names more than one Host");
  Request request;
  request.method = std::string(message.method_string());
  split_target(std::string_view(message.target().data(), message.target().size()), request);
  if (const auto host = message.find(http::field::host); host != message.end()) request.host = std::string(host->value());
  if (const auto origin = message.find(http::field::origin); origin != message.end()) {
    request.origin = std::string(origin->value());
  }
  if (const auto site = message.find("Sec-Fetch-Site"); site != message.end()) request.fetch_site = std::string(site->value());
  request.body = message.body();
  const bool head = message.method() == http::verb::head;
  Response response = table_.routes->answer(request);
  if (response.hold) {
    // Nothing to read meanwhile; the answer's own time limit starts when it is written.
    deadline_.cancel();
    held_ = std::move(request);
    held_->may_wait = false;
    held_head_ = head;
    held_keep_alive_ = message.keep_alive();
    holding_ = true;
    table_.routes->wait(*response.hold, [self = shared_from_this()] {
      asio::post(self->socket_.get_executor(), [self] { self->answer_held(true); });
    });
    return;
  }
  answer(std::move(response), head, message.keep_alive());
}

// Once: when the panel changed, the wait ran out, or to make room for a newcomer.
void Connection::answer_held(bool keep_alive) {
  if (!held_) return;
  holding_ = false;
  Response again = table_.routes->answer(*held_);
  held_.reset();
  answer(std::move(again), held_head_, keep_alive && held_keep_alive_ && !shed_);
}

void Connection::answer(Response response, bool head, bool keep_alive) {
  if (head) {
    response.headers.emplace_back("Content-Length", std::to_string(response.body.size()));
    response.body.clear();
  }
  send(std::move(response), keep_alive);
}

void Connection::on_read_failed(error_code error) {
  reading_ = false;
  if (timed_out_) {
    // Quietly for a connection that sent nothing more: that is a client done with it.
    if (!parser_->got_some()) return close();
    const auto seconds = std::chrono::duration<double>(table_.limits.request_time).count();
    char text[96];
    std::snprintf(text, sizeof text, "the request did not arrive whole within %g s", seconds);
    return refuse(408, text);
  }
  for (const Refusal& refusal : kRefusals) {
    if (error != refusal.error) continue;
    const size_t limit = refusal.status == 413 ? table_.limits.body_bytes : table_.limits.header_bytes;
    return refuse(refusal.status, with_limit(refusal.message, limit));
  }
  close();  // the client went away, or the server is closing the connection
}

void Connection::refuse(int status, const std::string& message) {
  Response response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = (status == 408 ? "" : "bad request: ") + message + "\n";
  send(std::move(response), false);
}

void Connection::send(Response response, bool keep_alive) {
  keep_alive = keep_alive && !shed_;
  answer_ = {};
  answer_.version(parser_ && parser_->is_header_done() ? parser_->get().version() : 11);
  answer_.result(unsigned(response.status));
  if (!response.content_type.empty()) answer_.set(http::field::content_type, response.content_type);
  bool length_given = false;
  for (const auto& [name, value] : response.headers) {
    answer_.set(name, value);
    length_given = length_given || name == "Content-Length";
  }
  // Every answer, a refusal too: a page tells from any of them that another server answers.
  answer_.set("X-Instance", table_.instance);
  answer_.keep_alive(keep_alive);
  answer_.body() = std::move(response.body);
  if (!length_given) answer_.prepare_payload();
  arm(table_.limits.answer_time);
  http::async_write(socket_, answer_, [self = shared_from_this(), keep_alive](error_code error, size_t) {
    self->on_written(error, keep_alive);
  });
}

void Connection::on_written(error_code error, bool keep_alive) {
  if (error) return close();
  if (keep_alive) return read_request();
  linger();
}

void Connection::linger() {
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  if (discarded_bytes_ == 0) arm(kLinger);
  socket_.async_read_some(asio::buffer(discarded_), [self = shared_from_this()](error_code error, size_t bytes) {
    self->discarded_bytes_ += bytes + 1;
    if (error || self->discarded_bytes_ > kLingerBytes) return self->close();
    self->linger();
  });
}

void Connection::close() {
  reading_ = false;
  deadline_.cancel();
  error_code ignored;
  socket_.close(ignored);
}

void Connection::shed() {
  shed_ = true;
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->reading_) return self->close();
    self->answer_held(false);  // a connection busy answering ends once it has
  });
}

}  // namespace host::serve
