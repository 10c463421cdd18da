#include "panel/gauge_line.h"

#include <algorithm>
#include <vector>

#include "panel/cfg_text.h"
#include "util/printable.h"

namespace host {
namespace {

using cfg::trim;

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

// Why a name or the parameter cannot be written as it is, or nothing.
std::optional<std::string> text_problem(std::string_view what, std::string_view text, std::string_view forbidden) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return std::string(what) + " holds a control character";
  }
  if (text.find(';') != std::string_view::npos || text.find("//") != std::string_view::npos) {
    return std::string(what) + " holds ';' or '//', which would start a comment: " + quoted(text);
  }
  for (char c : forbidden) {
    if (text.find(c) != std::string_view::npos) return std::string(what) + " holds '" + c + "': " + quoted(text);
  }
  if (trim(text) != text) return std::string(what) + " starts or ends with a blank: " + quoted(text);
  return std::nullopt;
}

struct NumberField {
  const char* name;
  int low;
};
constexpr NumberField kNumberFields[] = {
    {"x", -kPanelCoordinateLimit}, {"y", -kPanelCoordinateLimit}, {"width", 1}, {"height", 1}};

std::optional<std::string> number_problem(const NumberField& field, std::optional<int> value) {
  if (!value || (*value >= field.low && *value <= kPanelCoordinateLimit)) return std::nullopt;
  return std::string(field.name) + " " + std::to_string(*value) + " is out of range " + std::to_string(field.low) +
         ".." + std::to_string(kPanelCoordinateLimit);
}

// A module as the host looks it up: any case, either slash.
std::string module_key(std::string_view module) {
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
  if (core.empty()) return {text, {}, {}};
  const size_t lead = static_cast<size_t>(core.data() - text.data());
  return {text.substr(0, lead), core, text.substr(lead + core.size())};
}

}  // namespace

std::optional<std::string> gauge_line_problem(const GaugeLine& gauge) {
  if (gauge.module.empty()) return "no module before '!'";
  if (gauge.gauge.empty()) return "no gauge name after '!'";
  if (auto problem = text_problem("the module name", gauge.module, ",!")) return problem;
  if (auto problem = text_problem("the gauge name", gauge.gauge, ",")) return problem;
  if (auto problem = text_problem("the parameter", gauge.parameter, "")) return problem;
  const std::optional<int> numbers[] = {gauge.x, gauge.y, gauge.width, gauge.height};
  for (size_t i = 0; i < std::size(kNumberFields); ++i) {
    if (auto problem = number_problem(kNumberFields[i], numbers[i])) return problem;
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

std::string rewrite_gauge_value(std::string_view old, const GaugeLine& gauge) {
  std::vector<std::string_view> written;  // name, x, y, width, height, then the parameter with its commas
  for (std::string_view rest = old;;) {
    const size_t comma = written.size() < 5 ? rest.find(',') : std::string_view::npos;
    written.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::vector<std::string> fields;
  std::vector<bool> kept;  // as written
  // The name.
  const Field name = field_of(written[0]);
  const size_t bang = name.core.find('!');
  const std::string_view old_module = trim(name.core.substr(0, bang));
  const bool same_module = bang != std::string_view::npos && module_key(old_module) == module_key(gauge.module);
  const bool same_gauge = same_module && trim(name.core.substr(bang + 1)) == gauge.gauge;
  fields.push_back(same_gauge ? std::string(written[0])
                              : name.with((same_module ? std::string(old_module) : gauge.module) + "!" + gauge.gauge));
  kept.push_back(same_gauge);
  // The numbers, read as the reader reads them, and the parameter.
  const std::optional<int> numbers[] = {gauge.x, gauge.y, gauge.width, gauge.height};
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
      std::string problem;
      const std::optional<int> was =
          field.core.empty() ? std::nullopt : cfg::parse_integer(field.core, kNumberFields[i - 1].low, kPanelCoordinateLimit, problem);
      same = was == numbers[i - 1];
    }
    fields.push_back(same ? std::string(written[i]) : field.with(value));
    kept.push_back(same);
  }
  // Fields left empty at the end are dropped, unless the author wrote them so
  // and they still end the line.
  bool dropped = false;  // a field the author wrote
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
  const auto fail = [&](const std::string& why) -> GaugeLineRequest { throw PanelEditError(quoted(text) + ": " + why); };
  const size_t equals = text.find('=');
  const auto number = cfg::number_after(cfg::lower(trim(text.substr(0, equals))), "gauge");
  if (equals == std::string_view::npos || !number) {
    return fail("expected gaugeNN=MODULE!GAUGE, X, Y[, W[, H[, PARAM]]] or gaugeNN= to remove");
  }
  GaugeLineRequest request;
  request.number = *number;
  std::string_view value = trim(text.substr(equals + 1));
  if (value.empty()) return request;
  if (value.find(';') != std::string_view::npos || value.find("//") != std::string_view::npos) {
    return fail("';' and '//' start a comment in a panel file and cannot be part of a gauge line");
  }

  std::vector<std::string_view> fields;  // name, x, y, width, height, then the parameter with its commas
  while (fields.size() < 5) {
    const size_t comma = value.find(',');
    fields.push_back(trim(value.substr(0, comma)));
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    if (comma == std::string_view::npos) break;
  }
  const std::string_view parameter = trim(value);
  const size_t bang = fields[0].find('!');
  if (bang == std::string_view::npos) return fail("expected MODULE!GAUGE before the first comma");
  if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) return fail("expected X and Y after the gauge name");

  std::optional<int> numbers[std::size(kNumberFields)];
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i].empty()) continue;
    // The reader's own numbers, so that what is written is what it reads.
    const NumberField& field = kNumberFields[i - 1];
    std::string problem;
    numbers[i - 1] = cfg::parse_integer(fields[i], field.low, kPanelCoordinateLimit, problem);
    if (!numbers[i - 1]) return fail(std::string(field.name) + " " + printable(problem));
  }
  GaugeLine gauge{std::string(trim(fields[0].substr(0, bang))), std::string(trim(fields[0].substr(bang + 1))),
                  *numbers[0], *numbers[1], numbers[2], numbers[3], std::string(parameter)};
  if (auto problem = gauge_line_problem(gauge)) return fail(*problem);
  request.gauge = std::move(gauge);
  return request;
}

}  // namespace host
