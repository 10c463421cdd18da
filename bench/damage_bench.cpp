// One update of the running demo panel and its kept picture brought up to
// date (only the gauges whose look changed drawn again), set against a whole
// frame (BM_Draw_DemoPanel): with one needle moving, and with every engine
// running and every one of its needles moving.
#include "demo_panel.h"
#include "render/kept_picture.h"

namespace {

// Key events the aircraft acts on: engine N's starter is the first plus
// 2 (N - 1), its magneto selector the first plus N - 1.
constexpr uint32_t kBatterySwitch = 66241, kStarter1 = 66127, kMagnetos1 = 66400;

struct KeptDemo {
  host::Renderer renderer;
  host::KeptPicture kept;
  KeptDemo() { kept.draw(renderer, bench::demo_panel(), {}); }  // bitmaps converted here, once
};

void set_throttles(host::Session& session, double percent) {
  for (int engine = 1; engine <= host::AircraftModel::kEngines; ++engine) {
    session.variables().set("GENERAL ENG THROTTLE LEVER POSITION:" + std::to_string(engine), "percent", percent);
  }
}

// Engine 3's RPM swings between two values before every update: its
// tachometer, the only gauge that reads it, turns its needle every time.
void BM_Damage_OneNeedle(benchmark::State& state) {
  host::Session& session = bench::demo_panel();
  KeptDemo demo;
  const uint32_t rpm = host::AircraftModel::engine_tokens(2).rpm;
  bool high = false;
  size_t gauges_drawn = 0;
  for (auto _ : state) {
    session.host().tokens().set(rpm, (high = !high) ? 2000 : 1000);
    session.host().tick();
    gauges_drawn += demo.kept.draw(demo.renderer, session, {}).changed.size();
  }
  state.counters["parts_per_update"] = double(gauges_drawn) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  session.host().tokens().set(rpm, 0);
  session.host().tick(200);
}
BENCHMARK(BM_Damage_OneNeedle)->Unit(benchmark::kMillisecond);

// The four engines started and run up; then the throttles move a little
// before every update, so that every engine needle (RPM, manifold pressure,
// fuel flow, oil, cylinder head) and the fuel gauges of the tanks drawn from
// change with every update.
void BM_Damage_AllEngines(benchmark::State& state) {
  host::Session& session = bench::demo_panel();
  host::AircraftModel& aircraft = session.aircraft();
  aircraft.on_key_event({kBatterySwitch, 0});
  for (uint32_t e = 0; e < 4; ++e) aircraft.on_key_event({kMagnetos1 + e, 3});
  for (int tick = 0; tick < 180; ++tick) {
    if (tick < 60) {
      for (uint32_t e = 0; e < 4; ++e) aircraft.on_key_event({kStarter1 + 2 * e, 0});
    }
    session.host().tick();
  }
  for (int e = 0; e < host::AircraftModel::kEngines; ++e) {
    if (!aircraft.running(e)) state.SkipWithError("an engine did not start");
  }
  KeptDemo demo;
  bool high = false;
  double drawn = 0;
  for (auto _ : state) {
    set_throttles(session, (high = !high) ? 46 : 44);
    session.host().tick();
    drawn += double(demo.kept.draw(demo.renderer, session, {}).drawn_pixels);
  }
  const host::PanelLayout& layout = demo.renderer.layout(session);
  state.counters["drawn_share"] =
      drawn / double(std::max<benchmark::IterationCount>(1, state.iterations())) / (double(layout.width) * layout.height);
  set_throttles(session, 45);
  aircraft.go_live();  // cold and dark again, the tanks full, for the benchmarks after this one
  session.host().tick(200);
}
BENCHMARK(BM_Damage_AllEngines)->Unit(benchmark::kMillisecond);

}  // namespace
