// "Settled" as a test means it: the needles have stopped, not "some number
// of updates went by". Each needle moves a bounded number of degrees per
// update, so how many updates a turn takes depends on the dial.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/panel_host.h"

namespace test_support {

// Updates until no needle of `gauge` turned in the last update; a failure
// past `most` updates (a needle that never stops).
inline ::testing::AssertionResult tick_until_settled(host::PanelHost& host, const host::GaugeInstance& gauge, int most = 1000) {
  auto angles = [&] {
    std::vector<double> now;
    for (const host::ElementState& element : gauge.elements) now.push_back(element.angle);
    return now;
  };
  std::vector<double> before = angles();
  for (int update = 1; update <= most; ++update) {
    host.tick();
    std::vector<double> after = angles();
    if (after == before) return ::testing::AssertionSuccess() << "settled after " << update << " updates";
    before = std::move(after);
  }
  return ::testing::AssertionFailure() << "the needles of " << gauge.module_name << "!" << gauge.gauge->name
                                       << " still moved after " << most << " updates";
}

}  // namespace test_support
