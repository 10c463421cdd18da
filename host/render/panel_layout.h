// Where everything of a session lands in the drawn picture: each visible
// window's rectangle and each placed gauge's. Drawing and pointer hit-testing
// share it, so a click lands on the gauge the picture shows there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/session.h"

namespace host {

class Renderer;

struct LayoutRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// A rectangle of whole pixels of a picture.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  int64_t area() const { return empty() ? 0 : int64_t(width) * height; }
  bool overlaps(const PixelRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool operator==(const PixelRect&) const = default;
};

// The whole pixels `rect` touches once scaled by `scale`, cut to a picture of
// `width` x `height`.
PixelRect pixels_touched(const LayoutRect& rect, double scale, int width, int height);
// The smallest rectangle that holds both.
PixelRect bounding(const PixelRect& a, const PixelRect& b);
// The pixels in both; empty (all zero) when they do not overlap.
PixelRect intersection(const PixelRect& a, const PixelRect& b);
// Whether every pixel of `inner` is in `outer` (an empty one is in any).
bool contains(const PixelRect& outer, const PixelRect& inner);

struct LaidOutGauge {
  GaugeInstance* gauge;
  LayoutRect rect;
  int native_width, native_height;  // the gauge's own pixels, which rect scales
};

struct LaidOutMissing {
  const MissingGauge* missing;
  LayoutRect rect;
};

struct LaidOutWindow {
  int index = -1;  // PanelWindow::surface(); -1: gauges placed without a panel, side by side
  std::string_view title;  // a virtual cockpit's texture
  LayoutRect rect;
  double scale_x = 1, scale_y = 1;  // picture pixels per window unit
  std::array<double, 3> background{};  // background_color, 0..1
  // Whether `background` fills the window before its picture. A window on a
  // screen with no background_color (or a pure black one) is not filled:
  // where its picture is pure black, or where it has none, the windows
  // beneath it show, and the world where no window is.
  bool filled = true;
  const WindowBackground* picture = nullptr;  // the window's bitmap, if it has one
  std::vector<LaidOutGauge> gauges;
  std::vector<LaidOutMissing> missing;
  // On a contact sheet, its section and title, shown in a strip
  // kSheetLabelHeight high just above `rect`; else empty.
  std::string label;
};

inline constexpr double kSheetLabelHeight = 18;

struct PanelLayout {
  std::vector<LaidOutWindow> windows;  // in drawing order, visible ones only
  int width = 1, height = 1;           // the whole picture's pixels, before any scale

  // The topmost gauge under a picture point and the point in that gauge's own
  // pixels; null when no gauge is there.
  const LaidOutGauge* gauge_at(double x, double y, int* gauge_x, int* gauge_y) const;
};

// The screen the simulator would show the panel on, in pixels.
struct ScreenSize {
  int width = 0, height = 0;
};

// Refills `layout` in place, so a live panel lays itself out without
// allocating once the vectors have grown. Without a screen, the visible
// windows stand side by side at their own size (one unit, one pixel); on a
// screen, each sits where window_pos and window_size put it (fractions of the
// screen; a single window_size keeps the window's proportions) or, without
// window_pos, at its position anchor, at its own size when it has no
// window_size. Windows are drawn in zorder, higher on top (of one zorder, in
// the file's order), each see-through where it is not filled. The shown
// virtual-cockpit textures follow, after the screen when there is one, each
// at its pixel_size. With `contact_sheet`, side by side windows that would
// make a row wider than kMaxPictureSide go in rows instead, each labelled.
void lay_out(Session& session, Renderer& renderer, PanelLayout& layout, const std::optional<ScreenSize>& screen = {},
             bool contact_sheet = false);

}  // namespace host
