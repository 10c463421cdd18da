// A request as the routes see it and the answer they give, apart from how
// they travel: the server fills a Request from what it read and writes the
// Response back.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::serve {

struct Request {
  std::string method;  // as sent, e.g. "GET"
  std::string path;    // the target up to '?', exactly as sent
  std::vector<std::pair<std::string, std::string>> params;  // the query, decoded, in order
  std::optional<std::string> host, origin;                  // those header fields, when sent
  std::optional<std::string> fetch_site;                    // Sec-Fetch-Site, when sent
  std::string body;
  // False when the request is answered again after its wait: it is answered now.
  bool may_wait = true;

  // The first value given for `name`, or null.
  const std::string* param(std::string_view name) const;
};

// An answer that waits until the panel changes: the server asks the routes
// for the answer again once `what` is no longer `seen`, or after `at_most`.
struct Hold {
  int what = 0;  // a serve::Watch
  uint64_t seen = 0;
  std::chrono::milliseconds at_most{0};
};

struct Response {
  int status = 200;
  std::optional<Hold> hold;  // nothing is sent yet
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type and Content-Length
};

// Splits "/path?a=1&b=x%20y" into the path and its decoded parameters ('+' is
// a space; a '%' not followed by two hex digits stays as it is).
void split_target(std::string_view target, Request& request);

}  // namespace host::serve
