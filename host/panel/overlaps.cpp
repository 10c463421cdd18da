#include "panel/overlaps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace host {

namespace {

bool has_area(const UnitRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height) && r.width > 0 && r.height > 0;
}

// The rectangles the sweep has met and not yet left, by their vertical
// extent: those that start within a span, from a map by top edge; those that
// hold a point, from a segment tree over every top and bottom edge, each
// rectangle kept in the few nodes that its extent covers whole.
class ActiveSpans {
 public:
  explicit ActiveSpans(std::vector<double> edges) : edges_(std::move(edges)), nodes_(4 * std::max<size_t>(1, edges_.size())) {}

  void insert(size_t id, double top, double bottom) {
    by_top_.emplace(top, id);
    cover(1, 0, edges_.size() - 1, edge(top), edge(bottom), id, true);
  }
  void erase(size_t id, double top, double bottom) {
    for (auto [at, end] = by_top_.equal_range(top); at != end; ++at) {
      if (at->second == id) {
        by_top_.erase(at);
        break;
      }
    }
    cover(1, 0, edges_.size() - 1, edge(top), edge(bottom), id, false);
  }
  // Every rectangle whose extent meets (top, bottom): those that begin at or
  // above `top` and end below it, then those that begin inside.
  template <class Found>
  void meeting(double top, double bottom, Found found) const {
    size_t node = 1, low = 0, high = edges_.size() - 1;
    const size_t at = edge(top);
    while (high - low >= 1) {
      for (size_t id : nodes_[node]) found(id);
      if (high - low == 1) break;
      const size_t middle = (low + high) / 2;
      if (at < middle) node = 2 * node, high = middle;
      else node = 2 * node + 1, low = middle;
    }
    for (auto it = by_top_.upper_bound(top); it != by_top_.end() && it->first < bottom; ++it) found(it->second);
  }

 private:
  size_t edge(double y) const { return size_t(std::lower_bound(edges_.begin(), edges_.end(), y) - edges_.begin()); }
  // Node `node` spans the edges [low, high]; the rectangle covers [from, to].
  void cover(size_t node, size_t low, size_t high, size_t from, size_t to, size_t id, bool add) {
    if (to <= low || high <= from || high - low < 1) return;
    if (from <= low && high <= to) {
      if (add) nodes_[node].insert(id);
      else nodes_[node].erase(id);
      return;
    }
    if (high - low == 1) return;
    const size_t middle = (low + high) / 2;
    cover(2 * node, low, middle, from, to, id, add);
    cover(2 * node + 1, middle, high, from, to, id, add);
  }

  std::vector<double> edges_;  // every top and bottom, sorted, once each
  std::vector<std::set<size_t>> nodes_;
  std::multimap<double, size_t> by_top_;
};

}  // namespace

std::vector<std::pair<size_t, size_t>> overlapping_pairs(std::span<const UnitRect> rects, size_t most_listed,
                                                         size_t& more) {
  // A sweep from left to right: a rectangle leaves at its right edge before
  // any other arrives at that x, so rectangles that only touch never meet.
  struct Event {
    double x;
    bool arrives;
    size_t id;
  };
  std::vector<Event> events;
  std::vector<double> edges;
  for (size_t i = 0; i < rects.size(); ++i) {
    const UnitRect& r = rects[i];
    if (!has_area(r)) continue;
    events.push_back({r.x, true, i});
    events.push_back({r.x + r.width, false, i});
    edges.push_back(r.y);
    edges.push_back(r.y + r.height);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.arrives != b.arrives) return !a.arrives;
    return a.id < b.id;
  });

  std::vector<std::pair<size_t, size_t>> pairs;
  ActiveSpans active(std::move(edges));
  for (const Event& event : events) {
    const UnitRect& r = rects[event.id];
    if (!event.arrives) {
      active.erase(event.id, r.y, r.y + r.height);
      continue;
    }
    active.meeting(r.y, r.y + r.height, [&](size_t other) {
      if (pairs.size() == most_listed) {
        ++more;
        return;
      }
      pairs.emplace_back(std::min(other, event.id), std::max(other, event.id));
    });
    active.insert(event.id, r.y, r.y + r.height);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace host
