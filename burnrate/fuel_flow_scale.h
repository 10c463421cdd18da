// The fuel flow dial: 0 to 160 gallons per hour, 80 straight up, the ends low
// down on either side of the gap.
#pragma once

#include "dial_scale.h"

namespace burnrate::scale {

using namespace dial_scale;

inline constexpr Point kPoints[] = {{0, 101, 285}, {80, 151, 7}, {160, 198, 285}};
inline constexpr MarkRun kMarks[] = {{0, 160, 4, 109, 143, 2.5}, {0, 160, 20, 103, 143, 4.5}};
inline constexpr Numeral kNumerals[] = {{0, "0"},    {20, "20"},   {40, "40"},   {60, "60"},  {80, "80"},
                                        {100, "100"}, {120, "120"}, {140, "140"}, {160, "160"}};
inline constexpr Caption kCaptions[] = {{"FUEL FLOW", 112, 16}, {"GAL/HR", 194, 15}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 82, .numeral_size = 19, .captions = kCaptions,
                                 .unit = "gallons per hour", .unit_symbol = "gallons per hour"};
static_assert(kScale.consistent());

}  // namespace burnrate::scale
