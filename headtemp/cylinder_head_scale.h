// The cylinder head temperature dial: 0 to 500 degrees Celsius, the
// numerals counting tens of degrees.
#pragma once

#include "dial_scale.h"

namespace headtemp::scale {

using namespace dial_scale;

inline constexpr Point kPoints[] = {{0, 79, 274},    {100, 8, 151},   {200, 79, 26},
                                    {300, 221, 26}, {400, 292, 151}, {500, 221, 274}};
// Majors carry numerals; minors reach less far in.
inline constexpr MarkRun kMarks[] = {{0, 500, 20, 127, 143, 2}, {0, 500, 100, 112, 143, 4}};
inline constexpr Numeral kNumerals[] = {{0, "0"}, {100, "10"}, {200, "20"}, {300, "30"}, {400, "40"}, {500, "50"}};
inline constexpr Caption kCaptions[] = {{"CYL HEAD", 112, 16}, {"°C x10", 196, 16}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 85, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "degrees Celsius", .unit_symbol = "°C"};
static_assert(kScale.consistent());

}  // namespace headtemp::scale
