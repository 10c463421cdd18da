// The kept picture against a whole drawing, pixel for pixel: random scenes
// (windows, filled or see-through, and gauges past every edge of the picture, tiny and large, at
// fractional places and scales, mouse areas shown) go through random actions
// (needles turned and icons changed by an update, a click drawing its gauge
// again, windows shown and hidden, night, gauges moved). After each, the kept
// picture must equal a whole drawing; every part it reports must lie inside
// it; and a page that pastes the parts it is sent over the frame it shows, as
// the served page does, must show the same picture. Small pictures keep each
// input cheap.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "render/kept_picture.h"

namespace {

// The input, a byte at a time; zeros once it runs out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int in(int low, int high) { return low + byte() % (high - low + 1); }  // low..high
  double place(double low, double high) { return low + (high - low) * byte() / 255.0; }
  bool chance(int percent) { return byte() % 100 < percent; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

// The art every gauge draws from: a face, two needles and four icon images,
// with pure black (see-through) pixels among them.
enum : uint32_t { kFace = 1, kNeedle = 2, kThinNeedle = 3, kIcons = 10, kIconCount = 4 };

std::vector<uint32_t> pattern(int width, int height, uint32_t seed) {
  std::vector<uint32_t> rgb(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed;
      rgb[size_t(y) * size_t(width) + size_t(x)] = (x + y) % 5 == 0 ? 0 : (v & 0xffffff) | 0x101010;
    }
  }
  return rgb;
}

const std::shared_ptr<const host::ModuleArt>& art() {
  static const std::shared_ptr<const host::ModuleArt> made = [] {
    auto art = std::make_shared<host::ModuleArt>();
    art->add(kFace, 24, 20, pattern(24, 20, 7));
    art->add(kNeedle, 14, 3, pattern(14, 3, 99));
    art->add(kThinNeedle, 9, 1, std::vector<uint32_t>(9, 0xffeedd));
    for (uint32_t i = 0; i < kIconCount; ++i) art->add(kIcons + i, 6 + int(i), 5, pattern(6 + int(i), 5, 1000 + i));
    return art;
  }();
  return made;
}

struct World {
  host::Scene scene;  // the shown windows, refilled from `windows` after each action
  std::vector<host::SceneWindow> windows;
  std::vector<bool> shown;
  uint64_t look_changes = 0;
  const void* next_id = reinterpret_cast<const void*>(uintptr_t(0x1000));
};

host::LayoutRect rect_past_edges(Bytes& in, int width, int height) {
  const double w = in.chance(20) ? in.place(0.5, 4) : in.place(1, 1.6 * width);
  const double h = in.chance(20) ? in.place(0.5, 4) : in.place(1, 1.6 * height);
  return {in.place(-0.7 * w, width + 2), in.place(-0.7 * h, height + 2), w, h};
}

host::SceneGauge make_gauge(Bytes& in, World& world, int width, int height) {
  host::SceneGauge g;
  g.id = world.next_id;
  world.next_id = static_cast<const char*>(world.next_id) + 16;
  g.rect = rect_past_edges(in, width, height);
  g.native_width = in.chance(50) ? 24 : in.in(1, 40);
  g.native_height = in.chance(50) ? 20 : in.in(1, 40);
  g.art = art();
  g.look_changed = ++world.look_changes;
  g.elements.push_back({{kFace, false, 0.0, 0, 0, 0, 0}, false});
  for (int n = in.in(0, 3); n > 0; --n) {
    host::SceneElement e;
    e.needle = in.chance(65);
    e.look.bitmap = e.needle ? (in.chance(70) ? kNeedle : kThinNeedle) : kIcons + uint32_t(in.in(0, kIconCount));  // one past: no bitmap
    e.look.lit = in.chance(50);
    e.look.x = in.in(-8, 30), e.look.y = in.in(-8, 30);
    e.look.pivot_x = in.in(-2, 6), e.look.pivot_y = in.in(-1, 2);
    e.look.angle = in.place(-400, 400);
    g.elements.push_back(e);
  }
  for (int n = in.in(0, 3); n > 0; --n) {
    g.mouse.push_back({in.chance(50), in.in(-4, 30), in.in(-4, 30), in.in(1, 30), in.in(1, 30)});
  }
  return g;
}

void refill(World& world) {
  world.scene.windows.clear();
  for (size_t i = 0; i < world.windows.size(); ++i) {
    if (world.shown[i]) world.scene.windows.push_back(world.windows[i]);
  }
  world.scene.look_changes = world.look_changes;
}

host::SceneGauge* any_gauge(Bytes& in, World& world) {
  std::vector<host::SceneGauge*> all;
  for (host::SceneWindow& window : world.windows) {
    for (host::SceneGauge& g : window.gauges) all.push_back(&g);
  }
  return all.empty() ? nullptr : all[in.byte() % all.size()];
}

// One picture's pixels, row by row.
bool same_pixels(cairo_surface_t* a, cairo_surface_t* b, int width, int height) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(pa + size_t(y) * size_t(sa), pb + size_t(y) * size_t(sb), size_t(width) * 4) != 0) return false;
  }
  return true;
}

[[noreturn]] void fail(const char* what, int step) {
  std::fprintf(stderr, "kept picture fuzz: %s, after action %d\n", what, step);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  World world;
  host::Scene& scene = world.scene;
  scene.width = in.chance(15) ? in.in(1, 3) : in.in(1, 64);
  scene.height = in.chance(15) ? in.in(1, 3) : in.in(1, 64);
  static constexpr double kScales[] = {1.0, 1.0, 2.0, 0.5, 1.37, 0.73};
  scene.options.scale = kScales[in.byte() % std::size(kScales)];
  scene.options.night = in.chance(30);
  scene.options.outline_mouse = in.chance(40);
  scene.source = 1;
  for (int w = in.in(1, 3); w > 0; --w) {
    host::SceneWindow window;
    window.index = int(world.windows.size());
    window.rect = in.chance(30) ? host::LayoutRect{0, 0, double(scene.width), double(scene.height)}
                                : rect_past_edges(in, scene.width, scene.height);
    window.background = {in.place(0, 1), in.place(0, 1), in.place(0, 1)};
    // About a third see-through, as a window on a screen without background_color is:
    // chosen from a byte already read, so saved inputs keep their meaning.
    window.filled = window.background[0] >= 0.35;
    for (int n = in.in(0, 4); n > 0; --n) window.gauges.push_back(make_gauge(in, world, scene.width, scene.height));
    world.windows.push_back(std::move(window));
    world.shown.push_back(!in.chance(20));
  }
  refill(world);

  host::SceneDrawer drawer, whole_drawer;
  host::KeptPicture kept;
  // The page: the picture it shows, and the parts changed since it last asked.
  cairo_surface_t* page = nullptr;
  cairo_surface_t* whole = nullptr;
  bool page_needs_whole = true;
  std::vector<host::PixelRect> unseen;
  std::vector<host::LayoutRect> also;
  for (int step = 0; step < 24 && (step == 0 || !in.done()); ++step) {
    also.clear();
    switch (step == 0 ? 255 : in.byte() % 8) {
      case 0:
      case 1:
      case 2: {  // an update: needles turn, icons change
        for (int n = in.in(1, 3); n > 0; --n) {
          host::SceneGauge* g = any_gauge(in, world);
          if (!g || g->elements.size() < 2) continue;
          host::SceneElement& e = g->elements[1 + in.byte() % (g->elements.size() - 1)];
          if (e.needle) e.look.angle += in.place(-90, 90);
          else e.look.bitmap = kIcons + uint32_t(in.in(0, kIconCount));
          if (in.chance(10)) e.look.lit = !e.look.lit;
          g->look_changed = ++world.look_changes;
        }
        break;
      }
      case 3: {  // a click: its gauge updated at once, and drawn again where it is
        if (host::SceneGauge* g = any_gauge(in, world)) {
          if (g->elements.size() > 1 && !g->elements.back().needle) {
            g->elements.back().look.bitmap = kIcons + uint32_t(in.in(0, kIconCount - 1));
            g->look_changed = ++world.look_changes;
          }
          also.push_back(g->rect);
        }
        break;
      }
      case 4: {  // a window shown or hidden
        const size_t w = in.byte() % world.windows.size();
        world.shown[w] = !world.shown[w];
        break;
      }
      case 5:
        scene.options.night = !scene.options.night;
        break;
      case 6:
        scene.options.outline_mouse = !scene.options.outline_mouse;
        break;
      case 7:  // a gauge moved: a new layout
        if (host::SceneGauge* g = any_gauge(in, world)) g->rect = rect_past_edges(in, scene.width, scene.height);
        break;
      default:
        break;
    }
    refill(world);
    const host::KeptPicture::Drawn& drawn = kept.draw(drawer, scene, also);
    cairo_surface_t* image = kept.image();
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    for (const host::PixelRect& part : drawn.changed) {
      if (part.empty() || part.x < 0 || part.y < 0 || part.x + part.width > width || part.y + part.height > height) {
        fail("a part reported outside the picture", step);
      }
    }
    if (drawn.whole) {
      page_needs_whole = true;
      unseen.clear();
    } else {
      unseen.insert(unseen.end(), drawn.changed.begin(), drawn.changed.end());
    }

    if (whole) cairo_surface_destroy(whole);
    whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    whole_drawer.draw_into(whole, scene);
    if (!same_pixels(image, whole, width, height)) fail("the kept picture differs from a whole drawing", step);

    // The page asks now and then, a few frames behind; it is sent the
    // changed parts merged as the painter merges them, and pastes each.
    if (!in.chance(70)) continue;
    if (page_needs_whole) {
      if (page) cairo_surface_destroy(page);
      page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_t* cr = cairo_create(page);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      page_needs_whole = false;
    } else {
      host::Damage merged({0, 0, width, height});
      for (const host::PixelRect& part : unseen) merged.add(part);
      if (merged.rects().size() != 0) {
        cairo_surface_t* sheet = host::cut_parts(image, merged.rects());
        cairo_t* cr = cairo_create(page);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        int sheet_y = 0;
        for (const host::PixelRect& part : merged.rects()) {
          cairo_set_source_surface(cr, sheet, part.x, part.y - sheet_y);
          cairo_rectangle(cr, part.x, part.y, part.width, part.height);
          cairo_fill(cr);
          sheet_y += part.height;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(sheet);
      }
    }
    unseen.clear();
    if (!same_pixels(page, image, width, height)) fail("the page's picture, pasted from the parts, differs", step);
  }
  if (page) cairo_surface_destroy(page);
  if (whole) cairo_surface_destroy(whole);
  return 0;
}
