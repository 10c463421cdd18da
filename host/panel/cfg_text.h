// The text conventions shared by the simulator's configuration files
// (panel.cfg, aircraft.cfg): "key = value" lines in [sections], names in any
// case, "//" and ";" comments, blanks, tabs and CR around everything.
// Text editors on Windows save such files as UTF-16 ("Unicode") as readily as
// in the ANSI code page, so UTF-16 text is read as the same lines in UTF-8.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modfile/byte_reader.h"

namespace host::cfg {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline std::string_view strip_comment(std::string_view line) {
  return line.substr(0, std::min(line.find(';'), line.find("//")));
}

inline std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t comma = text.find(',');
    fields.push_back(trim(text.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

// The number after PREFIX in a lower-case name, one to four digits:
// ("gauge07", "gauge") gives 7.
inline std::optional<int> number_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// An integer in [low, high], or nullopt with `problem` saying why not: an
// optional sign, then decimal digits (or 0x and hex digits where allowed).
inline std::optional<int> parse_integer(std::string_view text, long long low, long long high, std::string& problem,
                                        bool hex_allowed = false) {
  const auto quoted = [&] { return "'" + std::string(text) + "'"; };
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  int base = 10;
  if (hex_allowed && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    base = 16;
    digits.remove_prefix(2);
  }
  unsigned long long magnitude = 0;
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (status != std::errc() && status != std::errc::result_out_of_range)) {
    problem = "is not a number: " + quoted();
    return std::nullopt;
  }
  const bool in_range = status == std::errc() && magnitude <= static_cast<unsigned long long>(std::max(-low, high));
  const long long value = in_range ? (negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude)) : 0;
  if (!in_range || value < low || value > high) {
    problem = "is out of range " + std::to_string(low) + ".." + std::to_string(high) + ": " + quoted();
    return std::nullopt;
  }
  return static_cast<int>(value);
}

enum class ByteOrder { Little, Big };

// UTF-16 text of either byte order: it starts with its byte order mark, or,
// without one, its first character is ASCII (a NUL beside an ASCII byte,
// which no text in a single-byte code page holds).
inline std::optional<ByteOrder> utf16_byte_order(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const auto first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
  if ((first == 0xFF && second == 0xFE) || (first != 0 && first < 0x80 && second == 0)) return ByteOrder::Little;
  if ((first == 0xFE && second == 0xFF) || (first == 0 && second != 0 && second < 0x80)) return ByteOrder::Big;
  return std::nullopt;
}

// UTF-8 for UTF-16 bytes; the byte order mark becomes the UTF-8 one, and an
// odd last byte or an unpaired surrogate U+FFFD.
inline std::string utf8_from_utf16_bytes(std::string_view bytes, ByteOrder order) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    units += static_cast<char16_t>(order == ByteOrder::Little ? a | b << 8 : a << 8 | b);
  }
  if (bytes.size() % 2 != 0) units += u'\uFFFD';
  return modfile::utf8_from_utf16(units);
}

// Calls `line(number, text)` for every line, numbered from 1, a leading UTF-8
// byte order mark dropped. UTF-16 text is read as UTF-8; `text` of a line
// lives only for the call.
template <class LineFunction>
void for_each_line(std::string_view text, LineFunction&& line) {
  std::string from_utf16;
  if (const auto order = utf16_byte_order(text)) text = from_utf16 = utf8_from_utf16_bytes(text, *order);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    line(++number, text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

}  // namespace host::cfg
