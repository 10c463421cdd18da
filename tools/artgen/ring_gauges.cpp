// The per-engine ring gauges: manifold pressure, fuel flow and RPM. The first two share
// needle and bezel; the tachometer has needles of its own and the bezel under another ID.
#include "boostgauge/manifold_pressure_scale.h"
#include "burnrate/fuel_flow_scale.h"
#include "dial.h"
#include "modules.h"
#include "needle.h"
#include "tachometer/rpm_scale.h"

namespace artgen {
namespace {

// Manifold pressure and fuel flow needle: white pointer, dark counterweight.
Art ring_needle() {
    return needle({.pivot_x = 52,
                   .pivot_y = 10,
                   .tip_x = 160,
                   .blade_from_x = 52,
                   .blade_half_width = 3,
                   .hub_radius = 8,
                   .hub = {58, 58, 62},
                   .hub_rim = {120, 120, 126},
                   .counterweight_x = 13,
                   .counterweight_radius = 7,
                   .tail_half_width = 2.5,
                   .tail = {66, 66, 72}});
}

// Engine needle of the tachometer: slimmer, reaching the end of its bitmap.
Art rpm_needle() {
    return needle({.pivot_x = 52,
                   .pivot_y = 10,
                   .tip_x = 164,
                   .blade_from_x = 52,
                   .blade_half_width = 2.5,
                   .hub_radius = 7,
                   .hub = {48, 46, 46},
                   .hub_rim = {96, 92, 92},
                   .counterweight_x = 9,
                   .counterweight_radius = 6.5,
                   .tail_half_width = 3,
                   .tail = {60, 56, 56},
                   .matte = kRpmDialDisc});
}

// Engine 1 and 2 needles of the dual RPM gauge: the letter on a white disc on the shaft.
Art rpm_lettered_needle(const char* letter) {
    return needle({.pivot_x = 59,
                   .pivot_y = 14,
                   .tip_x = 184,
                   .blade_from_x = 59,
                   .blade_half_width = 3,
                   .blade = {224, 224, 228},
                   .hub_radius = 9,
                   .hub = {52, 50, 50},
                   .hub_rim = {104, 100, 100},
                   .counterweight_x = 12,
                   .counterweight_radius = 8,
                   .tail_half_width = 3.5,
                   .tail = {60, 56, 56},
                   .letter = {.text = letter, .x = 120, .disc_radius = 11, .disc = kWhite, .colour = kLetterBlue,
                              .size = 15},
                   .matte = kRpmDialDisc});
}

}  // namespace

std::vector<BitmapSpec> boostgauge_bitmaps() {
    return {{0x0100, kDialSize, kDialSize, 8, dial_face(face_of(boostgauge::scale::kScale, kDialDisc))},
            {0x0200, 165, 19, 8, ring_needle()},
            {0x0300, kDialSize, kDialSize, 8, bezel()}};
}

std::vector<BitmapSpec> burnrate_bitmaps() {
    return {{0x0100, kDialSize, kDialSize, 8, dial_face(face_of(burnrate::scale::kScale, kDialDisc))},
            {0x0200, 165, 19, 8, ring_needle()},
            {0x0300, kDialSize, kDialSize, 8, bezel()}};
}

// Bezel and engine needle swap IDs here compared with the other two ring gauges.
std::vector<BitmapSpec> tachometer_bitmaps() {
    return {{0x0100, kDialSize, kDialSize, 8, dial_face(face_of(tachometer::scale::kScale, kRpmDialDisc))},
            {0x0200, kDialSize, kDialSize, 8, bezel()},
            {0x0300, 165, 19, 8, rpm_needle()},
            {0x0400, 185, 28, 8, rpm_lettered_needle("L")},
            {0x0500, 185, 28, 8, rpm_lettered_needle("R")}};
}

}  // namespace artgen
