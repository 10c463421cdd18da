// Text that comes from outside files: read with a bound whatever the path
// names, split into script words, and put into messages with its
// non-printing bytes escaped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "util/file_reading.h"
#include "util/printable.h"
#include "scratch_folder.h"
#include "script/script_lexer.h"

namespace {

// A folder per test process under the system temp directory, made on construction and removed with
// all its contents on destruction; the process id in its name keeps test processes run side by
// side apart.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("outside_text_" + std::to_string(getpid()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name, const std::string& text) const {
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

// Returns the text of the FileReadError a read throws, or "(no error)" when the read returns, so
// both outcomes compare as strings; any other exception passes through.
std::string message_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const host::FileReadError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(BoundedFile, ReadsUpToTheBoundAndRefusesPastIt) {
  const TempDir dir;
  // The bound is inclusive: exactly 64 bytes reads whole, while the 65-byte file below is refused.
  const std::string small = dir.file("small.cfg", "[Window00]\n"), at_bound = dir.file("at_bound.cfg", std::string(64, 'x'));
  EXPECT_EQ(host::read_bounded_file(small, 64, "a panel file"), "[Window00]\n");
  EXPECT_EQ(host::read_bounded_file(at_bound, 64, "a panel file").size(), 64u);
  EXPECT_EQ(host::read_bounded_file(dir.file("empty.cfg", ""), 64, "a panel file"), "");

  const std::string past = dir.file("past.cfg", std::string(65, 'x'));
  EXPECT_EQ(message_of([&] { host::read_bounded_file(past, 64, "a panel file"); }),
            past + ": larger than a panel file may be (at most 64 bytes)");
}

// Scripts may come from devices and pipes, which give no size up front: the
// bound holds while reading.
TEST(BoundedFile, EndlessAndNonRegularFilesStopAtTheBound) {
  using host::FileKinds;
  // 1 << 20 is 1048576 bytes, shown as 1 MB; /dev/zero never reaches end of file, so only a bound
  // counted while reading stops it, and AnyReadable lets the device through.
  EXPECT_EQ(message_of([] { host::read_bounded_file("/dev/zero", 1 << 20, "a script", FileKinds::AnyReadable); }),
            "/dev/zero: larger than a script may be (at most 1 MB)");
  EXPECT_EQ(host::read_bounded_file("/dev/null", 16, "a script", FileKinds::AnyReadable), "");

  const TempDir dir;
  const std::string fifo = (dir.path / "pipe.panel").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to write blocks until a reader opens it, so the writer needs its own thread;
  // its stream closes after the line, which gives the reader end of file.
  std::thread writer([&] { std::ofstream(fifo) << "tick\n"; });
  EXPECT_EQ(host::read_bounded_file(fifo, 16, "a script", FileKinds::AnyReadable), "tick\n");
  writer.join();
}

// Files read again and again (panel, aircraft, backgrounds) are regular files
// or refused: a named pipe at once, without waiting for a writer.
TEST(BoundedFile, OnlyARegularFileWhereNothingElseWillDo) {
  EXPECT_EQ(message_of([] { host::read_bounded_file("/dev/zero", 1 << 20, "a panel file"); }),
            "/dev/zero: cannot open: it is a device, not a regular file");
  const TempDir dir;
  const std::string fifo = (dir.path / "pipe.cfg").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Runs in a child process so that a read which waits on the pipe, where no writer ever comes, is
  // ended by SIGALRM instead of hanging the test run.
  const int status = test_support::in_child(
      [&] {
        const std::string message = message_of([&] { host::read_bounded_file(fifo, 16, "a panel file"); });
        return message == fifo + ": cannot open: it is a named pipe, not a regular file" ? 0 : 1;
      },
      5);
  EXPECT_EQ(status, 0) << "refused (0), another message (1), or waited (" << -SIGALRM << ")";
}

TEST(BoundedFile, SaysWhyAFileCannotBeOpened) {
  const TempDir dir;
  // The NUL case is built with an explicit length of 10 so the byte stays in the string; only the
  // tail of each message is matched, since the first two begin with the temporary path.
  const struct {
    std::string path, message;
  } cases[] = {
      {(dir.path / "nosuch.cfg").string(), ": cannot open: No such file or directory"},
      {dir.path.string(), ": cannot open: it is a directory"},
      {std::string("pan\0el.cfg", 10), "pan\\x00el.cfg: cannot open: the name holds a NUL byte"},
  };
  for (const auto& c : cases) {
    const std::string message = message_of([&] { host::read_bounded_file(c.path, 64, "a panel file"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// Control bytes, DEL, C1 controls and any byte outside well-formed UTF-8 (overlong forms,
// surrogates, cut-short sequences, 0xFF) become \xHH with upper-case hex; valid multi-byte text
// and a plain backslash stay as they are.
TEST(Printable, EscapesWhatATerminalWouldNotShow) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"lubepress!oil_pressure", "lubepress!oil_pressure"},
      {std::string("lube\0press", 10), "lube\\x00press"},
      {"a\tb\nc\x1b[31m\x7f", "a\\x09b\\x0Ac\\x1B[31m\\x7F"},
      {"\xC3\x9C" "berkopf 20\xC2\xB0", "\xC3\x9C" "berkopf 20\xC2\xB0"},  // valid UTF-8 stays
      {"\xF0\x9F\x9B\xA9", "\xF0\x9F\x9B\xA9"},
      {"\xC2\x85", "\\xC2\\x85"},                           // a C1 control
      {"\xC0\xAF \xED\xA0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},  // overlong, surrogate
      {"\xE2\x82", "\\xE2\\x82"},                           // cut short
      {"\xFF", "\\xFF"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::printable(c.text), c.shown);
    // The escapes are printable ASCII and a backslash is kept, so a second pass finds nothing to
    // change.
    EXPECT_EQ(host::printable(host::printable(c.text)), c.shown) << "escaping twice changes nothing";
  }
}

TEST(ScriptWords, HashStartsACommentOnlyAtTheStartOfALineOrAfterABlank) {
  using Words = std::vector<std::string>;
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"click tankgauges!Left#2 10 10", {"click", "tankgauges!Left#2", "10", "10"}},
      {"expect reading lubepress!oil_pressure#2 1 80  # the second", {"expect", "reading", "lubepress!oil_pressure#2", "1", "80"}},
      {"# a comment", {}},
      {"tick 4\t# after a tab", {"tick", "4"}},
      {"tick 4 #", {"tick", "4"}},
      {"print a#b #c", {"print", "a#b"}},
      {"print \"x # y\" #z", {"print", "x # y"}},
      {"print #\"unclosed", {"print"}},
  };
  for (const auto& c : cases) {
    Words words;
    // Only each word's text is compared, and quotes are dropped from it; a # inside quotes or
    // after a non-blank stays in the word, and a comment starting before an unclosed quote hides
    // that quote from the lexer.
    for (const host::script::Word& w : host::script::split_words(c.line)) words.push_back(w.text);
    EXPECT_EQ(words, c.words) << c.line;
  }
  // Straight after a closing quote a # is no blank's: the word runs on.
  EXPECT_THROW(host::script::split_words("print \"text\"#2"), host::script::SyntaxError);
}

}  // namespace
