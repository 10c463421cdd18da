// The oil pressure dial: 0 to 160 psi, 80 straight up, the ends low down on
// either side of the gap.
#pragma once

#include "dial_scale.h"

namespace lubepress::scale {

using namespace dial_scale;

inline constexpr Point kPoints[] = {{0, 101, 285}, {80, 151, 7}, {160, 198, 285}};
inline constexpr MarkRun kMarks[] = {{0, 160, 5, 130, 143, 2}, {0, 160, 10, 123, 143, 2.5}, {0, 160, 20, 112, 143, 4}};
inline constexpr Numeral kNumerals[] = {{0, "0"},    {20, "20"},   {40, "40"},   {60, "60"},  {80, "80"},
                                        {100, "100"}, {120, "120"}, {140, "140"}, {160, "160"}};
inline constexpr Caption kCaptions[] = {{"OIL PRESSURE", 112, 15}, {"PSI", 196, 16}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 85, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "psi", .unit_symbol = "psi"};
static_assert(kScale.consistent());

}  // namespace lubepress::scale
