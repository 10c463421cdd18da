#include "nearest_name.h"

#include <gtest/gtest.h>

namespace {

TEST(NearestName, EditDistanceCountsEachKindOfEditOnce) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"", "", 0},          {"panel", "panel", 0},      {"panel", "PANEL", 0},  {"panle", "panel", 1},
      {"pane", "panel", 1}, {"panels", "panel", 1},     {"pxnel", "panel", 1},  {"", "abc", 3},
      {"oil_presure", "oil_pressure", 1}, {"gauges", "ticks", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(host::edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(NearestName, SuggestsOnlyANearName) {
  const std::vector<std::string> options = {"--panel", "--out", "--night", "--gauges", "--scale"};
  EXPECT_EQ(host::did_you_mean("--panle", options), "; did you mean '--panel'?");
  EXPECT_EQ(host::did_you_mean("--nigth", options), "; did you mean '--night'?");
  EXPECT_EQ(host::did_you_mean("--frobnicate", options), "");
  EXPECT_EQ(host::did_you_mean("--out", options), "");  // already right
  EXPECT_EQ(host::nearest_name("x", {}), std::nullopt);
}

}  // namespace
