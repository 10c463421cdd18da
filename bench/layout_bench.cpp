// The layout editor's view of a large panel in panelhost serve: every gauge
// where it is drawn, with its line. Made anew under the panel's lock only
// when the panel or the windows shown change; as kept, it costs the lock a
// look at the windows shown, whatever the number of gauges.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "serve/live_panel.h"

namespace {

// The small window after the windows of battery switches.
int shown_and_hidden(int gauges) { return (gauges + 9999) / 10000; }

// Windows of 10,000 battery switches each in a grid, and a small window to show and hide.
host::serve::LivePanel& panel_of(int gauges) {
  static std::map<int, std::unique_ptr<host::serve::LivePanel>> panels;
  auto& panel = panels[gauges];
  if (!panel) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("layout_bench_" + std::to_string(getpid()) + "_" + std::to_string(gauges) + ".cfg");
    std::ofstream file(path);
    file << "[Window00]\nsize_mm=4000,4000\nvisible=1\n";
    for (int i = 0; i < gauges; ++i) {
      file << "gauge" << (i % 10000 < 10 ? "0" : "") << (i % 10000) << "=switchbank!battery, " << (i % 200) * 20 << ", "
           << (i / 200) * 20 << ", 20, 20\n";
      if (i % 10000 == 9999 && i + 1 < gauges) file << "[Window0" << (1 + i / 10000) << "]\nsize_mm=4000,4000\nvisible=1\n";
    }
    file << "[Window0" << shown_and_hidden(gauges) << "]\nsize_mm=100,100\nvisible=0\ngauge00=switchbank!avionics, 0, 0, 20, 20\n";
    file.close();
    std::ostringstream warnings;
    host::serve::LivePanelOptions options;
    options.watch_period = std::chrono::milliseconds(0);
    panel = std::make_unique<host::serve::LivePanel>(GAUGES_DIR, path.string(), false, warnings, options);
    std::filesystem::remove(path);
  }
  return *panel;
}

void BM_Layout_MadeAnew(benchmark::State& state) {
  host::serve::LivePanel& panel = panel_of(int(state.range(0)));
  bool shown = false;
  for (auto _ : state) {
    panel.set_window_visible(shown_and_hidden(int(state.range(0))), shown = !shown);
    benchmark::DoNotOptimize(panel.layout());
  }
  state.counters["gauges"] = double(panel.layout()->gauges.size());
}
BENCHMARK(BM_Layout_MadeAnew)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_Layout_AsKept(benchmark::State& state) {
  host::serve::LivePanel& panel = panel_of(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(panel.layout());
}
BENCHMARK(BM_Layout_AsKept)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
