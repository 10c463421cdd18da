/*
 * Turns the page's pointer actions into calls on the session's host, records the ones a click box
 * took, and remembers what must be drawn again. gauge_at finds the gauge under a point and fills
 * in its name and the point in its own pixels. click and press first let go of a held press, then
 * hand the hit to the host, and pass answered hits to answered(), which asks for an update and
 * adds the gauge's rectangle. A hover made while the host reports a press is stored and replayed
 * by release(). panel_loaded_again() drops every piece of state tied to the old gauges.
 */
#include "pointer_input.h"

#include <algorithm>
#include <utility>

#include "render/kept_picture.h"

namespace host::serve {

const LaidOutGauge* PointerInput::gauge_at(const PanelLayout& layout, double x, double y, PointerResult& result) {
  const LaidOutGauge* hit = layout.gauge_at(x, y, &result.gauge_x, &result.gauge_y);
  if (hit) result.gauge = gauge_name(*hit->gauge);
  return hit;
}

// The clicked gauge is drawn again with the next picture. It is never updated
// on its own, out of turn: a script cannot say that, so a replay would not
// follow; the panel's next update comes at once instead. Many clicks with no
// picture in between are one rectangle.
void PointerInput::answered(const LaidOutGauge& hit) {
  update_wanted_ = true;
  LayoutRect all = hit.rect;
  // At Damage::kMostRects rects, the list and the new rect are merged into one bounding box.
  // Example: kept {0,0,10,10} and new {20,5,5,5} give right 25, bottom 10, x 0, y 0: the box
  // {0,0,25,10}.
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
  if (press_held_) release();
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
  // Called even when nothing is held, so the host and the recorder are always told, and any stored
  // hover is replayed before the new press.
  release();
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at(layout, x, y, result)) {
    result.answered = session_.host().press(*hit->gauge, result.gauge_x, result.gauge_y);
    // Held whether or not a click box took it, so the lease and a later release still reach the
    // host.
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
  // The stored hover is cleared before it is replayed. Its gauge is looked up again by name, and
  // the hover is dropped if that gauge is no longer found.
  if (const std::optional<Hover> hover = std::exchange(hover_after_release_, std::nullopt)) {
    PointerResult ignored;
    if (GaugeInstance* gauge = session_.host().find(hover->gauge)) hover_now(*gauge, hover->gauge, hover->x, hover->y, ignored);
  }
}

void PointerInput::release_if_lapsed() {
  // Example: with the 2000 ms lease, a press renewed at t=0 is let go on the first call after
  // t=2000 ms.
  if (press_held_ && std::chrono::steady_clock::now() - press_renewed_ > press_lease_) release();
}

void PointerInput::panel_loaded_again() {
  press_held_ = false;
  recorder_.release();
  hover_after_release_.reset();  // its gauge went with the panel
  changed_since_drawn_.clear();
}

void PointerInput::hover_now(GaugeInstance& gauge, const std::string& name, int x, int y, PointerResult& result) {
  result.tooltip = session_.host().hover(gauge, x, y).text;
  recorder_.hover(name, x, y, result.tooltip);
}

PointerResult PointerInput::hover(const PanelLayout& layout, double x, double y) {
  PointerResult result;
  if (const LaidOutGauge* hit = gauge_at(layout, x, y, result)) {
    // This asks the host whether a press is held, not press_held_. Only the last such hover is
    // kept.
    if (session_.host().pressed()) {
      hover_after_release_ = Hover{*result.gauge, result.gauge_x, result.gauge_y};
      result.tooltip = session_.host().tooltip().text;
    } else {
      hover_now(*hit->gauge, *result.gauge, result.gauge_x, result.gauge_y, result);
    }
  }
  return result;
}

}  // namespace host::serve
