// Where the live panel's gauges and windows are drawn, for the page's layout
// editor: one pass over the laid-out gauges, so a panel of tens of thousands
// of gauges holds the clock up for no longer than drawing it does.
#include <map>
#include <string_view>
#include <utility>

#include "live_panel.h"

namespace host::serve {

std::vector<GaugeInfo> LivePanel::gauges() {
  std::lock_guard lock(mutex_);
  std::vector<std::string_view> lines;
  const std::string text = document_ ? document_->text() : std::string();
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line(text.data() + from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  // Each gauge line's fields, by its window and its line in the file.
  std::map<std::pair<int, int>, const GaugePlacement*> placements;
  if (session_.panel()) {
    for (const PanelWindow& window : session_.panel()->windows) {
      for (const GaugePlacement& placement : window.gauges) placements[{window.index, placement.line}] = &placement;
    }
  }
  std::vector<GaugeInfo> gauges;
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    for (const LaidOutGauge& g : window.gauges) {
      const Placement& p = g.gauge->placement;
      GaugeInfo info;
      info.name = gauge_name(*g.gauge);
      info.window = window.index;
      info.rect = g.rect;
      info.native_width = g.native_width, info.native_height = g.native_height;
      info.number = p.number, info.line = p.line;
      if (p.line > 0 && size_t(p.line) <= lines.size()) info.line_text = std::string(lines[size_t(p.line) - 1]);
      info.module = g.gauge->module_name;
      info.gauge = g.gauge->gauge->name;
      if (const auto placed = placements.find({window.index, p.line}); placed != placements.end()) info.placed = *placed->second;
      info.units = {(g.rect.x - window.rect.x) / window.scale_x, (g.rect.y - window.rect.y) / window.scale_y,
                    g.rect.width / window.scale_x, g.rect.height / window.scale_y};
      gauges.push_back(std::move(info));
    }
  }
  return gauges;
}

std::vector<WindowPlace> LivePanel::window_places() {
  std::lock_guard lock(mutex_);
  std::vector<WindowPlace> places;
  const std::optional<PanelConfig>& panel = session_.panel();
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    WindowPlace place{window.index, window.rect, window.scale_x, window.scale_y, 0, 0};
    for (size_t i = 0; panel && i < panel->windows.size(); ++i) {
      if (panel->windows[i].index != window.index) continue;
      place.units_width = session_.window_shape(i).size.width;
      place.units_height = session_.window_shape(i).size.height;
    }
    places.push_back(place);
  }
  return places;
}

}  // namespace host::serve
