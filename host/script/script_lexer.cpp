/*
 * Reads and writes the words of a script line. split_words breaks a line into plain and quoted
 * words, stops at a # comment, and throws SyntaxError on bad quoting. parse_integer and parse_real
 * read numbers from word text. format_word and format_real write text and doubles back in forms
 * those readers accept.
 */
#include "script_lexer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace host::script {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

std::vector<Word> split_words(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (is_blank(c)) {
      ++i;
    } else if (c == '#') {  // words end at a blank, so this # opens the line or follows one
      break;
    } else if (c == '"') {
      // The second field marks a quoted word, so "" makes an empty word and "#x" stays text
      // instead of opening a comment.
      Word word{{}, true};
      for (++i;; ++i) {
        if (i >= line.size()) throw SyntaxError("unbalanced quote");
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word.text += line[i];
      }
      ++i;
      // A closing quote must be followed by a blank or the end of the line, so "a"b is rejected.
      if (i < line.size() && !is_blank(line[i])) {
        throw SyntaxError("text straight after a closing quote");
      }
      words.push_back(std::move(word));
    } else {
      Word word;
      // A # inside a word is part of it: MODULE!GAUGE#2 is a handle.
      while (i < line.size() && !is_blank(line[i])) {
        if (line[i] == '"') throw SyntaxError("a quote inside a word");
        word.text += line[i++];
      }
      words.push_back(std::move(word));
    }
  }
  return words;
}

std::optional<int64_t> parse_integer(std::string_view text) {
  // Takes one optional sign, then decimal digits or hex digits after 0x or 0X. A bare "0x" is read
  // as decimal and rejected. from_chars into an unsigned value refuses a second sign.
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The limit is one larger for negative numbers, so -9223372036854775808 is read and
  // 9223372036854775808 is not. That smallest value is returned directly, since negating it as
  // int64_t would overflow.
  if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0)) return std::nullopt;
  if (negative) return magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  return int64_t(magnitude);
}

std::optional<double> parse_real(std::string_view text) {
  if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (text == "inf" || text == "+inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  // Hex reals go through parse_integer, so they are whole numbers only, and one past 2^53 rounds
  // to the nearest double.
  if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 3) == "-0x")) {
    if (auto integer = parse_integer(text)) return double(*integer);
    return std::nullopt;
  }
  // from_chars does not accept a leading '+', so it is dropped here.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Beyond the double range: as a C library would, round to infinity or zero.
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (std::isnan(value) || std::isinf(value)) return std::nullopt;  // only the words spell these
  return value;
}

std::string format_word(std::string_view text) {
  if (text.find_first_of("\n\r") != std::string_view::npos) {
    throw std::invalid_argument("a line break cannot be part of a script word");
  }
  // A plain word is written bare. Text that split_words would read differently (empty, a leading
  // #, a blank or a quote) is quoted, with quotes and backslashes escaped so the same text reads
  // back.
  bool plain = !text.empty() && text.front() != '#';
  for (char c : text) plain = plain && !is_blank(c) && c != '"';
  if (plain) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string format_real(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[32];
  // to_chars with no format gives the shortest text that reads back as the same double, such as
  // "0.1", and parse_real reads that form.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::logic_error("a double that does not fit 32 characters");
  return std::string(buffer, end);
}

}  // namespace host::script
