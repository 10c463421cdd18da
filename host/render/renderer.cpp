/*
 * Lays a session out, copies what a picture of it shows into a Scene, and hands the scene to its
 * own SceneDrawer to draw. Module art is loaded once per module and kept by shared pointer, built
 * with the panel's current tints. When those tints change, the cache is emptied and
 * art_generation_ grows, so scenes copied afterwards tell any drawer to rebuild what it kept.
 * draw_session, draw_session_into and write_png follow this path, while draw_gallery draws each
 * placed gauge straight onto its own surface through draw_gauge.
 */
#include "renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/mouse.h"
#include "render/resampled_art.h"
#include "util/output_file.h"

namespace host {

namespace {
constexpr double kDefaultBackground[3] = {0.16, 0.17, 0.18};  // the gallery's

// Pre-increment, so the first renderer gets 1; 0, the default source of a Scene and of a
// SceneDrawer, is never any renderer's serial.
uint64_t next_serial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}
}  // namespace

Renderer::Renderer() : serial_(next_serial()) {}

Renderer::~Renderer() = default;

const std::shared_ptr<ModuleArt>& Renderer::shared_art(const LoadedModule& module) {
  // operator[] adds an empty slot on the first lookup of a module. The slot is loaded then with
  // the tints current at that moment. The returned reference stays valid only until use_tints
  // clears the map.
  auto& slot = art_[&module];
  if (!slot) slot = ModuleArt::load(module.bitmaps(), tints_);
  return slot;
}

void Renderer::use_tints(const Session& session) {
  Tints tints;
  if (session.panel()) {
    const PanelColors& colors = session.panel()->colors;
    // Colour bytes become factors from 0 to 1: 255 gives 1.0, 128 about 0.502; a colour the panel
    // leaves unset keeps the Tints default.
    const auto factors = [](const Rgb& rgb) { return Tints::Rgb{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0}; };
    if (colors.day) tints.day = factors(*colors.day);
    if (colors.night) tints.night = tints.night_fill = factors(*colors.night);
    if (colors.luminous) tints.lit = factors(*colors.luminous);
  }
  // Same tints as before: the loaded art is still right and is kept.
  if (tints == tints_) return;
  tints_ = tints;
  ++art_generation_;
  art_.clear();  // a scene still being drawn holds its own share
}

std::pair<int, int> Renderer::native_size(const GaugeInstance& gauge) {
  // The root is the first element of the chain, so the chain must not be empty; a module without
  // that bitmap gives 100 x 100.
  const ModuleArt::Picture* root = art(*gauge.module).find(gauge.gauge->chain[0].header->bitmap);
  return root ? std::pair{root->width, root->height} : std::pair{100, 100};
}

void Renderer::copy_gauge(const GaugeInstance& gauge, const LayoutRect& rect, int native_w, int native_h,
                          SceneGauge& into) {
  into.id = &gauge;
  into.rect = rect;
  into.native_width = native_w, into.native_height = native_h;
  into.look_changed = gauge.look_changed;
  // Only when the art differs is the shared pointer copied; after a tint change art() loads anew,
  // so the pointers differ and the copy is replaced.
  if (into.art.get() != &art(*gauge.module)) into.art = shared_art(*gauge.module);
  // Vectors are resized and refilled in place, so a scene copied every frame reuses what it
  // already holds.
  into.elements.resize(gauge.elements.size());
  for (size_t i = 0; i < gauge.elements.size(); ++i) {
    into.elements[i] = {look_of(gauge.elements[i]), gauge.elements[i].view.needle() != nullptr};
  }
  into.mouse.clear();
  for (const MOUSERECT* r : gauge.gauge->mouse) {
    // Boxes with no area, or of a kind other than child or parent, are left out.
    if (r->width <= 0 || r->height <= 0 || (r->kind != MOUSE_CHILD && r->kind != MOUSE_PARENT)) continue;
    into.mouse.push_back({r->kind == MOUSE_CHILD, r->x, r->y, r->width, r->height});
  }
}

void Renderer::draw_gauge(cairo_t* cr, const GaugeInstance& gauge, double x, double y, double width, double height,
                          const RenderOptions& options) {
  const auto [native_w, native_h] = native_size(gauge);
  // A fresh scene gauge for each call, drawn with the same drawer_ and so its kept resamplings.
  SceneGauge copied;
  copy_gauge(gauge, {x, y, width, height}, native_w, native_h, copied);
  drawer_.draw_gauge(cr, copied, x, y, width, height, options);
}

void Renderer::scene(Session& session, const RenderOptions& options, Scene& scene) {
  // Laid out first: that applies the tints, so tints_ and art_generation_ copied below already
  // match this session.
  const PanelLayout& laid_out = layout(session);
  scene.width = laid_out.width, scene.height = laid_out.height;
  scene.options = options;
  scene.tints = tints_;
  scene.source = serial_;
  scene.art_generation = art_generation_;
  scene.look_changes = session.host().look_changes();
  scene.windows.resize(laid_out.windows.size());
  for (size_t w = 0; w < laid_out.windows.size(); ++w) {
    const LaidOutWindow& window = laid_out.windows[w];
    SceneWindow& into = scene.windows[w];
    into.index = window.index;
    into.rect = window.rect;
    into.background = window.background;
    into.filled = window.filled;
    into.label = window.label;
    into.picture_day = window.picture ? window.picture->day : std::string();
    into.picture_night = window.picture ? window.picture->night : std::string();
    into.gauges.resize(window.gauges.size());
    for (size_t i = 0; i < window.gauges.size(); ++i) {
      const LaidOutGauge& g = window.gauges[i];
      copy_gauge(*g.gauge, g.rect, g.native_width, g.native_height, into.gauges[i]);
    }
    into.missing.resize(window.missing.size());
    for (size_t i = 0; i < window.missing.size(); ++i) {
      const LaidOutMissing& m = window.missing[i];
      into.missing[i].rect = m.rect;
      into.missing[i].label = (m.missing->html ? "html gauge: " : "missing: ") + m.missing->what;
    }
  }
}

const PanelLayout& Renderer::layout(Session& session) {
  // use_tints runs first, so tints_ and art_generation_ match the session before lay_out fills
  // layout_.
  use_tints(session);
  lay_out(session, *this, layout_, screen_, contact_sheet_);
  return layout_;
}

std::pair<int, int> Renderer::picture_size(const PanelLayout& layout, double scale) {
  return picture_pixels(layout.width, layout.height, scale);
}

cairo_surface_t* Renderer::draw_session(Session& session, const RenderOptions& options) {
  // picture_size throws before any surface exists, so a picture that is too large leaks nothing.
  const auto [width, height] = picture_size(layout(session), options.scale);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  draw_session_into(image, session, options);
  return image;
}

void Renderer::draw_session_into(cairo_surface_t* image, Session& session, const RenderOptions& options) {
  scene(session, options, scene_);
  drawer_.draw_into(image, scene_);
}

cairo_surface_t* Renderer::draw_gallery(Session& session, const RenderOptions& options) {
  constexpr int kCell = 190, kBox = 160, kLabel = 34, kColumns = 8;
  const auto& gauges = session.host().instances();
  // Rows round up, with at least one. For 9 gauges that is 2 rows, giving an image of 8 x 190 =
  // 1520 by 2 x 224 = 448.
  const int rows = std::max<int>(1, int((gauges.size() + kColumns - 1) / kColumns));
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCell, rows * (kCell + kLabel));
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, kDefaultBackground[0], kDefaultBackground[1], kDefaultBackground[2]);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  for (size_t i = 0; i < gauges.size(); ++i) {
    const GaugeInstance& g = *gauges[i];
    const double cell_x = double(i % kColumns) * kCell, cell_y = double(i / kColumns) * (kCell + kLabel);
    const auto [w, h] = native_size(g);
    // The gauge is scaled to fit the 160 box and centred in the cell. A 320 x 200 gauge gets fit
    // 0.5 and is drawn 160 x 100, placed 15 in from the cell's left and 12 + 30 down.
    const double fit = std::min(double(kBox) / w, double(kBox) / h);
    draw_gauge(cr, g, cell_x + (kCell - w * fit) / 2, cell_y + 12 + (kBox - h * fit) / 2, w * fit, h * fit, options);
    const std::string label = g.module_name + "!" + g.gauge->name;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_move_to(cr, cell_x + (kCell - extents.width) / 2, cell_y + kCell + 8);
    cairo_show_text(cr, label.c_str());
  }
  cairo_destroy(cr);
  return image;
}

void Renderer::save(cairo_surface_t* image, const std::string& path) {
  // The path is checked before anything is encoded.
  if (auto problem = picture_path_problem(path)) throw HostError(path + ": cannot write the picture: " + *problem);
  OutputFile file(path);
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      image,
      [](void* sink, const unsigned char* data, unsigned length) {
        // A failed write becomes a cairo write error, which cairo_surface_write_to_png_stream
        // reports back as its status.
        return static_cast<OutputFile*>(sink)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
      },
      &file);
  if (status != CAIRO_STATUS_SUCCESS) {
    // On a write error the file's own reason is given; on any other failure, cairo's text for the
    // status.
    const std::string why = status == CAIRO_STATUS_WRITE_ERROR ? file.why() : cairo_status_to_string(status);
    throw HostError(path + ": cannot write the picture: " + why);
  }
  // Reached only when the whole stream was written without error.
  file.commit();
}

void Renderer::write_png(Session& session, const std::string& path, const RenderOptions& options) {
  cairo_surface_t* image = draw_session(session, options);
  try {
    save(image, path);
  } catch (...) {
    cairo_surface_destroy(image);
    throw;
  }
  cairo_surface_destroy(image);
}

}  // namespace host

// Fontconfig, which cairo uses for text, keeps its font cache for the life of
// the process by design; the sanitizer build's leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
