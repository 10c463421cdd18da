/*
 * Walks the text, copying each printable ASCII byte or well-formed UTF-8 sequence of a non-control
 * code point whole, and writing any other single byte as \xNN.
 */
#include "util/printable.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {
// The length of the valid UTF-8 sequence for a printable character that
// starts text[at], or 0.
size_t printable_sequence(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(at);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  struct Lead {
    uint8_t first, last, mask;
    size_t length;
    uint32_t lowest;  // smaller code points would be overlong
  };
  // Lead bytes outside these ranges yield 0. These include continuation bytes, and 0xC0 and 0xC1,
  // which could only start overlong forms.
  static constexpr Lead kLeads[] = {{0xC2, 0xDF, 0x1F, 2, 0x80}, {0xE0, 0xEF, 0x0F, 3, 0x800}, {0xF0, 0xF4, 0x07, 4, 0x10000}};
  const Lead* found = nullptr;
  for (const Lead& l : kLeads) {
    if (lead >= l.first && lead <= l.last) found = &l;
  }
  if (!found) return 0;
  const size_t length = found->length;
  uint32_t code = lead & found->mask;
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // For C3 A9 this gives 0x03 << 6 | 0x29 = 0xE9, with length 2.
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  // C2 80 decodes to 0x80, a C1 control, and E0 80 80 decodes to 0, which is below 0x800, so both
  // are escaped.
  if (code < found->lowest || code > 0x10FFFF || surrogate || c1_control) return 0;
  return length;
}
}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // On 0 only one byte is escaped, so a valid sequence that starts on the next byte is still
    // kept.
    if (const size_t length = printable_sequence(text, at)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(text[at])));
      out += escaped;
      ++at;
    }
  }
  return out;
}

}  // namespace host
