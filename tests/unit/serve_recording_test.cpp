// A session recorded in the live panel replays with `panelhost run`: the
// script's updates are the clock's, counted exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "aircraft_folder.h"
#include "panel/aircraft_folder.h"
#include "runtime/session.h"
#include "script/script_lexer.h"
#include "script/script_runner.h"
#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "serve/session_recorder.h"
#include "serve_client.h"

namespace {

namespace fs = std::filesystem;

// Read in binary so a saved script is compared byte for byte, line endings included.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the live panel on its own clock against a copy of the demo aircraft, so the recorded
// scripts land in a folder the test owns.
class ServeRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is saved beside the panel file: a copy of the demo aircraft's folder.
    folder_ = fs::path(testing::TempDir()) / ("serve_recording_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    // The aircraft folder is the panel file's grandparent, i.e. the folder above panel/. Copying
    // it whole lets the script refer to ../aircraft.cfg.
    fs::copy(fs::path(DEMO_PANEL).parent_path().parent_path(), folder_, fs::copy_options::recursive);
    std::ostringstream warnings;
    panel_ = std::make_unique<host::serve::LivePanel>(GAUGES_DIR, (folder_ / "panel" / "panel.cfg").string(), false, warnings);
    ASSERT_TRUE(panel_->set_window_visible(1, true));  // the switches
    // From here on the clock updates the panel by itself, and wait_ticks only watches the count.
    panel_->start();
  }
  void TearDown() override {
    // The panel goes first so nothing is still writing into the folder when it is removed.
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
    // The count is relative to the ticks at the call. For example, with ticks() at 40 and count 3,
    // the loop returns once ticks() reaches 43, polling every 5 ms.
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
    // Stopping is one-way for this fixture: a test replays only after it has finished driving the
    // live panel.
    panel_->stop();
    std::ostringstream out, err;
    host::script::RunOptions options;
    options.gauges_dir = GAUGES_DIR;
    // Setting gauges_given mirrors passing --gauges on the command line, so the build's gauges are
    // used.
    options.gauges_given = true;
    host::script::RunSummary summary = host::script::run_scripts({path}, options, out, err);
    errors = err.str();
    return summary;
  }

  fs::path folder_;
  std::unique_ptr<host::serve::LivePanel> panel_;
};

// Drives the live clock through a click before Record, two clicks, a press held for 20 updates and
// a hover. The script must then replay clean, and an edit that changes the end state must fail its
// checks.
TEST_F(ServeRecording, ARecordedStartReplaysAndItsChecksCatchAChange) {
  click("switchbank!battery", 20, 45);  // before Record: the script must replay it too
  ASSERT_TRUE(wait_ticks(3));
  ASSERT_TRUE(panel_->start_recording());
  EXPECT_TRUE(panel_->recording());
  ASSERT_TRUE(wait_ticks(2));
  click("ignitionkeys!engine1", 20, 130);  // both magnetos on
  ASSERT_TRUE(wait_ticks(1));
  click("ignitionkeys!engine1", 60, 130);
  ASSERT_TRUE(wait_ticks(2));
  const auto [sx, sy] = at("ignitionkeys!engine1", 40, 40);
  // A press held across updates must come out as a hold line, not a click. The release after 20
  // updates ends it.
  ASSERT_TRUE(panel_->press(sx, sy).answered);
  ASSERT_TRUE(wait_ticks(20));
  panel_->release();
  ASSERT_TRUE(wait_ticks(10));
  const auto [hx, hy] = at("tankgauges!Left Tip", 50, 50);
  // The hover must land on the tank gauge, so the script ends with a tooltip check.
  EXPECT_EQ(panel_->hover(hx, hy).gauge, "tankgauges!Left Tip");
  // value() throws if the panel had nothing to stop, which would end the test here.
  const host::serve::RecordedScript recorded = panel_->stop_recording().value();
  EXPECT_FALSE(panel_->recording());

  // The script is saved beside panel.cfg under a name built from eight and then six digits.
  ASSERT_EQ(fs::path(recorded.path).parent_path(), folder_ / "panel");
  EXPECT_TRUE(std::regex_match(fs::path(recorded.path).filename().string(), std::regex(R"(recorded-\d{8}-\d{6}\.panel)")))
      << recorded.path;
  // The text returned and the file written must be the same bytes.
  EXPECT_EQ(read(recorded.path), recorded.text);
  EXPECT_TRUE(recorded.caveat.empty());
  // Each fragment is searched for on its own. Together they cover the header lines, the click from
  // before Record, the hold, the quoted hover and the three kinds of check.
  for (const char* line : {"\npanel panel.cfg\n", "\naircraft live ../aircraft.cfg\n", "\nclick switchbank!battery ",
                           "\nhold ignitionkeys!engine1 ", "\nhover \"tankgauges!Left Tip\" ", "\nexpect reading tachometer!engine1 ",
                           "\nexpect icon switchbank!battery ", "\nexpect tooltip \"", " 66127:"}) {
    EXPECT_NE(recorded.text.find(line), std::string::npos) << line << " in\n" << recorded.text;
  }

  std::string errors;
  host::script::RunSummary summary = replay(recorded.path, errors);
  EXPECT_FALSE(summary.error) << errors;
  EXPECT_EQ(summary.failed, 0) << errors << recorded.text;
  // More than ten checks passed, so the checks at Stop were actually run, not skipped.
  EXPECT_GT(summary.passed, 10);

  // The battery switched off again before the checks: they must notice.
  std::string changed = recorded.text;
  // The copied click goes just before the checks at Stop. Its tick lets the panel take it in
  // before anything is compared.
  const size_t checks = changed.find("# what the panel showed at Stop");
  ASSERT_NE(checks, std::string::npos);
  const size_t battery = changed.find("click switchbank!battery ");
  // The substring runs from the start of the battery click line through its newline, so it inserts
  // as one whole line.
  const std::string click_again = changed.substr(battery, changed.find('\n', battery) + 1 - battery);
  changed.insert(checks, click_again + "tick\n");
  const fs::path edited = folder_ / "panel" / "edited.panel";
  std::ofstream(edited, std::ios::binary) << changed;
  summary = replay(edited.string(), errors);
  EXPECT_FALSE(summary.error) << errors;
  // With the battery toggled back, at least one check of what the panel showed must fail. This
  // shows the checks can catch a change.
  EXPECT_GT(summary.failed, 0) << changed;
}

TEST(RecordedScriptName, NeverOverwritesAFile) {
  const fs::path folder = fs::path(testing::TempDir()) / ("recorded_names_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The same fixed time for both saves means both would get the same time-based name. The second
  // file must still be kept apart from the first.
  const std::time_t when = 1700000000;
  const std::string first = host::serve::save_recorded_script(folder.string(), "tick 1\n", when);
  const std::string second = host::serve::save_recorded_script(folder.string(), "tick 2\n", when);
  EXPECT_NE(first, second);
  EXPECT_EQ(read(first), "tick 1\n");
  EXPECT_EQ(read(second), "tick 2\n");
  // A folder that does not exist makes the save throw instead of creating the folder.
  EXPECT_THROW(host::serve::save_recorded_script((folder / "missing").string(), "tick\n", when), std::runtime_error);
  fs::remove_all(folder);
}

// ---- replays that must end where the live panel did -------------------------------------

// What a panel holds and shows, written out so that two can be compared line
// by line: the numbered tokens, the named variables, every gauge's needles
// and icons, the windows open and the tooltip.
std::string describe(host::Session& session) {
  using host::script::format_real;
  // The fixed id ranges (1024 tokens, 512 named variables) and the fixed order mean two sessions
  // in the same state produce equal text.
  std::ostringstream out;
  host::PanelHost& host = session.host();
  for (uint32_t id = 0; id < 1024; ++id) {
    // Only non-zero values are written. signbit also keeps -0.0, which compares equal to 0 but is
    // still a distinct state; named variables below drop it.
    if (const double value = host.tokens().get(id); value != 0 || std::signbit(value)) out << "token " << id << " " << format_real(value) << "\n";
  }
  for (uint32_t id = 0; id < 512; ++id) {
    if (const double value = host.named().get(id); value != 0) out << "named #" << id << " " << format_real(value) << "\n";
  }
  // Elements are listed by their index within the gauge. A needle without a reading prints "-"
  // together with its angle.
  for (const auto& gauge : host.instances()) {
    out << host::serve::gauge_name(*gauge) << ":";
    for (size_t depth = 0; depth < gauge->elements.size(); ++depth) {
      const host::ElementState& e = gauge->elements[depth];
      if (e.view.needle()) {
        out << " " << depth << " reads " << (e.has_reading ? format_real(e.reading) : "-") << " at " << format_real(e.angle);
      } else if (e.view.icon()) {
        out << " " << depth << " shows " << e.icon_index;
      }
    }
    out << "\n";
  }
  // The windows line is written only when the session has a panel, so a session without one still
  // produces a comparable description.
  if (session.panel()) {
    out << "windows shown:";
    for (const host::PanelWindow& w : session.panel()->windows) {
      if (session.window_visible(size_t(w.index))) out << " " << w.index;
    }
    out << "\n";
  }
  out << "tooltip \"" << host.tooltip().text << "\"\n";
  return out.str();
}

// The newest runs of equal events, newest first, as the live panel lists them.
std::string newest_event_runs(const std::vector<host::KeyEvent>& events, size_t most) {
  // Consecutive equal events collapse into one counted run. For example, 5:1, 5:1, 7:0 becomes
  // (5:1 x2), (7:0 x1), and with most=1 only "7:0 x1" is written.
  std::vector<std::pair<host::KeyEvent, uint64_t>> runs;
  for (const host::KeyEvent& e : events) {
    if (!runs.empty() && runs.back().first == e) {
      ++runs.back().second;
    } else {
      runs.push_back({e, 1});
    }
  }
  std::string text;
  for (size_t i = 0; i < runs.size() && i < most; ++i) {
    const auto& [e, count] = runs[runs.size() - 1 - i];
    text += std::to_string(e.id) + ":" + std::to_string(e.value) + " x" + std::to_string(count) + "\n";
  }
  return text;
}

// The live panel's list already carries counts and is written in the same format, so it compares
// directly with newest_event_runs.
std::string live_event_runs(host::serve::LivePanel& panel) {
  std::string text;
  for (const host::serve::LoggedEvent& e : panel.recent_events()) {
    text += std::to_string(e.event.id) + ":" + std::to_string(e.event.value) + " x" + std::to_string(e.count) + "\n";
  }
  return text;
}

// Holds what a replay reports together with the state and event runs that its finished callback
// captured.
struct Replayed {
  host::script::RunSummary summary;
  std::string errors, state, events;
};

// A recorded script run as `panelhost run --gauges GAUGES` runs it (with no
// --gauges when `gauges` is empty), and the state it ended in.
Replayed replay_script(const std::string& path, const std::string& gauges = GAUGES_DIR) {
  Replayed replayed;
  host::script::RunOptions options;
  // An empty argument points gauges_dir at a folder that does not exist and clears gauges_given.
  // The script then has to find its gauges through its own gauges line.
  options.gauges_dir = gauges.empty() ? "/nonexistent-gauges" : gauges;
  options.gauges_given = !gauges.empty();
  // The callback runs once the script has finished, so state and events describe where the replay
  // ended.
  options.finished = [&](const std::string&, host::Session& session) {
    replayed.state = describe(session);
    replayed.events = newest_event_runs(session.host().events(), host::serve::LivePanel::kLoggedEvents);
  };
  std::ostringstream out, err;
  replayed.summary = host::script::run_scripts({path}, options, out, err);
  replayed.errors = err.str();
  return replayed;
}

// An aircraft of our own, small enough to load hundreds of times: one
// engine, two tanks, and an electrical popup with an ident.
class Kite {
 public:
  // The folder is per process, like the fixture's. The files are written with CRLF line endings,
  // so the panel must be read through them.
  Kite() : root_(fs::path(testing::TempDir()) / ("kite_" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "panel");
    std::ofstream(root_ / "aircraft.cfg", std::ios::binary) << "[fltsim.0]\r\n"
                                                               "title=Kite 2\r\n"
                                                               "sim=Kite2\r\n"
                                                               "panel=\r\n"
                                                               "\r\n"
                                                               "[GeneralEngineData]\r\n"
                                                               "engine_type = 0\r\n"
                                                               "Engine.0 = -3.10, 0.00, 0.00\r\n"
                                                               "\r\n"
                                                               "[fuel]\r\n"
                                                               "LeftMain = -3.0, -7.0, 1.0, 22.0, 0.5\r\n"
                                                               "RightMain = -3.0, 7.0, 1.0, 22.0, 0.5\r\n";
    std::ofstream(root_ / "panel" / "panel.cfg", std::ios::binary)
        << "// Kite 2: the main panel and the electrical popup\r\n"
           "[Window Titles]\r\n"
           "Window00=Main Panel\r\n"
           "Window01=Electrical\r\n"
           "\r\n"
           "[Window00]\r\n"
           "size_mm=560,380\r\n"
           "position=7\r\n"
           "visible=1\r\n"
           "ident=MAIN_PANEL\r\n"
           "background_color=30,34,40\r\n"
           "gauge00=tachometer!engine1,      10,  10, 150, 150\r\n"
           "gauge01=lubepress!oil_pressure, 170,  10, 150, 150\r\n"
           "gauge02=tankgauges!Left Main,   330,  10, 100, 100\r\n"
           "gauge03=tankgauges!Right Main,  440,  10, 100, 100\r\n"
           "gauge04=ignitionkeys!engine1,    10, 180,  85, 171\r\n"
           "gauge05=crankpanel!starters,    110, 180, 233, 136\r\n"
           "gauge06=tankvalve!engine1,      360, 180,  85,  85\r\n"
           "gauge07=switchbank!battery,     460, 180,  40,  60\r\n"
           "\r\n"
           "[Window01]\r\n"
           "size_mm=160,90\r\n"
           "position=8\r\n"
           "visible=0\r\n"
           "ident=ELECTRICAL_PANEL\r\n"
           "background_color=60,64,70\r\n"
           "gauge00=switchbank!avionics,     15, 15, 40, 60\r\n"
           "gauge01=switchbank!panel lights, 65, 15, 40, 60\r\n";
  }
  // The aircraft's folder lasts exactly as long as the object does.
  ~Kite() { fs::remove_all(root_); }
  std::string panel() const { return (root_ / "panel" / "panel.cfg").string(); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The live panel with its clock stopped, stepped update by update, so that a
// test says exactly where each action falls.
class SteppedRecording : public ::testing::Test {
 protected:
  // open() is also what AClickShowsAtOnceRecordingOrNot reaches by calling SetUp again: the old
  // panel is dropped first, so each round starts fresh.
  void SetUp() override { open(kite_.panel()); }
  void open(const std::string& panel, host::serve::LivePanelOptions options = {}) {
    panel_.reset();
    std::ostringstream warnings;
    panel_ = std::make_unique<host::serve::LivePanel>(GAUGES_DIR, panel, false, warnings, std::move(options));
    // With an hour's lease, presses in these tests end only by their own release or a click, never
    // by time passing between stepped updates.
    panel_->set_press_lease(std::chrono::hours(1));
  }
  std::pair<double, double> at(const char* gauge, double dx, double dy) {
    for (const host::serve::GaugeInfo& g : panel_->gauges()) {
      if (g.name == gauge) return {g.rect.x + dx, g.rect.y + dy};
    }
    ADD_FAILURE() << gauge << " is not shown";
    return {-1, -1};
  }
  host::serve::PointerResult click(const char* gauge, double dx, double dy, bool right = false) {
    const auto [x, y] = at(gauge, dx, dy);
    return panel_->click(x, y, right);
  }
  host::serve::PointerResult press(const char* gauge, double dx, double dy) {
    const auto [x, y] = at(gauge, dx, dy);
    return panel_->press(x, y);
  }
  host::serve::PointerResult hover(const char* gauge, double dx, double dy) {
    const auto [x, y] = at(gauge, dx, dy);
    return panel_->hover(x, y);
  }
  std::string live_state() {
    return panel_->with_session([](host::Session& session) { return describe(session); });
  }
  // Stops the recording and replays it; the replay must end as the live panel is now.
  host::serve::RecordedScript stop_and_replay(const std::string& gauges = GAUGES_DIR) {
    const std::optional<host::serve::RecordedScript> recorded = panel_->stop_recording();
    if (!recorded) {
      ADD_FAILURE() << "nothing was recorded";
      return {};
    }
    // An empty save_error means the script reached the disk that the replay reads from.
    EXPECT_TRUE(recorded->save_error.empty()) << recorded->save_error;
    const std::string live = live_state(), live_events = live_event_runs(*panel_);
    const Replayed replayed = replay_script(recorded->path, gauges);
    EXPECT_FALSE(replayed.summary.error) << replayed.errors << recorded->text;
    EXPECT_EQ(replayed.summary.failed, 0) << replayed.errors << recorded->text;
    EXPECT_EQ(replayed.state, live) << recorded->text;
    EXPECT_EQ(replayed.events, live_events) << recorded->text;
    return *recorded;
  }

  Kite kite_;
  std::unique_ptr<host::serve::LivePanel> panel_;
};

// The ignition key turned to start (ignitionkeys!engine1) with the battery
// on and both magnetos on: a held press cranks the engine.
constexpr double kStarterX = 40, kStarterY = 40;

// A hover made while a press is held must be placed after the hold line. The replay then hovers
// over the speed reached after 30 updates of cranking.
TEST_F(SteppedRecording, AHoverDuringAHeldPressComesAfterTheHold) {
  ASSERT_TRUE(click("switchbank!battery", 20, 45).answered);
  ASSERT_TRUE(click("ignitionkeys!engine1", 20, 130).answered);
  ASSERT_TRUE(click("ignitionkeys!engine1", 60, 130).answered);
  // The two updates before Record put the battery and magneto clicks into the session's past, not
  // the recording.
  panel_->run_updates(2);
  ASSERT_TRUE(panel_->start_recording());
  ASSERT_TRUE(press("ignitionkeys!engine1", kStarterX, kStarterY).answered);
  panel_->run_updates(30);
  // The tachometer's tooltip says the engine's speed: at the hover, the
  // speed of 30 updates of cranking, not of none.
  EXPECT_EQ(hover("tachometer!engine1", 75, 75).gauge, "tachometer!engine1");
  panel_->run_updates(10);
  panel_->release();
  panel_->run_updates(3);
  const host::serve::RecordedScript recorded = stop_and_replay();
  // Both line starts are found by text, so their positions give the order the script will replay
  // them in.
  const size_t hold = recorded.text.find("\nhold ignitionkeys!engine1 "), hovered = recorded.text.find("\nhover tachometer!engine1 ");
  ASSERT_NE(hold, std::string::npos) << recorded.text;
  ASSERT_NE(hovered, std::string::npos) << recorded.text;
  EXPECT_LT(hold, hovered) << recorded.text;
}

// A click through the API while the starter is held must end the press. renew_press returning
// false afterwards shows the press is gone, as the replay's hold is.
TEST_F(SteppedRecording, AClickDuringAHeldPressLetsGoOfIt) {
  ASSERT_TRUE(panel_->set_window_visible(1, true));  // the avionics switch
  ASSERT_TRUE(click("switchbank!battery", 20, 45).answered);
  ASSERT_TRUE(click("ignitionkeys!engine1", 20, 130).answered);
  ASSERT_TRUE(click("ignitionkeys!engine1", 60, 130).answered);
  ASSERT_TRUE(panel_->start_recording());
  ASSERT_TRUE(press("ignitionkeys!engine1", kStarterX, kStarterY).answered);
  panel_->run_updates(20);
  // A click through the page's API while the button is down: the press ends there, as the script's hold does.
  ASSERT_TRUE(click("switchbank!avionics", 20, 45).answered);
  panel_->run_updates(40);
  EXPECT_FALSE(panel_->renew_press());
  panel_->release();
  stop_and_replay();
}

// A click shows at once, recording or not, by the panel's next update run
// then: never by its gauge updated on its own, which no script can say.
TEST_F(SteppedRecording, AClickShowsAtOnceRecordingOrNot) {
  for (const bool recorded_from_start : {false, true}) {
    SCOPED_TRACE(recorded_from_start ? "clicked while recording" : "clicked before Record");
    // SetUp replaces the panel, so the second round does not start from the first round's switched
    // battery.
    SetUp();
    if (recorded_from_start) {
      ASSERT_TRUE(panel_->start_recording());
    }
    ASSERT_TRUE(click("switchbank!battery", 20, 45).answered);
    if (!recorded_from_start) {
      ASSERT_TRUE(panel_->start_recording());
    }
    const host::serve::RecordedScript recorded = stop_and_replay();
    // In both orders the click is followed directly by one tick line.
    EXPECT_TRUE(std::regex_search(recorded.text, std::regex(R"(\nclick switchbank!battery \d+ \d+\ntick\n)"))) << recorded.text;
  }
}

// The windows open at Record become show lines ahead of everything else. Toggles between the same
// two updates share one tick.
TEST_F(SteppedRecording, WindowsOpenAtRecordAndToggledAreLinesOfTheScript) {
  ASSERT_TRUE(panel_->set_window_visible(1, true));  // before Record: only where it stands at Record counts
  ASSERT_TRUE(panel_->start_recording());
  panel_->run_updates(2);
  ASSERT_TRUE(click("switchbank!avionics", 20, 45).answered);
  panel_->run_updates(1);
  ASSERT_TRUE(panel_->set_window_visible(0, false));
  panel_->run_updates(1);
  ASSERT_TRUE(panel_->set_window_visible(1, false));
  ASSERT_TRUE(panel_->set_window_visible(0, true));
  const host::serve::RecordedScript recorded = stop_and_replay();
  const size_t recorded_from = recorded.text.find("# recorded");
  ASSERT_NE(recorded_from, std::string::npos);
  const std::string part = recorded.text.substr(recorded_from);
  // Both windows are listed as shown at Record, including window 1, which was opened before
  // Record, and then the two stepped updates become tick 2.
  EXPECT_NE(part.find("\nshow window 0\nshow window 1\ntick 2\nclick switchbank!avionics "), std::string::npos) << part;
  // The second hide and the show come with no update between them, so no tick separates them.
  EXPECT_NE(part.find("\nhide window 0\ntick\nhide window 1\nshow window 0\n"), std::string::npos) << part;
}

// A second start is refused while the first recording keeps going. After its Stop, nothing is left
// to stop.
TEST_F(SteppedRecording, ASecondRecordIsRefusedAndTheFirstStopsWhole) {
  ASSERT_TRUE(panel_->start_recording());
  ASSERT_TRUE(click("switchbank!battery", 20, 45).answered);
  panel_->run_updates(3);
  EXPECT_FALSE(panel_->start_recording());  // another page's Record: the running one goes on
  panel_->run_updates(2);
  const host::serve::RecordedScript recorded = stop_and_replay();
  EXPECT_NE(recorded.text.find("\nclick switchbank!battery "), std::string::npos) << recorded.text;
  // A second Stop returns no script rather than an empty one.
  EXPECT_FALSE(panel_->stop_recording());
}

// What the page's Record and Stop answer when another page's recording runs, or ran.
TEST(RecordRoutes, ASecondRecordAndAStopOfNothingAre409sSayingWhy) {
  Kite kite;
  std::ostringstream warnings;
  host::serve::LivePanel panel(GAUGES_DIR, kite.panel(), false, warnings);
  host::serve::PanelServer server(panel);
  const int port = server.start(0);
  panel.start();
  EXPECT_EQ(serve_client::ask(port, "POST", "/api/record/start").status, 200);
  const serve_client::Answer second = serve_client::ask(port, "POST", "/api/record/start");
  EXPECT_EQ(second.status, 409);
  EXPECT_NE(second.body.find("a recording is already running"), std::string::npos) << second.body;
  const serve_client::Answer stopped = serve_client::ask(port, "POST", "/api/record/stop");
  EXPECT_EQ(stopped.status, 200) << stopped.body;
  EXPECT_NE(stopped.body.find("recorded-"), std::string::npos) << stopped.body;
  const serve_client::Answer again = serve_client::ask(port, "POST", "/api/record/stop");
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body.find("nothing is being recorded"), std::string::npos) << again.body;
  panel.stop();
}

// Heron 2's panel folder is an alias of Heron Base's, whose tanks hold twice
// as much: served as Heron 2, recorded as Heron 2, saved in Heron 2's folder.
TEST_F(SteppedRecording, AnAliasedPanelIsRecordedAsServed) {
  test_support::AircraftFolder planes("airplanes");
  // A chain longer than one means the folder named is served through an alias.
  const host::PanelSource source = host::find_panel({(planes.root() / "Heron 2").string(), {}, 0});
  ASSERT_GT(source.chain.size(), 1u) << "an alias";
  host::serve::LivePanelOptions options;
  options.aircraft = source.aircraft_file;
  // The panel is named by the first link in the chain, so the recording is written as served, not
  // as resolved.
  options.panel_named = source.chain.front();
  open(source.panel_file, options);
  ASSERT_TRUE(panel_->start_recording());
  panel_->run_updates(5);
  const host::serve::RecordedScript recorded = stop_and_replay();
  EXPECT_EQ(fs::path(recorded.path).parent_path(), planes.root() / "Heron 2" / "panel");
  // Both paths are relative to the script's own folder, which is Heron 2's panel folder.
  EXPECT_NE(recorded.text.find("\npanel panel.cfg\naircraft live ../aircraft.cfg\n"), std::string::npos) << recorded.text;
  fs::remove(recorded.path);
}

// A recording holds no path of this machine, and a gauges folder only where
// it lies in the aircraft's own tree: the folder moved elsewhere replays as well.
TEST_F(SteppedRecording, ARecordingTravelsWithItsAircraft) {
  test_support::AircraftFolder trainer("trainer");
  // Copies the listed gauges into the trainer's own folder and returns where they went.
  const std::string own_gauges =
      trainer.gauges({"sub/tachometer", "LubePress", "TankGauges", "switchbank", "ignitionkeys", "tankvalve"});
  struct Case {
    const char* name;
    std::string gauges;        // the live panel's
    const char* gauges_line;   // in the script; null: none
  } const cases[] = {{"gauges of the build", GAUGES_DIR, nullptr}, {"gauges in the aircraft's folder", own_gauges, "\ngauges ../Gauges\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh panel per case, on that case's gauges folder.
    panel_.reset();
    std::ostringstream warnings;
    panel_ = std::make_unique<host::serve::LivePanel>(c.gauges, trainer.panel(), false, warnings);
    ASSERT_TRUE(panel_->start_recording());
    for (const host::serve::GaugeInfo& g : panel_->gauges()) {
      // The trainer's main window is drawn smaller than its units: the switch's middle.
      if (g.name == "switchbank!battery") {
        // The click goes to the middle of the drawn rectangle, not to fixed offsets, because of
        // the drawn scale noted above.
        EXPECT_TRUE(panel_->click(g.rect.x + g.rect.width / 2, g.rect.y + g.rect.height / 2, false).answered);
      }
    }
    panel_->run_updates(4);
    const std::optional<host::serve::RecordedScript> recorded = panel_->stop_recording();
    ASSERT_TRUE(recorded);
    std::istringstream lines(recorded->text);
    for (std::string line; std::getline(lines, line);) {
      for (const host::script::Word& word : host::script::split_words(line)) {
        // No word of any line may start with '/', so no absolute path of this machine is written
        // into the script.
        EXPECT_FALSE(word.text.starts_with("/")) << line;
      }
    }
    // The first gauges line, if any, must be exactly the expected one. For build gauges both sides
    // are npos.
    EXPECT_EQ(recorded->text.find("\ngauges "), c.gauges_line ? recorded->text.find(c.gauges_line) : std::string::npos)
        << recorded->text;
    // Moved: the aircraft's folder under another name, the script in it.
    const fs::path moved = trainer.root().parent_path() / (trainer.root().filename().string() + "_moved");
    // The replay runs from the renamed folder. In the own-gauges case it gets no gauges folder of
    // its own, so only the script's relative line can find the gauges.
    fs::rename(trainer.root(), moved);
    const fs::path script = moved / "panel" / fs::path(recorded->path).filename();
    const Replayed replayed = replay_script(script.string(), c.gauges_line ? "" : GAUGES_DIR);
    // Renamed back before removing the script, whose saved path names the original folder.
    fs::rename(moved, trainer.root());
    fs::remove(recorded->path);
    EXPECT_FALSE(replayed.summary.error) << replayed.errors << recorded->text;
    EXPECT_EQ(replayed.summary.failed, 0) << replayed.errors << recorded->text;
    EXPECT_GT(replayed.summary.passed, 5);
  }
}

// ---- the recorder's own bounds ------------------------------------------------------

TEST(SessionRecorderBounds, KeepsNoMoreThanItsLimitRecordingOrNot) {
  host::PanelHost host(GAUGES_DIR);
  // Small limits, so 20000 updates are far more than fit.
  const host::serve::SessionRecorder::Limits limits{.bytes = 4096, .events_per_line = 16};
  struct Case {
    const char* name;
    bool record_first;
    const char* caveat;
    bool checks;  // the script ends with checks of what the panel showed at Stop
  } const cases[] = {
      {"a long session before Record", false, "too long to keep", true},
      {"a long recording", true, "was cut", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::serve::SessionRecorder recorder(limits);
    if (c.record_first) recorder.start_recording({{0, true}});
    // Every update adds a tick and an event, with a click every third update. The byte count must
    // stay within the limit at every step; the break stops repeating the same failure once it is
    // exceeded.
    for (int i = 0; i < 20000; ++i) {
      recorder.tick();
      if (i % 3 == 0) recorder.click("switchbank!battery", 20, 30 + i % 7, false);
      recorder.event({66000u + uint32_t(i % 5), uint32_t(i)});
      EXPECT_LE(recorder.kept_bytes(), limits.bytes);
      if (recorder.kept_bytes() > limits.bytes) break;
    }
    // In this case the long run lies wholly before Record, and a short recorded part follows it.
    if (!c.record_first) {
      recorder.start_recording({{0, true}});
      recorder.tick();
      recorder.click("switchbank!battery", 20, 30, false);
      recorder.event({66001, 1});
    }
    EXPECT_NE(recorder.caveat().find(c.caveat), std::string::npos) << recorder.caveat();
    const std::string script = recorder.finish({}, host);
    // Twice the limit bounds what finish adds on top of the kept lines.
    EXPECT_LT(script.size(), 2 * limits.bytes);
    // The checks at Stop are kept when only the part before Record was cut. They are missing when
    // the recording itself was cut.
    EXPECT_EQ(script.find("# what the panel showed at Stop") != std::string::npos, c.checks) << script;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("expect events")) {
        // Each events line may hold the two words 'expect events' plus at most the per-line limit
        // of events.
        EXPECT_LE(host::script::split_words(line).size(), 2 + limits.events_per_line) << line;
      }
    }
  }
}

// Events are checked in their place, a line for every few, and never within a hold.
TEST(SessionRecorderBounds, EventsAreCheckedWhereTheyWereSent) {
  // With two events per line, the event sent before the press and the three sent during it still
  // share one line. That line comes after the hold, because none may fall inside a hold: four
  // events on a single line. The hold counts 3, one for each tick while pressed.
  host::PanelHost host(GAUGES_DIR);
  host::serve::SessionRecorder recorder({.bytes = 1 << 20, .events_per_line = 2});
  recorder.start_recording({});
  recorder.tick();
  recorder.event({1, 0});
  recorder.press("crankpanel!starters", 40, 40);
  for (uint32_t i = 0; i < 3; ++i) {
    recorder.tick();
    recorder.event({2, i});
  }
  recorder.release();
  recorder.tick();
  recorder.event({3, 0});
  // The gauges folder lies outside the aircraft's tree, so no gauges line is written. The empty
  // aircraft gives a bare 'aircraft live'. The panel is named relative to the script's folder.
  const host::serve::RecordingStart start{.script_folder = "/planes/kite/panel",
                                          .aircraft_folder = "/planes/kite",
                                          .gauges_dir = "/opt/gauges",
                                          .panel_path = "/planes/kite/panel/panel.cfg",
                                          .aircraft = ""};
  EXPECT_EQ(recorder.finish(start, host),
            "# recorded in panelhost serve: from a fresh panel to what it showed at Stop\n"
            "panel panel.cfg\n"
            "aircraft live\n"
            "# before Record was pressed\n"
            "expect events\n"
            "# recorded: the windows open at Record, then what the page did\n"
            "tick\n"
            "hold crankpanel!starters 40 40 3\n"
            "expect events 1:0 2:0 2:1 2:2\n"
            "tick\n"
            "expect events 3:0\n"
            "# what the panel showed at Stop\n");
}

// ---- random sessions ----------------------------------------------------------------

std::optional<uint64_t> number_from_environment(const char* name) {
  // An unset or empty variable gives nullopt. Otherwise strtoull with base 0 also accepts hex (0x)
  // or octal (leading 0), and text that does not parse reads as 0.
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  return std::strtoull(text, nullptr, 0);
}

// Random clicks, holds, hovers, window toggles and updates on a live panel,
// some before Record and the rest recorded; the script replayed must end as
// the live panel did. PANELHOST_RECORDING_SEED and _SESSIONS repeat a run.
TEST(RecordingProperty, RandomSessionsReplayToWhatTheyRecorded) {
  // The seed is printed up front, so even a run that crashes can be repeated.
  const uint64_t first_seed = number_from_environment("PANELHOST_RECORDING_SEED").value_or(std::random_device{}());
  const uint64_t sessions = number_from_environment("PANELHOST_RECORDING_SESSIONS").value_or(200);
  std::cout << "random sessions from seed " << first_seed << "\n";
  Kite kite;
  // How many scripts held each kind of line: a run that exercised nothing would show here.
  std::map<std::string, int> kinds;
  for (uint64_t n = 0; n < sessions; ++n) {
    const uint64_t seed = first_seed + n;
    std::mt19937_64 random(seed);
    // A bound of 0 gives 0 instead of dividing by zero.
    const auto below = [&](uint64_t bound) { return bound ? random() % bound : 0; };
    std::ostringstream warnings, did;
    host::serve::LivePanel panel(GAUGES_DIR, kite.panel(), false, warnings);
    panel.set_press_lease(std::chrono::hours(1));
    // Each session does 4 to 27 actions. record_at is below that count, so every session starts
    // recording at some point.
    const uint64_t actions = 4 + below(24), record_at = below(actions);
    for (uint64_t a = 0; a < actions; ++a) {
      if (a == record_at) {
        ASSERT_TRUE(panel.start_recording());
        did << "Record\n";
      }
      const std::vector<host::serve::GaugeInfo> shown = panel.gauges();
      // When no gauge is shown, the pointer actions are skipped; updates, releases and window
      // toggles still run.
      const host::serve::GaugeInfo* gauge = shown.empty() ? nullptr : &shown[below(shown.size())];
      const double x = gauge ? gauge->rect.x + double(below(uint64_t(gauge->rect.width))) : 0;
      const double y = gauge ? gauge->rect.y + double(below(uint64_t(gauge->rect.height))) : 0;
      // Seven choices, with updates weighted twice because cases 0 and 1 share them.
      switch (below(7)) {
        case 0:
        case 1: {
          const int updates = int(1 + below(6));
          panel.run_updates(updates);
          did << "updates " << updates << "\n";
          break;
        }
        case 2:
          if (!gauge) break;
          // One click in four is a right click.
          panel.click(x, y, below(4) == 0);
          did << "click " << gauge->name << " at " << x << ", " << y << "\n";
          break;
        case 3:
          if (!gauge) break;
          panel.press(x, y);
          did << "press " << gauge->name << " at " << x << ", " << y << "\n";
          break;
        case 4:
          panel.release();
          did << "release\n";
          break;
        case 5:
          if (!gauge) break;
          panel.hover(x, y);
          did << "hover " << gauge->name << " at " << x << ", " << y << "\n";
          break;
        case 6: {
          // Only windows 0 and 1 exist on the kite, so these are the only windows toggled.
          const int window = int(below(2));
          const bool show = below(2) == 0;
          panel.set_window_visible(window, show);
          did << (show ? "show" : "hide") << " window " << window << "\n";
          break;
        }
      }
    }
    const std::optional<host::serve::RecordedScript> recorded = panel.stop_recording();
    ASSERT_TRUE(recorded) << "seed " << seed;
    const std::string live = panel.with_session([](host::Session& session) { return describe(session); });
    const std::string live_events = live_event_runs(panel);
    const Replayed replayed = replay_script(recorded->path);
    fs::remove(recorded->path);
    for (const char* kind : {"\nclick ", "\nrclick ", "\nhold ", "\nhover ", "\nhide window", "\nexpect events "}) {
      // The key drops the leading newline, so the summary prints the kind itself.
      kinds[kind + 1] += recorded->text.find(kind) != std::string::npos;
    }
    // A session counts as the same only if the replay ran without error, failed no check, and
    // ended in the live state and event runs.
    const bool same = !replayed.summary.error && replayed.summary.failed == 0 && replayed.state == live && replayed.events == live_events;
    if (!same) {
      // The message gives the variables that repeat exactly this seed alone, along with what it
      // did. The test returns at the first differing session.
      ADD_FAILURE() << "seed " << seed << " (PANELHOST_RECORDING_SEED=" << seed << " PANELHOST_RECORDING_SESSIONS=1)\n"
                    << "what the session did:\n" << did.str() << "the script:\n" << recorded->text << "the replay said:\n"
                    << replayed.errors << "live:\n" << live << live_events << "replayed:\n" << replayed.state << replayed.events;
      return;
    }
  }
  std::cout << sessions << " sessions replayed; scripts with";
  for (const auto& [kind, count] : kinds) std::cout << " \"" << kind << "\" " << count;
  std::cout << "\n";
}

}  // namespace
