#include "session_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "runtime/panel_host.h"
#include "script/script_lexer.h"
#include "script/script_runner.h"
#include "util/output_file.h"

namespace host::serve {

namespace {

namespace fs = std::filesystem;

using script::format_real;
using script::script_comment;
using script::script_line;

// PATH as a script in FOLDER names it: relative, whatever the distance, so
// that no path of this machine is written down.
std::string relative_to(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  const fs::path relative = fs::relative(absolute, fs::absolute(folder, error), error);
  if (error || relative.empty()) return absolute.filename().generic_string();
  return relative.generic_string();
}

bool inside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code error;
  const fs::path relative = fs::relative(fs::absolute(path, error), fs::absolute(folder, error), error);
  return !error && !relative.empty() && *relative.begin() != "..";
}

std::string event_word(const KeyEvent& event) { return std::to_string(event.id) + ":" + std::to_string(event.value); }

}  // namespace

std::string gauge_name(const GaugeInstance& gauge) {
  std::string name = gauge.module_name + "!" + (gauge.gauge ? gauge.gauge->name : std::string("?"));
  if (gauge.ordinal > 1) name += "#" + std::to_string(gauge.ordinal);
  return name;
}

bool SessionRecorder::fits(size_t bytes) {
  if (!keeping()) return false;
  if (kept_bytes_ + bytes <= limits_.bytes) return true;
  if (recording()) {
    cut_ = true;
  } else {
    forget_history();
  }
  return false;
}

void SessionRecorder::keep(std::string line) {
  if (!fits(line.size() + 1)) return;
  kept_bytes_ += line.size() + 1;
  lines_.push_back(std::move(line));
}

// What came before Record no longer fits: a replay from a fresh panel cannot
// reach where a recording begins, so nothing before Record is kept from here on.
void SessionRecorder::forget_history() {
  lines_.clear();
  lines_.shrink_to_fit();
  pending_events_.clear();
  pending_events_.shrink_to_fit();
  pending_ticks_ = 0;
  kept_bytes_ = 0;
  hold_.reset();
  last_hover_.reset();
  history_lost_ = true;
}

void SessionRecorder::add(const std::string& command, const std::vector<std::string>& arguments) {
  if (!keeping()) return;
  flush_ticks();
  try {
    keep(script_line(command, arguments));
  } catch (const std::invalid_argument&) {
    unwritable_ = true;  // a gauge named with a line break: the script says it left the action out
  }
}

void SessionRecorder::tick() {
  if (!keeping()) return;
  if (hold_) {
    ++hold_->ticks;
  } else {
    ++pending_ticks_;
  }
}

void SessionRecorder::flush_ticks() {
  const uint64_t ticks = pending_ticks_;
  pending_ticks_ = 0;
  if (ticks == 1) keep(script_line("tick"));
  if (ticks > 1) keep(script_line("tick", {std::to_string(ticks)}));
}

void SessionRecorder::event(const KeyEvent& event) {
  const size_t bytes = event_word(event).size() + 1;
  if (!fits(bytes)) return;
  kept_bytes_ += bytes;
  pending_events_.push_back(event);
  // Not within a hold: its line is written at its release, and the events it sent come after it.
  if (pending_events_.size() >= limits_.events_per_line && !hold_) flush_events();
}

// The events sent since the last check, checked here: in their place, after
// the updates and the actions that sent them.
void SessionRecorder::flush_events() {
  flush_ticks();
  std::vector<std::string> words;
  size_t bytes = 0;
  for (const KeyEvent& e : pending_events_) {
    words.push_back(event_word(e));
    bytes += words.back().size() + 1;
  }
  pending_events_.clear();
  kept_bytes_ -= std::min(kept_bytes_, bytes);
  keep(script_line("expect events", words));
}

void SessionRecorder::click(const std::string& gauge, int x, int y, bool right_button) {
  release();
  add(right_button ? "rclick" : "click", {gauge, std::to_string(x), std::to_string(y)});
}

void SessionRecorder::press(const std::string& gauge, int x, int y) {
  release();
  if (!keeping()) return;
  flush_ticks();
  hold_ = Hold{gauge, x, y};
}

void SessionRecorder::release() {
  if (!hold_) return;
  const Hold hold = *hold_;
  hold_.reset();
  // Let go before the next update, a press did what a click does.
  if (hold.ticks == 0) {
    add("click", {hold.gauge, std::to_string(hold.x), std::to_string(hold.y)});
  } else {
    add("hold", {hold.gauge, std::to_string(hold.x), std::to_string(hold.y), std::to_string(hold.ticks)});
  }
  if (pending_events_.size() >= limits_.events_per_line) flush_events();
}

// The page asks for the tooltip under a still pointer again and again: a
// line only where the tooltip it shows changes.
void SessionRecorder::hover(const std::string& gauge, int x, int y, const std::string& tooltip) {
  if (!keeping() || (last_hover_ && last_hover_->gauge == gauge && last_hover_->tooltip == tooltip)) return;
  last_hover_ = Hover{gauge, tooltip};
  add("hover", {gauge, std::to_string(x), std::to_string(y)});
}

void SessionRecorder::window(int index, bool shown) { add(shown ? "show window" : "hide window", {std::to_string(index)}); }

void SessionRecorder::start_recording(const std::vector<WindowShown>& windows) {
  release();  // a press held now is replayed as a hold ending here
  if (history_lost_) {
    // A recording starts from a fresh panel: whatever it kept of an earlier one is no use.
    lines_.clear();
    pending_events_.clear();
    pending_ticks_ = 0;
    kept_bytes_ = 0;
    last_hover_.reset();
  } else {
    flush_events();  // those before Record, so that the script's last check holds only the recorded ones
  }
  mark_ = lines_.size();
  cut_ = false;
  for (const WindowShown& w : windows) window(w.index, w.shown);
}

std::string SessionRecorder::caveat() const {
  std::string why;
  const auto also = [&](const char* reason) { why += (why.empty() ? "" : "; ") + std::string(reason); };
  if (reloaded_) {
    also("the panel was loaded again while it ran (a file changed or the layout was edited): a replay starts from the "
         "files as they are now and may not follow the session");
  }
  if (history_lost_ && recording()) {
    also("the session before Record was too long to keep: the script starts from a fresh panel, not from what the "
         "panel showed at Record");
  }
  if (cut_) also("the recording grew past what a script holds and was cut: it has no checks of what the panel showed at Stop");
  if (unwritable_) also("a gauge's name holds a line break, which no script line can: its actions are left out");
  return why;
}

std::string SessionRecorder::finish(const RecordingStart& start, PanelHost& host) {
  release();
  if (recording()) flush_events();
  const size_t mark = std::min(mark_.value_or(lines_.size()), lines_.size());
  const std::string why = caveat();
  mark_.reset();

  std::string script = script_comment("recorded in panelhost serve: from a fresh panel to what it showed at Stop") + "\n";
  // The command line's --gauges wins over this line; without either, the gauges of the build that runs it.
  if (inside(start.gauges_dir, start.aircraft_folder)) {
    script += script_line("gauges", {relative_to(start.gauges_dir, start.script_folder)}) + "\n";
  }
  script += script_line("panel", {relative_to(start.panel_path, start.script_folder)}) + "\n";
  script += (start.aircraft.empty() ? script_line("aircraft live")
                                    : script_line("aircraft live", {relative_to(start.aircraft, start.script_folder)})) +
            "\n";
  if (!why.empty()) script += script_comment("note: " + why) + "\n";
  if (mark > 0) {
    script += script_comment("before Record was pressed") + "\n";
    for (size_t i = 0; i < mark; ++i) script += lines_[i] + "\n";
  }
  script += script_comment("recorded: the windows open at Record, then what the page did") + "\n";
  for (size_t i = mark; i < lines_.size(); ++i) script += lines_[i] + "\n";
  if (cut_) {
    // What was kept no longer reaches Stop: it is history no later recording can follow.
    cut_ = false;
    forget_history();
    return script;
  }

  // What the panel shows now. A reading may differ from the live one in its
  // last digits when the replay computes it another way; 1% is far inside
  // what a switch or a running engine changes.
  script += script_comment("what the panel showed at Stop") + "\n";
  for (const auto& instance : host.instances()) {
    const std::string handle = gauge_name(*instance);
    for (size_t depth = 0; depth < instance->elements.size(); ++depth) {
      const ElementState& e = instance->elements[depth];
      std::vector<std::string> words;
      if (e.view.needle()) {
        const double reading = e.has_reading ? e.reading : std::nan("");
        words = {handle, std::to_string(depth), format_real(reading)};
        if (!std::isnan(reading)) words.push_back(format_real(std::max(0.01, std::fabs(reading) / 100)));
      } else if (e.view.icon()) {
        words = {handle, std::to_string(depth), std::to_string(e.icon_index)};
      } else {
        continue;
      }
      try {
        script += script_line(e.view.needle() ? "expect reading" : "expect icon", words) + "\n";
      } catch (const std::invalid_argument&) {
        // A gauge no handle can name: its actions were left out too, as the note says.
      }
    }
  }
  if (last_hover_) {
    try {
      script += script_line("expect tooltip", {host.tooltip().text}) + "\n";
    } catch (const std::invalid_argument&) {
      script += script_comment("the tooltip holds a line break, which no script line can: it is not checked") + "\n";
    }
  }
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
