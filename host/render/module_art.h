// A module's bitmaps, from the bytes it was loaded from, kept as cairo surfaces
// in the three looks the renderer needs: day, lit at night, and dark at night.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modfile/resource.h"

namespace host {

enum class Look { Day, NightLit, NightDark };

// What drawing multiplies colours by, each channel 0 to 1: the panel by day,
// the unlit panel at night, lit parts at night, and a window's plain fill at night.
struct Tints {
  using Rgb = std::array<double, 3>;
  Rgb day{1.0, 1.0, 1.0};
  Rgb night{0.10, 0.10, 0.13};
  Rgb lit{1.0, 0.78, 0.52};  // a warm glow
  Rgb night_fill{0.25, 0.25, 0.25};
  bool operator==(const Tints&) const = default;
};

// Pixels 0x00RRGGBB, top row first, as a cairo surface with pure black
// see-through and every colour multiplied by `tint`. The caller destroys it.
cairo_surface_t* make_picture_surface(int width, int height, const std::vector<uint32_t>& rgb, const Tints::Rgb& tint);

class ModuleArt {
 public:
  struct Picture {
    int width = 0, height = 0;
    cairo_surface_t* looks[3] = {};
  };

  // Converts every bitmap among a module's resources.
  static std::shared_ptr<ModuleArt> load(const std::vector<modfile::Resource>& resources, const Tints& tints = {});
  // From pixels already decoded (0x00RRGGBB, top-down), for tests and tools.
  void add(uint32_t id, int width, int height, const std::vector<uint32_t>& rgb, const Tints& tints = {});

  ModuleArt() = default;
  ~ModuleArt();
  ModuleArt(const ModuleArt&) = delete;
  ModuleArt& operator=(const ModuleArt&) = delete;

  const Picture* find(uint32_t id) const;
  cairo_surface_t* surface(uint32_t id, Look look) const;

 private:
  std::map<uint32_t, Picture> pictures_;
};

}  // namespace host
