/*
 * Measures case-insensitive edit distance by optimal string alignment, keeping only three rows of
 * the table. The nearest candidate is then picked within a tolerance that grows with the length of
 * the name.
 */
#include "util/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace host {

size_t name_distance(std::string_view a, std::string_view b) {
  auto same = [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); };
  // Three rows of the optimal string alignment table.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of a deletion, an insertion, or a match or replacement, taken from the row
      // above and the cell to the left.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // Two swapped neighbours cost one edit, counted from two rows back: "ab" against "ba" gives
      // 1, not 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows so that before and previous hold rows i-1 and i, and the oldest row becomes
    // the scratch row for the next i.
    before.swap(previous);
    previous.swap(current);
  }
  // With an empty a, no row was computed and this is row 0, giving b.size().
  return previous[b.size()];
}

namespace {

template <class Name>
std::optional<std::string> nearest(std::string_view name, std::span<const Name> candidates) {
  // A third of the name may be wrong, and at least one letter of a short one.
  const size_t allowed = std::max<size_t>(1, name.size() / 3);
  std::optional<std::string> best;
  size_t best_distance = allowed + 1;
  for (const Name& candidate : candidates) {
    const size_t distance = name_distance(name, candidate);
    // The comparison is strict, so among equally near candidates the first one is kept.
    if (distance < best_distance) {
      best_distance = distance;
      best = std::string(candidate);
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string_view> candidates) {
  return nearest(name, candidates);
}

std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string> candidates) {
  return nearest(name, candidates);
}

}  // namespace host
