/*
 * Checks a request's parameters against the row its route declares and turns them into typed
 * values. The constructor makes three passes: it rejects names the row lacks, then names given
 * twice, then reads each declared parameter by its kind. Each stored Value points at its Parameter
 * and at the request's own string, so the arguments are usable only while the request and the
 * declared row live. The accessors go through get(), which throws logic_error for faults of the
 * route table and BadRequest for faults of the request.
 */
#include "route_parameters.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace host::serve {

namespace {

// A whole number as the page writes one: an optional '-' and decimal digits,
// nothing around them. "0x1", " 1", "+1", "1e0" and "1.0" are slips, not numbers.
double read_whole(const Parameter& p, const std::string& text) {
  const std::string name = p.name;
  // Only one leading '-' is stripped. "--1" leaves "-1", which fails the digit check, and a lone
  // "-" leaves nothing, which is rejected.
  const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw BadRequest{"parameter '" + name + "' must be a whole number in decimal digits: '" + text + "'"};
  }
  int64_t value = 0;
  // from_chars reads the text with its '-'. A value past int64_t, such as twenty nines, fails here
  // and is reported as out of range.
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || double(value) < p.low || double(value) > p.high) {
    throw BadRequest{"parameter '" + name + "' is out of range: " + text};
  }
  return double(value);
}

double read_number(const Parameter& p, const std::string& text) {
  // Whole numbers go to the stricter reader. Number takes anything strtod reads in full, except
  // text that is not finite.
  if (p.kind == Parameter::Kind::Whole) return read_whole(p, text);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const std::string name = p.name;
  // Empty text needs its own check. strtod leaves `end` at the start, and for "" that is also the
  // end of the text.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    throw BadRequest{"parameter '" + name + "' is not a number: '" + text + "'"};
  }
  if (value < p.low || value > p.high) throw BadRequest{"parameter '" + name + "' is out of range: " + text};
  return value;
}

bool read_flag(const Parameter& p, const std::string& text) {
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  throw BadRequest{std::string("parameter '") + p.name + "' must be 0 or 1: '" + text + "'"};
}

void check_choice(const Parameter& p, const std::string& text) {
  const std::string_view choices = p.choices;
  // The loop runs while from <= size, so the last choice is compared too. Example: "on|off"
  // compares "on" (0 to 2), then "off" (3 to 6), and stops at from 7.
  for (size_t from = 0; from <= choices.size();) {
    const size_t bar = std::min(choices.find('|', from), choices.size());
    if (choices.substr(from, bar - from) == text) return;
    from = bar + 1;
  }
  std::string listed(choices);
  // The message lists the choices with '/', as in "must be on/off".
  for (char& c : listed) c = c == '|' ? '/' : c;
  throw BadRequest{std::string("parameter '") + p.name + "' must be " + listed + ": '" + text + "'"};
}

}  // namespace

RouteArguments::RouteArguments(const Request& request, std::span<const Parameter> declared, std::string_view path)
    : declared_(declared) {
  for (const auto& [name, value] : request.params) {
    bool known = false;
    for (const Parameter& p : declared) known = known || name == p.name;
    if (known) continue;
    std::string takes;
    for (const Parameter& p : declared) takes += (takes.empty() ? "" : ", ") + std::string(p.name);
    throw BadRequest{"unknown parameter '" + name + "': " + std::string(path) +
                     (takes.empty() ? " takes none" : " takes " + takes)};
  }
  // Which of two values was meant is not for the server to guess.
  // Every name is a declared one by now, so the route's few rows are all there is to count.
  for (const Parameter& p : declared) {
    const std::string* first = nullptr;
    for (const auto& [name, value] : request.params) {
      if (name != p.name) continue;
      // `first` points at the earlier value, so the message can quote both.
      if (first) throw BadRequest{"parameter '" + name + "' is given more than once: '" + *first + "' and '" + value + "'"};
      first = &value;
    }
  }
  for (const Parameter& p : declared) {
    // Duplicates were rejected above, so the value found here is the only one given.
    const std::string* given = request.param(p.name);
    if (!given) {
      if (p.required) throw BadRequest{std::string("missing parameter '") + p.name + "'"};
      continue;
    }
    Value value{&p, given};
    switch (p.kind) {
      case Parameter::Kind::Number:
      case Parameter::Kind::Whole: value.number = read_number(p, *given); break;
      case Parameter::Kind::Flag: value.number = read_flag(p, *given) ? 1 : 0; break;
      // Choice and Text keep only the text pointer, and their number stays 0.
      case Parameter::Kind::Choice: check_choice(p, *given); break;
      case Parameter::Kind::Text: break;
    }
    values_.push_back(value);
  }
}

const RouteArguments::Value* RouteArguments::find(std::string_view name) const {
  for (const Value& value : values_) {
    if (value.parameter->name == name) return &value;
  }
  return nullptr;
}

// A handler asking for what its row does not declare, or of another kind, is
// a fault of the table, not of the request.
const RouteArguments::Value& RouteArguments::get(std::string_view name, Parameter::Kind kind) const {
  bool declared = false;
  // The declaration is checked before the value is looked up. An undeclared name is a table fault
  // even when find() would simply miss.
  for (const Parameter& p : declared_) declared = declared || p.name == name;
  if (!declared) throw std::logic_error("parameter '" + std::string(name) + "' is not in the route's row");
  const Value* value = find(name);
  // An optional parameter that was not given lands here as a BadRequest. Use has() or
  // whole_if_given() to read one.
  if (!value) throw BadRequest{"missing parameter '" + std::string(name) + "'"};
  // A Choice may be read as Text, since its value is text checked against the list.
  const bool text = kind == Parameter::Kind::Text && value->parameter->kind == Parameter::Kind::Choice;
  if (value->parameter->kind != kind && !text) throw std::logic_error("parameter '" + std::string(name) + "' read as another kind");
  return *value;
}

double RouteArguments::number(std::string_view name) const { return get(name, Parameter::Kind::Number).number; }
int64_t RouteArguments::whole(std::string_view name) const { return int64_t(get(name, Parameter::Kind::Whole).number); }
bool RouteArguments::flag(std::string_view name) const { return get(name, Parameter::Kind::Flag).number != 0; }
const std::string& RouteArguments::text(std::string_view name) const { return *get(name, Parameter::Kind::Text).text; }

std::optional<int64_t> RouteArguments::whole_if_given(std::string_view name) const {
  // has() only tests whether the value was given. whole() still checks the declaration and the
  // kind.
  if (!has(name)) return std::nullopt;
  return whole(name);
}

}  // namespace host::serve
