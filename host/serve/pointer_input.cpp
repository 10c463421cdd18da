#include "pointer_input.h"

#include <algorithm>

#include "render/kept_picture.h"

namespace host::serve {

std::string gauge_name(const GaugeInstance& gauge) {
  std::string name = gauge.module_name + "!" + (gauge.gauge ? gauge.gauge->name : std::string("?"));
  if (gauge.ordinal > 1) name += "#" + std::to_string(gauge.ordinal);
  return name;
}

const LaidOutGauge* PointerInput::gauge_at(const PanelLayout& layout, double x, double y, PointerResult& result) {
  const LaidOutGauge* hit = layout.gauge_at(x, y, &result.gauge_x, &result.gauge_y);
  if (hit) result.gauge = gauge_name(*hit->gauge);
  return hit;
}

// A switch flips on the click, not with the next update: the clicked gauge
// is updated at once and drawn again with the next picture. Many clicks with
// no picture in between are one rectangle.
void PointerInput::answered(const LaidOutGauge& hit) {
  // A script's click waits for the next update: while recording, so does the
  // live panel, or two clicks between updates would not replay alike.
  if (!recorder_.recording()) session_.host().update(*hit.gauge);
  LayoutRect all = hit.rect;
  if (changed_since_drawn_.size() >= Damage::kMostRects) {
    for (const LayoutRect& r : changed_since_drawn_) {
      const double right = std::max(all.x + all.width, r.x + r.width), bottom = std::max(all.y + all.height, r.y + r.height);
      all.x = std::min(all.x, r.x), all.y = std::min(all.y, r.y);
      all.width = right - all.x, all.height = bottom - all.y;
    }
    changed_since_drawn_.clear();
  }
  changed_since_drawn_.push_back(all);
}

PointerResult PointerInput::click(const PanelLayout& layout, double x, double y, bool right_button) {
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at(layout, x, y, result)) {
    result.answered = session_.host().click(*hit->gauge, result.gauge_x, result.gauge_y,
                                            right_button ? MOUSE_RIGHTSINGLE : MOUSE_LEFTSINGLE);
    if (result.answered) {
      recorder_.click(*result.gauge, result.gauge_x, result.gauge_y, right_button);
      answered(*hit);
    }
  }
  return result;
}

PointerResult PointerInput::press(const PanelLayout& layout, double x, double y) {
  release();
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at(layout, x, y, result)) {
    result.answered = session_.host().press(*hit->gauge, result.gauge_x, result.gauge_y);
    press_held_ = true;
    press_renewed_ = std::chrono::steady_clock::now();
    if (result.answered) {
      recorder_.press(*result.gauge, result.gauge_x, result.gauge_y);
      answered(*hit);
    }
  }
  return result;
}

bool PointerInput::renew_press() {
  if (press_held_) press_renewed_ = std::chrono::steady_clock::now();
  return press_held_;
}

void PointerInput::release() {
  session_.host().release();
  press_held_ = false;
  recorder_.release();
}

void PointerInput::release_if_lapsed() {
  if (press_held_ && std::chrono::steady_clock::now() - press_renewed_ > press_lease_) release();
}

void PointerInput::panel_loaded_again() {
  press_held_ = false;
  recorder_.release();
  changed_since_drawn_.clear();
}

PointerResult PointerInput::hover(const PanelLayout& layout, double x, double y) {
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at(layout, x, y, result)) {
    result.tooltip = session_.host().hover(*hit->gauge, result.gauge_x, result.gauge_y).text;
    recorder_.hover(*result.gauge, result.gauge_x, result.gauge_y, result.tooltip);
  }
  return result;
}

}  // namespace host::serve
