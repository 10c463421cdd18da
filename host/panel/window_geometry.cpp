/*
 * Works out where gauges sit in a panel window, in the window's own units, and how large the
 * window is. An explicit size wins; then the background picture's size or aspect (or a virtual
 * cockpit's pixel_size); then the extent of the gauges.
 */
#include "panel/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace host {

UnitRect placed_rect(int x, int y, int width, int height, int native_w, int native_h, uint32_t default_width) {
  const double w = width > 0 ? width : double(default_width);
  // A missing height keeps the gauge's native aspect: width 100 on a 200 x 50 gauge gives 100 * 50
  // / 200 = 25. The max keeps a zero native width from dividing by zero.
  const double h = height > 0 ? height : w * native_h / std::max(1, native_w);
  return {double(x), double(y), w, h};
}

UnitRect missing_rect(int x, int y, int width, int height) {
  constexpr double kSide = 80;
  return {double(x), double(y), width > 0 ? width : kSide, height > 0 ? height : kSide};
}

WindowSize window_size(const PanelWindow& window, const std::optional<WindowBackground>& background,
                       const std::vector<UnitRect>& gauges) {
  double right = 1, bottom = 1;
  for (const UnitRect& g : gauges) {
    right = std::max(right, g.x + g.width);
    bottom = std::max(bottom, g.y + g.height);
  }
  // Rounds up and clamps to 1..1e6, so 12.3 units become 13, and with no gauges right and bottom
  // stay at 1.
  const auto whole = [](double units) { return int(std::clamp(std::ceil(units), 1.0, 1e6)); };
  // A virtual cockpit's texture gives the proportions (and without size_mm the units) a picture would.
  std::optional<WindowSize> picture;
  if (background) picture = WindowSize{background->width, background->height};
  else if (window.vcockpit() && window.pixel_size) picture = WindowSize{(*window.pixel_size)[0], (*window.pixel_size)[1]};
  if (window.size_w > 0 && window.size_h > 0) return {window.size_w, window.size_h};
  if (window.size_w > 0) {
    if (picture) return {window.size_w, whole(double(window.size_w) * picture->height / picture->width)};
    return {window.size_w, whole(bottom)};
  }
  if (picture) return *picture;
  return {whole(right), whole(bottom)};
}

}  // namespace host
