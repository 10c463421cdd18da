// The parameters a route takes, declared in its row of the route table, and
// read from a request by the dispatcher before the handler runs: a handler
// sees only values of the kinds and ranges its row gives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http_message.h"

namespace host::serve {

struct Parameter {
  enum class Kind {
    Number,  // a finite decimal number within [low, high]
    Whole,   // a whole number within [low, high], in decimal digits with an optional '-'
    Flag,    // 0 or 1 (also false or true)
    Choice,  // one of `choices`, separated by '|'
    Text,    // any text
  };
  const char* name;
  Kind kind;
  bool required = false;
  double low = 0, high = 0;
  const char* choices = nullptr;
};

// Thrown while the parameters are read, and by handlers for requests that
// cannot be done as asked; becomes a 400 with the message.
struct BadRequest {
  std::string message;
};

// A request's parameters as its route declares them.
class RouteArguments {
 public:
  // Reads every parameter of `request` against `declared`: throws BadRequest
  // for one missing, given twice, unknown to the route or not of its kind and range.
  RouteArguments(const Request& request, std::span<const Parameter> declared, std::string_view path);

  bool has(std::string_view name) const { return find(name) != nullptr; }
  double number(std::string_view name) const;  // Number
  int64_t whole(std::string_view name) const;  // Whole
  bool flag(std::string_view name) const;      // Flag
  const std::string& text(std::string_view name) const;  // Text and Choice
  // The whole number given, if given.
  std::optional<int64_t> whole_if_given(std::string_view name) const;

 private:
  struct Value {
    const Parameter* parameter;
    const std::string* text;
    double number = 0;
  };
  const Value* find(std::string_view name) const;
  const Value& get(std::string_view name, Parameter::Kind kind) const;

  std::span<const Parameter> declared_;
  std::vector<Value> values_;
};

}  // namespace host::serve
