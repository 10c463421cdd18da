/*
 * Checks name_distance and nearest_name: distance ignores letter case and counts one insertion,
 * deletion, substitution or swap of two neighbouring letters as one edit, and nearest_name offers
 * a candidate only when one lies close enough.
 */
#include "util/nearest_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NearestName, DistanceCountsEachKindOfEditOnce) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"", "", 0},          {"panel", "panel", 0},      {"panel", "PANEL", 0},  {"panle", "panel", 1},
      {"pane", "panel", 1}, {"panels", "panel", 1},     {"pxnel", "panel", 1},  {"", "abc", 3},
      {"oil_presure", "oil_pressure", 1}, {"gauges", "ticks", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(host::name_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(NearestName, SuggestsOnlyANearName) {
  const std::vector<std::string> options = {"--panel", "--out", "--night", "--gauges", "--scale"};
  EXPECT_EQ(host::nearest_name("--panle", options), "--panel");
  EXPECT_EQ(host::nearest_name("--nigth", options), "--night");
  // A name far from every option, or an empty list of options, gives nullopt rather than the least
  // distant option.
  EXPECT_EQ(host::nearest_name("--frobnicate", options), std::nullopt);
  EXPECT_EQ(host::nearest_name("x", std::vector<std::string>{}), std::nullopt);
}

}  // namespace
