// Every write, sync, close and rename of an edit, a save from the page and a
// picture made to fail in turn, as a full disk or a failing device would:
// after each, the file on disk is the old one or the new one whole, no
// temporary file is left, a backup is the file as it was, and the message
// names the file.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "util/output_file.h"
#include "scratch_folder.h"
#include "serve/live_panel.h"

namespace host {
namespace {

using test_support::slurp;
using test_support::spit;

constexpr const char* kPanel =
    "[Window00]\r\n"
    "size_mm=120,60\r\n"
    "gauge00=switchbank!battery, 10, 10, 40   // the master switch\r\n"
    "gauge01=switchbank!avionics, 60, 10, 40\r\n";

// Makes the Nth file step from now fail with EIO, and counts the steps.
class FailingStep {
 public:
  explicit FailingStep(int failing) {
    set_file_step_hook([this, failing](FileStep step, const std::string&) {
      if (++seen_ != failing) return 0;
      failed_ = step;
      return EIO;
    });
  }
  ~FailingStep() { set_file_step_hook(nullptr); }
  int seen() const { return seen_; }
  FileStep failed() const { return failed_; }

 private:
  std::atomic<int> seen_ = 0;
  FileStep failed_ = FileStep::Write;
};

// What one attempt did: nothing when it succeeded, else what it said.
using Attempt = std::function<std::optional<std::string>()>;

// Runs `attempt` with its first step failing, then its second, and so on,
// until it passes every step; `check(failed)` looks at the disk after each.
// Every kind of step is failed at least once.
void fail_every_step(const std::function<void()>& reset, const Attempt& attempt,
                     const std::function<void(bool failed)>& check, const std::string& named) {
  std::set<FileStep> failed_kinds;
  for (int failing = 1; failing < 1000; ++failing) {
    SCOPED_TRACE("file step " + std::to_string(failing) + " failing");
    reset();
    std::optional<std::string> said;
    int seen = 0;
    FileStep kind;
    {
      FailingStep failure(failing);
      said = attempt();
      seen = failure.seen();
      kind = failure.failed();
    }
    if (seen < failing) {
      EXPECT_EQ(said, std::nullopt) << "every step went ahead";
      check(false);
      EXPECT_EQ(failed_kinds.size(), 4u) << "writes, syncs, closes and renames each failed";
      return;
    }
    failed_kinds.insert(kind);
    EXPECT_NE(said.value_or("").find(named), std::string::npos) << said.value_or("(reported as done)");
    EXPECT_NE(said.value_or("").find(std::strerror(EIO)), std::string::npos) << said.value_or("");
    check(true);
  }
  ADD_FAILURE() << "never passed";
}

// The folder holds exactly `names` and, when `backup` is given, a backup
// holding `backup` or no backup.
void expect_files(const test_support::ScratchFolder& folder, std::vector<std::string> names,
                  const std::string& backup_name = "", const std::string& backup = "", bool backup_needed = false) {
  std::vector<std::string> found = folder.names();
  if (!backup_name.empty()) {
    const auto at = std::find(found.begin(), found.end(), backup_name);
    if (at != found.end()) {
      EXPECT_EQ(slurp(folder / backup_name), backup) << "the backup is the file as it was";
      found.erase(at);
    } else {
      EXPECT_FALSE(backup_needed) << "no backup";
    }
  }
  EXPECT_EQ(found, names) << "no temporary file left";
}

TEST(WriteFailures, AnEditIsWrittenWholeOrNotAtAll) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  std::string edited;
  fail_every_step(
      [&] {
        std::filesystem::remove(folder / "panel.cfg.bak");
        spit(path, kPanel);
      },
      [&]() -> std::optional<std::string> {
        std::ostringstream out, err;
        const int status = cli::main({"edit", path, "--backup", "--window", "0", "gauge01=switchbank!avionics, 70, 10"}, out, err);
        if (status == 0) return std::nullopt;
        EXPECT_EQ(status, 2);
        return err.str();
      },
      [&](bool failed) {
        const std::string now = slurp(path);
        if (failed) {
          EXPECT_EQ(now, kPanel);
        } else {
          EXPECT_NE(now.find("gauge01=switchbank!avionics, 70, 10\r\n"), std::string::npos) << now;
        }
        expect_files(folder, {"panel.cfg"}, "panel.cfg.bak", kPanel, !failed);
      },
      path);
}

TEST(WriteFailures, ASaveFromThePageIsWrittenWholeOrNotAtAll) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  spit(path, kPanel);
  std::ostringstream warnings;
  serve::LivePanelOptions options;
  options.watch_period = std::chrono::milliseconds(0);
  serve::LivePanel panel(GAUGES_DIR, path, false, warnings, options);
  panel.edit({GaugeEdit::Kind::Set, 0, 1, {"switchbank", "avionics", 70, 10, 40, {}, ""}}, std::nullopt);
  fail_every_step(
      [] {},  // a refused save leaves the edits to save again
      [&]() -> std::optional<std::string> {
        try {
          panel.save();
          return std::nullopt;
        } catch (const serve::EditRefused& refused) {
          return refused.message;
        }
      },
      [&](bool failed) {
        const std::string now = slurp(path);
        if (failed) {
          EXPECT_EQ(now, kPanel);
        } else {
          EXPECT_NE(now.find("gauge01=switchbank!avionics, 70, 10, 40\r\n"), std::string::npos) << now;
        }
        EXPECT_EQ(panel.status().modified, failed);
        expect_files(folder, {"panel.cfg"}, "panel.cfg.bak", kPanel, !failed);
      },
      path);
}

// By render --out, and by a script's render.
TEST(WriteFailures, APictureIsWrittenWholeOrNotAtAll) {
  test_support::ScratchFolder panel_folder, folder;
  const std::string panel = (panel_folder / "panel.cfg").string(), script = (panel_folder / "pictures.panel").string();
  const std::string picture = (folder / "panel.png").string();
  spit(panel, kPanel);
  spit(script, "gauges " + std::string(GAUGES_DIR) + "\nplace switchbank!battery\nrender " + picture + "\n");
  const std::vector<std::string> ways[] = {
      {"render", "--gauges", GAUGES_DIR, "--panel", panel, "--ticks", "1", "--out", picture},
      {"run", script},
  };
  const std::string previous = "the previous picture";
  for (const std::vector<std::string>& way : ways) {
    SCOPED_TRACE(way[0]);
    fail_every_step(
        [&] { spit(picture, previous); },
        [&]() -> std::optional<std::string> {
          std::ostringstream out, err;
          const int status = cli::main(way, out, err);
          if (status == 0) return std::nullopt;
          EXPECT_EQ(status, 2);
          if (way[0] == "run") {
            EXPECT_NE(err.str().find(script + ":3: "), std::string::npos) << err.str();
          }
          return err.str();
        },
        [&](bool failed) {
          const std::string now = slurp(picture);
          if (failed) {
            EXPECT_EQ(now, previous);
          } else {
            EXPECT_TRUE(now.starts_with("\x89PNG\r\n\x1a\n"));
          }
          expect_files(folder, {"panel.png"});
        },
        picture);
  }
}

}  // namespace
}  // namespace host
