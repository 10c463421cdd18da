// A session's picture kept from one frame to the next, the way a live panel
// shows it: each draw brings it up to date by drawing again only where an
// element's look changed since (a needle turned: where it was and where it is
// now; an icon or its lighting changed), and all of it only when the layout,
// the options or the size did. Either way its pixels are exactly those a
// whole drawing would make.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "renderer.h"

namespace host {

// Where a picture changed: a few rectangles, neighbours merged into one where
// that draws no more pixels, and the whole picture once they are too many.
// Each is cut to the picture as it is added, the way a window system
// invalidates only what is on the screen: no rectangle reaches past it.
class Damage {
 public:
  static constexpr size_t kMostRects = 32;

  explicit Damage(PixelRect picture) : picture_(picture) {}
  // Clears it too.
  void set_picture(PixelRect picture) {
    picture_ = picture;
    rects_.clear();
  }
  void add(PixelRect rect);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<PixelRect>& rects() const { return rects_; }
  int64_t area() const;  // counting overlaps twice
  PixelRect bounds() const;
  const PixelRect& picture() const { return picture_; }

 private:
  PixelRect picture_;
  std::vector<PixelRect> rects_;
};

// Whether `rect` lies within a `width` x `height` picture, checked before its
// rows are copied: the damage was cut to the picture where it was recorded,
// so a rectangle that does not is a fault, caught by the debug and sanitizer
// builds; any build copies nothing of it.
bool rows_within(const PixelRect& rect, int width, int height);

// `parts` of `image` one under another in a new image, each at the left, as
// wide as the widest: what a page is sent to paste at their places. The
// caller destroys it.
cairo_surface_t* cut_parts(cairo_surface_t* image, std::span<const PixelRect> parts);

class KeptPicture {
 public:
  KeptPicture() = default;
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  struct Drawn {
    bool whole = false;              // drawn in full: the first picture, or the layout, options or size changed
    std::vector<PixelRect> changed;  // where pixels differ from the picture before; empty: none
    int64_t drawn_pixels = 0;        // how many were drawn again
  };
  // Draws what changed since the last draw, and `also` (layout units, e.g. a
  // gauge a click changed between updates). Throws HostError when the
  // picture would pass kMaxPictureSide, leaving the kept picture as it was.
  const Drawn& draw(SceneDrawer& drawer, const Scene& scene, std::span<const LayoutRect> also = {});
  // The session as the renderer copies it, drawn with the renderer's drawer.
  const Drawn& draw(Renderer& renderer, Session& session, const RenderOptions& options,
                    std::span<const LayoutRect> also = {}) {
    renderer.scene(session, options, scene_);
    return draw(renderer.drawer(), scene_, also);
  }
  // The next draw draws everything (the panel was loaded again).
  void forget() { layout_signature_.clear(); }
  // Null before the first draw.
  cairo_surface_t* image() const { return image_; }

 private:
  void sign(const Scene& scene, const SceneDrawer& drawer);
  void damage_changed_elements(const SceneGauge& gauge, double scale);
  void take_in_whole(const Scene& scene);
  void draw_damage(SceneDrawer& drawer, const Scene& scene);

  cairo_surface_t* image_ = nullptr;
  // What the kept picture was drawn from, word by word: the windows' and the
  // gauges' places, the options, the renderer's art. Made anew each draw, in
  // place of the one before.
  std::vector<uint64_t> layout_signature_, next_signature_;
  uint64_t looks_drawn_ = 0;  // the host's look changes the picture shows
  // Each element as the picture shows it, and the pixels it may touch there;
  // a gauge not here yet is drawn again whole at its first change.
  struct DrawnElement {
    ElementLook look;
    PixelRect at;
  };
  std::unordered_map<const void*, std::vector<DrawnElement>> drawn_elements_;  // by SceneGauge::id
  Damage damage_{{}};
  std::vector<PixelRect> within_;      // the damage drawn, each rectangle checked to lie on the picture
  std::vector<unsigned char> before_;  // the damaged pixels as they were
  Drawn drawn_;
  Scene scene_;  // the session's, for draw(renderer, session)
};

}  // namespace host
