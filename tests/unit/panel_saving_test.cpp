// Saving a panel file while other programs and other saves are at it: saves
// take turns, a save killed part way leaves nothing that stays, and only
// files the reader would take again are written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sstream>

#include "cli/cli.h"
#include "util/output_file.h"
#include "panel/panel_config.h"
#include "panel/panel_writer.h"
#include "scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using test_support::slurp;
using test_support::spit;

std::string fixture(const std::string& name) { return slurp(fs::path(TEST_DATA_DIR) / "panels" / name); }

GaugeEdit set(int window, int number, int x) {
  return {GaugeEdit::Kind::Set, window, number, {"switchbank", "battery", x, 0, {}, {}, ""}};
}

// panelhost edit PANEL ARGS...: the exit status, with what it wrote to stderr.
int edit(const std::string& panel, std::vector<std::string> args, std::string* said = nullptr) {
  args.insert(args.begin(), {"edit", panel});
  std::ostringstream out, err;
  const int status = cli::main(args, out, err);
  if (said) *said = err.str();
  return status;
}

// The hook, for one test.
class StepHook {
 public:
  explicit StepHook(FileStepHook hook) { set_file_step_hook(std::move(hook)); }
  ~StepHook() { set_file_step_hook(nullptr); }
};

// Edits of one file by many panelhost processes at once: each saves its
// line, made to the file as the others left it, and no line is lost.
TEST(PanelSaving, EditsRunAtOnceAllSaveAndLoseNothing) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  spit(path, fixture("author_lf.cfg"));
  constexpr int kEditors = 20;
  std::vector<pid_t> editors;
  for (int i = 0; i < kEditors; ++i) {
    editors.push_back(test_support::start_child([&, i] {
      return edit(path, {"--window", "2", "gauge" + std::to_string(10 + i) + "=switchbank!battery, " + std::to_string(i) + ", 0"});
    }));
  }
  std::vector<int> saved;
  for (int i = 0; i < kEditors; ++i) {
    const int status = test_support::wait_for_child(editors[size_t(i)]);
    EXPECT_EQ(status, 0) << "editor " << i;
    if (status == 0) saved.push_back(10 + i);
  }
  const PanelConfig read = parse_panel_config(slurp(path), path);
  ASSERT_GT(read.windows.size(), 2u);
  for (const int number : saved) {
    const auto& gauges = read.windows[2].gauges;
    EXPECT_TRUE(std::any_of(gauges.begin(), gauges.end(), [&](const GaugePlacement& g) { return g.number == number; }))
        << "gauge" << number << " was saved and is gone";
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"panel.cfg"});
}

// Two documents of one file save at the same moment: the one that comes
// second finds the file changed and is refused.
TEST(PanelSaving, OfTwoDocumentsSavingAtOnceTheSecondIsRefused) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  spit(path, fixture("author_lf.cfg"));
  PanelDocument first = PanelDocument::load(path), second = PanelDocument::load(path);
  first.apply(std::vector{set(2, 10, 1)});
  second.apply(std::vector{set(2, 11, 2)});
  const auto saving = [](PanelDocument& document) {
    try {
      document.save();
      return std::string();
    } catch (const PanelError& e) {
      return std::string(e.what());
    }
  };
  // The second save starts while the first is about to rename its file into place.
  const std::thread::id first_thread = std::this_thread::get_id();
  std::future<std::string> second_saved;
  bool second_done_meanwhile = false;
  {
    const StepHook hook([&](FileStep step, const std::string&) {
      if (std::this_thread::get_id() == first_thread && step == FileStep::Rename && !second_saved.valid()) {
        second_saved = std::async(std::launch::async, [&] { return saving(second); });
        second_done_meanwhile = second_saved.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
      }
      return 0;
    });
    EXPECT_EQ(saving(first), "");
    ASSERT_TRUE(second_saved.valid());
    const std::string refused = second_saved.get();
    EXPECT_FALSE(second_done_meanwhile) << "the second save did not wait";
    EXPECT_NE(refused.find("changed on disk since it was loaded; not saved"), std::string::npos) << refused;
  }
  EXPECT_EQ(slurp(path), first.text());
}

// A save killed part way leaves its temporary file; the next save of that
// file removes it, and nothing that is not ours or is being written.
TEST(PanelSaving, ASaveRemovesWhatAKilledSaveLeft) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  const std::string original = fixture("author_lf.cfg");
  spit(path, original);
  const int killed = test_support::in_child([&] {
    set_file_step_hook([](FileStep step, const std::string&) { return step == FileStep::Rename ? raise(SIGKILL) : 0; });
    return edit(path, {"--window", "2", "gauge01=switchbank!battery, 1, 0"});
  });
  ASSERT_EQ(killed, -SIGKILL);
  EXPECT_EQ(slurp(path), original);
  std::vector<std::string> names = folder.names();
  ASSERT_EQ(names.size(), 2u) << "the killed save left its temporary file";
  EXPECT_TRUE(names[0].starts_with(".panel.cfg.")) << names[0];

  spit(folder / ".panel.cfg.mine", "an author's own file");
  std::optional<OutputFile> being_written(std::in_place, path);  // another save's file, not yet renamed
  ASSERT_EQ(edit(path, {"--window", "2", "gauge01=switchbank!battery, 1, 0"}), 0);
  std::vector<std::string> left = folder.names();
  EXPECT_EQ(left.size(), 3u) << "panel.cfg, the author's file and the one being written";
  EXPECT_TRUE(std::find(left.begin(), left.end(), ".panel.cfg.mine") != left.end());
  being_written.reset();
  EXPECT_EQ(folder.names(), (std::vector<std::string>{".panel.cfg.mine", "panel.cfg"}));
}

// The backup is kept only by a save that goes ahead, and beside the file
// the save replaces.
TEST(PanelSaving, TheBackupIsKeptOnlyWhenTheSaveGoesAheadBesideTheFileWritten) {
  test_support::ScratchFolder folder;
  const std::string path = (folder / "panel.cfg").string();
  const std::string original = fixture("author_lf.cfg");
  spit(path, original);
  PanelDocument document = PanelDocument::load(path);
  document.apply(std::vector{set(2, 10, 1)});
  const std::string theirs = original + "; added by a text editor while the save wrote\n";
  {
    // Another program, one that takes no lock, writes the file while the save writes its own.
    const StepHook hook([&](FileStep step, const std::string& written) {
      if (step == FileStep::Write && written == path) spit(path, theirs);
      return 0;
    });
    EXPECT_THROW(document.save({.keep_backup = true}), PanelFileChanged);
  }
  EXPECT_EQ(slurp(path), theirs);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"panel.cfg"}) << "no backup of a save refused";

  fs::create_directory(folder / "shared");
  const std::string target = (folder / "shared" / "panel.cfg").string();
  spit(target, original);
  fs::remove(path);
  fs::create_symlink(target, path);
  PanelDocument linked = PanelDocument::load(path);
  linked.apply(std::vector{set(2, 10, 1)});
  EXPECT_EQ(linked.save({.keep_backup = true}), target + ".bak");
  EXPECT_EQ(slurp(target + ".bak"), original);
  EXPECT_EQ(slurp(target), linked.text());
  EXPECT_FALSE(fs::exists(folder / "panel.cfg.bak"));
  EXPECT_TRUE(fs::is_symlink(path));
}

// edit refuses, with the file as it was: a named pipe (at once, without
// waiting for a writer), and an edit that would make the file larger than
// the reader takes.
TEST(PanelSaving, EditRefusesWhatItCouldNotReadBack) {
  test_support::ScratchFolder folder;
  const std::string pipe = (folder / "pipe.cfg").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int status = test_support::in_child(
      [&] {
        std::string said;
        const int status = edit(pipe, {"--window", "0", "gauge00="}, &said);
        spit(folder / "said.txt", said);
        return status;
      },
      5);
  EXPECT_EQ(status, 2) << "a named pipe as panel file";
  EXPECT_NE(slurp(folder / "said.txt").find(pipe + ": cannot open: it is a named pipe"), std::string::npos)
      << slurp(folder / "said.txt");

  const std::string path = (folder / "panel.cfg").string();
  std::string full = fixture("author_lf.cfg");
  while (full.size() + 40 < kMaxPanelFileBytes) full += "; " + std::string(std::min<size_t>(200, kMaxPanelFileBytes - full.size() - 40), 'x') + "\n";
  spit(path, full);
  std::string said;
  EXPECT_EQ(edit(path, {"--window", "2", "gauge01=switchbank!battery, 1, 0, 20, 20, a parameter that passes the bound"}, &said), 2);
  EXPECT_NE(said.find("larger than a panel file may be (at most 4 MB)"), std::string::npos) << said;
  EXPECT_EQ(slurp(path), full);
  EXPECT_EQ(edit(path, {"--window", "2", "gauge00=switchbank!battery, 1, 0"}), 0) << "an edit within the bound";
}

// A new file gets the permissions the umask allows at the time it is made;
// a replaced one keeps its own.
TEST(PanelSaving, FilesHaveThePermissionsTheUmaskAllows) {
  test_support::ScratchFolder folder;
  const auto written_with = [&](mode_t mask, const char* name) {
    const mode_t before = umask(mask);
    write_file((folder / name).string(), "x");
    umask(before);
    struct stat status{};
    stat((folder / name).c_str(), &status);
    return status.st_mode & 0777;
  };
  EXPECT_EQ(written_with(077, "private.txt"), 0600u);
  EXPECT_EQ(written_with(022, "shared.txt"), 0644u);
  ASSERT_EQ(chmod((folder / "private.txt").c_str(), 0640), 0);
  EXPECT_EQ(written_with(077, "private.txt"), 0640u) << "a replaced file keeps its permissions";
}

}  // namespace
}  // namespace host
