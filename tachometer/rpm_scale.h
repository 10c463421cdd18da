// The RPM dial: 0 to 3000, lettered in hundreds, the top of the range from
// 2700 marked red.
#pragma once

#include "dial_scale.h"

namespace tachometer::scale {

using namespace dial_scale;

// Each point ties an RPM to a spot on the face: 0 at the lower left, 1500 straight above the
// centre, 3000 at the lower right, so readings rise clockwise.
inline constexpr Point kPoints[] = {{0, 45, 212},    {500, 29, 130},  {1000, 70, 56},  {1500, 151, 26},
                                    {2000, 230, 56}, {2500, 271, 130}, {3000, 257, 212}};
// The step-100 run stops at 2600 and resumes in red at 2700; of the step-500 marks, only 3000 is
// red.
inline constexpr MarkRun kMarks[] = {{0, 2600, 100, 109, 143, 2.5},
                                     {2700, 3000, 100, 109, 143, 2.5, Ink::Red},
                                     {0, 2500, 500, 103, 143, 4.5},
                                     {3000, 3000, 500, 103, 143, 4.5, Ink::Red}};
// Numerals are in hundreds and are read with the x 100 caption.
inline constexpr Numeral kNumerals[] = {{0, "0"},     {500, "5"},   {1000, "10"}, {1500, "15"},
                                        {2000, "20"}, {2500, "25"}, {3000, "30"}};
inline constexpr Caption kCaptions[] = {{"ENGINE RPM", 196, 14}, {"x 100", 216, 14}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 82, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "RPM", .unit_symbol = "RPM"};
// An inconsistent table fails the build.
static_assert(kScale.consistent());

}  // namespace tachometer::scale
