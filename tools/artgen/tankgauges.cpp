// Fuel quantity gauges: one dial, needle and bezel for all fifteen, and a label plate
// naming each tank or group of tanks.
#include "dial.h"
#include "modules.h"
#include "needle.h"
#include "paint.h"
#include "tankgauges/fuel_scale.h"

namespace artgen {
namespace {

// The matte colour is kTankDialDisc, the same disc colour the dial face is drawn with.
Art fuel_needle() {
    return needle({.pivot_x = 53,
                   .pivot_y = 9,
                   .tip_x = 161,
                   .blade_from_x = 70,
                   .blade_half_width = 3,
                   .shaft = {150, 150, 154},
                   .hub_radius = 8.5,
                   .hub = {160, 160, 164},
                   .hub_rim = {100, 100, 104},
                   .counterweight_x = 10,
                   .counterweight_radius = 7,
                   .tail_half_width = 2.5,
                   .tail = {150, 150, 154},
                   .matte = kTankDialDisc});
}

// White capitals on see-through black; an empty text gives an all see-through plate.
Art label_plate(const char* text) {
    return {.draw =
                [text](cairo_t* cr) {
                    // 57.5 is half the 115-pixel width that label gives the plate, and max_width
                    // 105 leaves 5 pixels at each side.
                    if (*text) text_centred(cr, text, 57.5, 20, {.size = 20, .max_width = 105});
                },
            .matte = kTankDialDisc,
            .keep = {kWhite}};
}

// Labels are 4 bits per pixel, so their palette has 16 entries rather than 256.
BitmapSpec label(std::uint16_t id, const char* text) { return {id, 115, 40, 4, label_plate(text)}; }

}  // namespace

std::vector<BitmapSpec> tankgauges_bitmaps() {
    // Entries run in ascending id order, and the table test checks this exact order: fifteen
    // labels from 0x1600 to 0x16e0, the first one blank, between the needle and the bezel.
    return {{0x0100, kDialSize, kDialSize, 8, dial_face(face_of(tankgauges::scale::kScale, kTankDialDisc))},
            {0x1500, 165, 19, 8, fuel_needle()},
            label(0x1600, ""),
            label(0x1610, "LEFT"),
            label(0x1620, "RIGHT"),
            label(0x1630, "CENTER"),
            label(0x1640, "CTR 1"),
            label(0x1650, "CTR 2"),
            label(0x1660, "CTR 3"),
            label(0x1670, "L MAIN"),
            label(0x1680, "L AUX"),
            label(0x1690, "L TIP"),
            label(0x16a0, "R MAIN"),
            label(0x16b0, "R AUX"),
            label(0x16c0, "R TIP"),
            label(0x16d0, "EXT 1"),
            label(0x16e0, "EXT 2"),
            {0x16f0, kDialSize, kDialSize, 8, bezel()}};
}

}  // namespace artgen
