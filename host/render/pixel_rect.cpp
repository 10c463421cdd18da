// Whole-pixel rectangles, apart from the layout so that what draws a scene
// needs nothing of the session.
#include <algorithm>
#include <cmath>

#include "panel_layout.h"

namespace host {

PixelRect pixels_touched(const LayoutRect& rect, double scale, int width, int height) {
  // Clamped as doubles first: a rectangle far outside must not overflow an int.
  const auto edge = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
  const int left = edge(std::floor(rect.x * scale), width), top = edge(std::floor(rect.y * scale), height);
  const int right = edge(std::ceil((rect.x + rect.width) * scale), width);
  const int bottom = edge(std::ceil((rect.y + rect.height) * scale), height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

PixelRect bounding(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  // In 64 bits: a rectangle far off the picture must not overflow.
  const int64_t left = std::max<int64_t>(a.x, b.x), top = std::max<int64_t>(a.y, b.y);
  const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  if (a.empty() || b.empty() || right <= left || bottom <= top) return {};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
  if (inner.empty()) return true;
  return inner.x >= outer.x && inner.y >= outer.y && int64_t(inner.x) + inner.width <= int64_t(outer.x) + outer.width &&
         int64_t(inner.y) + inner.height <= int64_t(outer.y) + outer.height;
}

}  // namespace host
