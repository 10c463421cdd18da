// A gauge edit on panel.cfg text as anyone may write it. The first bytes pick
// the edit, the rest is the file. An edit is refused with the document as it
// was, or it changes only the lines it names, and the reader then reads back
// the gauge as written (its module in the line's own case).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_config.h"
#include "panel/panel_writer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t newline = text.find('\n', at);
    const size_t end = newline == std::string::npos ? text.size() : newline + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string without_ending(std::string line) {
  if (line.ends_with('\n')) line.pop_back();
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

std::string lower(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  using host::GaugeEdit;
  GaugeEdit edit;
  edit.kind = static_cast<GaugeEdit::Kind>(data[0] % 3);
  edit.window = data[1] % 4;
  edit.number = data[2] % 12;
  edit.gauge = {"lubepress", data[3] & 1 ? "oil pressure" : "oil_pressure", data[4] - 128, data[5], std::nullopt,
                data[3] & 2 ? std::optional<int>(40) : std::nullopt, data[3] & 4 ? "a, b" : ""};
  const std::string original(reinterpret_cast<const char*>(data) + 6, size - 6);

  host::PanelDocument document(original, "fuzz.cfg");
  std::vector<host::EditOutcome> outcomes;
  try {
    outcomes = document.apply(std::vector{edit});
  } catch (const host::PanelEditError&) {
    check(document.text() == original);
    return 0;
  }
  const std::vector<std::string> before = lines_of(original), after = lines_of(document.text());
  const host::EditOutcome& outcome = outcomes.at(0);
  const size_t line = static_cast<size_t>(outcome.line - 1);
  switch (outcome.kind) {
    case GaugeEdit::Kind::Set:  // one line replaced, its ending kept
      check(after.size() == before.size());
      for (size_t i = 0; i < after.size(); ++i) check(i == line || after[i] == before[i]);
      break;
    case GaugeEdit::Kind::Add:  // one line inserted; the one before may gain the ending the file lacked
      check(after.size() == before.size() + 1 && line > 0);
      for (size_t i = 0; i < before.size(); ++i) {
        const std::string& now = after[i < line ? i : i + 1];
        const std::string_view added_ending = std::string_view(now).substr(std::min(now.size(), before[i].size()));
        check(now == before[i] || (i == line - 1 && i + 1 == before.size() && now.starts_with(before[i]) &&
                                   (added_ending == "\n" || added_ending == "\r\n")));
      }
      break;
    case GaugeEdit::Kind::Remove: {  // lines taken out; the new last one may lose its ending
      check(after.size() < before.size());
      size_t j = 0;
      for (size_t i = 0; i < after.size(); ++i) {
        while (j < before.size() && without_ending(before[j]) != without_ending(after[i])) ++j;
        check(j < before.size());
        check(after[i] == before[j] || i + 1 == after.size());
        ++j;
      }
      return 0;
    }
  }
  // The reader finds the gauge where it was written, with what was written.
  const host::PanelConfig read = host::parse_panel_config(document.text(), "fuzz.cfg");
  check(read.windows.size() > static_cast<size_t>(edit.window));
  for (const host::GaugePlacement& gauge : read.windows[static_cast<size_t>(edit.window)].gauges) {
    if (gauge.number != outcome.number) continue;
    // A set keeps the module as the line spelled it: modules are found in any case.
    check(gauge.line == outcome.line && lower(gauge.module) == edit.gauge.module && gauge.gauge == edit.gauge.gauge &&
          gauge.x == edit.gauge.x && gauge.y == edit.gauge.y && gauge.width == edit.gauge.width &&
          gauge.height == edit.gauge.height && gauge.extra == edit.gauge.parameter);
    return 0;
  }
  check(false);
  return 0;
}
