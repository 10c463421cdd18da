/*
 * Parses a verb's words against its Option list into Arguments, writes the verb's --help, and
 * defines the value checks named by the option table. Verb::parse reads words left to right and
 * checks each option's value as it meets it; at the first problem it writes one line to err and
 * returns nullopt. Arguments keeps every value of each option in the order given, so text and
 * number read the last one and all returns every one. parse_number and parse_screen_size are also
 * used by the handlers, so the checks and the handlers read values the same way.
 */
#include "cli/cli_options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "util/nearest_name.h"
#include "util/output_file.h"

namespace host::cli {

namespace {

// The width at which usage_line starts a new line.
constexpr size_t kLineWidth = 80;

const Option* find_option(const Verb& verb, std::string_view name) {
  for (const Option* option : verb.options) {
    if (option->name == name) return option;
  }
  return nullptr;
}

// First looks for other verbs that take the option, so "--port" given to render says only serve
// takes it. Otherwise it suggests the nearest of this verb's option names, or "help".
std::string unknown_option(const Verb& verb, const std::string& name, std::span<const Verb> others) {
  const std::string message = "unknown option " + name;
  std::string takers;
  for (const Verb& other : others) {
    if (&other != &verb && find_option(other, name)) takers += (takers.empty() ? "" : " and ") + std::string(other.name);
  }
  if (!takers.empty()) return message + " (only " + takers + " takes it)";
  // Compared without the dashes, so that they do not make short names look alike.
  std::vector<std::string_view> names{"help"};
  // substr(2) drops the leading "--" that every option name in the table has.
  for (const Option* option : verb.options) names.push_back(option->name.substr(2));
  // Drops all leading dashes, so "-gauges" and "--gauges" compare the same; a word of only dashes
  // leaves an empty name.
  const std::string_view bare = std::string_view(name).substr(name.find_first_not_of('-') == std::string::npos ? name.size() : name.find_first_not_of('-'));
  if (auto near = nearest_name(bare, std::span<const std::string_view>(names))) return message + "; did you mean --" + *near + "?";
  return message + " ('panelhost " + std::string(verb.name) + " --help' lists the options)";
}

std::string usage_line(const Verb& verb) {
  const std::string head = "usage: panelhost " + std::string(verb.name);
  std::vector<std::string> parts;
  for (const Option* option : verb.options) {
    parts.push_back("[" + std::string(option->name) + (option->value.empty() ? "" : " " + std::string(option->value)) + "]");
  }
  if (!verb.operands.empty()) parts.emplace_back(verb.operands);
  std::string text = head, line = head;
  for (const std::string& part : parts) {
    // A part that would push the line past kLineWidth starts a new line, indented to the length of
    // the head so the parts line up; a part longer than the width still goes on a line of its own.
    if (line.size() + 1 + part.size() > kLineWidth) {
      text += "\n" + std::string(head.size(), ' ');
      line = std::string(head.size(), ' ');
    }
    text += " " + part;
    line += " " + part;
  }
  return text + "\n";
}

}  // namespace

// The last value given wins: "--out a.png --out b.png" gives b.png.
std::string Arguments::text(std::string_view option, std::string fallback) const {
  const auto found = values_.find(std::string(option));
  return found == values_.end() ? fallback : found->second.back();
}

double Arguments::number(std::string_view option, double fallback) const {
  const auto found = values_.find(std::string(option));
  if (found == values_.end()) return fallback;
  // A value that does not parse gives the fallback, though options read as numbers are normally
  // checked at parse time.
  return parse_number(found->second.back()).value_or(fallback);
}

std::vector<std::string> Arguments::all(std::string_view option) const {
  const auto found = values_.find(std::string(option));
  // Returns a copy of every value in the order given, or an empty list when the option is absent.
  return found == values_.end() ? std::vector<std::string>{} : found->second;
}

std::optional<Arguments> Verb::parse(const std::vector<std::string>& args, std::span<const Verb> others,
                                     std::ostream& err) const {
  const std::string me = "panelhost " + std::string(name) + ": ";
  Arguments result;
  bool operands_only = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A word shorter than two characters is an operand, so a lone "-" is one; after "--", every
    // word is an operand.
    if (operands_only || word.size() < 2 || word[0] != '-') {
      result.operands_.push_back(word);
      continue;
    }
    if (word == "--") {
      operands_only = true;
      continue;
    }
    // "=" splits only words that start with "--": "--out=a.png" gives the name "--out" and the
    // value "a.png".
    const size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string option_name = word.substr(0, equals);
    const Option* option = find_option(*this, option_name);
    if (!option) {
      err << me << unknown_option(*this, option_name, others) << "\n";
      return std::nullopt;
    }
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) {
        err << me << option_name << " takes no value\n";
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      value = args[++i];
    } else {
      err << me << option_name << " needs a value: " << option_name << " " << option->value
          << (i + 1 < args.size() ? ", got the option " + args[i + 1] : std::string()) << "\n";
      return std::nullopt;
    }
    // The check runs on every occurrence, including an empty value given as "--out=".
    if (option->check) {
      if (auto problem = option->check(value)) {
        err << me << option_name << ": " << *problem << "\n";
        return std::nullopt;
      }
    }
    result.values_[option_name].push_back(value);
  }
  const size_t count = result.operands_.size();
  if (count < least_operands) {
    std::string_view what = operands;
    // Drops the "..." of a repeatable operand, so the message reads "no SCRIPT given".
    if (what.ends_with("...")) what.remove_suffix(3);
    err << me << "no " << what << " given ('panelhost " << name << " --help' tells more)\n";
    return std::nullopt;
  }
  if (count > most_operands) {
    if (most_operands == 0) {
      err << me << "unexpected argument '" << result.operands_[0] << "' (this verb takes options only)\n";
    } else {
      err << me << "too many arguments: expected " << operands << ", got " << count << "\n";
    }
    return std::nullopt;
  }
  return result;
}

void Verb::write_help(std::ostream& out) const {
  out << usage_line(*this) << "\n" << description;
  if (!description.ends_with('\n')) out << "\n";
  if (!options.empty()) {
    size_t width = 0;
    // The left column is as wide as the longest "name value" plus 3: "--expect-missing
    // MODULE[,MODULE...]" is 35 characters, so the help column starts at 2 + 38 = 40.
    for (const Option* option : options) width = std::max(width, option->name.size() + 1 + option->value.size());
    width += 3;
    out << "\n";
    for (const Option* option : options) {
      const std::string left = std::string(option->name) + (option->value.empty() ? "" : " " + std::string(option->value));
      out << "  " << left << std::string(width - left.size(), ' ');
      for (const char c : option->help) {
        out << c;
        // Each newline in the help text is followed by padding to the help column, so continuation
        // lines line up under the first line.
        if (c == '\n') out << std::string(width + 2, ' ');
      }
      out << "\n";
    }
  }
  if (more_help) {
    out << "\n";
    more_help(out);
  }
  if (!exit_status.empty()) out << "\nexit status: " << exit_status << "\n";
}

std::optional<std::string> check_gauges_folder(const std::string& value) {
  std::error_code error;
  // The error_code forms do not throw. The folder passes as soon as one .gau entry is found, and
  // an iteration error is reported only when no .gau entry was seen before it.
  const auto status = std::filesystem::status(value, error);
  if (!std::filesystem::exists(status)) return "no folder " + value;
  if (!std::filesystem::is_directory(status)) return value + " is a file, not a folder of modules";
  for (const auto& entry : std::filesystem::directory_iterator(value, error)) {
    if (entry.path().extension() == ".gau") return std::nullopt;
  }
  if (error) return "cannot read the folder " + value + ": " + error.message();
  return value + " holds no .gau module files";
}

std::optional<std::string> check_readable_file(const std::string& value) {
  std::error_code error;
  const auto status = std::filesystem::status(value, error);
  if (!std::filesystem::exists(status)) return "cannot open " + value + ": no such file";
  if (std::filesystem::is_directory(status)) return value + " is a folder, not a file";
  // Not opened here: opening a named pipe would wait for a writer.
  if (access(value.c_str(), R_OK) != 0) return "cannot open " + value + ": not readable";
  return std::nullopt;
}

std::optional<std::string> check_not_empty(const std::string& value) {
  if (value.empty()) return "expected a value, got ''";
  return std::nullopt;
}

std::optional<std::string> check_module_list(const std::string& value) {
  // Refuses an empty name at the start, at the end, or between two commas; the names themselves
  // are not checked.
  if (value.empty() || value.front() == ',' || value.back() == ',' || value.find(",,") != std::string::npos) {
    return "expected module names separated by commas (e.g. gps_500,radar), got '" + value + "'";
  }
  return std::nullopt;
}

std::optional<std::string> check_existing_path(const std::string& value) {
  std::error_code error;
  if (!std::filesystem::exists(value, error)) return "cannot open " + value + ": no such file or folder";
  return std::nullopt;
}

std::optional<std::string> check_picture_path(const std::string& value) {
  if (auto problem = picture_path_problem(value)) return "cannot write " + value + ": " + *problem;
  return std::nullopt;
}

std::optional<std::string> check_output_path(const std::string& value) {
  if (auto problem = output_path_problem(value)) return "cannot write " + value + ": " + *problem;
  return std::nullopt;
}

std::optional<std::string> check_report_path(const std::string& value) {
  // Compares the last four characters without regard to case, so "report.XML" passes; a value
  // shorter than four characters has an empty suffix and is refused.
  std::string suffix = value.size() >= 4 ? value.substr(value.size() - 4) : "";
  for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Not a script named beside it ("--junit tests/*.panel"), whatever else it may be.
  if (suffix != ".xml") return "cannot write " + value + ": a JUnit report is written to a file named .xml";
  return check_output_path(value);
}

std::optional<double> parse_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod must use the whole text, so "12abc" is refused; it skips leading whitespace and reads
  // hex such as "0x10", and isfinite refuses "inf" and "nan".
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string show_number(double value) {
  char buffer[32];
  // Gives the shortest text that reads back as the same double, or "?" if it does not fit in the
  // buffer.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "?";
}

}  // namespace host::cli

namespace host::cli {

std::optional<std::pair<int, int>> parse_screen_size(const std::string& value) {
  // Splits at the first x or X. A second x ends up in the height and fails the digit test.
  const size_t x = value.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  int sides[2] = {};
  const std::string parts[2] = {value.substr(0, x), value.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    // At most five digits, so stoi cannot overflow before the 1 to 16384 range test. For example,
    // "0x5" splits into "0" and "5", and "0" is refused as below 1.
    if (parts[i].empty() || parts[i].size() > 5 || parts[i].find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    sides[i] = std::stoi(parts[i]);
    if (sides[i] < 1 || sides[i] > 16384) return std::nullopt;
  }
  return std::pair{sides[0], sides[1]};
}

std::optional<std::string> check_screen_size(const std::string& value) {
  if (parse_screen_size(value)) return std::nullopt;
  return "expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (e.g. 1920x1080), got '" + value + "'";
}

}  // namespace host::cli
