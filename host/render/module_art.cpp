/*
 * Turns decoded 0x00RRGGBB bitmaps into ARGB32 cairo surfaces, three per bitmap, each tinted for
 * one Look. load walks a module's resources, decodes each bitmap, and hands it to add, which
 * builds the three surfaces and keeps them by id. The ModuleArt owns every surface in its map and
 * destroys them when an id is replaced and in its destructor; find and surface only lend pointers.
 */
#include "module_art.h"

#include <algorithm>

#include "modfile/dib.h"

namespace host {

cairo_surface_t* make_picture_surface(int width, int height, const std::vector<uint32_t>& rgb, const Tints::Rgb& tint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // A null data pointer means the surface is in an error state; it is still returned, so the
  // caller destroys it as usual.
  if (!data) return surface;  // cairo could not make it: an error surface that draws nothing
  const int stride = cairo_image_surface_get_stride(surface);
  // A tint of exactly 1,1,1 leaves the channels as they are, so the multiply and clamp are
  // skipped.
  const bool plain = tint == Tints::Rgb{1.0, 1.0, 1.0};
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      // The top byte is masked off, so whatever it holds neither makes a pixel see-through nor
      // changes its colour.
      const uint32_t pixel = rgb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
      if (pixel == 0) {  // pure black is see-through
        row[x] = 0;
        continue;
      }
      uint32_t channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
      if (!plain) {
        // Each channel is multiplied and cut to 0..255, then truncated: grey 0x80 under the night
        // tint 0.10 gives 128 × 0.10 = 12.8, stored as 12.
        for (size_t c = 0; c < 3; ++c) channels[c] = uint32_t(std::clamp(channels[c] * tint[c], 0.0, 255.0));
      }
      row[x] = 0xFF000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

std::shared_ptr<ModuleArt> ModuleArt::load(const std::vector<modfile::Resource>& resources, const Tints& tints) {
  auto art = std::make_shared<ModuleArt>();
  for (const modfile::Resource& resource : resources) {
    // Only resources whose type is the number 2 and whose name is a number are converted; that
    // name becomes the picture's id.
    if (!resource.type.is_number() || resource.type.number() != 2 || !resource.name.is_number()) continue;
    const modfile::Image image = modfile::decode_dib(resource.data);
    art->add(resource.name.number(), image.width, image.height, image.rgb, tints);
  }
  return art;
}

void ModuleArt::add(uint32_t id, int width, int height, const std::vector<uint32_t>& rgb, const Tints& tints) {
  // A bitmap whose size is not positive or whose pixel count does not match width × height is
  // dropped without a trace.
  if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height)) return;
  Picture picture{width, height, {}};
  picture.looks[int(Look::Day)] = make_picture_surface(width, height, rgb, tints.day);
  picture.looks[int(Look::NightLit)] = make_picture_surface(width, height, rgb, tints.lit);
  picture.looks[int(Look::NightDark)] = make_picture_surface(width, height, rgb, tints.night);
  // The surfaces of an id already present are destroyed before the map entry is overwritten, so
  // loading an id twice does not leak them.
  if (auto old = pictures_.find(id); old != pictures_.end()) {
    for (cairo_surface_t* s : old->second.looks) cairo_surface_destroy(s);
  }
  pictures_[id] = picture;
}

ModuleArt::~ModuleArt() {
  for (auto& [id, picture] : pictures_) {
    for (cairo_surface_t* s : picture.looks) cairo_surface_destroy(s);
  }
}

const ModuleArt::Picture* ModuleArt::find(uint32_t id) const {
  auto found = pictures_.find(id);
  return found == pictures_.end() ? nullptr : &found->second;
}

cairo_surface_t* ModuleArt::surface(uint32_t id, Look look) const {
  const Picture* picture = find(id);
  return picture ? picture->looks[int(look)] : nullptr;
}

}  // namespace host
