// check's overlap finder on the layouts that once made it quadratic: a column
// of gauges (every one within the next's horizontal span) and a grid under one
// large gauge. It runs under the panel's lock after every edit in serve.
#include <benchmark/benchmark.h>

#include <vector>

#include "panel/overlaps.h"

namespace {

std::vector<host::UnitRect> layout(int gauges, bool column) {
  std::vector<host::UnitRect> rects;
  if (!column) rects.push_back({0, 0, 4000, 4000});
  for (int i = 0; i < gauges; ++i) {
    if (column) rects.push_back({10, i * 22.0, 20, 20});
    else rects.push_back({(i % 200) * 20.0, (i / 200) * 20.0, 18, 18});
  }
  return rects;
}

void BM_Overlaps_Column(benchmark::State& state) {
  const auto rects = layout(int(state.range(0)), true);
  for (auto _ : state) {
    size_t more = 0;
    benchmark::DoNotOptimize(host::overlapping_pairs(rects, 1000, more));
  }
}
BENCHMARK(BM_Overlaps_Column)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_Overlaps_GridUnderOneLarge(benchmark::State& state) {
  const auto rects = layout(int(state.range(0)), false);
  for (auto _ : state) {
    size_t more = 0;
    benchmark::DoNotOptimize(host::overlapping_pairs(rects, 1000, more));
  }
}
BENCHMARK(BM_Overlaps_GridUnderOneLarge)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
