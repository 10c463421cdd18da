// The dual-needle engine gauges: oil pressure, oil temperature, cylinder head temperature.
// All three share the L and R needles and the bezel; only the dial faces differ.
#include "dial.h"
#include "headtemp/cylinder_head_scale.h"
#include "lubepress/oil_pressure_scale.h"
#include "lubetemp/oil_temperature_scale.h"
#include "modules.h"
#include "needle.h"

namespace artgen {
namespace {

// Needle L or R: pivot (59,14), the engine's letter on a light hub.
Art dual_needle(const char* letter) {
    return needle({.pivot_x = 59,
                   .pivot_y = 14,
                   .tip_x = 183,
                   .blade_from_x = 70,
                   .blade_half_width = 3.5,
                   .blade = kWhite,
                   .shaft = kWhite,
                   .hub_radius = 12.5,
                   .hub = {214, 214, 218},
                   .hub_rim = {120, 120, 126},
                   .counterweight_x = 14,
                   .counterweight_radius = 9,
                   .tail_half_width = 3,
                   .tail = {72, 72, 78},
                   .letter = {.text = letter, .x = 59, .colour = {20, 40, 150}, .size = 15}});
}

std::vector<BitmapSpec> dual_gauge_bitmaps(DialFace face) {
    return {{0x0100, kDialSize, kDialSize, 8, dial_face(std::move(face))},
            {0x0200, 185, 28, 8, dual_needle("L")},
            {0x0300, 185, 28, 8, dual_needle("R")},
            {0x0400, kDialSize, kDialSize, 8, bezel()}};
}

}  // namespace

// Each face is drawn from its module's scale: the marks lie where the module's needles point.
std::vector<BitmapSpec> lubepress_bitmaps() { return dual_gauge_bitmaps(face_of(lubepress::scale::kScale, kDialDisc)); }
std::vector<BitmapSpec> lubetemp_bitmaps() { return dual_gauge_bitmaps(face_of(lubetemp::scale::kScale, kDialDisc)); }
std::vector<BitmapSpec> headtemp_bitmaps() { return dual_gauge_bitmaps(face_of(headtemp::scale::kScale, kDialDisc)); }

}  // namespace artgen
