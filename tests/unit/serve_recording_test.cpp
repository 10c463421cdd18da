// A session recorded in the live panel replays with `panelhost run`: the
// script's updates are the clock's, counted exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "script/script_runner.h"
#include "serve/live_panel.h"
#include "serve/session_recorder.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServeRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is saved beside the panel file: a copy of the demo aircraft's folder.
    folder_ = fs::path(testing::TempDir()) / ("serve_recording_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::copy(fs::path(DEMO_PANEL).parent_path().parent_path(), folder_, fs::copy_options::recursive);
    std::ostringstream warnings;
    panel_ = std::make_unique<host::serve::LivePanel>(GAUGES_DIR, (folder_ / "panel" / "panel.cfg").string(), false, warnings);
    ASSERT_TRUE(panel_->set_window_visible(1, true));  // the switches
    panel_->start();
  }
  void TearDown() override {
    panel_.reset();
    fs::remove_all(folder_);
  }

  // A picture point (dx, dy) into a shown gauge.
  std::pair<double, double> at(const char* gauge, double dx, double dy) {
    for (const host::serve::GaugeInfo& g : panel_->gauges()) {
      if (g.name == gauge) return {g.rect.x + dx, g.rect.y + dy};
    }
    ADD_FAILURE() << gauge << " is not shown";
    return {-1, -1};
  }
  void click(const char* gauge, double dx, double dy) {
    const auto [x, y] = at(gauge, dx, dy);
    ASSERT_TRUE(panel_->click(x, y, false).answered) << gauge;
  }
  // The live clock updates the panel many times a second; a clock that has
  // stopped fails the test instead of holding it for ever.
  [[nodiscard]] testing::AssertionResult wait_ticks(int count) {
    const uint64_t until = panel_->ticks() + uint64_t(count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (panel_->ticks() < until) {
      if (std::chrono::steady_clock::now() > deadline) {
        return testing::AssertionFailure() << "the panel was not updated " << count << " times in 10 seconds (" << panel_->ticks()
                                           << " updates, waiting for " << until << ")";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return testing::AssertionSuccess();
  }
  // In this process, with the live panel's clock stopped: module code and
  // the host it calls back are one thread's at a time.
  host::script::RunSummary replay(const std::string& path, std::string& errors) {
    panel_->stop();
    std::ostringstream out, err;
    host::script::RunSummary summary = host::script::run_scripts({path}, {}, out, err);
    errors = err.str();
    return summary;
  }

  fs::path folder_;
  std::unique_ptr<host::serve::LivePanel> panel_;
};

TEST_F(ServeRecording, ARecordedStartReplaysAndItsChecksCatchAChange) {
  click("switchbank!battery", 20, 45);  // before Record: the script must replay it too
  ASSERT_TRUE(wait_ticks(3));
  panel_->start_recording();
  EXPECT_TRUE(panel_->recording());
  ASSERT_TRUE(wait_ticks(2));
  click("ignitionkeys!engine1", 20, 130);  // both magnetos on
  ASSERT_TRUE(wait_ticks(1));
  click("ignitionkeys!engine1", 60, 130);
  ASSERT_TRUE(wait_ticks(2));
  const auto [sx, sy] = at("ignitionkeys!engine1", 40, 40);
  ASSERT_TRUE(panel_->press(sx, sy).answered);
  ASSERT_TRUE(wait_ticks(20));
  panel_->release();
  ASSERT_TRUE(wait_ticks(10));
  const auto [hx, hy] = at("tankgauges!Left Tip", 50, 50);
  EXPECT_EQ(panel_->hover(hx, hy).gauge, "tankgauges!Left Tip");
  const host::serve::RecordedScript recorded = panel_->stop_recording();
  EXPECT_FALSE(panel_->recording());

  ASSERT_EQ(fs::path(recorded.path).parent_path(), folder_ / "panel");
  EXPECT_TRUE(std::regex_match(fs::path(recorded.path).filename().string(), std::regex(R"(recorded-\d{8}-\d{6}\.panel)")))
      << recorded.path;
  EXPECT_EQ(read(recorded.path), recorded.text);
  EXPECT_TRUE(recorded.caveat.empty());
  for (const char* line : {"\npanel panel.cfg\n", "\naircraft live ../aircraft.cfg\n", "\nclick switchbank!battery ",
                           "\nhold ignitionkeys!engine1 ", "\nhover \"tankgauges!Left Tip\" ", "\nexpect reading tachometer!engine1 ",
                           "\nexpect icon switchbank!battery ", "\nexpect tooltip \"", " 66127:"}) {
    EXPECT_NE(recorded.text.find(line), std::string::npos) << line << " in\n" << recorded.text;
  }

  std::string errors;
  host::script::RunSummary summary = replay(recorded.path, errors);
  EXPECT_FALSE(summary.error) << errors;
  EXPECT_EQ(summary.failed, 0) << errors << recorded.text;
  EXPECT_GT(summary.passed, 10);

  // The battery switched off again before the checks: they must notice.
  std::string changed = recorded.text;
  const size_t checks = changed.find("# what the panel showed at Stop");
  ASSERT_NE(checks, std::string::npos);
  const size_t battery = changed.find("click switchbank!battery ");
  const std::string click_again = changed.substr(battery, changed.find('\n', battery) + 1 - battery);
  changed.insert(checks, click_again + "tick\n");
  const fs::path edited = folder_ / "panel" / "edited.panel";
  std::ofstream(edited, std::ios::binary) << changed;
  summary = replay(edited.string(), errors);
  EXPECT_FALSE(summary.error) << errors;
  EXPECT_GT(summary.failed, 0) << changed;
}

TEST(RecordedScriptName, NeverOverwritesAFile) {
  const fs::path folder = fs::path(testing::TempDir()) / ("recorded_names_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::time_t when = 1700000000;
  const std::string first = host::serve::save_recorded_script(folder.string(), "tick 1\n", when);
  const std::string second = host::serve::save_recorded_script(folder.string(), "tick 2\n", when);
  EXPECT_NE(first, second);
  EXPECT_EQ(read(first), "tick 1\n");
  EXPECT_EQ(read(second), "tick 2\n");
  EXPECT_THROW(host::serve::save_recorded_script((folder / "missing").string(), "tick\n", when), std::runtime_error);
  fs::remove_all(folder);
}

}  // namespace
