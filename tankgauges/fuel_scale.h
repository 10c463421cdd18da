// The fuel dial every gauge of the module shares: 0 to 100 percent of
// capacity, lettered E, 1/4, 1/2, 3/4, F (E at the lower left, 1/2 straight
// up, F at the lower right).
#pragma once

#include "dial_scale.h"

namespace tankgauges::scale {

using namespace dial_scale;

inline constexpr Point kPoints[] = {{0, 45, 212}, {25, 45, 90}, {50, 151, 28}, {75, 256, 90}, {100, 256, 212}};
// The F mark stops short of the label plate's corner.
inline constexpr MarkRun kMarks[] = {{12.5, 87.5, 25, 115, 142, 3}, {0, 75, 25, 95, 143, 5}, {100, 100, 25, 102, 143, 5}};
inline constexpr Numeral kNumerals[] = {{0, "E"}, {25, "1/4"}, {50, "1/2"}, {75, "3/4"}, {100, "F"}};
inline constexpr Caption kCaptions[] = {{"FUEL", 122, 20}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 76, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "percent of capacity", .unit_symbol = "percent of capacity"};
static_assert(kScale.consistent());

}  // namespace tankgauges::scale
