/*
 * Splits a request target into its path and its decoded query parameters, filling the Request the
 * routes read; param then finds a value by name.
 */
#include "http_message.h"

namespace host::serve {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      decoded += char(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

const std::string* Request::param(std::string_view name) const {
  for (const auto& [key, value] : params) {
    // The first pair wins, so "?a=1&a=2" gives "1".
    if (key == name) return &value;
  }
  return nullptr;
}

void split_target(std::string_view target, Request& request) {
  const size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  request.params.clear();
  if (question == std::string_view::npos) return;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as from "a=1&&b=2" or a trailing '&', add nothing.
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    // The pair splits at its first '=' before decoding, so "%3D" in a name never splits it;
    // "?flag" gives ("flag", "").
    request.params.emplace_back(decode(pair.substr(0, equals)),
                                equals == std::string_view::npos ? std::string() : decode(pair.substr(equals + 1)));
  }
}

}  // namespace host::serve
