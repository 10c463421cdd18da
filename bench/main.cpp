// Runs the benchmarks, then sets each figure against its baseline from the
// same run: the goals are ratios, so the machine's own speed cancels out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Records each benchmark's CPU seconds per iteration while passing the usual console output
// through. Once every run has finished, it prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // CPU time: the figures stay comparable on a machine that is busy with
    // other work. With repetitions, the median stands for the benchmark.
    for (const Run& run : runs) {
      // Failed runs, such as one stopped by SkipWithError, leave no figure, so any ratio that
      // needs them is not printed.
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string name = run.run_name.str();
      // A plain run is kept only until its median arrives. After that the median stands for the
      // name, and later plain runs cannot overwrite it.
      if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name))) {
        // The adjusted time is in the run's own unit, so dividing by its multiplier gives seconds.
        // For example, 5 in milliseconds divided by 1000 gives 0.005.
        seconds_[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (median) medians_.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    struct Ratio {
      const char* what;
      const char* measured;
      const char* baseline;
      double goal;
    };
    // A goal is met when measured / baseline is at or under it. For example, 0.1 means the
    // one-needle update may cost at most a tenth of a full frame.
    static constexpr Ratio kRatios[] = {
        {"update: demo panel / constant callbacks", "BM_Update_DemoPanel", "BM_Update_ConstantCallbacks", 2.0},
        {"frame: demo panel / plain compositing", "BM_Draw_DemoPanel", "BM_Draw_PlainCompositing", 1.5},
        {"one-needle: update, what changed drawn / frame", "BM_Damage_OneNeedle", "BM_Draw_DemoPanel", 0.1},
        {"all-engines: update, what changed drawn / frame", "BM_Damage_AllEngines", "BM_Draw_DemoPanel", 0.5},
    };
    std::printf("\n%-48s %10s %8s\n", "ratio", "measured", "goal");
    for (const Ratio& r : kRatios) {
      const auto measured = seconds_.find(r.measured), baseline = seconds_.find(r.baseline);
      // Skipped when either benchmark was filtered out or failed, or when the baseline time is
      // zero.
      if (measured == seconds_.end() || baseline == seconds_.end() || baseline->second <= 0) continue;
      const double ratio = measured->second / baseline->second;
      // For example, 3 ms over 2 ms prints 1.50x, which is met against a goal of 1.5 because the
      // test is <=.
      std::printf("%-48s %9.2fx %7.1fx  %s\n", r.what, ratio, r.goal, ratio <= r.goal ? "met" : "NOT MET");
    }
    if (const auto frame = seconds_.find("BM_Draw_DemoPanel"); frame != seconds_.end() && frame->second > 0) {
      // One over the seconds per frame: 0.004 s gives 250.
      std::printf("%-48s %9.0f\n", "demo panel frames per second", 1.0 / frame->second);
    }
    const auto quick = seconds_.find("BM_Picture_QuickPng"), cairo = seconds_.find("BM_Picture_CairoPng");
    if (quick != seconds_.end() && cairo != seconds_.end() && quick->second > 0) {
      // No goal here. A figure above 1 means the quick PNG is faster than cairo's.
      std::printf("%-48s %9.1fx\n", "served picture: cairo's PNG / quick PNG", cairo->second / quick->second);
    }
  }

 private:
  // CPU seconds per iteration for each run name. medians_ holds the names whose figure came from a
  // median.
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Stops with status 1 before anything runs if a flag was not understood.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
