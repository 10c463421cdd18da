// Dial faces: the disc, and scale marks where the host will point the needles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "boostgauge/manifold_pressure_scale.h"
#include "burnrate/fuel_flow_scale.h"
#include "headtemp/cylinder_head_scale.h"
#include "lubepress/oil_pressure_scale.h"
#include "lubetemp/oil_temperature_scale.h"
#include "rendered.h"
#include "tachometer/rpm_scale.h"
#include "tankgauges/fuel_scale.h"

namespace artgen::test {
namespace {

// Rays, the counting circle and the red-mark samples are all measured from this point, in both x
// and y.
constexpr double kCentre = 151;  // the needle position on every dial

struct Point {
    double x, y;
};

// Pairs a module with the colour its disc must have and the scale its marks must follow; the scale
// is held by reference to that module's kScale rather than copied.
struct DialCase {
    const char* module;
    Rgb disc;
    const dial_scale::Scale& scale;
    bool count_marks;  // false where neighbouring marks run together at the counting radius
};

// Built once on first call and shared by every test below through the returned reference.
const std::vector<DialCase>& dials() {
    static const std::vector<DialCase> cases{
        {"tankgauges", {2, 2, 2}, tankgauges::scale::kScale, true},
        {"lubepress", {5, 5, 5}, lubepress::scale::kScale, false},
        {"lubetemp", {5, 5, 5}, lubetemp::scale::kScale, false},
        {"headtemp", {5, 5, 5}, headtemp::scale::kScale, false},
        {"boostgauge", {5, 5, 5}, boostgauge::scale::kScale, true},
        {"burnrate", {5, 5, 5}, burnrate::scale::kScale, true},
        {"tachometer", {5, 2, 2}, tachometer::scale::kScale, true},
    };
    return cases;
}

// The readings the scale marks, each once: majors and minors may share one.
int distinct_marks(const dial_scale::Scale& scale) {
    std::set<double> readings;
    for (const dial_scale::MarkRun& run : scale.marks) {
        // Rounding absorbs division error, so first 0, last 100, step 20 gives count 5 and the
        // loop inserts six readings; each reading is computed from first rather than accumulated,
        // so error does not build up.
        const long count = std::lround((run.last - run.first) / run.step);
        for (long i = 0; i <= count; ++i) readings.insert(run.first + i * run.step);
    }
    // The set keeps a reading once, so a major run every 20 and a minor run every 10 over 0 to 100
    // give 11 marks, not 17.
    return static_cast<int>(readings.size());
}

// Marks are white, or red at the top of the RPM range; the disc is near black.
bool is_mark(Rgb c) { return std::max({c.r, c.g, c.b}) >= 128; }

// Checks the pixel under the point and its four edge neighbours, so a ray that grazes a
// one-pixel-wide mark still finds it.
bool mark_near(const BmpFile& dial, double x, double y) {
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (is_mark(dial.colour_at(px + dx, py + dy))) return true;
    return false;
}

TEST(DialFace, DiscIsItsNearBlackAndCornersAreSeeThrough) {
    for (const DialCase& dial : dials()) {
        SCOPED_TRACE(dial.module);
        const BmpFile& face = rendered_bitmap(dial.module, 0x0100);
        // (40,40) and (262,262) lie about 157 pixels from the centre on the diagonals, outside the
        // disc, while (4,151) is 147 pixels out along an axis and still disc.
        for (const auto& [x, y] : {std::pair{0, 0}, {301, 0}, {0, 301}, {301, 301}, {40, 40}, {262, 262}})
            EXPECT_TRUE(face.see_through(x, y)) << x << "," << y;
        // Below the centre, in the gap between the scale's ends.
        EXPECT_EQ(face.colour_at(151, 292), dial.disc);
        EXPECT_EQ(face.colour_at(4, 151), dial.disc);
    }
}

// Walks outward in one-pixel steps from radius 115 to 140 toward each calibration point, and every
// step must land on or beside a mark; ASSERT leaves the test at the first gap.
TEST(DialFace, AMarkLiesOnTheRayToEveryCalibrationPoint) {
    for (const DialCase& dial : dials()) {
        const BmpFile& face = rendered_bitmap(dial.module, 0x0100);
        for (const dial_scale::Point& point : dial.scale.points) {
            const double length = std::hypot(point.x - kCentre, point.y - kCentre);
            const double ux = (point.x - kCentre) / length, uy = (point.y - kCentre) / length;
            // The unit vector times the radius gives the sample point; a point 100 pixels right of
            // the centre is sampled at (266,151) for radius 115.
            for (double radius = 115; radius <= 140; radius += 1)
                ASSERT_TRUE(mark_near(face, kCentre + radius * ux, kCentre + radius * uy))
                    << dial.module << ": no mark toward (" << point.x << "," << point.y << ") at radius " << radius;
        }
    }
}

// Counts marks by sampling a circle of radius 136 (about 854 pixels round) every tenth of a
// degree, so about four samples fall on each pixel, and counting each change from disc to mark.
TEST(DialFace, ScaleHasItsNumberOfMarks) {
    for (const DialCase& dial : dials()) {
        if (!dial.count_marks) continue;
        const BmpFile& face = rendered_bitmap(dial.module, 0x0100);
        constexpr double radius = 136;
        constexpr int steps = 3600;
        int marks = 0;
        bool was_mark = false;
        for (int step = 0; step <= steps; ++step) {
            // The angle runs clockwise from straight up: sin moves x right, minus cos moves y up.
            const double angle = 2 * std::numbers::pi * step / steps;
            const bool on_mark = is_mark(face.colour_at(static_cast<int>(kCentre + radius * std::sin(angle)),
                                                        static_cast<int>(kCentre - radius * std::cos(angle))));
            // Step 0 is never counted and step 3600 repeats its angle, so a mark crossing the top
            // is counted once, when the scan re-enters it at the end of the turn.
            marks += on_mark && !was_mark && step > 0;
            was_mark = on_mark;
        }
        EXPECT_EQ(marks, distinct_marks(dial.scale)) << dial.module;
    }
}

TEST(DialFace, RpmMarksTurnRedFrom2700) {
    const BmpFile& face = rendered_bitmap("tachometer", 0x0100);
    // 3000 at the last calibration point, 2500 at the one before it.
    const auto colour_toward = [&](Point point) {
        const double length = std::hypot(point.x - kCentre, point.y - kCentre);
        return face.colour_at(static_cast<int>(kCentre + 130 * (point.x - kCentre) / length),
                              static_cast<int>(kCentre + 130 * (point.y - kCentre) / length));
    };
    // The point (257,212) is 106 across and 61 down from the centre, about 122.3 long, so the
    // sample falls at pixel (263,215).
    EXPECT_EQ(colour_toward({257, 212}), (Rgb{255, 0, 0}));
    EXPECT_EQ(colour_toward({271, 130}), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace artgen::test
