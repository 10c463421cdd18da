// The manifold pressure dial: 0 to 60 inches of mercury, 30 straight up.
#pragma once

#include "dial_scale.h"

namespace boostgauge::scale {

using namespace dial_scale;

// Each point is a reading and the face pixel the needle aims at. 30 sits at (151, 7), top centre,
// and 0 and 60 sit low on the left and right.
inline constexpr Point kPoints[] = {{0, 79, 273},  {10, 11, 175}, {20, 41, 59},  {30, 151, 7},
                                    {40, 259, 59}, {50, 288, 175}, {60, 221, 273}};
// Minor marks every 2 from 0 to 60, and major marks every 10 that start further in (radius 103,
// not 109) and are wider.
inline constexpr MarkRun kMarks[] = {{0, 60, 2, 109, 143, 2.5}, {0, 60, 10, 103, 143, 4.5}};
inline constexpr Numeral kNumerals[] = {{0, "0"}, {10, "10"}, {20, "20"}, {30, "30"}, {40, "40"}, {50, "50"}, {60, "60"}};
inline constexpr Caption kCaptions[] = {{"MANIFOLD PRESSURE", 190, 11.5}, {"IN. HG", 210, 15}};

inline constexpr Scale kScale = {.points = kPoints, .marks = kMarks, .numerals = kNumerals,
                                 .numeral_radius = 82, .numeral_size = 20, .captions = kCaptions,
                                 .unit = "inches of mercury", .unit_symbol = "inHg"};
// Checked at compile time: points that do not rise, or a mark or numeral past 0 to 60, stop the
// build.
static_assert(kScale.consistent());

}  // namespace boostgauge::scale
