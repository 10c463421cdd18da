/*
 * Turns a needle's calibration points into dial directions and paints a dial face from them.
 * face_of copies a module's scale into a DialFace. dial_face returns Art whose drawing function
 * fills the disc, then places each mark run, numeral and caption by asking scale_direction where
 * its reading points, so the marks sit where the needles point.
 */
#include "dial.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "paint.h"

namespace artgen {
namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// Screen y grows downward, so kDialCentre - y points up: a point at (151, 51) gives 0 degrees and
// one at (251, 151) gives 90, clockwise from straight up.
double direction_of(const CalibrationPoint& point) {
    return std::atan2(point.x - kDialCentre, kDialCentre - point.y) * kDegrees;
}

// The shortest turn from one direction to another, in (-180, 180].
double short_turn(double from, double to) {
    // fmod keeps the sign of to - from: from 350 to 10 gives -340, raised to 20, and from 10 to
    // 350 gives 340, lowered to -20.
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    return turn;
}

void draw_mark(cairo_t* cr, double direction, const MarkRun& run) {
    const double radians = direction / kDegrees;
    const double ux = std::sin(radians), uy = -std::cos(radians);
    cairo_move_to(cr, kDialCentre + run.inner * ux, kDialCentre + run.inner * uy);
    cairo_line_to(cr, kDialCentre + run.outer * ux, kDialCentre + run.outer * uy);
    cairo_set_line_width(cr, run.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    set_colour(cr, run.colour);
    cairo_stroke(cr);
}

}  // namespace

double scale_direction(std::span<const CalibrationPoint> calibration, double reading) {
    if (calibration.empty()) throw std::invalid_argument("scale_direction: empty calibration table");
    double direction = direction_of(calibration.front());
    if (reading <= calibration.front().reading) return direction;
    for (std::size_t i = 1; i < calibration.size(); ++i) {
        const CalibrationPoint& from = calibration[i - 1];
        const CalibrationPoint& to = calibration[i];
        const double turn = short_turn(direction_of(from), direction_of(to));
        // Between a point at reading 0 pointing to -90 and one at reading 100 pointing to 0,
        // reading 25 gives -90 + 90 * 0.25 = -67.5.
        if (reading <= to.reading) return direction + turn * (reading - from.reading) / (to.reading - from.reading);
        direction += turn;
    }
    return direction;
}

DialFace face_of(const dial_scale::Scale& scale, Rgb disc) {
    DialFace face{.disc = disc, .numeral_radius = scale.numeral_radius, .numeral_size = scale.numeral_size};
    for (const dial_scale::Point& point : scale.points)
        face.calibration.push_back({point.reading, double(point.x), double(point.y)});
    for (const dial_scale::MarkRun& run : scale.marks)
        face.marks.push_back({run.first, run.last, run.step, run.inner, run.outer, run.width,
                              run.ink == dial_scale::Ink::Red ? kRed : kWhite});
    for (const dial_scale::Numeral& numeral : scale.numerals) face.numerals.push_back({numeral.reading, numeral.text});
    for (const dial_scale::Caption& caption : scale.captions)
        face.captions.push_back({caption.text, caption.y, caption.size});
    return face;
}

Art dial_face(DialFace face) {
    // keep holds the disc, white and each mark colour; disc is copied out before face is moved
    // into the drawing function below.
    std::vector<Rgb> keep{face.disc, kWhite};
    for (const MarkRun& run : face.marks) keep.push_back(run.colour);
    const Rgb disc = face.disc;
    return {.draw =
                [face = std::move(face)](cairo_t* cr) {
                    fill_circle(cr, kDialCentre, kDialCentre, kDialCentre, face.disc);
                    for (const MarkRun& run : face.marks) {
                        // Rounding absorbs floating error in the run length: first 0, last 100,
                        // step 10 gives count 10, so 11 marks including both ends.
                        const long count = std::lround((run.last - run.first) / run.step);
                        for (long i = 0; i <= count; ++i)
                            draw_mark(cr, scale_direction(face.calibration, run.first + i * run.step), run);
                    }
                    for (const Numeral& numeral : face.numerals) {
                        const double radians = scale_direction(face.calibration, numeral.reading) / kDegrees;
                        text_centred(cr, numeral.text, kDialCentre + face.numeral_radius * std::sin(radians),
                                     kDialCentre - face.numeral_radius * std::cos(radians),
                                     {.size = face.numeral_size});
                    }
                    for (const Caption& caption : face.captions)
                        text_centred(cr, caption.text, kDialCentre, caption.y, {.size = caption.size});
                },
            .matte = disc,
            .keep = std::move(keep)};
}

}  // namespace artgen
