// The oil temperature dial: 0 to 250 degrees Celsius in 50s round the dial.
#pragma once

#include "dial_scale.h"

namespace lubetemp::scale {

using namespace dial_scale;

inline constexpr Point kPoints[] = {{0, 79, 273},    {50, 9, 151},    {100, 79, 27},
                                    {150, 222, 27}, {200, 293, 151}, {250, 222, 273}};
// Majors carry numerals; minors reach less far in.
inline constexpr MarkRun kMarks[] = {{0, 250, 10, 127, 143, 2}, {0, 250, 50, 112, 143, 4}};
inline constexpr Numeral kNumerals[] = {{0, "0"}, {50, "50"}, {100, "100"}, {150, "150"}, {200, "200"}, {250, "250"}};
inline constexpr Caption kCaptions[] = {{"OIL TEMP", 112, 16}, {"°C", 196, 17}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 85, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "degrees Celsius", .unit_symbol = "°C"};
static_assert(kScale.consistent());

}  // namespace lubetemp::scale
