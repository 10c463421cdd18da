/*
 * Builds one panel session by wiring the host to the aircraft variables as its evaluator and to
 * the aircraft model as its simulation, with the model's window toggles routed back into this
 * session. load_panel places each gauge the panel file names, keeps the ones that fail as missing
 * outlines, and records which windows start visible. toggle_window flips those flags by ident once
 * a panel is loaded.
 */
#include "session.h"

#include <ostream>

#include "printable.h"

namespace host {

// variables_ is built from host_.named(), so host_ must come first among the members, as it does;
// aircraft_ is declared after both because it takes from each.
Session::Session(std::string gauges_dir) : host_(std::move(gauges_dir)), variables_(&host_.named()) {
  host_.set_evaluator(&variables_);
  host_.set_simulation(&aircraft_);
  aircraft_.set_window_toggle([this](uint32_t ident) { toggle_window(ident); });
}

void Session::load_panel(const std::string& path, bool strict, std::ostream& warnings) {
  PanelConfig config = read_panel_config(path);
  // Names in a panel file may hold any byte; a NUL would cut the message short.
  auto warn = [&](const std::string& where, const std::string& raw_message) {
    const std::string message = printable(raw_message);
    if (strict) throw PanelError(where + ": " + message);
    warnings << where << ": warning: " << message << "\n";
  };
  for (const PanelWarning& warning : config.warnings) warn(warning.file + ":" + std::to_string(warning.line), warning.message);

  for (const PanelWindow& window : config.windows) {
    for (const GaugePlacement& placement : window.gauges) {
      // A placement that leaves out position or size gets 0 for that value.
      const Placement where{window.index, placement.x.value_or(0), placement.y.value_or(0), placement.width.value_or(0),
                            placement.height.value_or(0)};
      try {
        GaugeInstance& placed = host_.place(placement.module, placement.gauge);
        placed.placement = where;
      } catch (const std::runtime_error& e) {  // a module or gauge that is not there
        warn(config.path + ":" + std::to_string(placement.line), e.what());
        missing_.push_back({window.index, where, placement.module + "!" + placement.gauge});
      }
    }
  }
  // visible_ grows to the highest window index; an index no window names stays hidden, so windows
  // 0 and 3 give four flags with 1 and 2 false.
  visible_.clear();
  for (const PanelWindow& window : config.windows) {
    if (visible_.size() <= size_t(window.index)) visible_.resize(size_t(window.index) + 1, false);
    visible_[size_t(window.index)] = window.visible;
  }
  panel_ = std::move(config);
}

void Session::set_window_visible(size_t window, bool visible) {
  // An index past the known windows is ignored, not added.
  if (window < visible_.size()) visible_[window] = visible;
}

void Session::toggle_window(uint32_t ident) {
  if (!panel_) return;
  for (const PanelWindow& window : panel_->windows) {
    // Every window carrying that ident is flipped, not just the first.
    if (window.ident && uint32_t(*window.ident) == ident) {
      set_window_visible(size_t(window.index), !window_visible(size_t(window.index)));
    }
  }
}

}  // namespace host
