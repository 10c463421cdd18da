/*
 * Expands %-inserts in a tooltip format one at a time. format_tooltip scans for each '%' and
 * handles the fixed escapes itself. Anything else goes to parse_insert, which reads the argument
 * number and, between exclamation marks, a SPEC that parse_conversion turns into a Conversion.
 * format_argument then builds a narrow C format for that Conversion with c_format and prints the
 * argument through print. Whenever parsing or formatting yields nothing, the insert's own
 * characters are copied through unchanged.
 */
#include "runtime/tooltip_format.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// parse_insert reads argument numbers as at most two digits, giving 1 to 99; its static_assert
// ties that reading to this value.
constexpr int kMaxArgument = 99;
constexpr int kMaxWidthDigits = 2;  // width and precision stay <= 99

// One parsed conversion. Each flag is kept once, in the order first seen; width and precision are
// -1 when absent; type is one of the letters parse_conversion accepts.
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  char type = 's';
};

// length lets the caller skip the insert, or copy it as written when it cannot be filled: for
// %12!5.2f! it is 9.
struct Insert {
  size_t argument;  // 1-based
  Conversion conversion;
  size_t length;  // characters of the format the insert spans
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to kMaxWidthDigits digits at spec[i]; false when there are more.
bool read_small_number(std::string_view spec, size_t& i, int& value) {
  // On return i points past the digits read. A third digit stops the loop on it and returns false,
  // so a width of 100 rejects the whole insert. No digits leaves value 0, so "%1!.f!" gets
  // precision 0.
  value = 0;
  int digits = 0;
  while (i < spec.size() && is_digit(spec[i])) {
    if (++digits > kMaxWidthDigits) return false;
    value = value * 10 + (spec[i++] - '0');
  }
  return true;
}

// SPEC is what stands between the exclamation marks of %N!SPEC!.
std::optional<Conversion> parse_conversion(std::string_view spec) {
  Conversion conversion;
  size_t i = 0;
  // Flags may repeat and come in any order; duplicates are dropped, so "--5d" keeps a single '-'.
  for (; i < spec.size() && std::string_view("-+ #0").find(spec[i]) != std::string_view::npos; ++i) {
    if (conversion.flags.find(spec[i]) == std::string::npos) conversion.flags += spec[i];
  }
  // Width is read only when a digit follows the flags. A leading '0' was already taken as a flag,
  // so "05d" means flag 0 with width 5.
  if (i < spec.size() && is_digit(spec[i]) && !read_small_number(spec, i, conversion.width)) return std::nullopt;
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    if (!read_small_number(spec, i, conversion.precision)) return std::nullopt;
  }
  // Length modifiers: the host picks the C type itself, so they mean nothing here.
  for (std::string_view modifier : {"hh", "ll", "h", "l", "L"}) {
    if (spec.substr(i).starts_with(modifier)) {
      i += modifier.size();
      break;
    }
  }
  // The type letter must be the SPEC's last character, so "5.2fx" and an empty SPEC are rejected.
  // When i has reached the end the size test decides first, and spec[i] is not read.
  if (i + 1 != spec.size() || std::string_view("fFeEgGdiuxXsc").find(spec[i]) == std::string_view::npos) {
    return std::nullopt;
  }
  conversion.type = spec[i];
  return conversion;
}

// The insert that starts with the '%' at format[at], if it is a well-formed one.
std::optional<Insert> parse_insert(std::string_view format, size_t at) {
  size_t i = at + 1;
  // The first digit must be 1 to 9, so %0 and %-5 are not inserts and their '%' stays as text.
  if (i >= format.size() || format[i] < '1' || format[i] > '9') return std::nullopt;
  size_t argument = static_cast<size_t>(format[i++] - '0');
  // A second digit makes a two-digit number. A third is left as text after the insert, so %123 is
  // argument 12 followed by "3".
  if (i < format.size() && is_digit(format[i])) argument = argument * 10 + static_cast<size_t>(format[i++] - '0');
  static_assert(kMaxArgument == 99, "argument numbers are read as at most two digits");
  // Without a following '!' this is a bare %N with the default Conversion, type s.
  if (i >= format.size() || format[i] != '!') return Insert{argument, Conversion{}, i - at};
  const size_t close = format.find('!', i + 1);
  // An opening '!' with no closing one makes the sequence malformed, instead of a bare %N followed
  // by text.
  if (close == std::string_view::npos) return std::nullopt;
  auto conversion = parse_conversion(format.substr(i + 1, close - i - 1));
  if (!conversion) return std::nullopt;
  return Insert{argument, *conversion, close + 1 - at};
}

template <typename Value>
std::string print(const std::string& c_format, Value value) {
  // The first call only measures the output; a negative result or zero gives an empty string.
  // Passing size() + 1 lets snprintf write its terminating NUL into the string's own terminator
  // slot.
  const int length = std::snprintf(nullptr, 0, c_format.c_str(), value);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::snprintf(out.data(), out.size() + 1, c_format.c_str(), value);
  return out;
}

// A C format for one value: only the flags that C defines for the conversion
// are kept, so no combination of them is undefined.
std::string c_format(const Conversion& conversion, std::string_view allowed_flags, bool with_precision,
                     std::string_view type) {
  // For flags "+#", width 8, precision 3 and allowed flags "-+ 0" this builds "%+8.3lld": '#' is
  // dropped because C does not define it for d.
  std::string out = "%";
  for (char flag : conversion.flags) {
    if (allowed_flags.find(flag) != std::string_view::npos) out += flag;
  }
  if (conversion.width >= 0) out += std::to_string(conversion.width);
  if (with_precision && conversion.precision >= 0) out += "." + std::to_string(conversion.precision);
  out += type;
  return out;
}

// Converts as a C cast would, but NaN becomes 0 and values outside the 64-bit range clamp to its
// limits. 2^63 itself is already out of range, while -2^63 fits and is cast. In range the cast
// truncates toward zero, so -2.7 gives -2.
long long to_integer(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return LLONG_MAX;
  if (value < -9223372036854775808.0) return LLONG_MIN;
  return static_cast<long long>(value);
}

std::optional<std::string> format_argument(const Conversion& conversion, const TooltipArgument& argument) {
  switch (conversion.type) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
      if (!argument.number) return std::nullopt;
      return print(c_format(conversion, "-+ #0", true, std::string(1, conversion.type)), *argument.number);
    case 'd': case 'i':
      if (!argument.number) return std::nullopt;
      // Integers are always printed as long long through "lld", whatever length modifier the SPEC
      // named.
      return print(c_format(conversion, "-+ 0", true, "lld"), to_integer(*argument.number));
    case 'u': case 'x': case 'X': {
      if (!argument.number) return std::nullopt;
      // '#' is kept only for x and X, where it adds a 0x prefix. '+' and ' ' apply to signed
      // conversions only and are dropped for all three.
      const auto flags = conversion.type == 'u' ? "-0" : "-#0";
      // A negative number becomes its 64-bit two's complement here: -1 prints as
      // 18446744073709551615 with u and ffffffffffffffff with x.
      const auto bits = static_cast<unsigned long long>(to_integer(*argument.number));
      return print(c_format(conversion, flags, true, std::string("ll") + conversion.type), bits);
    }
    case 's': {
      // Text wins when the argument has both kinds. A number alone is first written as %g, so 0.5
      // becomes "0.5"; width and precision then apply to that text, and a precision cuts it short.
      std::string text;
      if (argument.text) text = *argument.text;
      else if (argument.number) text = print(std::string("%g"), *argument.number);
      else return std::nullopt;
      return print(c_format(conversion, "-", true, "s"), text.c_str());
    }
    case 'c': {
      int code;
      // Text gives its first byte as an unsigned code. Empty text falls back to the number, which
      // must lie in 1..255 and loses its fraction, so 65.9 prints 'A'. No precision is passed for
      // c.
      if (argument.text && !argument.text->empty()) code = static_cast<unsigned char>(argument.text->front());
      else if (argument.number && *argument.number >= 1 && *argument.number < 256) code = static_cast<int>(*argument.number);
      else return std::nullopt;
      return print(c_format(conversion, "-", false, "c"), code);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string format_tooltip(std::string_view format, std::span<const TooltipArgument> args) {
  std::string out;
  out.reserve(format.size());
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    // When no '%' is left, percent is npos and substr copies the rest of the format.
    out.append(format.substr(i, percent - i));
    if (percent == std::string_view::npos) break;
    i = percent;
    // A '%' at the very end reads as '\0' here, and parse_insert then rejects it, so it stays in
    // the output.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (next == '%' || next == '!') {
      out += next;
      i += 2;
      continue;
    }
    if (next == 'n') {
      out += '\n';
      i += 2;
      continue;
    }
    const auto insert = parse_insert(format, i);
    // An unparsable sequence emits only its '%' and rescans from the next character. The text
    // after it is copied normally and may itself start an insert.
    if (!insert) {
      out += '%';
      ++i;
      continue;
    }
    std::optional<std::string> filled;
    // parse_insert guarantees argument >= 1. An argument number past the given arguments, or a
    // value of the wrong kind, leaves the insert's original text in the output.
    if (insert->argument <= args.size()) filled = format_argument(insert->conversion, args[insert->argument - 1]);
    out += filled ? *filled : std::string(format.substr(i, insert->length));
    i += insert->length;
  }
  return out;
}

}  // namespace host
