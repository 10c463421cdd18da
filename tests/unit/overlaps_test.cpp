// The overlap finder against the plain all-pairs comparison, over the layouts
// that made the earlier sweep slow or that sit on its edge cases.
#include "panel/overlaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using host::UnitRect;
using Pairs = std::vector<std::pair<size_t, size_t>>;

// The reference answer: every pair i < j in index order, by direct comparison, with rects of no
// positive finite size never counting.
Pairs all_pairs(const std::vector<UnitRect>& rects) {
  Pairs pairs;
  // Summing the four fields lets one isfinite call catch a NaN or an infinity in any of them.
  const auto counts = [](const UnitRect& r) {
    return std::isfinite(r.x + r.y + r.width + r.height) && r.width > 0 && r.height > 0;
  };
  // Overlap lengths must be strictly above zero, so rects that only share an edge, an overlap of
  // 0, do not meet.
  const auto meet = [](const UnitRect& a, const UnitRect& b) {
    return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0 &&
           std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0;
  };
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      if (counts(rects[i]) && counts(rects[j]) && meet(rects[i], rects[j]))
        pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

struct Layout {
  std::string name;
  std::vector<UnitRect> rects;
};

// n squares of 50 down a column at x = 10; with gap 2 none meet, with gap -5 each overlaps only
// the next one by 5 units.
std::vector<UnitRect> column(int n, double gap) {
  std::vector<UnitRect> rects;
  for (int i = 0; i < n; ++i) rects.push_back({10, i * (50 + gap), 50, 50});
  return rects;
}

std::vector<Layout> layouts() {
  std::vector<Layout> all = {
      {"empty", {}},
      {"touching edges meet nothing", {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 10, 10, 10}, {10, 10, 10, 10}}},
      {"a column, apart", column(40, 2)},
      {"a column, each over the next", column(40, -5)},
      {"one large gauge behind a grid", {{0, 0, 500, 500}}},
      {"a stack in one place", std::vector<UnitRect>(12, UnitRect{5, 5, 20, 20})},
      {"no area, negative size, not finite",
       {{0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, -5, 10}, {0, 0, 10, 10}, {std::nan(""), 0, 10, 10},
        {0, 0, std::numeric_limits<double>::infinity(), 10}, {2, 2, 3, 3}}},
      {"negative places", {{-30, -30, 40, 40}, {-5, -5, 10, 10}, {20, 20, 5, 5}}},
  };
  // Adds an 8 by 8 grid to the large-gauge layout at index 4: 55 by 65 on a pitch of 60 leaves
  // columns 5 apart and rows 5 over each other, all inside the 500 square.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) all[4].rects.push_back({col * 60.0, row * 60.0, 55, 65});
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Layout layout{"random " + std::to_string(round), {}};
    std::uniform_real_distribution<double> place(-50, 400), size(0, 120);
    // The fixed seed repeats these layouts each run; rounding to whole units makes shared edges,
    // equal rects and sizes of 0 likely.
    for (int i = 0; i < 60; ++i) layout.rects.push_back({std::round(place(random)), std::round(place(random)), std::round(size(random)), std::round(size(random))});
    all.push_back(layout);
  }
  return all;
}

TEST(Overlaps, FindsExactlyThePairsThatMeet) {
  for (const Layout& layout : layouts()) {
    size_t more = 0;
    // A limit of a million is above any pair count here, so the result must be the full reference
    // list in the same (i, j) order, with none left over.
    EXPECT_EQ(host::overlapping_pairs(layout.rects, 1'000'000, more), all_pairs(layout.rects)) << layout.name;
    EXPECT_EQ(more, 0u) << layout.name;
  }
}

TEST(Overlaps, ListsUpToTheLimitAndCountsTheRest) {
  const std::vector<UnitRect> stack(30, UnitRect{0, 0, 10, 10});  // 435 pairs
  size_t more = 0;
  // With a limit of 100, the remaining 435 - 100 = 335 pairs are only counted in more.
  EXPECT_EQ(host::overlapping_pairs(stack, 100, more).size(), 100u);
  EXPECT_EQ(more, 335u);
}

}  // namespace
