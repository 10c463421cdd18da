// panel.cfg text as anyone may write it: every gauge line of a loaded window
// either loads or is a warning, what loads lies within the reader's bounds,
// and every warning names the file and a line of it, in line order.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "panel/cfg_text.h"
#include "panel/panel_config.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool within(const std::optional<int>& value, int low, int high) { return !value || (*value >= low && *value <= high); }

// The lines the text holds, and the gauge lines of each [WindowNN] section
// (by the line of its header): "gaugeNN = ..." with NN of one to four digits.
struct Lines {
  int count = 0;
  std::map<int, std::set<int>> gauge_lines_by_header;
};

Lines lines_of(std::string_view text) {
  Lines lines;
  int header = 0;
  host::cfg::for_each_line(text, [&](int number, std::string_view line) {
    lines.count = number;
    line = host::cfg::trim(host::cfg::strip_comment(line));
    if (line.starts_with('[')) {
      header = number;
      return;
    }
    const size_t equals = line.find('=');
    if (header == 0 || equals == std::string_view::npos) return;
    const std::string key = host::cfg::lower(host::cfg::trim(line.substr(0, equals)));
    if (host::cfg::number_after(key, "gauge")) lines.gauge_lines_by_header[header].insert(number);
  });
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const host::PanelConfig config = host::parse_panel_config(text, "fuzz.cfg");
  const Lines lines = lines_of(text);

  std::set<int> warned;
  int previous_line = 1;
  for (const host::PanelWarning& warning : config.warnings) {
    check(warning.file == "fuzz.cfg" && !warning.message.empty());
    check(warning.line >= previous_line && warning.line <= lines.count);
    check(host::to_string(warning).starts_with("fuzz.cfg:" + std::to_string(warning.line) + ": "));
    previous_line = warning.line;
    warned.insert(warning.line);
  }
  const bool all_listed = config.warnings.empty() || !config.warnings.back().message.ends_with("are not listed");
  check(config.warnings.size() <= (all_listed ? 1000u : 1001u));

  for (size_t i = 0; i < config.windows.size(); ++i) {
    const host::PanelWindow& window = config.windows[i];
    check(window.index == int(i) && window.index <= 63);  // [Window00] upwards, no gaps
    check(window.line >= 1 && window.line <= lines.count);
    check(window.size_w >= 0 && window.size_w <= 100000 && window.size_h >= 0 && window.size_h <= 100000);
    check(window.too_large == (window.size_w > host::kMaxWindowSide || window.size_h > host::kMaxWindowSide));
    check(within(window.anchor, 0, 8));
    for (double at : window.window_pos.value_or(std::array<double, 2>{})) check(at >= -1 && at <= 2);
    for (double side : window.window_size.value_or(std::array<double, 2>{1, 1})) check(side > 0 && side <= 2);
    int previous_number = -1;
    std::set<int> loaded;
    for (const host::GaugePlacement& gauge : window.gauges) {
      check(gauge.number > previous_number);  // in the order of NN, each NN once
      previous_number = gauge.number;
      check(!gauge.module.empty() && !gauge.gauge.empty());
      check(within(gauge.x, -100000, 100000) && within(gauge.y, -100000, 100000));
      check(within(gauge.width, 1, 100000) && within(gauge.height, 1, 100000));
      loaded.insert(gauge.line);
    }
    // Every gauge line of the window's section loaded or was warned about, and
    // nothing loaded from anywhere else.
    const auto section = lines.gauge_lines_by_header.find(window.line);
    const std::set<int> gauge_lines = section == lines.gauge_lines_by_header.end() ? std::set<int>() : section->second;
    for (int line : loaded) check(gauge_lines.count(line) == 1);
    if (all_listed) {
      for (int line : gauge_lines) check(loaded.count(line) == 1 || warned.count(line) == 1);
    }
  }
  return 0;
}
