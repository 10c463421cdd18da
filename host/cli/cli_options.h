// The command line as data: each verb is one table entry (its operands,
// options, help and handler), and each option one entry that several verbs can
// share. The parser, the usage errors and --help all read the same entries.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::cli {

// Why a value is refused ("expected a number from 0.05 to 8, got '0'"), or nothing.
using ValueCheck = std::optional<std::string> (*)(const std::string& value);

struct Option {
  std::string_view name;   // "--scale"
  std::string_view value{};  // what usage calls the value ("F"); empty for a flag
  std::string_view help{};   // one line; a '\n' continues it on the next
  ValueCheck check = nullptr;
};

// What the parser hands a verb: the options given and the operands in order.
// An option given more than once keeps every value; text() and number() take
// the last one.
class Arguments {
 public:
  bool has(std::string_view option) const { return values_.count(std::string(option)) != 0; }
  std::string text(std::string_view option, std::string fallback) const;
  // Only for options whose check accepted a number.
  double number(std::string_view option, double fallback) const;
  // Every value given, in order.
  std::vector<std::string> all(std::string_view option) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  friend struct Verb;
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
};

struct Verb {
  std::string_view name{};
  std::string_view operands{};  // usage of the operands ("SCRIPT..."); empty: none
  size_t least_operands = 0, most_operands = 0;
  std::string_view summary{};      // one line for 'panelhost --help'
  std::string_view description{};  // the paragraph of 'panelhost VERB --help'
  std::vector<const Option*> options{};
  std::string_view exit_status{};  // one line; empty when 0 and 2 say it all
  void (*more_help)(std::ostream& out) = nullptr;  // written after the options
  int (*handler)(const Arguments& arguments, std::ostream& out, std::ostream& err) = nullptr;

  // The arguments after the verb, or nothing after writing one line on what is
  // wrong to `err`. `others` are the other verbs, named when one of them takes
  // an option this one does not.
  std::optional<Arguments> parse(const std::vector<std::string>& args, std::span<const Verb> others,
                                 std::ostream& err) const;
  void write_help(std::ostream& out) const;
};

// Checks shared by the options of every verb.
std::optional<std::string> check_gauges_folder(const std::string& value);
std::optional<std::string> check_readable_file(const std::string& value);
std::optional<std::string> check_not_empty(const std::string& value);
// MODULE[,MODULE...], no name empty.
std::optional<std::string> check_module_list(const std::string& value);
// A file or a folder that is there.
std::optional<std::string> check_existing_path(const std::string& value);
std::optional<std::string> check_picture_path(const std::string& value);
std::optional<std::string> check_output_path(const std::string& value);
// A JUnit report's path: as check_output_path, and named .xml.
std::optional<std::string> check_report_path(const std::string& value);
std::optional<std::string> check_screen_size(const std::string& value);
// "1920x1080" as {1920, 1080}; nullopt unless both are whole numbers from 1 to 16384.
std::optional<std::pair<int, int>> parse_screen_size(const std::string& value);

template <double Low, double High>
std::optional<std::string> check_number(const std::string& value);
template <long Low, long High>
std::optional<std::string> check_whole_number(const std::string& value);

std::optional<double> parse_number(const std::string& text);
std::string show_number(double value);

template <double Low, double High>
std::optional<std::string> check_number(const std::string& value) {
  const std::optional<double> n = parse_number(value);
  if (n && *n >= Low && *n <= High) return std::nullopt;
  return "expected a number from " + show_number(Low) + " to " + show_number(High) + ", got '" + value + "'";
}

template <long Low, long High>
std::optional<std::string> check_whole_number(const std::string& value) {
  const std::optional<double> n = parse_number(value);
  if (n && *n >= double(Low) && *n <= double(High) && *n == double(long(*n))) return std::nullopt;
  return "expected a whole number from " + std::to_string(Low) + " to " + std::to_string(High) + ", got '" + value + "'";
}

}  // namespace host::cli
