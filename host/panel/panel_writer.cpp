#include "panel/panel_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "util/file_reading.h"
#include "util/output_file.h"
#include "panel/cfg_text.h"

namespace host {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using cfg::is_blank;
using cfg::lower;
using cfg::trim;
using schema::gauge_key;

std::string numbered(const char* pattern, int number) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, number);
  return text;
}

// A window by its NN, a virtual cockpit by kVCockpitSurface + NN (PanelWindow::surface()).
bool is_vcockpit(int surface) { return surface >= kVCockpitSurface; }
bool is_surface(int surface) {
  return (surface >= 0 && surface <= kLastWindowNumber) || (is_vcockpit(surface) && surface <= kVCockpitSurface + kLastVCockpit);
}
std::string window_name(int surface) {
  return is_vcockpit(surface) ? section_name(PanelWindow::Kind::VCockpit, surface - kVCockpitSurface)
                              : section_name(PanelWindow::Kind::Window, surface);
}

// What the reader sees in one line.
struct LineInfo {
  enum class Kind { Other, Header, Key };
  Kind kind = Kind::Other;
  std::optional<int> window;  // a header [WindowNN] or [VCockpitNN], as its surface number
  std::optional<int> gauge;   // a key gaugeNN
  size_t key_begin = 0, value_begin = 0, value_end = 0;  // bytes of the body; the value without its blanks
};

LineInfo classify(std::string_view body, bool first_line) {
  const size_t offset = first_line && body.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  const std::string_view text = body.substr(offset);
  const std::string_view content = cfg::strip_comment(text);
  const std::string_view trimmed = trim(content);
  LineInfo info;
  if (trimmed.empty()) return info;
  if (trimmed.front() == '[') {
    info.kind = LineInfo::Kind::Header;
    if (const size_t close = trimmed.find(']'); close != std::string_view::npos) {
      // A header the reader does not load ([Window1050] is no [VCockpit50]) ends the section before it and opens none.
      const auto section = schema::find_section(lower(trim(trimmed.substr(1, close - 1))));
      if (section && schema::within_numbers(*section)) {
        if (section->spec->section == schema::Section::Window) info.window = section->number;
        if (section->spec->section == schema::Section::VCockpit) info.window = kVCockpitSurface + section->number;
      }
    }
    return info;
  }
  const size_t equals = content.find('=');
  if (equals == std::string_view::npos) return info;
  const std::string key = lower(trim(content.substr(0, equals)));
  if (key.empty()) return info;
  info.kind = LineInfo::Kind::Key;
  if (const auto known = schema::find_key(schema::Section::Window, key); known && known->spec->key == schema::Key::Gauge) {
    info.gauge = known->number;
  }
  info.key_begin = offset + static_cast<size_t>(trimmed.data() - content.data());
  size_t begin = equals + 1, end = content.size();
  while (begin < end && is_blank(content[begin])) ++begin;
  while (end > begin && is_blank(content[end - 1])) --end;
  info.value_begin = offset + begin;
  info.value_end = offset + end;
  return info;
}

// ", " or ",", as the author separates the fields of a gauge line: the
// first five commas, since the parameter after them may hold its own.
std::string_view separator_of(std::string_view value) {
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return ", ";
  for (int field = 0; field < 5 && comma != std::string_view::npos; ++field, comma = value.find(',', comma + 1)) {
    if (value.substr(comma + 1).starts_with(' ')) return ", ";
  }
  return ",";
}

std::string too_large(size_t size) {
  return "would be " + std::to_string(size) + " bytes, larger than a panel file may be (at most " +
         std::to_string(kMaxPanelFileBytes >> 20) + " MB)";
}

std::string read_file(const std::string& path) {
  try {
    return read_bounded_file(path, kMaxPanelFileBytes, "a panel file");
  } catch (const FileReadError& e) {
    throw PanelError(e.what());
  }
}

// An exclusive lock on the file a save replaces, held from its look at the
// file on disk to the rename: every save of that file by panelhost waits for
// it. The lock is taken on the file the path names once it is held, since a
// save that went before renamed a new file over the one it locked.
class SaveLock {
 public:
  SaveLock(const std::string& path, const std::string& shown_path) {
    const auto fail = [&](const std::string& why) {
      if (fd_ >= 0) close(fd_);
      throw PanelError(shown_path + ": " + why + "; not saved");
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (fd_ < 0) fail("cannot open: " + std::string(std::strerror(errno)));
      struct stat locked{}, now{};
      if (fstat(fd_, &locked) != 0 || !S_ISREG(locked.st_mode)) fail("cannot open: it is not a regular file");
      while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) fail("cannot lock: " + std::string(std::strerror(errno)));
        if (std::chrono::steady_clock::now() > until) fail("another program has been saving it for 10 seconds");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (stat(path.c_str(), &now) == 0 && now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) return;
      close(fd_);  // replaced meanwhile: lock the file that is there now
    }
  }
  ~SaveLock() { close(fd_); }  // lets go of the lock
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes `bytes` over `path` through a temporary file beside it, running
// `before_rename` (which may throw to call the write off) just before it
// replaces the file.
void write_atomically(const std::string& path, const std::string& bytes, const std::function<void()>& before_rename) {
  try {
    OutputFile file(path);
    if (!file.write(bytes.data(), bytes.size())) throw PanelError(path + ": cannot write: " + file.why());
    before_rename();
    file.commit();
  } catch (const PanelError&) {
    throw;
  } catch (const std::runtime_error& e) {
    throw PanelError(e.what());
  }
  // The rename itself is durable once the folder is; not every file system can say so.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace

// The document's lines and what the reader sees in them; the worker behind apply().
class PanelEditor {
 public:
  using Line = PanelDocument::Line;

  PanelEditor(std::vector<Line> lines, const std::string& path) : lines_(std::move(lines)), path_(path) {}

  std::vector<Line> take_lines() { return std::move(lines_); }

  EditOutcome apply(const GaugeEdit& edit) {
    if (!is_surface(edit.window)) {
      if (edit.window >= kVCockpitSurface) {
        refuse(0, "virtual cockpit " + std::to_string(edit.window - kVCockpitSurface) + " is out of range 0.." +
                      std::to_string(kLastVCockpit));
      }
      refuse(0, "window " + std::to_string(edit.window) + " is out of range 0.." + std::to_string(kLastWindowNumber));
    }
    const Window window = find_window(edit.window);
    const std::string where = window_name(edit.window) + " " + gauge_key(edit.number);
    if (edit.kind != GaugeEdit::Kind::Add && (edit.number < 0 || edit.number > kLastGaugeNumber)) {
      refuse(0, where + ": gauge numbers run from 0 to " + std::to_string(kLastGaugeNumber));
    }
    if (edit.kind != GaugeEdit::Kind::Remove) {
      if (const auto problem = gauge_line_problem(edit.gauge)) refuse(0, where + ": " + *problem);
    }
    switch (edit.kind) {
      case GaugeEdit::Kind::Set:
        if (const auto found = window.first_line.find(edit.number); found != window.first_line.end()) {
          return replace(found->second, edit);
        }
        return add(window, edit.number, edit);
      case GaugeEdit::Kind::Add: {
        const int number = window.first_line.empty() ? 0 : window.first_line.rbegin()->first + 1;
        if (number > kLastGaugeNumber) {
          refuse(window.last_gauge_line + 1, window_name(edit.window) + " already has gauge" +
                                                 std::to_string(kLastGaugeNumber) + ": no number left for a new gauge");
        }
        return add(window, number, edit);
      }
      case GaugeEdit::Kind::Remove:
        return remove(window, edit);
    }
    return {};
  }

 private:
  struct Window {
    int header = 0;
    std::map<int, int> first_line;   // gauge number -> its first line
    std::vector<int> gauge_lines;    // every gauge line, in file order
    std::vector<int> gauge_numbers;  // the number of each
    int last_gauge_line = -1, last_key_line = -1;
  };

  [[noreturn]] void refuse(int line, const std::string& why) const {
    throw PanelEditError(path_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
  }

  LineInfo info(size_t index) const { return classify(lines_[index].body, index == 0); }

  Window find_window(int wanted) const {
    std::map<int, std::pair<int, int>> windows;  // index -> header line, end (exclusive)
    int* open_end = nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const LineInfo line = info(i);
      if (line.kind != LineInfo::Kind::Header) continue;
      if (open_end) *open_end = static_cast<int>(i);
      open_end = nullptr;
      if (line.window && is_surface(*line.window) && !windows.contains(*line.window)) {
        auto& span = windows[*line.window] = {static_cast<int>(i), static_cast<int>(lines_.size())};
        open_end = &span.second;
      }
    }
    const auto found = windows.find(wanted);
    if (found == windows.end()) refuse(0, "no " + window_name(wanted) + " in this file");
    for (int lower_index = 0; lower_index < wanted && !is_vcockpit(wanted); ++lower_index) {
      if (!windows.contains(lower_index)) {
        refuse(found->second.first + 1, window_name(wanted) + " is not read: " + window_name(lower_index) + " is missing");
      }
    }
    Window window;
    window.header = found->second.first;
    for (int i = window.header + 1; i < found->second.second; ++i) {
      const LineInfo line = info(static_cast<size_t>(i));
      if (line.kind != LineInfo::Kind::Key) continue;
      window.last_key_line = i;
      if (!line.gauge) continue;
      window.first_line.emplace(*line.gauge, i);
      window.gauge_lines.push_back(i);
      window.gauge_numbers.push_back(*line.gauge);
      window.last_gauge_line = i;
    }
    return window;
  }

  std::string file_ending() const {
    const auto crlf = std::count_if(lines_.begin(), lines_.end(), [](const Line& l) { return l.ending == "\r\n"; });
    const auto lf = std::count_if(lines_.begin(), lines_.end(), [](const Line& l) { return l.ending == "\n"; });
    return crlf > lf ? "\r\n" : "\n";
  }

  EditOutcome replace(int index, const GaugeEdit& edit) {
    std::string& body = lines_[static_cast<size_t>(index)].body;
    const LineInfo line = info(static_cast<size_t>(index));
    const std::string_view old_value = std::string_view(body).substr(line.value_begin, line.value_end - line.value_begin);
    std::string value = rewrite_gauge_value(old_value, edit.gauge);
    const std::string rest = body.substr(line.value_end);
    // A value ending in '/' right before a kept "//" comment would start the comment one byte early.
    if (value.ends_with('/') && rest.starts_with('/')) value += ' ';
    body = body.substr(0, line.value_begin) + value + rest;
    return {GaugeEdit::Kind::Set, edit.number, index + 1, body};
  }

  // A new line for gauge `number`, shaped like the window's last gauge line.
  EditOutcome add(const Window& window, int number, const GaugeEdit& edit) {
    std::string body;
    if (window.last_gauge_line >= 0) {
      const std::string& model = lines_[static_cast<size_t>(window.last_gauge_line)].body;
      const LineInfo line = info(static_cast<size_t>(window.last_gauge_line));
      const size_t digits_begin = line.key_begin + 5;  // after "gauge" in whatever case
      size_t digits_end = digits_begin;
      while (digits_end < model.size() && model[digits_end] >= '0' && model[digits_end] <= '9') ++digits_end;
      const std::string digits = numbered(("%0" + std::to_string(digits_end - digits_begin) + "d").c_str(), number);
      body = model.substr(0, digits_begin) + digits + model.substr(digits_end, line.value_begin - digits_end) +
             format_gauge_value(edit.gauge, separator_of(std::string_view(model).substr(
                                                line.value_begin, line.value_end - line.value_begin)));
    } else {
      body = gauge_key(number) + "=" + format_gauge_value(edit.gauge, ", ");
    }
    const int after = window.last_gauge_line >= 0 ? window.last_gauge_line : std::max(window.header, window.last_key_line);
    Line& anchor = lines_[static_cast<size_t>(after)];
    Line added{body, file_ending()};
    if (anchor.ending.empty()) std::swap(anchor.ending, added.ending);  // the file still ends without a newline
    lines_.insert(lines_.begin() + after + 1, std::move(added));
    return {GaugeEdit::Kind::Add, number, after + 2, body};
  }

  EditOutcome remove(const Window& window, const GaugeEdit& edit) {
    if (!window.first_line.contains(edit.number)) {
      refuse(0, window_name(edit.window) + " has no " + gauge_key(edit.number) + " to remove");
    }
    const bool ended_without_newline = lines_.back().ending.empty();
    for (size_t i = window.gauge_lines.size(); i-- > 0;) {
      if (window.gauge_numbers[i] == edit.number) lines_.erase(lines_.begin() + window.gauge_lines[i]);
    }
    if (ended_without_newline && !lines_.empty()) lines_.back().ending.clear();
    return {GaugeEdit::Kind::Remove, edit.number, window.first_line.at(edit.number) + 1, ""};
  }

  std::vector<Line> lines_;
  const std::string& path_;
};

void PanelDocument::set_text(const std::string& text) { lines_ = PanelDocument(text, path_).lines_; }

PanelDocument PanelDocument::load(const std::string& path) { return PanelDocument(read_file(path), path); }

PanelDocument::PanelDocument(std::string text, std::string path)
    : path_(std::move(path)), original_(text), on_disk_(std::move(text)) {
  std::string_view rest = on_disk_;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) {
      lines_.push_back({std::string(rest), ""});
      break;
    }
    const bool crlf = newline > 0 && rest[newline - 1] == '\r';
    lines_.push_back({std::string(rest.substr(0, crlf ? newline - 1 : newline)), crlf ? "\r\n" : "\n"});
    rest.remove_prefix(newline + 1);
  }
}

std::string PanelDocument::text() const {
  std::string text;
  for (const Line& line : lines_) text += line.body + line.ending;
  return text;
}

std::string PanelDocument::fingerprint() const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : on_disk_) hash = (hash ^ c) * 1099511628211ull;
  char text[48];
  std::snprintf(text, sizeof text, "%016llx-%zx", static_cast<unsigned long long>(hash), on_disk_.size());
  return text;
}

std::vector<EditOutcome> PanelDocument::apply(std::span<const GaugeEdit> edits) {
  // The reader reads UTF-16 text; lines written here in single bytes would break it.
  if (!lines_.empty() && cfg::utf16_byte_order(lines_[0].body + lines_[0].ending)) {
    throw PanelEditError(path_ + ": the file is UTF-16 text, which is read but not edited here; "
                                 "saved as UTF-8 it can be edited");
  }
  PanelEditor editor(lines_, path_);
  std::vector<EditOutcome> outcomes;
  for (const GaugeEdit& edit : edits) outcomes.push_back(editor.apply(edit));
  std::vector<Line> lines = editor.take_lines();
  size_t size = 0;
  for (const Line& line : lines) size += line.body.size() + line.ending.size();
  // The reader would refuse the file, and no edit could then be taken back.
  if (size > kMaxPanelFileBytes) throw PanelEditError(path_ + ": the file " + too_large(size));
  lines_ = std::move(lines);
  return outcomes;
}

std::string PanelDocument::save(const SaveOptions& options) {
  std::string text = this->text();
  if (text.size() > kMaxPanelFileBytes) throw PanelError(path_ + ": " + too_large(text.size()) + "; not saved");
  // Through a symbolic link the file it names is replaced, not the link.
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path_, error);
  const std::string target = error ? path_ : resolved.string();
  const SaveLock lock(target, path_);
  const auto check_unchanged = [&] {
    std::string now;
    try {
      now = read_file(target);
    } catch (const PanelError& e) {
      throw PanelError(std::string(e.what()) + "; not saved");
    }
    if (now != on_disk_) {
      throw PanelFileChanged(path_ + ": changed on disk since it was loaded; not saved, to keep those changes "
                                     "(load it again and redo the edit)");
    }
  };
  check_unchanged();
  // Renaming over a file needs only the folder's permission; the file's own says whether it may change.
  struct stat status{};
  if (stat(target.c_str(), &status) != 0 || (status.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) {
    throw PanelError(path_ + ": the file is read-only; not saved");
  }
  // What a save killed part way left behind; a save of this file in progress would hold the lock.
  remove_abandoned_temporaries(target);
  remove_abandoned_temporaries(target + ".bak");
  std::string backup;
  write_atomically(target, text, [&] {
    // Once more, for programs that write without the lock; the backup only when the save goes ahead.
    check_unchanged();
    if (options.keep_backup && !backup_kept_) {
      write_atomically(target + ".bak", original_, [] {});
      backup = target + ".bak";
    }
  });
  backup_kept_ = backup_kept_ || !backup.empty();
  on_disk_ = std::move(text);
  return backup;
}

void PanelDocument::record_save(const PanelDocument& saved) {
  on_disk_ = saved.on_disk_;
  backup_kept_ = backup_kept_ || saved.backup_kept_;
}

}  // namespace host
