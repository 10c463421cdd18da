// Any bytes a module or a panel file hands over, written as a JSON string.
// The answer must be one valid JSON string of valid UTF-8 (checked here by a
// reader of its own), and text that was valid UTF-8 must read back as it was.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "serve/json_text.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t utf8_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return at + i < text.size() ? uint32_t(uint8_t(text[at + i])) : 0x100u; };
  const uint32_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
  else return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The string a JSON string literal stands for, or nullopt when it is not one.
// Escapes of code points below U+0080 only: the quoting writes no others.
std::optional<std::string> read_json_string(std::string_view json) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  std::string text;
  for (size_t at = 1; at + 1 < json.size(); ++at) {
    const char c = json[at];
    if (uint8_t(c) < 0x20 || c == '"') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++at + 1 >= json.size()) return std::nullopt;
    switch (json[at]) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case '/': text += '/'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        if (at + 5 >= json.size()) return std::nullopt;
        int code = 0;
        for (size_t i = 1; i <= 4; ++i) {
          if (hex(json[at + i]) < 0) return std::nullopt;
          code = code * 16 + hex(json[at + i]);
        }
        if (code >= 0x80) return std::nullopt;
        text += char(code);
        at += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string json = host::serve::json_text(std::string(input));
  if (!valid_utf8(json)) std::abort();
  const std::optional<std::string> read = read_json_string(json);
  if (!read) std::abort();
  if (valid_utf8(input) && *read != input) std::abort();
  return 0;
}
