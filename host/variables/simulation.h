// What the host asks of the aircraft behind the panel. The aircraft
// implements these and the host calls them, so both see them from below.
#pragma once

#include <optional>
#include <string_view>

#include "util/recent_names.h"
#include "variables/variables.h"

namespace host {

// Answers calculator reads; the aircraft model stands behind it.
class ExpressionEvaluator {
 public:
  virtual ~ExpressionEvaluator() = default;
  virtual std::optional<double> evaluate(std::string_view expression, TextAt text) = 0;
};

// The simulated aircraft behind the panel: it acts on key events and advances
// once at the start of every panel update.
class Simulation {
 public:
  virtual ~Simulation() = default;
  virtual void on_key_event(const KeyEvent& event) = 0;
  virtual void on_tick() = 0;
};

}  // namespace host
