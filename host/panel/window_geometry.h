// Where gauges sit in their window's own units, and how large a window is when
// its panel file leaves a side to the background or to its gauges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "panel/panel_config.h"
#include "panel/window_background.h"

namespace host {

struct UnitRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// A gauge placed without a width takes its default width; without a height it
// keeps its own proportions (native_w x native_h pixels).
UnitRect placed_rect(int x, int y, int width, int height, int native_w, int native_h, uint32_t default_width);

// What a gauge that cannot be found covers: its given size, else an 80 unit square.
UnitRect missing_rect(int x, int y, int width, int height);

// The window's width and height in its own units: size_mm when it gives both;
// a single width takes its height from the background's aspect (a virtual
// cockpit's from its pixel_size), or else the smallest height that holds
// `gauges`; no size_mm at all takes the background's own size (the
// pixel_size), or else what holds the gauges. At least 1 by 1.
struct WindowSize {
  int width = 1, height = 1;
};
WindowSize window_size(const PanelWindow& window, const std::optional<WindowBackground>& background,
                       const std::vector<UnitRect>& gauges);

}  // namespace host
