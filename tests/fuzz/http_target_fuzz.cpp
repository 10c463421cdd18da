// Request targets as any client may send them, split into the path and the
// decoded parameters. The path is the target up to its first '?', and every
// parameter, encoded again byte by byte, splits back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serve/http_message.h"

namespace {

std::string encode_every_byte(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
    encoded += hex;
  }
  return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  host::serve::Request request;
  host::serve::split_target(target, request);
  if (request.path != target.substr(0, target.find('?'))) std::abort();
  if (request.params.size() > target.size()) std::abort();

  std::string again = request.path + "?";
  for (const auto& [name, value] : request.params) again += encode_every_byte(name) + "=" + encode_every_byte(value) + "&";
  host::serve::Request back;
  host::serve::split_target(again, back);
  if (back.path != request.path || back.params != request.params) std::abort();
  return 0;
}
