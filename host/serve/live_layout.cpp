// Where the live panel's gauges and windows are drawn, for the page's layout
// editor: made in one pass over the laid-out gauges, and kept until the panel
// or the windows shown change.
#include <string_view>

#include "live_panel.h"

namespace host::serve {

std::shared_ptr<const LayoutSnapshot> LivePanel::layout() {
  std::lock_guard lock(mutex_);
  std::pair<uint64_t, std::vector<bool>> key{status_.version, visibility_locked()};
  if (!layout_ || key != layout_key_) {
    layout_ = lay_out_locked();
    layout_key_ = std::move(key);
  }
  return layout_;
}

std::shared_ptr<const LayoutSnapshot> LivePanel::lay_out_locked() {
  auto snapshot = std::make_shared<LayoutSnapshot>();
  std::vector<std::string_view> lines;
  const std::string text = editor_->text();
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line(text.data() + from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  // Each gauge line's fields by its line in the file (a line is in one window only).
  std::vector<const GaugePlacement*> placed_at(lines.size() + 1, nullptr);
  const std::optional<PanelConfig>& panel = session_.panel();
  if (panel) {
    for (const PanelWindow& window : panel->windows) {
      for (const GaugePlacement& placement : window.gauges) {
        if (placement.line > 0 && size_t(placement.line) < placed_at.size()) placed_at[size_t(placement.line)] = &placement;
      }
    }
  }
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    WindowPlace place{window.index, window.rect, window.scale_x, window.scale_y, 0, 0};
    for (size_t i = 0; panel && i < panel->windows.size(); ++i) {
      if (panel->windows[i].index != window.index) continue;
      place.units_width = session_.window_shape(i).size.width;
      place.units_height = session_.window_shape(i).size.height;
    }
    snapshot->windows.push_back(place);
    for (const LaidOutGauge& g : window.gauges) {
      const Placement& p = g.gauge->placement;
      GaugeInfo info;
      info.name = gauge_name(*g.gauge);
      info.window = window.index;
      info.rect = g.rect;
      info.native_width = g.native_width, info.native_height = g.native_height;
      info.number = p.number, info.line = p.line;
      if (p.line > 0 && size_t(p.line) <= lines.size()) {
        info.line_text = std::string(lines[size_t(p.line) - 1]);
        if (placed_at[size_t(p.line)]) info.placed = *placed_at[size_t(p.line)];
      }
      info.module = g.gauge->module_name;
      info.gauge = g.gauge->gauge->name;
      info.units = {(g.rect.x - window.rect.x) / window.scale_x, (g.rect.y - window.rect.y) / window.scale_y,
                    g.rect.width / window.scale_x, g.rect.height / window.scale_y};
      snapshot->gauges.push_back(std::move(info));
    }
  }
  return snapshot;
}

}  // namespace host::serve
