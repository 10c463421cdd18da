/*
 * Turns unit names and calculator text into a CompiledExpression and runs it against a
 * VariableSource. compile_calculator splits the text into parenthesized variable reads and
 * blank-separated words, parses each one into a Step, and tracks how many values would wait on the
 * stack, so a bad expression is refused before it ever runs. evaluate_compiled replays the steps
 * on a fixed array and converts each aircraft read out of its canonical unit through the step's
 * UnitInfo. evaluate_calculator puts a process-wide ExpressionCache in front of the parse, so each
 * distinct text is compiled once and then shared across threads.
 */
#include "aircraft/calculator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace host {
namespace {

// These factors feed the scale column of the table below. A value times its unit's scale gives the
// canonical unit, so liters take 1 / kLitersPerGallon: 3.785411784 liters become 1 gallon.
constexpr double kLitersPerGallon = 3.785411784;
constexpr double kPoundsPerKilogram = 1 / 0.45359237;
constexpr double kPascalsPerPsf = 4.4482216152605 / (0.3048 * 0.3048);

struct NamedUnit {
  std::string_view name;  // lower case, single blanks
  UnitInfo info;
};

// find_unit scans this table and needs an exact match on the collapsed lower-case name, so every
// spelling and plural needs its own row. Scale and offset default to 1 and 0. For example, celsius
// has scale 1.8 and offset 491.67, so 100 gives 100 * 1.8 + 491.67 = 671.67 rankine. Quarts have
// scale 0.25, so 4 quarts are 1 gallon.
constexpr NamedUnit kUnits[] = {
    {"gallons", {UnitKind::Volume}},
    {"gallon", {UnitKind::Volume}},
    {"liters", {UnitKind::Volume, 1 / kLitersPerGallon}},
    {"liter", {UnitKind::Volume, 1 / kLitersPerGallon}},
    {"litres", {UnitKind::Volume, 1 / kLitersPerGallon}},
    {"litre", {UnitKind::Volume, 1 / kLitersPerGallon}},
    {"quarts", {UnitKind::Volume, 0.25}},
    {"quart", {UnitKind::Volume, 0.25}},
    {"percent", {UnitKind::Percent}},
    {"percent over 100", {UnitKind::Percent, 100}},
    {"bool", {UnitKind::Boolean}},
    {"boolean", {UnitKind::Boolean}},
    {"number", {UnitKind::Number}},
    {"numbers", {UnitKind::Number}},
    {"enum", {UnitKind::Number}},
    {"psf", {UnitKind::Pressure}},
    {"pounds per square foot", {UnitKind::Pressure}},
    {"psi", {UnitKind::Pressure, 144}},
    {"pounds per square inch", {UnitKind::Pressure, 144}},
    {"inhg", {UnitKind::Pressure, 3386.389 / kPascalsPerPsf}},
    {"inches of mercury", {UnitKind::Pressure, 3386.389 / kPascalsPerPsf}},
    {"millibars", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"millibar", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"mbar", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"hectopascals", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"hectopascal", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"hpa", {UnitKind::Pressure, 100 / kPascalsPerPsf}},
    {"pascals", {UnitKind::Pressure, 1 / kPascalsPerPsf}},
    {"pascal", {UnitKind::Pressure, 1 / kPascalsPerPsf}},
    {"rankine", {UnitKind::Temperature}},
    {"fahrenheit", {UnitKind::Temperature, 1, 459.67}},
    {"celsius", {UnitKind::Temperature, 1.8, 491.67}},
    {"kelvin", {UnitKind::Temperature, 1.8}},
    {"rpm", {UnitKind::RotationSpeed}},
    {"revolutions per minute", {UnitKind::RotationSpeed}},
    {"gallons per hour", {UnitKind::VolumeFlow}},
    {"gallon per hour", {UnitKind::VolumeFlow}},
    {"liters per hour", {UnitKind::VolumeFlow, 1 / kLitersPerGallon}},
    {"litres per hour", {UnitKind::VolumeFlow, 1 / kLitersPerGallon}},
    {"pounds", {UnitKind::Mass}},
    {"pound", {UnitKind::Mass}},
    {"kilograms", {UnitKind::Mass, kPoundsPerKilogram}},
    {"kilogram", {UnitKind::Mass, kPoundsPerKilogram}},
    {"pounds per hour", {UnitKind::MassFlow}},
    {"pound per hour", {UnitKind::MassFlow}},
    {"kilograms per hour", {UnitKind::MassFlow, kPoundsPerKilogram}},
    {"kilogram per hour", {UnitKind::MassFlow, kPoundsPerKilogram}},
};

struct KindNames {
  std::string_view kind;
  std::string_view canonical_unit;
};

// Indexed by UnitKind.
constexpr KindNames kKindNames[] = {
    {"volume", "gallons"},         {"percent", "percent"},         {"boolean", "bool"},
    {"number", "number"},          {"pressure", "psf"},            {"temperature", "rankine"},
    {"rotation speed", "rpm"},     {"volume flow", "gallons per hour"}, {"mass", "pounds"},
    {"mass flow", "pounds per hour"},
};
// This catches a row count that differs from the enum's, but only while MassFlow stays the last
// kind. It cannot check that the rows follow the enum's order.
static_assert(std::size(kKindNames) == static_cast<size_t>(UnitKind::MassFlow) + 1);

// These four characters are the only blanks here. Other whitespace, such as a form feed, counts as
// a control character in variable reads.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Case mapping is ASCII only and consults no locale. Every other byte, including the bytes of
// UTF-8 sequences, passes unchanged.
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Blanks at the ends dropped, inner runs made one space, letters mapped.
template <typename Map>
std::string collapse_blanks(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  bool blank_pending = false;
  for (char c : text) {
    if (is_blank(c)) {
      // A blank becomes pending only once something has been written, so leading blanks vanish.
      // Trailing blanks leave a pending space that no later character emits. Example: "  a \t b  "
      // gives "a b".
      blank_pending = !out.empty();
      continue;
    }
    if (blank_pending) out += ' ';
    blank_pending = false;
    out += map(c);
  }
  return out;
}

// Returns false so that a caller can write `return fail(...)`. A null error pointer just drops the
// message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Refuses bytes below 0x20 other than the four blanks, and DEL. Bytes of 0x80 and above pass, so
// names may hold UTF-8.
bool has_control_character(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && !is_blank(c)) return true;
    if (c == '\x7f') return true;
  }
  return false;
}

// INNER is what stands between the parentheses of a variable read.
bool parse_variable_read(std::string_view inner, CompiledExpression::Step& step, std::string* error) {
  inner = trim(inner);
  // The prefix must be one letter directly followed by a colon, so "A :X" is refused. The letter
  // may be upper or lower case.
  if (inner.size() < 2 || inner[1] != ':') return fail(error, "expected (A:NAME, unit) or (L:NAME, unit)");
  const char prefix = to_upper(inner[0]);
  if (prefix != 'A' && prefix != 'L') return fail(error, "unsupported variable type '" + std::string(1, inner[0]) + ":'");
  inner.remove_prefix(2);
  // Only the first comma splits. Everything after it, any further commas included, becomes the
  // unit name and fails the lookup unless it matches a row.
  const size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return fail(error, "variable read without a unit");
  const std::string_view name = trim(inner.substr(0, comma));
  const std::string_view unit_name = trim(inner.substr(comma + 1));
  if (name.empty()) return fail(error, "variable read without a name");
  if (has_control_character(name) || has_control_character(unit_name)) return fail(error, "control character in a variable read");
  const auto unit = find_unit(unit_name);
  if (!unit) return fail(error, "unknown unit '" + std::string(unit_name) + "'");
  // An L: read keeps the name as written, only trimmed, while an A: read stores the normalized
  // name; this matches how VariableSource is asked for each. Only number and bool units pass for
  // L:, and evaluate_compiled never converts these values.
  if (prefix == 'L') {
    if (unit->kind != UnitKind::Number && unit->kind != UnitKind::Boolean) {
      return fail(error, "named variable " + std::string(name) + " holds a plain number, not " +
                             std::string(unit_kind_name(unit->kind)));
    }
    step = {CompiledExpression::Op::NamedVariable, 0, std::string(name), *unit};
  } else {
    step = {CompiledExpression::Op::AircraftVariable, 0, normalize_variable_name(name), *unit};
  }
  return true;
}

bool parse_word(std::string_view word, CompiledExpression::Step& step, std::string* error) {
  using Op = CompiledExpression::Op;
  // A one-character word that is + - * or / is an operator, so a lone "-" is never read as a
  // number.
  if (word.size() == 1) {
    const size_t index = std::string_view("+-*/").find(word[0]);
    if (index != std::string_view::npos) {
      constexpr Op kOperators[] = {Op::Add, Op::Subtract, Op::Multiply, Op::Divide};
      step.op = kOperators[index];
      return true;
    }
  }
  // Only decimal literals: from_chars would also take "inf" and "nan".
  std::string_view digits = word.starts_with('+') ? word.substr(1) : word;
  // The first character after any sign must be a digit or '.'. "+.5" reaches from_chars as ".5"
  // and "-2" as "-2", because from_chars accepts a '-' but not a '+'.
  const std::string_view unsigned_part = digits.starts_with('-') ? digits.substr(1) : digits;
  const bool looks_numeric = !unsigned_part.empty() && ((unsigned_part[0] >= '0' && unsigned_part[0] <= '9') || unsigned_part[0] == '.');
  double value = 0;
  if (looks_numeric) {
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole word must be consumed and the value must be finite, so "1x" and the out-of-range
    // "1e999" are refused as unknown words.
    if (status == std::errc() && end == digits.data() + digits.size() && std::isfinite(value)) {
      step.op = Op::Number;
      step.number = value;
      return true;
    }
  }
  return fail(error, "unknown word '" + std::string(word) + "'");
}

// Maps each expression text to its parse, failed parses included. A malformed text is compiled
// once and after that just answers nullopt.
class ExpressionCache {
 public:
  // Once this many distinct texts are held, nothing new is added. find_or_compile then returns
  // null and the caller compiles for that one call.
  static constexpr size_t kMaxEntries = 1024;

  // The cached parse (nullopt inside for an expression that does not parse),
  // or null when the cache is full and the text is not in it.
  const std::optional<CompiledExpression>* find_or_compile(std::string_view expression, TextAt text) {
    // Modules hand over the same constant strings every update: a text seen at
    // the same address is found by comparing it, without hashing or locking.
    // Entries are never removed and map nodes do not move, so what a slot
    // points to stays valid.
    thread_local RecentNames<const std::optional<CompiledExpression>*> recent;
    if (const auto* parse = recent.find(expression, text)) return *parse;

    // Compilation runs under the lock, so two threads that meet a new text together compile it
    // once and share the stored parse.
    std::lock_guard lock(mutex_);
    auto found = entries_.find(expression);
    if (found == entries_.end()) {
      if (entries_.size() >= kMaxEntries) return nullptr;
      found = entries_.emplace(std::string(expression), compile_calculator(expression)).first;
    }
    recent.remember(expression, found->first, &found->second, text);
    return &found->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::mutex mutex_;
  std::unordered_map<std::string, std::optional<CompiledExpression>, Hash, std::equal_to<>> entries_;
};

}  // namespace

std::optional<UnitInfo> find_unit(std::string_view unit_name) {
  // Example: " Percent   Over 100 " collapses to "percent over 100" and matches that row.
  const std::string key = collapse_blanks(unit_name, to_lower);
  for (const NamedUnit& unit : kUnits) {
    if (unit.name == key) return unit.info;
  }
  return std::nullopt;
}

// `kind` must be one of the enum's values, because both functions index the table by it.
std::string_view canonical_unit_name(UnitKind kind) { return kKindNames[static_cast<size_t>(kind)].canonical_unit; }
std::string_view unit_kind_name(UnitKind kind) { return kKindNames[static_cast<size_t>(kind)].kind; }

std::optional<CanonicalValue> to_canonical(double value, std::string_view unit_name) {
  const auto unit = find_unit(unit_name);
  if (!unit) return std::nullopt;
  // The kind travels with the value, so that from_canonical can later convert it back only into a
  // unit of the same kind.
  return CanonicalValue{unit->to_canonical(value), unit->kind};
}

std::optional<double> from_canonical(double canonical, UnitKind kind, std::string_view unit_name) {
  const auto unit = find_unit(unit_name);
  // Both an unknown unit and a unit of another kind give nullopt, for example a value held in psf
  // asked for in gallons.
  if (!unit || unit->kind != kind) return std::nullopt;
  return unit->from_canonical(canonical);
}

std::string normalize_variable_name(std::string_view name) { return collapse_blanks(name, to_upper); }

bool is_normal_variable_name(std::string_view name) {
  // Refuses any lower-case ASCII letter, any tab, CR or LF, a space at either end, and a space
  // followed by another space. An empty name counts as normal, since it normalizes to itself.
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (to_upper(c) != c) return false;
    if (is_blank(c) && (c != ' ' || i == 0 || i + 1 == name.size() || name[i + 1] == ' ')) return false;
  }
  return true;
}

std::optional<CompiledExpression> compile_calculator(std::string_view text, std::string* error) {
  // The length is checked first, so an overlong text is refused without being scanned.
  if (text.size() > CompiledExpression::kMaxLength) {
    fail(error, "longer than " + std::to_string(CompiledExpression::kMaxLength) + " characters");
    return std::nullopt;
  }
  CompiledExpression expression;
  // depth counts the values that would wait on the stack after each step. This lets the parse
  // refuse underflow, overflow and leftover values without running anything.
  int depth = 0;
  size_t i = 0;
  while (true) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size()) break;
    CompiledExpression::Step step{};
    if (text[i] == '(') {
      // A read ends at the first ')' and may not contain another '(', so parentheses never nest:
      // "((A:X, number))" fails at the first '('. Reported positions are byte offsets into the
      // text.
      const size_t close = text.find_first_of("()", i + 1);
      if (close == std::string_view::npos || text[close] == '(') {
        fail(error, "'(' at " + std::to_string(i) + " is not closed before the next '('");
        return std::nullopt;
      }
      if (!parse_variable_read(text.substr(i + 1, close - i - 1), step, error)) return std::nullopt;
      i = close + 1;
    } else if (text[i] == ')') {
      fail(error, "')' at " + std::to_string(i) + " without '('");
      return std::nullopt;
    } else {
      const size_t start = i;
      while (i < text.size() && !is_blank(text[i]) && text[i] != '(' && text[i] != ')') ++i;
      if (!parse_word(text.substr(start, i - start), step, error)) return std::nullopt;
    }
    // This test depends on the four operators being the last Op values.
    const bool is_operator = step.op >= CompiledExpression::Op::Add;
    if (is_operator && depth < 2) {
      fail(error, "an operator needs two values");
      return std::nullopt;
    }
    // Example: "1 2 + 3 *" moves depth through 1, 2, 1, 2, 1 and ends with the single value
    // required.
    depth += is_operator ? -1 : 1;
    if (depth > CompiledExpression::kMaxStackDepth) {
      fail(error, "more than " + std::to_string(CompiledExpression::kMaxStackDepth) + " values waiting");
      return std::nullopt;
    }
    expression.steps.push_back(std::move(step));
  }
  if (depth != 1) {
    fail(error, depth == 0 ? "no value" : std::to_string(depth) + " values left, not one");
    return std::nullopt;
  }
  return expression;
}

std::optional<double> evaluate_compiled(const CompiledExpression& expression, const VariableSource& vars, TextAt names) {
  using Op = CompiledExpression::Op;
  // The array is left uninitialized because a slot is only read after a push has written it. Its
  // size is the same bound the parse enforces.
  std::array<double, CompiledExpression::kMaxStackDepth> stack;
  size_t depth = 0;
  for (const auto& step : expression.steps) {
    if (step.op >= Op::Add) {
      // A parse checks the depth; this guards a hand-built expression.
      if (depth < 2) return std::nullopt;
      const double right = stack[--depth];
      double& left = stack[depth - 1];
      // The arithmetic follows IEEE rules, so NaN and infinities pass through. Only a divisor
      // equal to zero, -0 included, gives nullopt.
      switch (step.op) {
        case Op::Add: left += right; break;
        case Op::Subtract: left -= right; break;
        case Op::Multiply: left *= right; break;
        default:
          if (right == 0) return std::nullopt;
          left /= right;
          break;
      }
      continue;
    }
    // Guards the pushes of a hand-built expression that would go deeper than the array.
    if (depth == stack.size()) return std::nullopt;
    if (step.op == Op::Number) {
      stack[depth++] = step.number;
    } else if (step.op == Op::NamedVariable) {
      // Named values are pushed as they are, with no unit conversion.
      const auto value = vars.named_variable(step.name);
      if (!value) return std::nullopt;
      stack[depth++] = *value;
    } else {
      const auto value = vars.aircraft_variable(step.name, names);
      // A read whose unit kind differs from the variable's gives no value rather than a
      // misconverted one. Otherwise the canonical value is converted into the requested unit: 0.5
      // percent read as "percent over 100" gives 0.5 / 100 = 0.005.
      if (!value || value->second != step.unit.kind) return std::nullopt;
      stack[depth++] = step.unit.from_canonical(value->first);
    }
  }
  if (depth != 1) return std::nullopt;
  return stack[0];
}

std::optional<double> evaluate_calculator(std::string_view expression, const VariableSource& vars, TextAt text) {
  // Checked before the cache, so an overlong text never takes one of its slots.
  if (expression.size() > CompiledExpression::kMaxLength) return std::nullopt;
  // As a function-local static, the cache is built once, even when several threads reach it first.
  static ExpressionCache cache;
  if (const auto* cached = cache.find_or_compile(expression, text)) {
    // A cached parse lives in a map node that is never removed, so its names are passed on as
    // Constant.
    return *cached ? evaluate_compiled(**cached, vars, TextAt::Constant) : std::nullopt;  // cached parses stay
  }
  // The cache is full, so this parse is made and dropped within the call and its names are passed
  // as able to change.
  const auto compiled = compile_calculator(expression);
  return compiled ? evaluate_compiled(*compiled, vars) : std::nullopt;
}

}  // namespace host
