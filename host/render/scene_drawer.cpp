#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "panel/window_background.h"
#include "scene.h"

namespace host {

namespace {
constexpr double kPi = 3.14159265358979323846;

void draw_missing(cairo_t* cr, const SceneMissing& missing) {
  const auto [x, y, w, h] = missing.rect;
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
  cairo_show_text(cr, missing.label.c_str());
  cairo_restore(cr);
}

// A layer drawn at whole pixels, copied into the picture at (x, y) pixels and freed.
void paste_layer(cairo_t* cr, cairo_surface_t* layer, double x, double y) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, layer, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(layer);
}

// A window's label on a contact sheet, set in a layer of whole pixels and
// copied into the picture: text drawn under a part's clip could come out
// other than in the whole picture.
void draw_label(cairo_t* cr, const std::string& label, const LayoutRect& strip, double scale) {
  cairo_surface_t* target = cairo_get_target(cr);
  const PixelRect picture{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  const PixelRect at = intersection(pixels_touched(strip, scale, picture.width, picture.height), picture);
  if (at.empty()) return;
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height);
  cairo_t* c = cairo_create(layer);
  cairo_translate(c, -at.x, -at.y);
  cairo_scale(c, scale, scale);
  cairo_rectangle(c, strip.x, strip.y, strip.width, strip.height);
  cairo_clip(c);
  cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 12);
  cairo_set_source_rgb(c, 0.92, 0.92, 0.92);
  cairo_move_to(c, strip.x + 2, strip.y + strip.height - 5);
  cairo_show_text(c, label.c_str());
  cairo_destroy(c);
  paste_layer(cr, layer, at.x, at.y);
}

// A gauge's pixels to the picture's: `rect` (layout units) of a picture at `scale`.
cairo_matrix_t gauge_matrix(const LayoutRect& rect, int native_w, int native_h, double scale) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, scale, scale);
  cairo_matrix_translate(&m, rect.x, rect.y);
  cairo_matrix_scale(&m, rect.width / native_w, rect.height / native_h);
  return m;
}

// Where an element's bitmap is placed, from the gauge's pixels: needles
// turned about their pivot (their bitmap points along +x, i.e. at 90 degrees
// clockwise from up). The bitmap's top left corner lands at `origin`.
void place_element(cairo_matrix_t& m, const SceneElement& element, double& origin_x, double& origin_y) {
  cairo_matrix_translate(&m, element.look.x, element.look.y);
  origin_x = origin_y = 0;
  if (element.needle) {
    cairo_matrix_rotate(&m, (element.look.angle - 90.0) * kPi / 180.0);
    origin_x = -element.look.pivot_x, origin_y = -element.look.pivot_y;
  }
}

// Whether what is drawn over `rect` (layout units) reaches any of `parts`.
bool reaches(const LayoutRect& rect, double scale, std::span<const PixelRect> parts) {
  if (parts.empty()) return true;
  const PixelRect touched = pixels_touched(rect, scale, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  return std::any_of(parts.begin(), parts.end(), [&](const PixelRect& part) { return part.overlaps(touched); });
}
}  // namespace

std::pair<int, int> picture_pixels(double width, double height, double scale) {
  const double width_px = std::ceil(width * scale), height_px = std::ceil(height * scale);
  if (!(width_px <= kMaxPictureSide && height_px <= kMaxPictureSide)) {
    char size[64];
    std::snprintf(size, sizeof size, "%.0f x %.0f", width_px, height_px);
    throw HostError(std::string("the picture would be ") + size + " pixels, more than " +
                    std::to_string(kMaxPictureSide) + " a side; draw fewer windows or at a smaller scale");
  }
  return {std::max(1, int(width_px)), std::max(1, int(height_px))};
}

PixelRect element_pixels(const SceneGauge& gauge, const SceneElement& element, double scale) {
  const ModuleArt::Picture* picture = gauge.art ? gauge.art->find(element.look.bitmap) : nullptr;
  if (!picture) return {};
  cairo_matrix_t m = gauge_matrix(gauge.rect, gauge.native_width, gauge.native_height, scale);
  double origin_x, origin_y;
  place_element(m, element, origin_x, origin_y);
  const PixelRect reach = device_pixels(m, origin_x, origin_y, picture->width, picture->height);
  const PixelRect clip =
      pixels_touched(gauge.rect, scale, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  return intersection(reach, clip);
}

SceneDrawer::~SceneDrawer() { forget(); }

void SceneDrawer::forget() {
  resampled_.clear();  // before the bitmaps it was made from
  for (auto& [path, looks] : backgrounds_) {
    if (looks.day) cairo_surface_destroy(looks.day);
    if (looks.night) cairo_surface_destroy(looks.night);
  }
  backgrounds_.clear();
}

// What was made for another source's art, or with other tints, is made again.
void SceneDrawer::use(const Scene& scene) {
  if (scene.source == source_ && scene.art_generation == art_generation_ && scene.tints == tints_) return;
  forget();
  source_ = scene.source;
  art_generation_ = scene.art_generation;
  tints_ = scene.tints;
}

// The window's bitmap over its whole rectangle; at night its own night
// picture when it has one, else the day picture in the night tint.
void SceneDrawer::draw_background(cairo_t* cr, const SceneWindow& window, const RenderOptions& options) {
  auto [entry, made] = backgrounds_.try_emplace(window.picture_day);
  BackgroundLooks& looks = entry->second;
  if (made) {
    // A picture that no longer reads (changed since the panel loaded) draws
    // nothing; its warning was given when the panel loaded.
    try {
      const BackgroundPixels day = read_background_pixels(window.picture_day);
      looks.day = make_picture_surface(day.width, day.height, day.rgb, tints_.day);
      if (window.picture_night.empty()) {
        looks.night = make_picture_surface(day.width, day.height, day.rgb, tints_.night);
      } else {
        const BackgroundPixels night = read_background_pixels(window.picture_night);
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

// The outlines are stroked into a layer of their own, on whole pixels, and the
// layer copied into the picture: a stroke's pixels would otherwise follow the
// clip it is drawn under, and a part drawn again would not match the whole
// picture. The context's user space is the gauge's pixels, clipped to it.
void SceneDrawer::outline_mouse(cairo_t* cr, const SceneGauge& gauge) {
  if (gauge.mouse.empty()) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_surface_t* target = cairo_get_target(cr);
  const PixelRect picture{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  const PixelRect at = intersection(device_pixels(m, 0, 0, gauge.native_width, gauge.native_height), picture);
  if (at.empty()) return;
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height);
  cairo_t* c = cairo_create(layer);
  cairo_matrix_t shifted = m;
  shifted.x0 -= at.x, shifted.y0 -= at.y;
  cairo_set_matrix(c, &shifted);
  cairo_rectangle(c, 0, 0, gauge.native_width, gauge.native_height);
  cairo_clip(c);
  cairo_set_line_width(c, 1.5);
  for (const SceneMouseBox& box : gauge.mouse) {
    if (box.child) {
      cairo_set_source_rgba(c, 0.1, 0.9, 1.0, 0.9);
    } else {
      cairo_set_source_rgba(c, 1.0, 0.85, 0.1, 0.8);
    }
    cairo_rectangle(c, box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1);
    cairo_stroke(c);
  }
  cairo_destroy(c);
  paste_layer(cr, layer, at.x, at.y);
}

void SceneDrawer::draw_gauge(cairo_t* cr, const SceneGauge& gauge, double x, double y, double width, double height,
                             const RenderOptions& options) {
  const int native_w = gauge.native_width, native_h = gauge.native_height;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / native_w, height / native_h);
  cairo_rectangle(cr, 0, 0, native_w, native_h);
  cairo_clip(cr);
  cairo_matrix_t gauge_pixels;
  cairo_get_matrix(cr, &gauge_pixels);
  for (const SceneElement& element : gauge.elements) {
    const Look look = !options.night ? Look::Day : element.look.lit ? Look::NightLit : Look::NightDark;
    cairo_surface_t* surface = gauge.art ? gauge.art->surface(element.look.bitmap, look) : nullptr;
    if (!surface) continue;  // a bitmap the module does not carry draws nothing
    cairo_matrix_t m = gauge_pixels;
    double origin_x, origin_y;
    place_element(m, element, origin_x, origin_y);
    cairo_save(cr);
    cairo_set_matrix(cr, &m);
    if (element.needle) {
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

void SceneDrawer::draw_scene(cairo_t* cr, const Scene& scene, std::span<const PixelRect> only) {
  use(scene);
  const RenderOptions& options = scene.options;
  const Tints::Rgb fill = options.night ? tints_.night_fill : tints_.day;
  const double scale = options.scale;
  for (const SceneWindow& window : scene.windows) {
    if (giving_up()) return;
    if (!window.label.empty()) {
      const LayoutRect strip{window.rect.x, window.rect.y - kSheetLabelHeight, window.rect.width, kSheetLabelHeight};
      if (reaches(strip, scale, only)) draw_label(cr, window.label, strip, scale);
    }
    if (!reaches(window.rect, scale, only)) continue;
    cairo_save(cr);
    cairo_rectangle(cr, window.rect.x, window.rect.y, window.rect.width, window.rect.height);
    cairo_clip(cr);
    if (window.filled) {
      cairo_set_source_rgb(cr, window.background[0] * fill[0], window.background[1] * fill[1], window.background[2] * fill[2]);
      cairo_paint(cr);
    }
    if (!window.picture_day.empty()) draw_background(cr, window, options);
    for (const SceneGauge& g : window.gauges) {
      if (giving_up()) break;
      if (reaches(g.rect, scale, only)) draw_gauge(cr, g, g.rect.x, g.rect.y, g.rect.width, g.rect.height, options);
    }
    for (const SceneMissing& m : window.missing) {
      if (reaches(m.rect, scale, only)) draw_missing(cr, m);
    }
    cairo_restore(cr);
  }
}

void SceneDrawer::draw_into(cairo_surface_t* image, const Scene& scene) {
  cairo_t* cr = cairo_create(image);
  cairo_scale(cr, scene.options.scale, scene.options.scale);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  draw_scene(cr, scene, {});
  cairo_destroy(cr);
}

void SceneDrawer::draw_parts_into(cairo_surface_t* image, const Scene& scene, std::span<const PixelRect> parts) {
  if (parts.empty()) return;
  cairo_t* cr = cairo_create(image);
  // Whole pixels, set before the scale: the clip is exact, with no edge blended.
  for (const PixelRect& part : parts) cairo_rectangle(cr, part.x, part.y, part.width, part.height);
  cairo_clip(cr);
  cairo_scale(cr, scene.options.scale, scene.options.scale);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  draw_scene(cr, scene, parts);
  cairo_destroy(cr);
}

}  // namespace host
