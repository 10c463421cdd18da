/*
 * Paints a panel window's background as a BitmapSpec. The face is grained and clipped to a rounded
 * rectangle, with an edge shadow and bevel, screws along the edge, a recess for each gauge hole
 * and placards in the largest clear area. The grain is drawn in pixels and the rest in the
 * window's units, scaled by pixels over units. All variation comes from an integer hash of
 * position and a salt, so the same window and size give the same picture every time.
 */
#include "panel_background.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "paint.h"

namespace artgen {
namespace {

// panel_background throws for a side outside these bounds, whoever calls it.
constexpr int kSmallestSide = 16, kLargestSide = 4096;

// In the window's units, which the host draws at one pixel each at scale 1.
constexpr double kCornerRadius = 14;
constexpr double kRecessMargin = 3;    // how much wider than its gauge a hole is
constexpr double kScrewInset = 9;      // from the outer edge
constexpr double kScrewRadius = 3.5;
constexpr double kScrewSpacing = 140;  // about, along an edge
constexpr double kClearOfHoles = 10;   // placards keep this far from every hole
constexpr double kClearOfEdge = 16;
constexpr double kGrid = 5;            // cells of the search for a clear area

// Placards, top to bottom, as far as the clear area holds them.
struct Placard {
    bool metal;  // a bright data plate; otherwise engraved white on black
    std::vector<std::string_view> lines;  // the first is its title
};
const std::vector<Placard>& placards() {
    static const std::vector<Placard> list = {
        {true, {"OVK PISTON GAUGES", "FOUR-ENGINE DEMONSTRATOR", "SERIAL NO. 0001"}},
        {false, {"ENGINE LIMITS", "TAKE-OFF  2700 RPM  45 IN.HG", "MAX CONTINUOUS  2400 RPM  38 IN.HG",
                 "OIL TEMP  100 \u00b0C MAX"}},
        {false, {"FUEL", "AVIATION GASOLINE", "100/130 MINIMUM GRADE"}},
        {false, {"NO SMOKING"}},
    };
    return list;
}

// Hash noise: the same picture on every machine and every run.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
    // Unsigned arithmetic wraps the same way everywhere, so the mix gives identical values on
    // every machine.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double unit_noise(std::int64_t x, std::int64_t y, std::uint32_t salt) {
    // Dividing by 2^32 maps the hash into [0, 1); x and y are cut to 32 bits first.
    return hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), salt) / 4294967296.0;
}

// Smooth noise from 0 to 1 with features about `cell` pixels across.
double value_noise(double x, double y, double cell, std::uint32_t salt) {
    // Blends the four lattice values round the point with smoothstep weights t*t*(3-2t), whose
    // slope is 0 at each lattice line so cell edges do not show: with cell 60, x = 90 gives fx
    // 1.5, ix 1 and a weight of 0.5.
    const double fx = x / cell, fy = y / cell;
    const auto ix = static_cast<std::int64_t>(std::floor(fx)), iy = static_cast<std::int64_t>(std::floor(fy));
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - static_cast<double>(ix)), ty = smooth(fy - static_cast<double>(iy));
    const double top = unit_noise(ix, iy, salt) * (1 - tx) + unit_noise(ix + 1, iy, salt) * tx;
    const double bottom = unit_noise(ix, iy + 1, salt) * (1 - tx) + unit_noise(ix + 1, iy + 1, salt) * tx;
    return top * (1 - ty) + bottom * ty;
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The face's grain: broad mottling and sparse specks over the face colour;
// no finer grit, which would make every picture of the panel much harder to
// compress.
SurfacePtr grain(int width, int height) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make a drawing surface");
    // Pixels are written straight into the surface memory, so cairo is flushed before and told of
    // the change afterwards with mark_dirty.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may exceed width * 4; in RGB24 each pixel is one
        // 32-bit word with red in bits 16 to 23.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const double speck = unit_noise(x, y, 3);
            // Mottling moves each channel by up to 3.5 either way; about 2 % of pixels are
            // darkened by a further 3 and about 1.5 % lightened by 3.
            const double shift = (value_noise(x, y, 60, 1) - 0.5) * 7 + (speck < 0.02 ? -3.0 : speck > 0.985 ? 3.0 : 0.0);
            const auto channel = [shift](std::uint8_t base) {
                // A base of 60 with a shift of -3.2 gives lround(56.8) = 57, then clamped to
                // 1..255.
                return static_cast<std::uint32_t>(std::clamp<long>(std::lround(base + shift), 1, 255));
            };
            row[x] = 0xff000000u | channel(kPanelFace.r) << 16 | channel(kPanelFace.g) << 8 | channel(kPanelFace.b);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

void hole_path(cairo_t* cr, const GaugeHole& hole, double grow) {
    // A round hole is a circle of the hole's smaller side, centred in its box; any other shape is
    // the box grown by grow on every side, with corners of radius grow but at least 1.
    if (hole.shape == HoleShape::Round) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, hole.x + hole.width / 2, hole.y + hole.height / 2,
                  std::min(hole.width, hole.height) / 2 + grow, 0, 2 * std::numbers::pi);
    } else {
        rounded_rectangle_path(cr, hole.x - grow, hole.y - grow, hole.width + 2 * grow, hole.height + 2 * grow,
                               std::max(1.0, grow));
    }
}

// A hole cut into the face: lit on its lower right lip, shadowed on its upper left.
void draw_recess(cairo_t* cr, const GaugeHole& hole) {
    // Two copies 0.6 larger than the recess go down first: a light one moved 0.9 down and right,
    // then a dark one moved 0.9 up and left. The recess covers their middles, leaving a lit rim at
    // lower right and a shadowed one at upper left; restore drops the offset before that last
    // fill.
    cairo_save(cr);
    cairo_translate(cr, 0.9, 0.9);
    hole_path(cr, hole, kRecessMargin + 0.6);
    set_colour(cr, {120, 122, 126}, 0.55);
    cairo_fill(cr);
    cairo_translate(cr, -1.8, -1.8);
    hole_path(cr, hole, kRecessMargin + 0.6);
    set_colour(cr, {24, 24, 26}, 0.8);
    cairo_fill(cr);
    cairo_restore(cr);
    hole_path(cr, hole, kRecessMargin);
    set_colour(cr, kRecess);
    cairo_fill(cr);
}

bool near_a_hole(const PanelWindow& window, double x, double y, double margin) {
    // Tests the point against each hole's box grown by margin, with strict bounds; a round hole
    // counts as its whole box.
    return std::any_of(window.holes.begin(), window.holes.end(), [&](const GaugeHole& h) {
        return x > h.x - margin && x < h.x + h.width + margin && y > h.y - margin && y < h.y + h.height + margin;
    });
}

void draw_screw(cairo_t* cr, double x, double y, std::uint32_t salt) {
    fill_circle(cr, x + 0.5, y + 0.5, kScrewRadius + 0.9, {30, 30, 32});
    cairo_pattern_t* head = cairo_pattern_create_radial(x - 1.2, y - 1.2, 0.3, x, y, kScrewRadius);
    cairo_pattern_add_color_stop_rgb(head, 0, 0.60, 0.60, 0.58);
    cairo_pattern_add_color_stop_rgb(head, 1, 0.30, 0.30, 0.31);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, kScrewRadius, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, head);
    cairo_fill(cr);
    cairo_pattern_destroy(head);
    // The slot's angle comes from the screw's position, so it stays put between runs; half a turn
    // covers every slot direction.
    const double angle = unit_noise(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), salt) * std::numbers::pi;
    const double dx = std::cos(angle) * kScrewRadius * 0.8, dy = std::sin(angle) * kScrewRadius * 0.8;
    cairo_move_to(cr, x - dx, y - dy);
    cairo_line_to(cr, x + dx, y + dy);
    cairo_set_line_width(cr, 0.9);
    set_colour(cr, {34, 34, 36});
    cairo_stroke(cr);
}

// Screws along the whole edge, evenly spaced, leaving out any that a hole would cut.
void draw_edge_screws(cairo_t* cr, const PanelWindow& window, double width, double height) {
    const auto row = [&](double from_x, double from_y, double to_x, double to_y, bool ends) {
        const double length = std::hypot(to_x - from_x, to_y - from_y);
        // At least one gap: on a panel 600 units wide the top row is 582 long, 582 / 140 rounds to
        // 4 gaps, giving 5 screws 145.5 apart.
        const int gaps = std::max(1, static_cast<int>(std::lround(length / kScrewSpacing)));
        // Top and bottom rows include their end points and the side rows leave them out, so each
        // corner screw is drawn once.
        for (int i = ends ? 0 : 1; i <= (ends ? gaps : gaps - 1); ++i) {
            const double x = from_x + (to_x - from_x) * i / gaps, y = from_y + (to_y - from_y) * i / gaps;
            // A screw is left out when its centre comes within 8.5 units of a hole's box: the
            // recess margin, the screw radius and 2.
            if (!near_a_hole(window, x, y, kRecessMargin + kScrewRadius + 2)) draw_screw(cr, x, y, 7);
        }
    };
    const double left = kScrewInset, top = kScrewInset, right = width - kScrewInset, bottom = height - kScrewInset;
    row(left, top, right, top, true);
    row(left, bottom, right, bottom, true);
    row(left, top, left, bottom, false);
    row(right, top, right, bottom, false);
}

// The glareshield's shadow along the top, and a bevel round the whole edge.
void draw_edge(cairo_t* cr, double width, double height) {
    cairo_pattern_t* shadow = cairo_pattern_create_linear(0, 0, 0, 18);
    cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, 18);
    cairo_set_source(cr, shadow);
    cairo_fill(cr);
    cairo_pattern_destroy(shadow);

    cairo_pattern_t* bevel = cairo_pattern_create_linear(0, 0, width * 0.2, height);
    cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(bevel, 1, 0, 0, 0, 0.35);
    rounded_rectangle_path(cr, 1.5, 1.5, width - 3, height - 3, kCornerRadius - 1.5);
    cairo_set_line_width(cr, 2);
    cairo_set_source(cr, bevel);
    cairo_stroke(cr);
    cairo_pattern_destroy(bevel);
}

constexpr double kTitleLine = 13, kLine = 11, kPad = 6;

double placard_height(const Placard& placard) {
    // Padding above and below, a title line, and one line per further line: three lines give 12 +
    // 13 + 22 = 47 units.
    return kPad * 2 + kTitleLine + kLine * static_cast<double>(placard.lines.size() - 1);
}

// A placard `width` wide from `top`.
void draw_placard(cairo_t* cr, const Placard& placard, double cx, double top, double width) {
    const double height = placard_height(placard);
    const Rgb plate = placard.metal ? Rgb{178, 176, 168} : Rgb{16, 16, 17};
    const Rgb ink = placard.metal ? Rgb{28, 28, 30} : Rgb{226, 226, 220};
    rounded_rectangle_path(cr, cx - width / 2 + 0.8, top + 0.8, width, height, 2);
    set_colour(cr, {20, 20, 22}, 0.7);
    cairo_fill(cr);
    rounded_rectangle_path(cr, cx - width / 2, top, width, height, 2);
    set_colour(cr, plate);
    cairo_fill(cr);
    double y = top + kPad + kTitleLine / 2;
    for (std::size_t i = 0; i < placard.lines.size(); ++i) {
        const bool title = i == 0;
        text_centred(cr, placard.lines[i], cx, y,
                     {.size = title ? 9.5 : 7.5, .colour = ink, .bold = title, .max_width = width - 2 * kPad - 8});
        // The title's centre sits 6.5 below the padding; the next line is (13 + 11) / 2 = 12
        // lower, and each one after that 11 lower.
        y += title ? (kTitleLine + kLine) / 2 : kLine;
    }
    if (placard.metal) {  // riveted at both ends
        for (const double x : {cx - width / 2 + 4, cx + width / 2 - 4}) fill_circle(cr, x, top + height / 2, 1.6, {96, 95, 90});
    }
}

void draw_placards(cairo_t* cr, const FaceArea& area) {
    constexpr double kGap = 10, kWidest = 230, kNarrowest = 110;
    // Placards take the area's width less 10 each side, at most 230; an area narrower than 130
    // gets none.
    const double width = std::min(kWidest, area.width - 2 * kGap);
    if (width < kNarrowest) return;
    double top = area.y + kGap;
    for (const Placard& placard : placards()) {
        const double height = placard_height(placard);
        // Placards stack in list order, and the first that does not fit ends the stack, even if a
        // later, shorter one would fit.
        if (top + height > area.y + area.height - kGap) break;
        draw_placard(cr, placard, area.x + area.width / 2, top, width);
        top += height + kGap;
    }
}

}  // namespace

// Splits the window into 5-unit cells and blocks each within 16 units of the edge or whose centre
// lies within 12.5 of a hole's box. It returns the largest rectangle of clear cells, or a default
// FaceArea when the window is smaller than one cell.
FaceArea largest_clear_area(const PanelWindow& window, double units_width, double units_height) {
    const int columns = static_cast<int>(units_width / kGrid), rows = static_cast<int>(units_height / kGrid);
    if (columns <= 0 || rows <= 0) return {};
    // Row by row, how many clear cells stand above and at each column; the
    // largest rectangle under that skyline, by the usual stack walk.
    std::vector<int> clear_above(static_cast<std::size_t>(columns) + 1, 0);
    FaceArea best;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double x = c * kGrid, y = r * kGrid;
            const bool blocked = x < kClearOfEdge || y < kClearOfEdge || x + kGrid > units_width - kClearOfEdge ||
                                 y + kGrid > units_height - kClearOfEdge ||
                                 near_a_hole(window, x + kGrid / 2, y + kGrid / 2, kClearOfHoles + kGrid / 2);
            // A blocked cell resets its column, so clear_above[c] is the height of the clear run
            // ending at row r; a window 600 units wide has 120 columns and one more that stays 0.
            clear_above[static_cast<std::size_t>(c)] = blocked ? 0 : clear_above[static_cast<std::size_t>(c)] + 1;
        }
        std::vector<int> stack;
        for (int c = 0; c <= columns; ++c) {
            const int h = clear_above[static_cast<std::size_t>(c)];  // the sentinel column is always 0
            // A popped bar is bounded by the bar now under it on the left and by c on the right,
            // so its rectangle runs from that bar + 1 to c - 1 at its own height, top row r + 1 -
            // tall; the last, zero column empties the stack each row.
            while (!stack.empty() && clear_above[static_cast<std::size_t>(stack.back())] >= h) {
                const int tall = clear_above[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const int from = stack.empty() ? 0 : stack.back() + 1;
                const double area_width = (c - from) * kGrid, area_height = tall * kGrid;
                // Strict comparison keeps the first of equal areas, scanning rows top down.
                if (area_width * area_height > best.width * best.height)
                    best = {from * kGrid, (r + 1 - tall) * kGrid, area_width, area_height};
            }
            stack.push_back(c);
        }
    }
    return best;
}

BitmapSpec panel_background(const PanelWindow& window, int width, int height) {
    if (width < kSmallestSide || height < kSmallestSide || width > kLargestSide || height > kLargestSide)
        throw std::invalid_argument("a panel background is 16 to 4096 pixels a side");
    const double units_width = window.width;
    // Without a set height, units follow the pixel aspect: a window 800 units wide drawn at 400 by
    // 300 pixels is 600 units tall.
    const double units_height = window.height.value_or(window.width * height / width);
    // The window is captured by value, so the returned spec can be drawn after the caller's
    // PanelWindow is gone.
    const auto draw = [window, width, height, units_width, units_height](cairo_t* cr) {
        const double sx = width / units_width, sy = height / units_height;
        const SurfacePtr face = grain(width, height);
        // The grain is drawn in pixels, unscaled, so its features keep their size at any scale;
        // the corner radius scales by the smaller of the two factors.
        rounded_rectangle_path(cr, 0, 0, width, height, kCornerRadius * std::min(sx, sy));
        cairo_set_source_surface(cr, face.get(), 0, 0);
        cairo_fill(cr);

        cairo_save(cr);
        rounded_rectangle_path(cr, 0, 0, width, height, kCornerRadius * std::min(sx, sy));
        // Everything from here is clipped to the rounded face and drawn in window units, the scale
        // undone by restore.
        cairo_clip(cr);
        cairo_scale(cr, sx, sy);
        draw_edge(cr, units_width, units_height);
        draw_edge_screws(cr, window, units_width, units_height);
        for (const GaugeHole& hole : window.holes) draw_recess(cr, hole);
        draw_placards(cr, largest_clear_area(window, units_width, units_height));
        cairo_restore(cr);
    };
    return {0, width, height, 8, {.draw = draw, .matte = kPanelFace, .keep = {kRecess}}};
}

}  // namespace artgen
