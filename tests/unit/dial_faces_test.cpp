// Every dial's face against its needles, as the simulator meets them: the
// host loads the real module file, reads each needle's calibration records
// through Linkage and the element chain, and takes the face from the bitmap
// the module carries. Wherever a needle points for one of its calibration
// points, and for each reading the face is meant to mark, a mark must lie on
// the face. A module built with another range than its face, or a face drawn
// to another scale, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "boostgauge/manifold_pressure_scale.h"
#include "burnrate/fuel_flow_scale.h"
#include "headtemp/cylinder_head_scale.h"
#include "lubepress/oil_pressure_scale.h"
#include "lubetemp/oil_temperature_scale.h"
#include "modfile/dib.h"
#include "runtime/calibration.h"
#include "runtime/panel_host.h"
#include "tachometer/rpm_scale.h"
#include "tankgauges/fuel_scale.h"

namespace {

struct Dial {
  const char* module;
  const dial_scale::Scale& scale;  // the readings its face marks
};

const Dial kDials[] = {
    {"tankgauges", tankgauges::scale::kScale}, {"lubepress", lubepress::scale::kScale},
    {"lubetemp", lubetemp::scale::kScale},     {"headtemp", headtemp::scale::kScale},
    {"boostgauge", boostgauge::scale::kScale}, {"burnrate", burnrate::scale::kScale},
    {"tachometer", tachometer::scale::kScale},
};

// Every mark of every dial covers these radii, from the needle's centre.
constexpr double kInnerRadius = 132, kOuterRadius = 140;

// Marks are white, or red at the top of the RPM range; the discs are near black.
bool is_mark(const modfile::Image& face, int x, int y) {
  if (x < 0 || y < 0 || x >= face.width || y >= face.height) return false;
  const uint32_t rgb = face.rgb[size_t(y) * size_t(face.width) + size_t(x)];
  return std::max({rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff}) >= 128;
}

// Whether a mark runs along the ray at `degrees` (clockwise from up) through
// the band of radii, within a pixel either side.
bool mark_along(const modfile::Image& face, PIXPOINT centre, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const double ux = std::sin(radians), uy = -std::cos(radians);
  for (double radius = kInnerRadius; radius <= kOuterRadius; radius += 1) {
    const int x = int(std::floor(centre.x + radius * ux)), y = int(std::floor(centre.y + radius * uy));
    bool near = false;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) near = near || is_mark(face, x + dx, y + dy);
    if (!near) return false;
  }
  return true;
}

modfile::Image face_of(const host::LoadedModule& module, uint32_t bitmap) {
  for (const modfile::Resource& r : module.bitmaps()) {
    if (r.name.is_number() && r.name.number() == bitmap) return modfile::decode_dib(r.data);
  }
  ADD_FAILURE() << module.name() << " does not carry its face, bitmap " << bitmap;
  return {};
}

// The readings that the face marks: every mark of every run.
std::vector<double> marked_readings(const dial_scale::Scale& scale) {
  std::vector<double> readings;
  for (const dial_scale::MarkRun& run : scale.marks) {
    const long count = std::lround((run.last - run.first) / run.step);
    for (long i = 0; i <= count; ++i) readings.push_back(run.first + double(i) * run.step);
  }
  return readings;
}

TEST(DialFaces, AMarkLiesWhereverTheNeedlesPointForTheirCalibrationAndTheFacesMarks) {
  host::PanelHost host{GAUGES_DIR};
  for (const Dial& dial : kDials) {
    SCOPED_TRACE(dial.module);
    const host::LoadedModule& module = host.module(dial.module);
    int needles = 0;
    for (const host::GaugeView& gauge : module.gauges()) {
      SCOPED_TRACE(gauge.name);
      ASSERT_FALSE(gauge.chain.empty());
      const modfile::Image face = face_of(module, gauge.chain.front().header->bitmap);
      if (face.rgb.empty()) continue;
      for (const host::ElementView& element : gauge.chain) {
        ELEMENT_NEEDLE* needle = element.needle();
        if (!needle) continue;
        ++needles;
        ASSERT_GE(needle->calibration_points, 2u) << "needle at depth " << element.depth;
        const PIXPOINT centre = needle->header.position;
        const host::NeedleScale turns(centre, needle->calibration, needle->calibration_points);
        std::vector<double> readings;
        for (uint32_t i = 0; i < needle->calibration_points; ++i) readings.push_back(needle->calibration[i].value);
        const std::vector<double> marked = marked_readings(dial.scale);
        readings.insert(readings.end(), marked.begin(), marked.end());
        for (const double reading : readings) {
          EXPECT_TRUE(mark_along(face, centre, turns.angle_for(reading)))
              << "needle at depth " << element.depth << " reading " << reading << " points at "
              << turns.angle_for(reading) << " degrees, where the face has no mark";
        }
      }
    }
    EXPECT_GT(needles, 0) << "no needle found";
  }
}

}  // namespace
