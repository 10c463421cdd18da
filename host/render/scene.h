// What a picture of the panel is drawn from, copied out of the session: where
// the windows and gauges are, how every element looks, the mouse boxes, and
// the art, held by shared ownership. A scene lives apart from the session, so
// a live panel copies one under its lock and draws it after letting go, while
// the panel ticks, answers and loads again.
#pragma once

#include <cairo.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "module_art.h"
#include "panel_layout.h"
#include "resampled_art.h"
#include "runtime/panel_host.h"

namespace host {

struct RenderOptions {
  bool night = false;
  bool outline_mouse = false;  // authoring aid: every click box and tooltip region
  double scale = 1.0;
};

// The largest picture drawn, in pixels a side: past it a picture would take
// gigabytes, and cairo refuses sides past 32767 anyway.
inline constexpr int kMaxPictureSide = 16384;

// A picture of `width` x `height` layout units at `scale`, in whole pixels
// (at least one a side). Throws HostError when it would pass kMaxPictureSide.
std::pair<int, int> picture_pixels(double width, double height, double scale);

struct SceneElement {
  ElementLook look;  // its bitmap (an icon's image added), lighting, place, pivot and angle
  bool needle = false;
};

// A click box (child) or a tooltip region (parent), in the gauge's own pixels.
struct SceneMouseBox {
  bool child = false;
  int x = 0, y = 0, width = 0, height = 0;
};

struct SceneGauge {
  const void* id = nullptr;  // the placed gauge, to tell one from another; never followed
  LayoutRect rect;
  int native_width = 1, native_height = 1;  // its own pixels, which rect scales
  uint64_t look_changed = 0;                // PanelHost::look_changes() as of its last change of look
  std::shared_ptr<const ModuleArt> art;
  std::vector<SceneElement> elements;
  std::vector<SceneMouseBox> mouse;
};

struct SceneMissing {
  LayoutRect rect;
  std::string label;
};

struct SceneWindow {
  int index = -1;
  LayoutRect rect;
  std::array<double, 3> background{};  // background_color, 0..1
  bool filled = true;  // background fills it first; else it is see-through where its picture does not cover
  std::string picture_day, picture_night;  // its bitmap's files; day empty: none
  std::vector<SceneGauge> gauges;
  std::vector<SceneMissing> missing;
  std::string label;  // on a contact sheet, shown just above rect
};

struct Scene {
  std::vector<SceneWindow> windows;  // in drawing order, each over those before it
  int width = 1, height = 1;         // layout units
  RenderOptions options;
  Tints tints;
  // Who made the art, and which of its makings: art or backgrounds kept
  // from another source are made again.
  uint64_t source = 0, art_generation = 0;
  uint64_t look_changes = 0;  // PanelHost::look_changes() when copied
};

// The whole pixels element `element` of `gauge` may touch in a picture at
// `scale`: within the gauge's own, empty for a bitmap the module does not carry.
PixelRect element_pixels(const SceneGauge& gauge, const SceneElement& element, double scale);

// Draws scenes, keeping what it made for them (window backgrounds, art
// resampled to the picture's pixels) from one drawing to the next.
class SceneDrawer {
 public:
  SceneDrawer() = default;
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  // The whole picture into `image` (sized for the scene at its scale).
  void draw_into(cairo_surface_t* image, const Scene& scene);
  // Only `parts` (pixels of the image) drawn again, from the black behind
  // the windows up, by the windows and gauges that reach them; the rest of
  // the image stays as it was. Each pixel comes out as a whole drawing would make it.
  void draw_parts_into(cairo_surface_t* image, const Scene& scene, std::span<const PixelRect> parts);
  // One gauge over (x, y, width, height) of the context's user space.
  void draw_gauge(cairo_t* cr, const SceneGauge& gauge, double x, double y, double width, double height,
                  const RenderOptions& options);
  // Once `flag` is set, a drawing under way stops at the next window or
  // gauge and leaves the image part drawn: a server that is stopping does not
  // wait for a picture nobody will see.
  void give_up_when(const std::atomic<bool>* flag) { give_up_ = flag; }

 private:
  bool giving_up() const { return give_up_ && give_up_->load(std::memory_order_relaxed); }
  void use(const Scene& scene);
  void draw_scene(cairo_t* cr, const Scene& scene, std::span<const PixelRect> only);
  void draw_background(cairo_t* cr, const SceneWindow& window, const RenderOptions& options);
  void outline_mouse(cairo_t* cr, const SceneGauge& gauge);

  struct BackgroundLooks {
    cairo_surface_t* day = nullptr;
    cairo_surface_t* night = nullptr;
  };
  void forget();
  std::map<std::string, BackgroundLooks> backgrounds_;  // by the day picture's path
  ResampledArt resampled_;  // the backgrounds and the elements that are not turned
  Tints tints_;
  uint64_t source_ = 0, art_generation_ = 0;
  const std::atomic<bool>* give_up_ = nullptr;
};

}  // namespace host
