/*
 * Converts a needle's reading into a screen angle through a table of calibration points, and moves
 * a needle toward that angle at a limited rate. The NeedleScale constructor measures each point's
 * direction from the needle's pivot and writes it into that point's host_reserved field. It then
 * unwraps those directions into a continuous run, so interpolation between neighbours always takes
 * the short way round. angle_for clamps a reading at the table's ends and interpolates linearly
 * between them. step_toward and normalize_degrees are free helpers.
 */
#include "runtime/calibration.h"

#include <cmath>

namespace host {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// atan2(dx, -dy) measures clockwise from straight up: a point straight to the right gives atan2(1,
// 0) = 90, and a point straight below gives 180.
double direction(PIXPOINT from, PIXPOINT to) {
  // Screen y grows downward, so "up" is -y.
  return std::atan2(double(to.x) - from.x, -(double(to.y) - from.y)) * kDegreesPerRadian;
}

// fmod keeps the sign of to - from, so its result lies in (-360, 360). The two folds bring it into
// (-180, 180]. For example, 350 to 10 gives fmod(-340) = -340, plus 360 = 20.
double shortest_turn(double from, double to) {
  double turn = std::fmod(to - from, 360.0);
  if (turn > 180.0) turn -= 360.0;
  if (turn <= -180.0) turn += 360.0;
  return turn;
}
}  // namespace

NeedleScale::NeedleScale(PIXPOINT needle_position, NONLINEARITY* points, uint32_t count) {
  points_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) points[i].host_reserved = direction(needle_position, points[i].point);
  for (uint32_t i = 0; i < count; ++i) {
    const double heading = points[i].host_reserved;
    // Headings 170 then -170 give a turn of 20, so the angle becomes 190, not -170. The needle
    // then passes through 180 rather than sweeping back through 0.
    const double angle = points_.empty() ? heading : points_.back().angle + shortest_turn(points_.back().angle, heading);
    points_.push_back({points[i].value, angle});
  }
}

double NeedleScale::angle_for(double reading) const {
  if (std::isnan(reading)) return reading;
  // Without points the reading is used as degrees, and an infinite reading gives 0. fmod keeps a
  // negative sign, so -30 stays -30.
  if (points_.empty()) return std::isfinite(reading) ? std::fmod(reading, 360.0) : 0.0;
  const Point& first = points_.front();
  const Point& last = points_.back();
  // A table may run in falling order. rising picks which end a reading is clamped to, so a reading
  // below the first of a rising table returns the first angle.
  const bool rising = last.reading >= first.reading;
  if (rising ? reading <= first.reading : reading >= first.reading) return first.angle;
  if (rising ? reading >= last.reading : reading <= last.reading) return last.angle;
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Point& a = points_[i];
    const Point& b = points_[i + 1];
    const bool inside = (a.reading <= reading && reading <= b.reading) || (b.reading <= reading && reading <= a.reading);
    if (!inside) continue;
    // Two equal readings would divide by zero, so the first point's angle is taken.
    if (a.reading == b.reading) return a.angle;
    return a.angle + (b.angle - a.angle) * (reading - a.reading) / (b.reading - a.reading);
  }
  return last.angle;  // a table whose readings are out of order
}

double NeedleScale::rest_angle() const { return points_.empty() ? 0.0 : points_.front().angle; }

double step_toward(double current, double target, int32_t max_degrees_per_tick) {
  if (std::isnan(target)) return current;
  if (std::isnan(current) || max_degrees_per_tick == 0) return target;
  // A negative limit acts by its size: current 10, target 50, limit -15 gives 25.
  const double limit = std::fabs(double(max_degrees_per_tick));
  if (target > current + limit) return current + limit;
  if (target < current - limit) return current - limit;
  return target;
}

double normalize_degrees(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  double d = std::fmod(degrees, 360.0);
  // fmod(-30, 360) is -30, which becomes 330.
  return d < 0 ? d + 360.0 : d;
}

}  // namespace host
