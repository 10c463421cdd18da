// The switch bank: one lever pair for every switch, a lettered plate per switch row,
// and the button that opens the electrical panel.
#include <algorithm>
#include <string_view>

#include "modules.h"
#include "paint.h"
#include "switchbank/switches.h"
#include "toggle.h"

namespace artgen {
namespace {

using switchbank::kPlateHeight;
using switchbank::kPlateWidth;
// The lever bitmap sits at (20,33); its pivot, at (9,28) in it, is the socket's centre.
constexpr double kLeverPivotX = 9, kLeverPivotY = 28;
constexpr double kSocketX = 20 + kLeverPivotX, kSocketY = 33 + kLeverPivotY;

// "TOP / BOTTOM" letters two lines, anything else one.
void draw_plate(cairo_t* cr, std::string_view lettering) {
    fill_rectangle(cr, 0, 0, kPlateWidth, kPlateHeight, kSwitchPlate);
    const TextStyle white{.size = 10, .colour = kWhite, .max_width = 54};
    const std::size_t slash = lettering.find(" / ");
    if (slash == std::string_view::npos) {
        text_centred(cr, lettering, kPlateWidth / 2.0, 16, white);
    } else {
        text_centred(cr, lettering.substr(0, slash), kPlateWidth / 2.0, 11, white);
        text_centred(cr, lettering.substr(slash + 3), kPlateWidth / 2.0, 24, white);
    }
    fill_circle(cr, kSocketX, kSocketY, 14, {96, 96, 98});
    fill_circle(cr, kSocketX, kSocketY, 12.5, {28, 28, 29});
}

BitmapSpec plate(std::uint16_t id, std::string_view lettering) {
    return {id, kPlateWidth, kPlateHeight, 8,
            {.draw = [lettering](cairo_t* cr) { draw_plate(cr, lettering); },
             .matte = kSwitchPlate,
             .keep = {kSwitchPlate, kWhite}}};
}

Art bank_lever(bool up) {
    return {.draw =
                [up](cairo_t* cr) {
                    draw_toggle(cr, {.pivot_x = kLeverPivotX, .pivot_y = kLeverPivotY, .ring_radius = 8,
                                     .length = 21, .root_half_width = 2.5, .ball_radius = 4.5, .up = up});
                },
            .matte = {28, 28, 29},
            .keep = {}};
}

// A light grey square showing a little switch panel with three levers.
void draw_electrical_panel_button(cairo_t* cr) {
    fill_rectangle(cr, 0, 0, 19, 19, {92, 92, 94});
    fill_rectangle(cr, 1, 1, 17, 17, {204, 204, 206});
    fill_rectangle(cr, 4, 5, 11, 9, {44, 44, 46});
    for (const double x : {6.0, 9.0, 12.0}) fill_rectangle(cr, x, 7, 1, 4, kWhite);
}

}  // namespace

// The plates in id order, as the resource script always listed them.
std::vector<BitmapSpec> switchbank_bitmaps() {
    std::vector<BitmapSpec> bitmaps{
        {switchbank::kLeverDownBitmap, 18, 56, 8, bank_lever(false)},
        {switchbank::kLeverUpBitmap, 17, 56, 8, bank_lever(true)},
        {switchbank::kButtonBitmap, 19, 19, 8,
         {.draw = draw_electrical_panel_button, .matte = {204, 204, 206}, .keep = {}}}};
    const std::size_t first_plate = bitmaps.size();
    for (const switchbank::Row& row : switchbank::kRows)
        if (row.lettering) bitmaps.push_back(plate(row.plate, row.lettering));
    std::sort(bitmaps.begin() + static_cast<std::ptrdiff_t>(first_plate), bitmaps.end(),
              [](const BitmapSpec& a, const BitmapSpec& b) { return a.id < b.id; });
    return bitmaps;
}

}  // namespace artgen
