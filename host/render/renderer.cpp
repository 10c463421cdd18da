#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/mouse.h"
#include "render/resampled_art.h"
#include "util/output_file.h"

namespace host {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultBackground[3] = {0.16, 0.17, 0.18};  // the gallery's

void draw_missing(cairo_t* cr, double x, double y, double w, double h, const std::string& label) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, x + 1, y + 1, std::max(2.0, w - 2), std::max(2.0, h - 2));
  cairo_stroke(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 10);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_move_to(cr, x + 5, y + 14);
  cairo_show_text(cr, label.c_str());
  cairo_restore(cr);
}

void outline_mouse(cairo_t* cr, const GaugeInstance& gauge) {
  cairo_save(cr);
  cairo_set_line_width(cr, 1.5);
  for (const MOUSERECT* r : gauge.gauge->mouse) {
    if (r->width <= 0 || r->height <= 0) continue;
    if (r->kind == MOUSE_CHILD) {
      cairo_set_source_rgba(cr, 0.1, 0.9, 1.0, 0.9);
    } else if (r->kind == MOUSE_PARENT) {
      cairo_set_source_rgba(cr, 1.0, 0.85, 0.1, 0.8);
    } else {
      continue;
    }
    cairo_rectangle(cr, r->x + 0.5, r->y + 0.5, r->width - 1, r->height - 1);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}
}  // namespace

Renderer::~Renderer() {
  resampled_.clear();  // before the bitmaps it was made from
  for (auto& [path, looks] : backgrounds_) {
    if (looks.day) cairo_surface_destroy(looks.day);
    if (looks.night) cairo_surface_destroy(looks.night);
  }
}

const ModuleArt& Renderer::art(const LoadedModule& module) {
  auto& slot = art_[&module];
  if (!slot) slot = ModuleArt::load(module.bitmaps(), tints_);
  return *slot;
}

void Renderer::use_tints(const Session& session) {
  Tints tints;
  if (session.panel()) {
    const PanelColors& colors = session.panel()->colors;
    const auto factors = [](const Rgb& rgb) { return Tints::Rgb{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0}; };
    if (colors.day) tints.day = factors(*colors.day);
    if (colors.night) tints.night = tints.night_fill = factors(*colors.night);
    if (colors.luminous) tints.lit = factors(*colors.luminous);
  }
  if (tints == tints_) return;
  tints_ = tints;
  ++art_generation_;
  art_.clear();
  for (auto& [path, looks] : backgrounds_) {
    if (looks.day) cairo_surface_destroy(looks.day);
    if (looks.night) cairo_surface_destroy(looks.night);
  }
  backgrounds_.clear();
  resampled_.clear();
}

// The window's bitmap over its whole rectangle; at night its own night
// picture when it has one, else the day picture in the night tint.
void Renderer::draw_background(cairo_t* cr, const LaidOutWindow& window, const RenderOptions& options) {
  const WindowBackground& picture = *window.picture;
  auto [entry, made] = backgrounds_.try_emplace(picture.day);
  BackgroundLooks& looks = entry->second;
  if (made) {
    // A picture that no longer reads (changed since the panel loaded) draws
    // nothing; its warning was given when the panel loaded.
    try {
      const BackgroundPixels day = read_background_pixels(picture.day);
      looks.day = make_picture_surface(day.width, day.height, day.rgb, tints_.day);
      if (picture.night.empty()) {
        looks.night = make_picture_surface(day.width, day.height, day.rgb, tints_.night);
      } else {
        const BackgroundPixels night = read_background_pixels(picture.night);
        looks.night = make_picture_surface(night.width, night.height, night.rgb, {1.0, 1.0, 1.0});
      }
    } catch (const std::exception&) {
    }
  }
  cairo_surface_t* surface = options.night ? looks.night : looks.day;
  if (!surface) return;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if (width <= 0 || height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, window.rect.x, window.rect.y);
  cairo_scale(cr, window.rect.width / width, window.rect.height / height);
  resampled_.paint(cr, surface);
  cairo_restore(cr);
}

std::pair<int, int> Renderer::native_size(const GaugeInstance& gauge) {
  const ModuleArt::Picture* root = art(*gauge.module).find(gauge.gauge->chain[0].header->bitmap);
  return root ? std::pair{root->width, root->height} : std::pair{100, 100};
}

namespace {
// A gauge's pixels to its own: `rect` (layout units) of a picture at `scale`.
cairo_matrix_t gauge_matrix(double x, double y, double width, double height, int native_w, int native_h,
                            double scale) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, scale, scale);
  cairo_matrix_translate(&m, x, y);
  cairo_matrix_scale(&m, width / native_w, height / native_h);
  return m;
}

// Where an element's bitmap is placed, from the gauge's pixels: needles
// turned about their pivot (their bitmap points along +x, i.e. at 90 degrees
// clockwise from up). The bitmap's top left corner lands at `origin`.
void place_element(cairo_matrix_t& m, const ElementState& state, double& origin_x, double& origin_y) {
  const ELEMENT_HEADER& element = *state.view.header;
  cairo_matrix_translate(&m, element.position.x, element.position.y);
  origin_x = origin_y = 0;
  if (state.view.needle()) {
    cairo_matrix_rotate(&m, (state.angle - 90.0) * kPi / 180.0);
    origin_x = -element.pivot.x, origin_y = -element.pivot.y;
  }
}

uint32_t bitmap_of(const ElementState& state) {
  return state.view.header->bitmap + (state.view.icon() ? uint32_t(state.icon_index) : 0);
}
}  // namespace

void Renderer::draw_gauge(cairo_t* cr, const GaugeInstance& gauge, double x, double y, double width, double height,
                          const RenderOptions& options) {
  const ModuleArt& pictures = art(*gauge.module);
  const auto [native_w, native_h] = native_size(gauge);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / native_w, height / native_h);
  cairo_rectangle(cr, 0, 0, native_w, native_h);
  cairo_clip(cr);
  cairo_matrix_t gauge_pixels;
  cairo_get_matrix(cr, &gauge_pixels);
  for (const ElementState& state : gauge.elements) {
    const ELEMENT_HEADER& element = *state.view.header;
    const Look look = !options.night ? Look::Day : (element.image_flags & IMAGE_LUMINOUS) ? Look::NightLit : Look::NightDark;
    cairo_surface_t* surface = pictures.surface(bitmap_of(state), look);
    if (!surface) continue;  // a bitmap the module does not carry draws nothing
    cairo_matrix_t m = gauge_pixels;
    double origin_x, origin_y;
    place_element(m, state, origin_x, origin_y);
    cairo_save(cr);
    cairo_set_matrix(cr, &m);
    if (state.view.needle()) {
      // Turned every update: resampled as drawn, which the kept picture allows for.
      cairo_set_source_surface(cr, surface, origin_x, origin_y);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_paint(cr);
    } else {
      resampled_.paint(cr, surface);
    }
    cairo_restore(cr);
  }
  if (options.outline_mouse) outline_mouse(cr, gauge);
  cairo_restore(cr);
}

PixelRect Renderer::element_pixels(const GaugeInstance& gauge, size_t index, const LayoutRect& rect, double scale) {
  const ElementState& state = gauge.elements.at(index);
  const ModuleArt::Picture* picture = art(*gauge.module).find(bitmap_of(state));
  if (!picture) return {};
  const auto [native_w, native_h] = native_size(gauge);
  cairo_matrix_t m = gauge_matrix(rect.x, rect.y, rect.width, rect.height, native_w, native_h, scale);
  double origin_x, origin_y;
  place_element(m, state, origin_x, origin_y);
  const PixelRect reach = device_pixels(m, origin_x, origin_y, picture->width, picture->height);
  const PixelRect clip = pixels_touched(rect, scale, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  const int left = std::max(reach.x, clip.x), top = std::max(reach.y, clip.y);
  const int right = std::min(reach.x + reach.width, clip.x + clip.width);
  const int bottom = std::min(reach.y + reach.height, clip.y + clip.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

namespace {
// Whether what is drawn over `rect` (layout units) reaches any of `parts`.
bool reaches(const LayoutRect& rect, double scale, std::span<const PixelRect> parts) {
  if (parts.empty()) return true;
  const PixelRect touched = pixels_touched(rect, scale, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  return std::any_of(parts.begin(), parts.end(), [&](const PixelRect& part) { return part.overlaps(touched); });
}
}  // namespace

void Renderer::draw_layout(cairo_t* cr, const PanelLayout& layout, const RenderOptions& options,
                           std::span<const PixelRect> only) {
  const Tints::Rgb fill = options.night ? tints_.night_fill : tints_.day;
  const double scale = options.scale;
  for (const LaidOutWindow& window : layout.windows) {
    if (!reaches(window.rect, scale, only)) continue;
    cairo_save(cr);
    cairo_rectangle(cr, window.rect.x, window.rect.y, window.rect.width, window.rect.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, window.background[0] * fill[0], window.background[1] * fill[1], window.background[2] * fill[2]);
    cairo_paint(cr);
    if (window.picture) draw_background(cr, window, options);
    for (const LaidOutGauge& g : window.gauges) {
      if (reaches(g.rect, scale, only)) draw_gauge(cr, *g.gauge, g.rect.x, g.rect.y, g.rect.width, g.rect.height, options);
    }
    for (const LaidOutMissing& m : window.missing) {
      if (reaches(m.rect, scale, only)) draw_missing(cr, m.rect.x, m.rect.y, m.rect.width, m.rect.height, (m.missing->html ? "html gauge: " : "missing: ") + m.missing->what);
    }
    cairo_restore(cr);
  }
}

const PanelLayout& Renderer::layout(Session& session) {
  use_tints(session);
  lay_out(session, *this, layout_, screen_);
  return layout_;
}

std::pair<int, int> Renderer::picture_size(const PanelLayout& layout, double scale) {
  const double width_px = std::ceil(layout.width * scale), height_px = std::ceil(layout.height * scale);
  if (!(width_px <= kMaxPictureSide && height_px <= kMaxPictureSide)) {
    char size[64];
    std::snprintf(size, sizeof size, "%.0f x %.0f", width_px, height_px);
    throw HostError(std::string("the picture would be ") + size + " pixels, more than " +
                    std::to_string(kMaxPictureSide) + " a side; draw fewer windows or at a smaller scale");
  }
  return {std::max(1, int(width_px)), std::max(1, int(height_px))};
}

cairo_surface_t* Renderer::draw_session(Session& session, const RenderOptions& options) {
  const auto [width, height] = picture_size(layout(session), options.scale);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  draw_session_into(image, session, options);
  return image;
}

void Renderer::draw_session_into(cairo_surface_t* image, Session& session, const RenderOptions& options) {
  const PanelLayout& laid_out = layout(session);
  cairo_t* cr = cairo_create(image);
  cairo_scale(cr, options.scale, options.scale);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  draw_layout(cr, laid_out, options);
  cairo_destroy(cr);
}

void Renderer::draw_parts_into(cairo_surface_t* image, const PanelLayout& layout, const RenderOptions& options,
                               std::span<const PixelRect> parts) {
  if (parts.empty()) return;
  cairo_t* cr = cairo_create(image);
  // Whole pixels, set before the scale: the clip is exact, with no edge blended.
  for (const PixelRect& part : parts) cairo_rectangle(cr, part.x, part.y, part.width, part.height);
  cairo_clip(cr);
  cairo_scale(cr, options.scale, options.scale);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  draw_layout(cr, layout, options, parts);
  cairo_destroy(cr);
}

cairo_surface_t* Renderer::draw_gallery(Session& session, const RenderOptions& options) {
  constexpr int kCell = 190, kBox = 160, kLabel = 34, kColumns = 8;
  const auto& gauges = session.host().instances();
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
  if (auto problem = picture_path_problem(path)) throw HostError(path + ": cannot write the picture: " + *problem);
  OutputFile file(path);
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      image,
      [](void* sink, const unsigned char* data, unsigned length) {
        return static_cast<OutputFile*>(sink)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
      },
      &file);
  if (status != CAIRO_STATUS_SUCCESS) {
    const std::string why = status == CAIRO_STATUS_WRITE_ERROR ? file.why() : cairo_status_to_string(status);
    throw HostError(path + ": cannot write the picture: " + why);
  }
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
