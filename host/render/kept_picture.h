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
class Damage {
 public:
  static constexpr size_t kMostRects = 32;

  void add(PixelRect rect);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<PixelRect>& rects() const { return rects_; }
  int64_t area() const;  // counting overlaps twice
  PixelRect bounds() const;

 private:
  std::vector<PixelRect> rects_;
};

class KeptPicture {
 public:
  KeptPicture() = default;
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  struct Drawn {
    bool whole = false;              // drawn anew from nothing (a first picture, a new size)
    std::vector<PixelRect> changed;  // where pixels differ from the picture before; empty: none
    int64_t drawn_pixels = 0;        // how many were drawn again
  };
  // Draws what changed since the last draw, and `also` (layout units, e.g. a
  // gauge a click changed between updates). Throws HostError when the
  // picture would pass kMaxPictureSide, leaving the kept picture as it was.
  const Drawn& draw(Renderer& renderer, Session& session, const RenderOptions& options,
                    std::span<const LayoutRect> also = {});
  // The next draw draws everything (the panel was loaded again).
  void forget() { layout_signature_.clear(); }
  // Null before the first draw.
  cairo_surface_t* image() const { return image_; }

 private:
  void sign(const PanelLayout& layout, const Renderer& renderer, const RenderOptions& options);
  void damage_changed_elements(Renderer& renderer, const LaidOutGauge& gauge, double scale, int width, int height);
  void take_in_whole(Renderer& renderer, const PanelLayout& layout, const RenderOptions& options, int width, int height);
  void draw_damage(Renderer& renderer, const PanelLayout& layout, const RenderOptions& options);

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
  std::unordered_map<const GaugeInstance*, std::vector<DrawnElement>> drawn_elements_;
  Damage damage_;
  std::vector<unsigned char> before_;  // the damaged pixels as they were
  Drawn drawn_;
};

}  // namespace host
