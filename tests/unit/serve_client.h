// A raw HTTP client for the serve tests: plain sockets, so a test can send
// exactly the bytes it means (broken, huge or slow) and see exactly what the
// server does. Every wait is bounded, so a stuck server fails a test instead
// of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace serve_client {

class Socket {
 public:
  explicit Socket(int port, const char* address = "127.0.0.1", int timeout_seconds = 10) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{timeout_seconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(size_t(sent));
    }
    return true;
  }
  // What arrives until the server closes the connection (or the timeout).
  std::string receive_all() {
    std::string received;
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        closed_ = got == 0 || errno == ECONNRESET;
        return received;
      }
      received.append(chunk, size_t(got));
    }
  }
  // True when the server closed the connection (rather than the wait running out).
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false, closed_ = false;
};

struct Answer {
  int status = -1;  // -1: no answer came
  std::string head, body;

  std::string header(std::string_view name) const {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

// Takes the first answer off the front of `bytes`; its body is as long as its Content-Length says.
inline Answer take_answer(std::string& bytes) {
  Answer answer;
  const size_t end = bytes.find("\r\n\r\n");
  if (bytes.compare(0, 7, "HTTP/1.") != 0 || end == std::string::npos) return answer;
  answer.status = std::atoi(bytes.c_str() + 9);
  answer.head = bytes.substr(0, end);
  const std::string length = answer.header("Content-Length");
  const size_t body_length = std::min(bytes.size() - end - 4, length.empty() ? bytes.size() : size_t(std::atol(length.c_str())));
  answer.body = bytes.substr(end + 4, body_length);
  bytes.erase(0, end + 4 + body_length);
  return answer;
}

// "METHOD TARGET HTTP/1.1" with a Host of 127.0.0.1:PORT unless `headers`
// names one, asking the server to close once it has answered.
inline std::string request(int port, std::string_view method, std::string_view target, std::string_view headers = {}) {
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  if (headers.find("Host:") == std::string_view::npos) text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  return text + "Connection: close\r\n" + std::string(headers) + "\r\n";
}

// Sends `bytes` on a new connection and reads the answer.
inline Answer round_trip(int port, std::string_view bytes) {
  Socket socket(port);
  if (!socket.connected()) return {};
  socket.send(bytes);
  std::string received = socket.receive_all();
  return take_answer(received);
}

inline Answer ask(int port, std::string_view method, std::string_view target, std::string_view headers = {}) {
  return round_trip(port, request(port, method, target, headers));
}

}  // namespace serve_client
