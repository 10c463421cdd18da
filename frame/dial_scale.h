// A dial's scale, written once: the needle's calibration points, the marks,
// numerals and captions its face shows, and the unit in words. The module
// builds its calibration records and limits from it, the artwork tool its
// face, the host its guide. Constant data only, no simulator types: the
// 32-bit and native modules, the artwork tool and the host all include it.
#pragma once

#include <cstddef>
#include <span>

namespace dial_scale {

// A reading and the point on the face (pixels from the face's top left
// corner) that the needle points at for it. Readings rise along the table;
// the first and the last are the ends of the scale.
struct Point {
  double reading;
  int x, y;
};

enum class Ink { White, Red };

// Marks at first, first + step, ..., last; radii in pixels from the needle's centre.
struct MarkRun {
  double first, last, step;
  double inner, outer;
  double width;
  Ink ink = Ink::White;
};

struct Numeral {
  double reading;
  const char* text;
};

// A line of lettering centred across the face at height y.
struct Caption {
  const char* text;
  double y;
  double size;
};

struct Scale {
  std::span<const Point> points;
  std::span<const MarkRun> marks;
  std::span<const Numeral> numerals;
  double numeral_radius;
  double numeral_size;
  std::span<const Caption> captions;
  const char* unit;         // as a sentence says it: "degrees Celsius"
  const char* unit_symbol;  // as a table says it: "°C"

  constexpr double low() const { return points.front().reading; }
  constexpr double high() const { return points.back().reading; }

  // Readings rise along the points, and every mark and numeral lies within
  // the ends: a face marked past its needle's range fails to build.
  constexpr bool consistent() const {
    if (points.size() < 2) return false;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (!(points[i].reading > points[i - 1].reading)) return false;
    }
    for (const MarkRun& run : marks) {
      if (!(run.step > 0) || run.first < low() || run.last > high() || run.last < run.first) return false;
    }
    for (const Numeral& numeral : numerals) {
      if (numeral.reading < low() || numeral.reading > high()) return false;
    }
    return true;
  }
};

}  // namespace dial_scale
