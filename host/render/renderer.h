// Draws gauges the way the simulator does: each element of the chain over its
// parent, needles turned about their pivot, icons by index, pure black left
// out, and at night only lit elements at full brightness.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "module_art.h"
#include "panel_layout.h"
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

  // Where the session's windows and gauges are drawn; valid until the next call.
  const PanelLayout& layout(Session& session);
  // The loaded panel's visible windows, or without a panel the placed gauges
  // side by side at their own size. The caller destroys the surface. Throws
  // HostError when the picture would pass kMaxPictureSide.
  cairo_surface_t* draw_session(Session& session, const RenderOptions& options);
  // The same into an image the caller keeps, sized from layout() and the
  // scale; with `clip` (picture pixels at scale 1) only that part is drawn
  // again and the rest of the image stays as it was.
  void draw_session_into(cairo_surface_t* image, Session& session, const RenderOptions& options,
                         const std::optional<LayoutRect>& clip = std::nullopt);
  // Every placed gauge once, in a grid, each labelled MODULE!GAUGE.
  cairo_surface_t* draw_gallery(Session& session, const RenderOptions& options);
  // Throws HostError naming the file when it cannot be written.
  void write_png(Session& session, const std::string& path, const RenderOptions& options);
  static void save(cairo_surface_t* image, const std::string& path);

 private:
  void draw_layout(cairo_t* cr, const PanelLayout& layout, const RenderOptions& options);
  void draw_background(cairo_t* cr, const LaidOutWindow& window, const RenderOptions& options);
  // Takes the loaded panel's [Color] tints; pictures made with others are made again.
  void use_tints(const Session& session);

  struct BackgroundLooks {
    cairo_surface_t* day = nullptr;
    cairo_surface_t* night = nullptr;
  };
  std::map<const LoadedModule*, std::shared_ptr<ModuleArt>> art_;
  std::map<std::string, BackgroundLooks> backgrounds_;  // by the day picture's path
  Tints tints_;
  std::optional<ScreenSize> screen_;
  PanelLayout layout_;
};

}  // namespace host
