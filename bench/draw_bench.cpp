// One frame of the demo panel at its own size, against compositing the same
// window backgrounds and element bitmaps at the same places and scales with
// no rotation and no lighting: what turning needles and choosing looks add to
// plain blitting.
#include <map>

#include "demo_panel.h"
#include "panel/window_background.h"
#include "render/renderer.h"

namespace {

// Keeps one renderer and one ARGB32 image surface the size of the demo panel's layout. The first
// draw happens in the constructor, before any timed loop starts, so neither draw benchmark counts
// that setup cost in its iterations. The destructor frees the surface.
struct Canvas {
  host::Renderer renderer;
  cairo_surface_t* image;
  Canvas() {
    const host::PanelLayout& layout = renderer.layout(bench::demo_panel());
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width, layout.height);
    renderer.draw_session_into(image, bench::demo_panel(), {});  // bitmaps converted here, once
  }
  ~Canvas() { cairo_surface_destroy(image); }
};

void BM_Draw_DemoPanel(benchmark::State& state) {
  Canvas canvas;
  host::Session& session = bench::demo_panel();
  // The allocation counts are taken after the Canvas is built, so the per-frame figure holds only
  // what the timed draws allocate.
  const bench::AllocationsPerIteration allocations;
  for (auto _ : state) {
    canvas.renderer.draw_session_into(canvas.image, session, {});
    // The flush finishes any drawing cairo still has pending, so each iteration's time covers the
    // whole frame.
    cairo_surface_flush(canvas.image);
  }
  allocations.report(state, "frame");
  // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Draw_DemoPanel)->Unit(benchmark::kMillisecond);

// The windows' day pictures as plain surfaces, converted before timing starts.
struct Backgrounds {
  // Keyed by the window's picture, so windows that share a picture also share one converted
  // surface. The lookup in the timed loop uses at(), and every window with a picture is entered
  // here.
  std::map<const host::WindowBackground*, cairo_surface_t*> surfaces;
  explicit Backgrounds(const host::PanelLayout& layout) {
    for (const host::LaidOutWindow& window : layout.windows) {
      if (!window.picture) continue;
      const host::BackgroundPixels pixels = host::read_background_pixels(window.picture->day);
      surfaces[window.picture] = host::make_picture_surface(pixels.width, pixels.height, pixels.rgb, {1.0, 1.0, 1.0});
    }
  }
  ~Backgrounds() {
    for (const auto& [picture, surface] : surfaces) cairo_surface_destroy(surface);
  }
};

// Draws every window and gauge at the same rectangles as the real frame, with nothing turned or
// lit. This is the baseline that main.cpp divides BM_Draw_DemoPanel by.
void BM_Draw_PlainCompositing(benchmark::State& state) {
  Canvas canvas;
  host::Session& session = bench::demo_panel();
  const host::PanelLayout& layout = canvas.renderer.layout(session);
  const Backgrounds backgrounds(layout);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(canvas.image);
    for (const host::LaidOutWindow& window : layout.windows) {
      // The clip and the transform stay inside this save and the restore at the window's end, so
      // no window's clip reaches the next one.
      cairo_save(cr);
      cairo_rectangle(cr, window.rect.x, window.rect.y, window.rect.width, window.rect.height);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, window.background[0], window.background[1], window.background[2]);
      cairo_paint(cr);
      if (window.picture) {
        cairo_surface_t* picture = backgrounds.surfaces.at(window.picture);
        cairo_save(cr);
        cairo_translate(cr, window.rect.x, window.rect.y);
        // Stretches the picture to the window rectangle, each direction on its own. For example, a
        // 400-pixel-wide picture in an 800-wide rectangle is scaled by 2.
        cairo_scale(cr, window.rect.width / cairo_image_surface_get_width(picture),
                    window.rect.height / cairo_image_surface_get_height(picture));
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      for (const host::LaidOutGauge& g : window.gauges) {
        const host::ModuleArt& art = canvas.renderer.art(*g.gauge->module);
        cairo_save(cr);
        cairo_translate(cr, g.rect.x, g.rect.y);
        // Elements are placed in the gauge's native pixels and then scaled to its laid-out
        // rectangle. For example, native width 200 shown 100 wide gives a factor of 0.5.
        cairo_scale(cr, g.rect.width / g.native_width, g.rect.height / g.native_height);
        for (const host::ElementState& element : g.gauge->elements) {
          const ELEMENT_HEADER& header = *element.view.header;
          // The icon index is added to the element's bitmap number to pick the icon's picture. The
          // day look is always used, so no lighting choice is made.
          cairo_surface_t* surface = art.surface(header.bitmap + uint32_t(element.icon_index), host::Look::Day);
          if (!surface) continue;
          // A needle is drawn unturned, with its pivot placed at its position. For example,
          // position (100, 100) with pivot (52, 10) puts the corner at (48, 90).
          const PIXPOINT at = element.view.needle() ? PIXPOINT{header.position.x - header.pivot.x,
                                                               header.position.y - header.pivot.y}
                                                    : header.position;
          cairo_set_source_surface(cr, surface, at.x, at.y);
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
          cairo_paint(cr);
        }
        cairo_restore(cr);
      }
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(canvas.image);
  }
}
BENCHMARK(BM_Draw_PlainCompositing)->Unit(benchmark::kMillisecond);

}  // namespace
