// Draws gauges the way the simulator does: each element of the chain over its
// parent, needles turned about their pivot, icons by index, pure black left
// out, and at night only lit elements at full brightness.
#pragma once

#include <cairo.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "module_art.h"
#include "panel_layout.h"
#include "resampled_art.h"
#include "runtime/session.h"

namespace host {

struct RenderOptions {
  bool night = false;
  bool outline_mouse = false;  // authoring aid: every click box and tooltip region
  double scale = 1.0;
};

// The largest picture drawn, in pixels a side: past it a picture would take
// gigabytes, and cairo refuses sides past 32767 anyway.
inline constexpr int kMaxPictureSide = 16384;

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const ModuleArt& art(const LoadedModule& module);
  // Where the panel's windows go: on a screen of this size as the simulator
  // places them, or without one side by side at their own size.
  void set_screen(std::optional<ScreenSize> screen) { screen_ = screen; }

  // The gauge's own size in pixels: its root bitmap's.
  std::pair<int, int> native_size(const GaugeInstance& gauge);
  void draw_gauge(cairo_t* cr, const GaugeInstance& gauge, double x, double y, double width, double height,
                  const RenderOptions& options);
  // The pixels element `index` of `gauge`, drawn over `rect` (layout units)
  // of a picture at `scale`, may touch as the gauge stands now: within the
  // gauge's own, empty for a bitmap the module does not carry.
  PixelRect element_pixels(const GaugeInstance& gauge, size_t index, const LayoutRect& rect, double scale);

  // Where the session's windows and gauges are drawn; valid until the next call.
  const PanelLayout& layout(Session& session);
  // A picture of `layout` in whole pixels (at least one a side). Throws
  // HostError when it would pass kMaxPictureSide.
  static std::pair<int, int> picture_size(const PanelLayout& layout, double scale);
  // The loaded panel's visible windows, or without a panel the placed gauges
  // side by side at their own size. The caller destroys the surface. Throws
  // HostError when the picture would pass kMaxPictureSide.
  cairo_surface_t* draw_session(Session& session, const RenderOptions& options);
  // The same into an image the caller keeps, sized from layout() and the scale.
  void draw_session_into(cairo_surface_t* image, Session& session, const RenderOptions& options);
  // Only `parts` (pixels of the image) of a picture of `layout` drawn again,
  // from the black behind the windows up, by the windows and gauges that reach
  // them; the rest of the image stays as it was. Each pixel comes out as a
  // whole drawing would make it.
  void draw_parts_into(cairo_surface_t* image, const PanelLayout& layout, const RenderOptions& options,
                       std::span<const PixelRect> parts);
  // Grows whenever pictures already made may no longer be right (the panel's
  // tints changed): whatever was drawn before is drawn again.
  uint64_t art_generation() const { return art_generation_; }
  // Every placed gauge once, in a grid, each labelled MODULE!GAUGE.
  cairo_surface_t* draw_gallery(Session& session, const RenderOptions& options);
  // Throws HostError naming the file when it cannot be written.
  void write_png(Session& session, const std::string& path, const RenderOptions& options);
  static void save(cairo_surface_t* image, const std::string& path);

 private:
  // With `only`, only what reaches those pixels is drawn (the context is clipped to them).
  void draw_layout(cairo_t* cr, const PanelLayout& layout, const RenderOptions& options,
                   std::span<const PixelRect> only = {});
  void draw_background(cairo_t* cr, const LaidOutWindow& window, const RenderOptions& options);

  // Takes the loaded panel's [Color] tints; pictures made with others are made again.
  void use_tints(const Session& session);

  struct BackgroundLooks {
    cairo_surface_t* day = nullptr;
    cairo_surface_t* night = nullptr;
  };
  std::map<const LoadedModule*, std::shared_ptr<ModuleArt>> art_;
  std::map<std::string, BackgroundLooks> backgrounds_;  // by the day picture's path
  ResampledArt resampled_;  // the backgrounds and the elements that are not turned
  Tints tints_;
  std::optional<ScreenSize> screen_;
  PanelLayout layout_;
  uint64_t art_generation_ = 0;
};

}  // namespace host
