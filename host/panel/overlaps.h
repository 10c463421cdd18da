// Which of a section's gauge rectangles cover one another, found in
// n log n plus the number of overlaps, however the gauges are laid out (a
// row, a column, a grid, one large gauge behind the others).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "panel/window_geometry.h"

namespace host {

// The pairs (i, j), i < j, of rectangles whose insides meet (touching edges
// do not), sorted; past `most_listed` pairs the rest are only counted in
// `more`. Rectangles without area, or not finite, meet nothing.
std::vector<std::pair<size_t, size_t>> overlapping_pairs(std::span<const UnitRect> rects, size_t most_listed,
                                                         size_t& more);

}  // namespace host
