/*
 * Reads, checks and writes the value of a panel's gaugeNN= line: MODULE!GAUGE, then
 * comma-separated numbers and an optional parameter. parse_gauge_request and parse_gauge_value
 * turn typed text into a GaugeLine and throw PanelEditError. parse_gauge_number checks each number
 * against kGaugeNumberFields, as the panel reader does. gauge_line_problem checks that a GaugeLine
 * can be written and then read back the same. format_gauge_value writes a fresh value, while
 * rewrite_gauge_value edits an existing one and keeps each field whose meaning is unchanged
 * exactly as its author wrote it.
 */
#include "panel/gauge_line.h"

#include <algorithm>
#include <span>
#include <vector>

#include "panel/cfg_text.h"
#include "panel/panel_schema.h"
#include "util/printable.h"

namespace host {
namespace {

using cfg::trim;

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

bool starts_comment(std::string_view text) {
  // A ';' or "//" anywhere counts, because reading cuts the line at either one.
  return text.find(';') != std::string_view::npos || text.find("//") != std::string_view::npos;
}

// Why a name or the parameter cannot be written as it is, or nothing.
std::optional<std::string> text_problem(std::string_view what, std::string_view text, std::string_view forbidden) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return std::string(what) + " holds a control character";
  }
  if (starts_comment(text)) return std::string(what) + " holds ';' or '//', which would start a comment: " + quoted(text);
  for (char c : forbidden) {
    if (text.find(c) != std::string_view::npos) return std::string(what) + " holds '" + c + "': " + quoted(text);
  }
  // Surrounding blanks would be trimmed when the line is read back, so the text would not come
  // back the same.
  if (trim(text) != text) return std::string(what) + " starts or ends with a blank: " + quoted(text);
  return std::nullopt;
}

// A module as the host looks it up: any case, either slash.
std::string module_key(std::string_view module) {
  // Used only to tell whether an edit changes the module, so "Gauges\A" and "gauges/a" count as
  // the same.
  std::string key = cfg::lower(module);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// A field as written, split into the blanks before it, what it holds, and the blanks after.
struct Field {
  std::string_view lead, core, trail;
  std::string with(std::string_view value) const { return std::string(lead) + std::string(value) + std::string(trail); }
};
Field field_of(std::string_view text) {
  const std::string_view core = trim(text);
  // For an all-blank field, lead holds every blank, so with(value) puts the new value after them;
  // " 5 " splits into " ", "5" and " ".
  if (core.empty()) return {text, {}, {}};
  const size_t lead = static_cast<size_t>(core.data() - text.data());
  return {text.substr(0, lead), core, text.substr(lead + core.size())};
}

}  // namespace

GaugeValueFields split_gauge_value(std::string_view value) {
  GaugeValueFields fields;
  for (std::string_view rest = value;;) {
    // Once the next slot would be the last, no comma is sought, so the final slot takes the rest
    // of the value, commas included; this is why the parameter may hold commas.
    const size_t comma = fields.count + 1 < fields.written.size() ? rest.find(',') : std::string_view::npos;
    fields.written[fields.count++] = rest.substr(0, comma);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  fields.name = trim(fields.written[0]);
  // Fields after the name, capped at the number of number slots.
  fields.numbers_given = std::min(fields.count - 1, fields.numbers.size());
  for (size_t i = 0; i < fields.numbers_given; ++i) fields.numbers[i] = trim(fields.written[i + 1]);
  // Only a value that fills every slot has a parameter.
  if (fields.count == fields.written.size()) fields.parameter = trim(fields.written.back());
  return fields;
}

std::optional<int> parse_gauge_number(size_t field, std::string_view text, std::string& problem) {
  const GaugeNumberField& spec = kGaugeNumberFields.at(field);
  std::string why;
  if (const auto number = cfg::parse_integer(text, spec.low, spec.high, why)) return number;
  // A value the range refuses, but which parses within -high..high, is a sign problem: with a low
  // of 1, "0" or "-5" is reported as "must be positive" rather than as out of range.
  if (spec.low > 0 && cfg::parse_integer(text, -spec.high, spec.high, why)) {
    problem = std::string(spec.name) + " must be positive: '" + std::string(text) + "'";
  } else {
    problem = std::string(spec.name) + " " + why;
  }
  return std::nullopt;
}

std::optional<GaugeName> split_gauge_name(std::string_view name, std::string& problem) {
  const auto fail = [&](const char* why) -> std::optional<GaugeName> {
    problem = std::string(why) + ": '" + std::string(name) + "'";
    return std::nullopt;
  };
  const size_t bang = name.find('!');
  if (bang == std::string_view::npos) return fail("expected MODULE!GAUGE");
  GaugeName parts{std::string(trim(name.substr(0, bang))), std::string(trim(name.substr(bang + 1)))};
  if (parts.module.empty()) return fail("no module before '!'");
  if (parts.gauge.empty()) return fail("no gauge name after '!'");
  return parts;
}

std::optional<std::string> gauge_line_problem(const GaugeLine& gauge) {
  if (gauge.module.empty()) return "no module before '!'";
  if (gauge.gauge.empty()) return "no gauge name after '!'";
  if (auto problem = text_problem("the module name", gauge.module, ",!")) return problem;
  if (auto problem = text_problem("the gauge name", gauge.gauge, ",")) return problem;
  if (auto problem = text_problem("the parameter", gauge.parameter, "")) return problem;
  const std::optional<int> numbers[] = {gauge.x, gauge.y, gauge.width, gauge.height};
  for (size_t i = 0; i < kGaugeNumberFields.size(); ++i) {
    std::string problem;
    // Each number goes through its own decimal text, so a GaugeLine built in code meets the same
    // ranges as one read from a file.
    if (numbers[i] && !parse_gauge_number(i, std::to_string(*numbers[i]), problem)) return problem;
  }
  return std::nullopt;
}

std::string format_gauge_value(const GaugeLine& gauge, std::string_view separator) {
  std::vector<std::string> fields = {gauge.module + "!" + gauge.gauge, std::to_string(gauge.x), std::to_string(gauge.y),
                                     gauge.width ? std::to_string(*gauge.width) : "",
                                     gauge.height ? std::to_string(*gauge.height) : "", gauge.parameter};
  while (fields.back().empty()) fields.pop_back();
  std::string value = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) value += std::string(separator) + fields[i];
  return value;
}

GaugeLine parse_gauge_value(std::string_view value) {
  // Declared to return GaugeLine so that callers can write return fail(...), though it always
  // throws.
  const auto fail = [](const std::string& why) -> GaugeLine { throw PanelEditError(why); };
  value = trim(value);
  if (value.empty()) return fail("no gauge line given");
  if (starts_comment(value)) return fail("';' and '//' start a comment in a panel file and cannot be part of a gauge line");
  const GaugeValueFields fields = split_gauge_value(value);
  std::string problem;
  const auto name = split_gauge_name(fields.name, problem);
  if (!name) return fail(printable(problem));
  // X and Y are the only numbers required; width and height may be left empty.
  if (fields.numbers_given < 2 || fields.numbers[0].empty() || fields.numbers[1].empty()) {
    return fail("expected X and Y after the gauge name");
  }
  // The reader's own numbers, so that what is written is what it reads.
  std::optional<int> numbers[kGaugeNumberFields.size()];
  for (size_t i = 0; i < kGaugeNumberFields.size(); ++i) {
    if (fields.numbers[i].empty()) continue;
    numbers[i] = parse_gauge_number(i, fields.numbers[i], problem);
    if (!numbers[i]) return fail(printable(problem));
  }
  // Dereferencing the first two numbers is sound, because empty X or Y was refused above and each
  // parse failure returned.
  GaugeLine gauge{name->module, name->gauge, *numbers[0], *numbers[1], numbers[2], numbers[3], std::string(fields.parameter)};
  if (auto problem_written = gauge_line_problem(gauge)) return fail(*problem_written);
  return gauge;
}

std::string rewrite_gauge_value(std::string_view old, const GaugeLine& gauge) {
  const GaugeValueFields old_fields = split_gauge_value(old);
  // Only the fields the author actually wrote, between one and the slot count.
  const std::span<const std::string_view> written(old_fields.written.data(), old_fields.count);
  std::vector<std::string> fields;
  std::vector<bool> kept;  // as written
  // The name.
  const Field name = field_of(written[0]);
  std::string problem;
  const std::optional<GaugeName> old_name = split_gauge_name(name.core, problem);
  // The module is compared as the host looks it up, and an unchanged module keeps the author's
  // spelling; the gauge name is compared exactly.
  const bool same_module = old_name && module_key(old_name->module) == module_key(gauge.module);
  const bool same_gauge = same_module && old_name->gauge == gauge.gauge;
  fields.push_back(same_gauge ? std::string(written[0])
                              : name.with((same_module ? old_name->module : gauge.module) + "!" + gauge.gauge));
  kept.push_back(same_gauge);
  // The numbers, read as the reader reads them, and the parameter.
  const std::optional<int> numbers[] = {gauge.x, gauge.y, gauge.width, gauge.height};
  // Added fields copy the blanks before the old last field; a line that held only a name gets one
  // space.
  const std::string_view added_lead = written.size() > 1 ? field_of(written.back()).lead : std::string_view(" ");
  for (size_t i = 1; i <= 5; ++i) {
    const std::string value = i == 5 ? gauge.parameter : numbers[i - 1] ? std::to_string(*numbers[i - 1]) : "";
    if (i >= written.size()) {
      fields.push_back(std::string(added_lead) + value);
      kept.push_back(false);
      continue;
    }
    const Field field = field_of(written[i]);
    bool same = false;
    if (i == 5) {
      same = field.core == value;
    } else {
      // Numbers are compared by the value the reader gets, so "007" stays as written while the
      // number is still 7. A field that fails to parse gives nullopt, which differs from any value
      // set.
      const std::optional<int> was = field.core.empty() ? std::nullopt : parse_gauge_number(i - 1, field.core, problem);
      same = was == numbers[i - 1];
    }
    fields.push_back(same ? std::string(written[i]) : field.with(value));
    kept.push_back(same);
  }
  // Fields left empty at the end are dropped, unless the author wrote them so
  // and they still end the line.
  bool dropped = false;  // a field the author wrote
  // Once a field the author wrote is dropped, empty fields kept before it no longer end the line
  // and go as well. For "M!G,1,2,,,P" with the parameter removed, this gives "M!G,1,2". An
  // unchanged "M!G,1,2,," drops only the added parameter slot and stays as it was.
  while (fields.size() > 1 && (!kept.back() || dropped) && trim(fields.back()).empty()) {
    dropped = dropped || fields.size() <= written.size();
    fields.pop_back();
    kept.pop_back();
  }
  std::string value = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) value += "," + fields[i];
  return value;
}

GaugeLineRequest parse_gauge_request(std::string_view text) {
  const size_t equals = text.find('=');
  // The key is the text before '='; with no '=', substr takes the whole text, and the npos check
  // below refuses it.
  const auto key = schema::find_key(schema::Section::Window, cfg::lower(trim(text.substr(0, equals))));
  const auto fail = [&](const std::string& why) -> GaugeLineRequest { throw PanelEditError(quoted(text) + ": " + why); };
  if (equals == std::string_view::npos || !key || key->spec->key != schema::Key::Gauge) {
    return fail("expected gaugeNN=" + std::string(schema::key_spec(schema::Key::Gauge).form) + " or gaugeNN= to remove");
  }
  GaugeLineRequest request;
  request.number = key->number;
  const std::string_view value = trim(text.substr(equals + 1));
  // An empty value asks for the line's removal and leaves gauge unset.
  if (value.empty()) return request;
  try {
    request.gauge = parse_gauge_value(value);
  } catch (const PanelEditError& e) {
    // The reason is rethrown after the typed text, so the message says which request failed.
    return fail(e.what());
  }
  return request;
}

}  // namespace host
