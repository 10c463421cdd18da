// Where the live panel's gauges and windows are drawn, for the page's layout
// editor: made in one pass over the laid-out gauges (and the boxes of lines
// whose module or gauge is missing), and kept until the panel or the windows
// shown change.
#include <string_view>

#include "live_panel.h"

namespace host::serve {

std::shared_ptr<const LayoutSnapshot> LivePanel::layout() {
  std::lock_guard lock(mutex_);
  std::pair<uint64_t, std::vector<bool>> key{loaded_at_, visibility_locked()};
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
  // Each gauge line's fields by its line in the file (a line is in one section only).
  std::vector<const GaugePlacement*> placed_at(lines.size() + 1, nullptr);
  const std::optional<PanelConfig>& panel = session_.panel();
  if (panel) {
    for (const auto* sections : {&panel->windows, &panel->vcockpits}) {
      for (const PanelWindow& window : *sections) {
        for (const GaugePlacement& placement : window.gauges) {
          if (placement.line > 0 && size_t(placement.line) < placed_at.size()) placed_at[size_t(placement.line)] = &placement;
        }
      }
    }
  }
  for (const LaidOutWindow& window : renderer_->layout(session_).windows) {
    WindowPlace place{window.index, window.rect, window.scale_x, window.scale_y, 0, 0};
    if (const PanelWindow* section = panel ? find_surface(*panel, window.index) : nullptr) {
      const auto& sections = section->vcockpit() ? panel->vcockpits : panel->windows;
      const size_t position = size_t(section - sections.data());
      const WindowShape& shape = section->vcockpit() ? session_.vcockpit_shape(position) : session_.window_shape(position);
      place.units_width = shape.size.width;
      place.units_height = shape.size.height;
    }
    snapshot->windows.push_back(place);
    // A gauge as its line has it: the line's text and fields, and where it is in the window's units.
    const auto described = [&](GaugeInfo& info, const Placement& p, const LayoutRect& rect) {
      info.window = window.index;
      info.rect = rect;
      info.number = p.number, info.line = p.line;
      if (p.line > 0 && size_t(p.line) <= lines.size()) {
        info.line_text = std::string(lines[size_t(p.line) - 1]);
        if (const GaugePlacement* line = placed_at[size_t(p.line)]) {
          info.placed = *line;
          info.module = line->module;
          info.gauge = line->gauge;
        }
      }
      info.units = {(rect.x - window.rect.x) / window.scale_x, (rect.y - window.rect.y) / window.scale_y,
                    rect.width / window.scale_x, rect.height / window.scale_y};
    };
    for (const LaidOutGauge& g : window.gauges) {
      GaugeInfo info;
      info.name = gauge_name(*g.gauge);
      info.native_width = g.native_width, info.native_height = g.native_height;
      info.module = g.gauge->module_name;
      info.gauge = g.gauge->gauge->name;
      described(info, g.gauge->placement, g.rect);
      snapshot->gauges.push_back(std::move(info));
    }
    // Lines whose module or gauge is missing are boxes the editor moves, sizes
    // and deletes as well; html gauges are lines of another key, not edited here.
    for (const LaidOutMissing& m : window.missing) {
      if (m.missing->html) continue;
      GaugeInfo info;
      info.name = m.missing->what;
      info.missing = true;
      described(info, m.missing->placement, m.rect);
      snapshot->gauges.push_back(std::move(info));
    }
  }
  snapshot->findings = findings_;
  return snapshot;
}

}  // namespace host::serve
