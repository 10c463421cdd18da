// The page's pointer on the live panel: clicks, presses held while the page
// renews them, and hovers, each given to the gauge under it and recorded as
// the host applied it. Called with the panel's lock held.
//
// Each action is one a script can say: a click reaches the gauge and shows
// with the next update, as a script's does (take_update_wanted()); a click lets go of a
// press held (a script's hold ends before its next line); a hover while a
// press is held waits for the release (a script's hold takes no other line).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/panel_layout.h"
#include "runtime/session.h"
#include "session_recorder.h"

namespace host::serve {

// What a pointer action hit: the gauge and the point in its own pixels.
struct PointerResult {
  std::optional<std::string> gauge;
  int gauge_x = 0, gauge_y = 0;
  bool answered = false;  // a click box took it
  std::string tooltip;    // hover only
};

class PointerInput {
 public:
  static constexpr std::chrono::milliseconds kPressLease{2000};

  PointerInput(Session& session, SessionRecorder& recorder) : session_(session), recorder_(recorder) {}

  // Points are in `layout`'s pixels.
  PointerResult click(const PanelLayout& layout, double x, double y, bool right_button);
  // A press lasts while it is renewed: one not renewed for the lease is let
  // go at the next update, so a page that went away with the button down
  // holds nothing.
  PointerResult press(const PanelLayout& layout, double x, double y);
  bool renew_press();  // false: no press is held (it was released or lapsed)
  void release();
  void release_if_lapsed();  // before each update
  void set_press_lease(std::chrono::milliseconds lease) { press_lease_ = lease; }
  void panel_loaded_again();  // a press held went with the gauges
  // While a press is held: answered with the tooltip as it is, and the last
  // such hover made at the release.
  PointerResult hover(const PanelLayout& layout, double x, double y);

  // The gauges a click box took since the last picture, in layout units: a
  // click itself may change what a gauge shows, with no update to record it.
  const std::vector<LayoutRect>& changed_since_drawn() const { return changed_since_drawn_; }
  void drawn() { changed_since_drawn_.clear(); }
  // A click box took the last click or press: the panel runs its next update
  // now rather than at the next beat of its clock, so that the switch shows
  // at once and a script, clicking and then ticking, does the same.
  bool take_update_wanted() { return std::exchange(update_wanted_, false); }

 private:
  const LaidOutGauge* gauge_at(const PanelLayout& layout, double x, double y, PointerResult& result);
  void answered(const LaidOutGauge& hit);
  void hover_now(GaugeInstance& gauge, const std::string& name, int x, int y, PointerResult& result);

  Session& session_;
  SessionRecorder& recorder_;
  bool press_held_ = false;
  std::chrono::steady_clock::time_point press_renewed_;
  std::chrono::milliseconds press_lease_ = kPressLease;
  std::vector<LayoutRect> changed_since_drawn_;
  struct Hover {
    std::string gauge;
    int x, y;
  };
  std::optional<Hover> hover_after_release_;
  bool update_wanted_ = false;
};

}  // namespace host::serve
