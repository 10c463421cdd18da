// Draws gauges the way the simulator does: each element of the chain over its
// parent, needles turned about their pivot, icons by index, pure black left
// out, and at night only lit elements at full brightness. It lays the session
// out, copies what the picture shows into a scene, and draws that.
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
#include "runtime/session.h"
#include "scene.h"

namespace host {

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const ModuleArt& art(const LoadedModule& module) { return *shared_art(module); }
  const std::shared_ptr<ModuleArt>& shared_art(const LoadedModule& module);
  // Where the panel's windows go: on a screen of this size as the simulator
  // places them, or without one side by side at their own size.
  void set_screen(std::optional<ScreenSize> screen) { screen_ = screen; }
  // Whether side by side windows past the picture bound go in labelled rows
  // (a still picture of many windows) or are refused (a live panel, whose
  // pointer and page expect the windows where they were).
  void set_contact_sheet(bool sheet) { contact_sheet_ = sheet; }

  // The gauge's own size in pixels: its root bitmap's.
  std::pair<int, int> native_size(const GaugeInstance& gauge);
  void draw_gauge(cairo_t* cr, const GaugeInstance& gauge, double x, double y, double width, double height,
                  const RenderOptions& options);

  // Where the session's windows and gauges are drawn; valid until the next call.
  const PanelLayout& layout(Session& session);
  // What a picture of the session shows, copied into `scene` (refilled in
  // place: a live panel copies one every frame without allocating). Draws nothing.
  void scene(Session& session, const RenderOptions& options, Scene& scene);
  // The drawer of this renderer's own pictures.
  SceneDrawer& drawer() { return drawer_; }
  // A picture of `layout` in whole pixels (at least one a side). Throws
  // HostError when it would pass kMaxPictureSide.
  static std::pair<int, int> picture_size(const PanelLayout& layout, double scale);
  // The loaded panel's visible windows, or without a panel the placed gauges
  // side by side at their own size. The caller destroys the surface. Throws
  // HostError when the picture would pass kMaxPictureSide.
  cairo_surface_t* draw_session(Session& session, const RenderOptions& options);
  // The same into an image the caller keeps, sized from layout() and the scale.
  void draw_session_into(cairo_surface_t* image, Session& session, const RenderOptions& options);
  // Grows whenever pictures already made may no longer be right (the panel's
  // tints changed): whatever was drawn before is drawn again.
  uint64_t art_generation() const { return art_generation_; }
  // Every placed gauge once, in a grid, each labelled MODULE!GAUGE.
  cairo_surface_t* draw_gallery(Session& session, const RenderOptions& options);
  // Throws HostError naming the file when it cannot be written.
  void write_png(Session& session, const std::string& path, const RenderOptions& options);
  static void save(cairo_surface_t* image, const std::string& path);

 private:
  // Takes the loaded panel's [Color] tints; pictures made with others are made again.
  void use_tints(const Session& session);
  void copy_gauge(const GaugeInstance& gauge, const LayoutRect& rect, int native_w, int native_h, SceneGauge& into);

  const uint64_t serial_;  // tells this renderer's art from any other's, one made after it at its address too
  std::map<const LoadedModule*, std::shared_ptr<ModuleArt>> art_;
  Tints tints_;
  std::optional<ScreenSize> screen_;
  bool contact_sheet_ = false;
  PanelLayout layout_;
  uint64_t art_generation_ = 0;
  Scene scene_;  // for this renderer's own pictures
  SceneDrawer drawer_;
};

}  // namespace host
