#include "session_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "util/output_file.h"
#include "runtime/panel_host.h"

namespace host::serve {

namespace {

std::string number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "nan";
}

std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result + "\"";
}

// A path as the script names it: relative to the script's folder when it
// is near (the script moves with its panel), else from the root.
std::string script_path(const std::string& path, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) return script_word(path);
  const std::filesystem::path relative =
      std::filesystem::relative(absolute, std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error), error);
  int ups = 0;
  for (const auto& part : relative) ups += part == "..";
  return script_word(error || relative.empty() || ups > 2 ? absolute.generic_string() : relative.generic_string());
}

std::string events_line(const std::vector<KeyEvent>& events, size_t from, size_t to) {
  std::string line = "expect events";
  for (size_t i = from; i < to; ++i) line += " " + std::to_string(events[i].id) + ":" + std::to_string(events[i].value);
  return line;
}

bool printable_line(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

std::string script_word(const std::string& text) {
  bool plain = !text.empty() && text[0] != '#' && text[0] != '"';
  for (char c : text) plain = plain && c != ' ' && c != '\t' && c != '"' && c != '\\';
  return plain ? text : quoted(text);
}

void SessionRecorder::tick() {
  if (hold_) {
    ++hold_->ticks;
  } else {
    ++pending_ticks_;
  }
}

void SessionRecorder::flush_ticks() {
  if (pending_ticks_ == 1) lines_.push_back("tick");
  if (pending_ticks_ > 1) lines_.push_back("tick " + std::to_string(pending_ticks_));
  pending_ticks_ = 0;
}

void SessionRecorder::add(std::string line) {
  flush_ticks();
  lines_.push_back(std::move(line));
}

void SessionRecorder::click(const std::string& gauge, int x, int y, bool right_button) {
  release();
  add(std::string(right_button ? "rclick " : "click ") + script_word(gauge) + " " + std::to_string(x) + " " + std::to_string(y));
}

void SessionRecorder::press(const std::string& gauge, int x, int y) {
  release();
  flush_ticks();
  hold_ = Hold{gauge, x, y};
}

void SessionRecorder::release() {
  if (!hold_) return;
  const Hold hold = *hold_;
  hold_.reset();
  // Let go before the next update, a press did what a click does.
  const std::string where = script_word(hold.gauge) + " " + std::to_string(hold.x) + " " + std::to_string(hold.y);
  add(hold.ticks == 0 ? "click " + where : "hold " + where + " " + std::to_string(hold.ticks));
}

// The pointer passes over a gauge many times between two updates: a line
// only where the tooltip it shows changes.
void SessionRecorder::hover(const std::string& gauge, int x, int y, const std::string& tooltip) {
  if (last_hover_ && last_hover_->gauge == gauge && last_hover_->tooltip == tooltip) return;
  last_hover_ = Hover{gauge, tooltip};
  add("hover " + script_word(gauge) + " " + std::to_string(x) + " " + std::to_string(y));
}

void SessionRecorder::event(const KeyEvent& event) { events_.push_back(event); }

void SessionRecorder::start_recording() {
  release();  // a press held now is replayed as a hold ending here
  flush_ticks();
  mark_ = Mark{lines_.size(), events_.size()};
}

std::string SessionRecorder::caveat() const {
  if (!reloaded_) return {};
  return "the panel was loaded again while it ran (a file changed or the layout was edited): a replay starts from the "
         "files as they are now and may not follow the session";
}

std::string SessionRecorder::finish(const RecordingStart& start, PanelHost& host) {
  release();
  flush_ticks();
  const Mark mark = mark_.value_or(Mark{lines_.size(), events_.size()});
  mark_.reset();

  std::string script = "# recorded in panelhost serve: from a fresh panel to what it showed at Stop\n";
  script += "gauges " + script_path(start.gauges_dir, start.script_folder) + "\n";
  script += "panel " + script_path(start.panel_path, start.script_folder) + "\n";
  script += "aircraft live" + (start.aircraft.empty() ? std::string() : " " + script_path(start.aircraft, start.script_folder)) + "\n";
  if (!start.windows_shown.empty()) {
    std::string shown;
    for (const std::string& window : start.windows_shown) shown += (shown.empty() ? "" : ", ") + window;
    if (printable_line(shown)) script += "# windows shown: " + shown + "\n";
  }
  if (const std::string why = caveat(); !why.empty()) script += "# note: " + why + "\n";
  if (mark.line > 0 || mark.event > 0) {
    script += "# before Record was pressed\n";
    for (size_t i = 0; i < mark.line; ++i) script += lines_[i] + "\n";
    script += events_line(events_, 0, mark.event) + "\n";
  }
  script += "# recorded\n";
  for (size_t i = mark.line; i < lines_.size(); ++i) script += lines_[i] + "\n";

  // What the panel shows now. A reading may differ from the live one in its
  // last digits when the replay computes it another way; 1% is far inside
  // what a switch or a running engine changes.
  script += "# what the panel showed at Stop\n";
  for (const auto& instance : host.instances()) {
    const std::string handle = script_word(instance->module_name + "!" + (instance->gauge ? instance->gauge->name : "?") +
                                           (instance->ordinal > 1 ? "#" + std::to_string(instance->ordinal) : ""));
    for (size_t depth = 0; depth < instance->elements.size(); ++depth) {
      const ElementState& e = instance->elements[depth];
      if (e.view.needle()) {
        const double reading = e.has_reading ? e.reading : std::nan("");
        script += "expect reading " + handle + " " + std::to_string(depth) + " " + number(reading);
        if (!std::isnan(reading)) script += " " + number(std::max(0.01, std::fabs(reading) / 100));
        script += "\n";
      } else if (e.view.icon()) {
        script += "expect icon " + handle + " " + std::to_string(depth) + " " + std::to_string(e.icon_index) + "\n";
      }
    }
  }
  if (last_hover_ && printable_line(host.tooltip().text)) script += "expect tooltip " + quoted(host.tooltip().text) + "\n";
  script += events_line(events_, mark.event, events_.size()) + "\n";
  return script;
}

// recorded-YYYYMMDD-HHMMSS.panel, or -2, -3... when a script of that second
// exists: the name is taken with O_EXCL before the script is written into it,
// so two Stops in one second, or a file an author made, are never overwritten.
std::string save_recorded_script(const std::string& folder, const std::string& text, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string name = std::string("recorded-") + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".panel";
    const std::string path = (folder.empty() ? "." : folder) + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    ::close(fd);
    try {
      write_file(path, text);  // replaces the empty file we made whole, or not at all
    } catch (...) {
      ::unlink(path.c_str());
      throw;
    }
    return path;
  }
  throw std::runtime_error("cannot find a free name for a recorded script in " + folder);
}

}  // namespace host::serve
