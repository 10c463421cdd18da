// How long the page's state request waits while serve draws a heavy picture:
// 300 large dials over one another, every one drawn again with each frame
// (the lighting switched before each). A drawing made under the panel's lock
// holds every request up for as long as it takes; one made from a copy holds
// them only while the copy is made.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "serve/live_panel.h"

namespace {

std::string heavy_panel() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "panelhost_lock_bench.cfg";
  std::ofstream out(file);
  out << "[Window Titles]\nWindow00=Dials\n\n[Window00]\nsize_mm=1400,1000\nvisible=1\n";
  for (int i = 0; i < 300; ++i) {
    out << "gauge" << (i < 10 ? "0" : "") << i << "=tachometer!engine" << 1 + i % 4 << ", " << (i * 37) % 700 << ", "
        << (i * 53) % 400 << ", 600, 600\n";
  }
  return file.string();
}

void BM_Lock_StateWhileDrawing(benchmark::State& state) {
  std::ostringstream warnings;
  host::serve::LivePanel panel(GAUGES_DIR, heavy_panel(), false, warnings);
  (void)panel.frame();  // bitmaps converted here, once
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread painter([&] {
    while (!stop) {
      panel.set_night(!panel.night());
      (void)panel.frame();
      ++frames;
    }
  });
  while (frames == 0) std::this_thread::yield();
  double longest = 0, total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(panel.status());
    const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, waited);
    total += waited;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a page's pace, not a flood
  }
  stop = true;
  painter.join();
  state.counters["state_wait_mean_ms"] = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["state_wait_longest_ms"] = longest;
  state.counters["frames_drawn"] = frames.load();
}
BENCHMARK(BM_Lock_StateWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(400)->UseRealTime();

}  // namespace
