/*
 * Suggests a known name for a misspelt one: nearest_name measures every candidate with
 * edit_distance, letters folded to lower case, and keeps the closest within a limit set by the
 * name's length; did_you_mean turns that choice into a message suffix.
 */
#include "nearest_name.h"

#include <algorithm>

namespace host {

namespace {
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

size_t edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment distance over three rows.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotating the rows leaves the finished row in previous and the row before it in before, ready
    // for the next row's swap check; current is then free to be overwritten, which is why the
    // answer is read from previous.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::optional<std::string> nearest_name(std::string_view name, const std::vector<std::string>& candidates) {
  // The limit is a third of the name's length rounded up, at least one: a 7-letter name allows
  // (7+2)/3 = 3 edits. Strict < keeps the earlier candidate on a tie.
  const size_t allowed = std::max<size_t>(1, (name.size() + 2) / 3);
  std::optional<std::string> best;
  size_t best_distance = allowed + 1;
  for (const std::string& candidate : candidates) {
    // Only an exact, case-sensitive match cancels the suggestion; a candidate differing only in
    // case has distance 0 and is offered.
    if (candidate == name) return std::nullopt;
    const size_t distance = edit_distance(name, candidate);
    if (distance < best_distance) best_distance = distance, best = candidate;
  }
  return best;
}

std::string did_you_mean(std::string_view name, const std::vector<std::string>& candidates) {
  const auto nearest = nearest_name(name, candidates);
  return nearest ? "; did you mean '" + *nearest + "'?" : std::string();
}

}  // namespace host
