/*
 * Works out where each window and gauge of a session lands in the drawn picture, refilling a
 * PanelLayout whose vectors are reused from call to call. lay_out lays out a single strip of every
 * gauge when the session has no panel; otherwise it fills one slot per visible window through
 * next_window, sorts them by zorder, appends the shown virtual-cockpit textures, may rearrange
 * everything into labelled rows for a contact sheet, and finally sizes the picture. The count
 * `used` is the only record of how many slots hold this call's windows until the vector is trimmed
 * to it. gauge_at reads the finished layout back to front to hit-test a point.
 */
#include "panel_layout.h"

#include <algorithm>
#include <cmath>

#include "renderer.h"
#include "scene.h"

namespace host {

namespace {
constexpr int kWindowGap = 12;
constexpr std::array<double, 3> kDefaultBackground = {0.16, 0.17, 0.18};

// Reuses the next slot when one is left from an earlier layout and clears what lay_out_window
// fills, so cleared vectors keep their capacity; the caller must still set the index, rect, title,
// background and filled.
LaidOutWindow& next_window(PanelLayout& layout, size_t& used) {
  if (layout.windows.size() <= used) layout.windows.emplace_back();
  LaidOutWindow& window = layout.windows[used++];
  window.gauges.clear();
  window.missing.clear();
  window.picture = nullptr;
  window.label.clear();
  window.scale_x = window.scale_y = 1;
  return window;
}

// Where the simulator shows a window on the screen.
int zorder_of(const std::vector<PanelWindow>& windows, int index) {
  // A linear search by index; an index with no config counts as zorder 0.
  for (const PanelWindow& window : windows) {
    if (window.index == index) return window.zorder;
  }
  return 0;
}

// Without window_size a window keeps its own size, shrunk only to fit the screen: a 1600 × 600
// window on an 800 × 600 screen gets fit = min(1, 0.5, 1) = 0.5 and becomes 800 × 300; it is never
// enlarged.
LayoutRect on_screen(const PanelWindow& config, WindowSize size, ScreenSize screen) {
  double w = size.width, h = size.height;
  if (config.window_size) {
    const auto [width, height] = *config.window_size;
    w = width * screen.width;
    // With window_size {0.5, 0} on a 1920-wide screen, a 640 × 480 window becomes 960 wide and 960
    // × 480 / 640 = 720 high.
    h = height > 0 ? height * screen.height : w * size.height / size.width;  // one value: its own proportions
  } else {
    const double fit = std::min({1.0, double(screen.width) / w, double(screen.height) / h});
    w *= fit, h *= fit;
  }
  if (config.window_pos) return {(*config.window_pos)[0] * screen.width, (*config.window_pos)[1] * screen.height, w, h};
  const int anchor = config.anchor.value_or(0);  // 0 1 2 across the top, 3 4 5 the middle, 6 7 8 the bottom
  const double along[] = {0.0, 0.5, 1.0};
  // The anchor's column picks the x fraction and its row the y fraction of the room left over:
  // anchor 5 puts the window at the right edge, halfway down.
  return {(screen.width - w) * along[anchor % 3], (screen.height - h) * along[anchor / 3], w, h};
}

void move_window(LaidOutWindow& window, double x, double y) {
  const double dx = x - window.rect.x, dy = y - window.rect.y;
  window.rect.x = x, window.rect.y = y;
  // Gauges and missing gauges move by the same offset, so they keep their place inside the window.
  for (LaidOutGauge& g : window.gauges) g.rect.x += dx, g.rect.y += dy;
  for (LaidOutMissing& m : window.missing) m.rect.x += dx, m.rect.y += dy;
}

// The windows that stood side by side (left to right in the file's order)
// put in rows no wider than a picture may be, each under its label. A window
// wider than that by itself still is, and the picture is refused for it.
void lay_out_sheet(const PanelConfig& panel, PanelLayout& layout) {
  std::vector<LaidOutWindow*> by_place;
  for (LaidOutWindow& window : layout.windows) by_place.push_back(&window);
  // A stable sort, so windows with equal x stay in the order they were laid out.
  std::stable_sort(by_place.begin(), by_place.end(),
                   [](const LaidOutWindow* a, const LaidOutWindow* b) { return a->rect.x < b->rect.x; });
  double x = 0, y = 0, row_height = 0;
  for (LaidOutWindow* window : by_place) {
    // The x > 0 test keeps a window that is wider than kMaxPictureSide by itself alone in its row
    // instead of pushing it down forever.
    if (x > 0 && x + window->rect.width > kMaxPictureSide) {
      x = 0, y += row_height + kWindowGap, row_height = 0;
    }
    // The window goes kSheetLabelHeight below the row's top, leaving room for its label strip
    // above it.
    move_window(*window, x, y + kSheetLabelHeight);
    const PanelWindow* config = find_surface(panel, window->index);
    window->label = config ? config->section() : std::string();
    if (!window->title.empty()) window->label.append(" ").append(window->title);
    x += window->rect.width + kWindowGap;
    row_height = std::max(row_height, kSheetLabelHeight + window->rect.height);
  }
}

void lay_out_strip(Session& session, Renderer& renderer, PanelLayout& layout, size_t& used) {
  LaidOutWindow& strip = next_window(layout, used);
  strip.index = -1;
  strip.title = {};
  strip.background = kDefaultBackground;
  strip.filled = true;
  double x = 0, height = 1;
  for (const auto& g : session.host().instances()) {
    const auto [w, h] = renderer.native_size(*g);
    strip.gauges.push_back({g.get(), {x, 0, double(w), double(h)}, w, h});
    x += w;
    height = std::max(height, double(h));
  }
  // Width and height are at least 1, so a session without gauges still gives a non-empty picture.
  strip.rect = {0, 0, std::max(1.0, x), height};
}

void lay_out_window(Session& session, Renderer& renderer, const PanelWindow& config, const WindowShape& shape,
                    LayoutRect rect, bool on_a_screen, LaidOutWindow& window) {
  window.index = config.surface();
  window.title = config.vcockpit() ? std::string_view(config.texture) : std::string_view(config.title);
  window.rect = rect;
  // Picture pixels per window unit: a window 640 units wide drawn 320 pixels wide gets 0.5.
  window.scale_x = rect.width / shape.size.width;
  window.scale_y = rect.height / shape.size.height;
  window.picture = shape.background ? &*shape.background : nullptr;
  window.background = kDefaultBackground;
  if (config.background_color) {
    // Each colour component is cut to 0..255 and brought into 0..1: 128 becomes about 0.502.
    for (size_t c = 0; c < 3; ++c) window.background[c] = std::clamp((*config.background_color)[c], 0, 255) / 255.0;
  }
  // Side by side, or as a flat texture, a window stands alone over its fill;
  // on the screen, pure black is see-through in a fill as in a picture.
  const bool black = window.background == std::array<double, 3>{0, 0, 0};
  // Side by side or as a texture a window is always filled; on a screen only when it names a
  // background_color that is not pure black.
  window.filled = !on_a_screen || (config.background_color && !black);
  const auto to_picture = [&](const UnitRect& r) {
    return LayoutRect{rect.x + r.x * window.scale_x, rect.y + r.y * window.scale_y, r.width * window.scale_x,
                      r.height * window.scale_y};
  };
  for (const auto& g : session.host().instances()) {
    if (g->placement.window != config.surface()) continue;
    const auto [nw, nh] = renderer.native_size(*g);
    const Placement& p = g->placement;
    // The gauge's place is worked out in window units from its placement and native size, then
    // scaled and offset into picture pixels.
    window.gauges.push_back({g.get(), to_picture(placed_rect(p.x, p.y, p.width, p.height, nw, nh, g->gauge->header->default_width_mm)), nw, nh});
  }
  for (const MissingGauge& m : session.missing_gauges()) {
    if (m.window != config.surface()) continue;
    const Placement& p = m.placement;
    window.missing.push_back({&m, to_picture(missing_rect(p.x, p.y, p.width, p.height))});
  }
}
}  // namespace

void lay_out(Session& session, Renderer& renderer, PanelLayout& layout, const std::optional<ScreenSize>& screen,
             bool contact_sheet) {
  size_t used = 0;
  if (!session.panel()) {
    lay_out_strip(session, renderer, layout, used);
  } else {
    const std::vector<PanelWindow>& windows = session.panel()->windows;
    double next_x = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
      const PanelWindow& config = windows[i];
      if (!session.window_visible(size_t(config.index))) continue;
      const WindowShape& shape = session.window_shape(i);
      LayoutRect rect{next_x, 0, double(shape.size.width), double(shape.size.height)};
      // On a screen each window is placed by on_screen and next_x stays 0; only side by side does
      // next_x move along by each width plus the gap.
      if (screen) rect = on_screen(config, shape.size, *screen);
      else next_x += shape.size.width + kWindowGap;
      lay_out_window(session, renderer, config, shape, rect, screen.has_value(), next_window(layout, used));
    }
    // Higher zorder on top; windows of one zorder in the file's order. An
    // insertion sort by swaps: no buffer, so a live panel lays out without allocating.
    for (size_t i = 1; i < used; ++i) {
      // The strict > never swaps equal zorders, so windows of one zorder keep the order they were
      // laid out in.
      for (size_t j = i; j > 0 && zorder_of(windows, layout.windows[j - 1].index) > zorder_of(windows, layout.windows[j].index); --j) {
        std::swap(layout.windows[j - 1], layout.windows[j]);
      }
    }
    // Virtual-cockpit textures are not on the screen: they follow it, side by side at their pixel size.
    if (screen) next_x = screen->width + kWindowGap;
    const std::vector<PanelWindow>& vcockpits = session.panel()->vcockpits;
    for (size_t i = 0; i < vcockpits.size(); ++i) {
      if (!session.vcockpit_shown(size_t(vcockpits[i].index))) continue;
      const WindowShape& shape = session.vcockpit_shape(i);
      const LayoutRect rect{next_x, 0, double(shape.pixels.width), double(shape.pixels.height)};
      next_x += shape.pixels.width + kWindowGap;
      lay_out_window(session, renderer, vcockpits[i], shape, rect, false, next_window(layout, used));
    }
  }
  // Drops the slots left over from an earlier, longer layout.
  layout.windows.resize(used);
  if (contact_sheet && !screen && session.panel()) {
    double row = 0;
    for (const LaidOutWindow& window : layout.windows) row = std::max(row, window.rect.x + window.rect.width);
    // Rows are made only when the side-by-side row's right edge, rounded up, passes
    // kMaxPictureSide.
    if (std::ceil(row) > kMaxPictureSide) lay_out_sheet(*session.panel(), layout);
  }
  double right = 1, bottom = 1;
  for (const LaidOutWindow& window : layout.windows) {
    // On a screen only windows with an index of at least kVCockpitSurface widen or heighten the
    // picture past the screen.
    if (screen && window.index < kVCockpitSurface) continue;  // a window off the screen is cut at its edge
    right = std::max(right, window.rect.x + window.rect.width);
    bottom = std::max(bottom, window.rect.y + window.rect.height);
  }
  // On a screen the picture is at least the screen's size; the right and bottom edges are rounded
  // up to whole pixels.
  layout.width = screen ? std::max(screen->width, int(std::ceil(right))) : int(std::ceil(right));
  layout.height = screen ? std::max(screen->height, int(std::ceil(bottom))) : int(std::ceil(bottom));
}

const LaidOutGauge* PanelLayout::gauge_at(double x, double y, int* gauge_x, int* gauge_y) const {
  // Windows are kept in drawing order, so walking them backwards meets the topmost first; gauges
  // are walked backwards for the same reason.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if (!window->rect.contains(x, y)) continue;
    for (auto g = window->gauges.rbegin(); g != window->gauges.rend(); ++g) {
      if (!g->rect.contains(x, y)) continue;
      *gauge_x = int(std::floor((x - g->rect.x) * g->native_width / g->rect.width));
      *gauge_y = int(std::floor((y - g->rect.y) * g->native_height / g->rect.height));
      // The point is scaled into the gauge's native pixels: 25 picture pixels into a 100-wide rect
      // of a 200-wide gauge gives 50.
      return &*g;
    }
    return nullptr;  // a window hides what lies beneath it
  }
  return nullptr;
}

}  // namespace host
