/*
 * Runs panel test scripts one line at a time against a Session: each path gets its own Runner,
 * which reads the file, loads any aircraft first, splits each line into words and dispatches the
 * words to a member function through a static command table. Checks add passes and failures to the
 * RunSummary shared by all scripts and record failure text in that script's ScriptResult; failures
 * let the script go on. A ScriptError or any other exception ends the script and marks an error.
 * The same table gives the help list, usage messages and script_line, which writes a line that
 * find reads back as the requested command.
 */
#include "script_runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>

#include "loader/crash_report.h"
#ifndef PANELHOST_NO_DRAWING
#include "render/renderer.h"
#endif
#include "panel/cfg_text.h"
#include "panel/window_choice.h"
#include "picture_expectation.h"
#include "util/file_reading.h"
#include "util/nearest_name.h"
#include "util/output_file.h"
#include "util/printable.h"
#include "runtime/session.h"
#include "script_lexer.h"

namespace host::script {

namespace {

// Far beyond any script written or generated for a panel; /dev/zero stops here.
constexpr size_t kMaxScript = 16 << 20;

// The script line a module's fatal signal is reported with, for as long as the script runs.
struct ScriptLineForCrashReport {
  // The line is 0 until the first line is read; run_lines sets the real line before each line is
  // split.
  explicit ScriptLineForCrashReport(const std::string& path) { set_crash_script_line(path.c_str(), 0); }
  // Clears the reported line on every way out of run_lines, including the returns from its catch
  // blocks.
  ~ScriptLineForCrashReport() { set_crash_script_line(nullptr, 0); }
  // Not copyable: a copy's destructor would clear the report while the script still runs.
  ScriptLineForCrashReport(const ScriptLineForCrashReport&) = delete;
  ScriptLineForCrashReport& operator=(const ScriptLineForCrashReport&) = delete;
};

// A script that cannot go on: reported as FILE:LINE: message.
struct ScriptError {
  // Plain text; stop adds the FILE:LINE prefix.
  std::string message;
};

// Spells NaN and infinities as parse_real reads them, and other values in to_chars' shortest form;
// "?" only when to_chars reports an error.
std::string show(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "?";
}

// Escapes exactly the two characters split_words treats as escapes: a"b becomes "a\"b".
std::string quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// "dir/s.txt" gives "dir", and a name without a slash gives "."; "/s.txt" gives "", which resolve
// turns back into "/x".
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Absolute paths stay as written; any other path is taken relative to FOLDER, and an empty path
// gives FOLDER plus a slash.
std::string resolve(const std::string& folder, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

// The words of a command's name ("expect reading") as one string.
std::string first_words(const std::vector<Word>& w, size_t count) {
  // Joins at most COUNT words, with fewer when the line is shorter: ("expect", "reading", "g")
  // with 2 gives "expect reading".
  std::string text;
  for (size_t i = 0; i < count && i < w.size(); ++i) text += (i ? " " : "") + w[i].text;
  return text;
}

// Declared early so that Command can hold a pointer to a Runner member.
class Runner;

// One command of the language: the parser, the usage errors, 'run --help' and
// the table in docs/testing.md all come from these rows.
struct Command {
  std::string_view name;   // one word, or a word and its first argument ("expect reading")
  std::string_view usage;  // the full form
  std::string_view help;   // one line
  // Both bounds are inclusive, so "tick" with 1 and 2 takes "tick" and "tick 5".
  size_t least, most;      // words on the line, the command's own included
  size_t name_at;          // the word that may be a name with spaces (0: none)
  // Some rows share one function (show/hide window, click/rclick), which tells them apart by w[0].
  void (Runner::*run)(const std::vector<Word>&);
};

// One Runner per script: it owns the Session and writes into the summary and result that
// run_scripts owns.
class Runner {
 public:
  // host_ is taken from session_ in the initializer, which works because session_ is declared
  // before host_; folder_ likewise needs path_ declared first.
  Runner(const std::string& path, const RunOptions& options, std::ostream& out, std::ostream& err, RunSummary& summary,
         ScriptResult& result)
      : path_(path), folder_(folder_of(path)), options_(options), out_(out), err_(err), summary_(summary), result_(result),
        session_(options.gauges_dir), host_(&session_.host()), aircraft_(options.aircraft) {
#ifndef PANELHOST_NO_DRAWING
    renderer_.set_contact_sheet(true);  // many windows shown at once go in labelled rows, as render draws them
#endif
  }

  // Static so that write_command_list and script_line can use the table without a Runner.
  static std::span<const Command> commands();

  void run() {
    // finished is called after the lines even when the script stopped with an error.
    run_lines();
    if (options_.finished) options_.finished(path_, session_);
  }

  // The row whose name matches the most leading unquoted words.
  static const Command* find(const std::vector<Word>& w) {
    // Longer names win: "expect tooltip help 5" matches the three-word row over "expect tooltip";
    // among names of equal length the earlier row stays.
    const Command* best = nullptr;
    for (const Command& c : commands()) {
      const size_t words = name_words(c);
      // Rows with more name words than the line, or no longer than the best so far, are skipped.
      if (words > w.size() || (best && words <= name_words(*best))) continue;
      bool unquoted = true;
      // Only words after the first must be unquoted, so expect tooltip "help" reads as "expect
      // tooltip" with the text help.
      for (size_t i = 1; i < words; ++i) unquoted = unquoted && !w[i].quoted;
      if (unquoted && first_words(w, words) == c.name) best = &c;
    }
    return best;
  }

  // Words in the name, one more than its spaces: "expect tooltip help" has 3.
  static size_t name_words(const Command& c) { return size_t(std::count(c.name.begin(), c.name.end(), ' ')) + 1; }

 private:
  void run_lines() {
    std::istringstream file;
    try {
      // The whole file is read at once, up to kMaxScript bytes; a failure here is reported without
      // a line number.
      file.str(read_bounded_file(path_, kMaxScript, "a script", FileKinds::AnyReadable));
    } catch (const FileReadError& e) {
      return could_not_run(e.what());
    }
    // Done before any line runs so that later panel lines load with this aircraft.
    if (!aircraft_.empty()) {
      try {
        session_.load_aircraft(aircraft_, options_.strict, err_);
      } catch (const std::exception& e) {
        return could_not_run(e.what());
      }
    }
    std::string line;
    // Set only after the file and aircraft have loaded, so a crash while loading names no script
    // line.
    const ScriptLineForCrashReport crash_line(path_);
    // Lines count from 1 to match the FILE:LINE messages.
    for (line_ = 1; std::getline(file, line); ++line_) {
      try {
        set_crash_script_line(path_.c_str(), line_);
        std::vector<Word> words = split_words(line);
        // Blank and comment-only lines give no words and are skipped.
        if (!words.empty()) execute(words);
      } catch (const ScriptError& e) {
        // The first error ends the script; the lines after it are not run.
        return stop(e.message);
      } catch (const std::exception& e) {  // syntax, host, module, panel file or picture
        return stop(e.what());
      }
    }
  }

  void stop(const std::string& message) {
    // printable is applied because the message can quote words, and words may hold any byte.
    could_not_run(path_ + ":" + std::to_string(line_) + ": " + printable(message));  // words may hold any byte
  }

  // Sets the error that makes exit_code return 2 and records the message for this script.
  void could_not_run(const std::string& message) {
    err_ << message << "\n";
    summary_.error = true;
    result_.error = message;
  }

  // Warnings go to err only; they count neither as passes nor as failures.
  void warn(const std::string& message) { err_ << path_ << ":" << line_ << ": warning: " << printable(message) << "\n"; }

  // run_lines catches this and reports it as FILE:LINE: message.
  [[noreturn]] void fail(const std::string& message) { throw ScriptError{message}; }

  void execute(const std::vector<Word>& w) {
    // unknown and usage never return, so command is non-null and the word count fits by the time
    // run is called.
    const Command* command = find(w);
    if (!command) unknown(w);
    if (w.size() < command->least || w.size() > command->most) usage(*command, w);
    (this->*command->run)(w);
  }

  [[noreturn]] void unknown(const std::vector<Word>& w) {
    // forms holds the next word of every multi-word name that starts with w[0]; names holds the
    // first word of every row, for the nearest-name hint.
    std::vector<std::string_view> forms, names;
    for (const Command& c : commands()) {
      const auto space = c.name.find(' ');
      // For "aircraft" this collects static and live; a single-word name has no space and adds no
      // form.
      if (space != std::string_view::npos && c.name.substr(0, space) == w[0].text) {
        const std::string_view form = c.name.substr(space + 1);
        // Only the first word of the rest is kept, once: "tooltip" and "tooltip help" both add
        // "tooltip".
        if (std::find(forms.begin(), forms.end(), form.substr(0, form.find(' '))) == forms.end()) forms.push_back(form.substr(0, form.find(' ')));
      }
      names.push_back(c.name.substr(0, space));
    }
    if (!forms.empty()) {
      std::string list;
      // Three forms give "a, b or c" and one gives just "a".
      for (size_t i = 0; i < forms.size(); ++i) list += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + std::string(forms[i]);
      // "show foo" gives "show takes window, not 'foo'"; a bare "show" gives "show takes window
      // after it".
      fail(w[0].text + " takes " + list + (w.size() > 1 ? ", not '" + w[1].text + "'" : std::string(" after it")));
    }
    std::string message = "unknown command '" + w[0].text + "'";
    // names still holds repeats such as "expect", one per row.
    if (auto near = nearest_name(w[0].text, std::span<const std::string_view>(names))) message += "; did you mean " + *near + "?";
    fail(message);
  }

  // A name with spaces written without quotes splits into words that no
  // longer fit the command: then the message says to quote it.
  [[noreturn]] void usage(const Command& c, const std::vector<Word>& w) {
    std::string message = "usage: " + std::string(c.usage);
    const size_t at = c.name_at;
    // Only when the word that may hold a name is on the line and was written without quotes.
    if (at && at < w.size() && !w[at].quoted) {
      // Tries joining 1, 2, ... following words into the name and stops at the first count that
      // fits the row: "click my gauge 10 20" has 5 words, one join gives 4, so the hint quotes "my
      // gauge".
      for (size_t extra = 1; at + extra < w.size(); ++extra) {
        const size_t words = w.size() - extra;
        if (words >= c.least && words <= c.most) {
          std::string joined = w[at].text;
          for (size_t i = 1; i <= extra; ++i) joined += " " + w[at + i].text;
          message += " (a name with spaces is one word only in quotes: " + quote(joined) + ")";
          break;
        }
      }
    }
    fail(message);
  }

  double real(const Word& w, const char* what) {
    if (auto value = parse_real(w.text)) return *value;
    // fail throws, so no value is returned here.
    fail(std::string(what) + " is not a number: '" + w.text + "'");
  }

  int64_t integer(const Word& w, const char* what, int64_t lowest, int64_t highest) {
    auto value = parse_integer(w.text);
    if (!value) fail(std::string(what) + " is not an integer: '" + w.text + "'");
    // Both bounds are inclusive and checked after parsing, so the message repeats the word as
    // written.
    if (*value < lowest || *value > highest) fail(std::string(what) + " out of range: " + w.text);
    return *value;
  }

  // Any value from 0 to 0xFFFFFFFF; the range check makes the cast exact.
  uint32_t identifier(const Word& w, const char* what) { return static_cast<uint32_t>(integer(w, what, 0, 0xFFFFFFFFll)); }

  // Gauge pixel coordinates may be negative or far outside the gauge, up to a million either way.
  int coordinate(const Word& w) { return int(integer(w, "coordinate", -1000000, 1000000)); }

  GaugeInstance& gauge(const Word& w) {
    // Handles are matched by the word's exact text.
    if (GaugeInstance* found = host_->find(w.text)) return *found;
    const auto nearest = nearest_name(w.text, host_->handles());
    fail("no gauge " + quote(w.text) + " placed" + (nearest ? "; did you mean " + quote(*nearest) + "?" : ""));
  }

  // Which depths of the gauge hold needles and icons: "needles at 1, 2; icons at 3".
  static std::string depths(const GaugeInstance& g) {
    // An element that is both a needle and an icon is listed once, among the needles; elements
    // that are neither are left out.
    std::string needles, icons;
    for (size_t d = 0; d < g.elements.size(); ++d) {
      std::string& list = g.elements[d].view.needle() ? needles : icons;
      if (g.elements[d].view.needle() || g.elements[d].view.icon()) list += (list.empty() ? "" : ", ") + std::to_string(d);
    }
    // A gauge with needles at 1 and 2 and an icon at 3 gives "needles at depth 1, 2; icons at 3".
    std::string text = needles.empty() ? "no needles" : "needles at depth " + needles;
    return text + (icons.empty() ? "" : "; icons at " + icons);
  }

  // The element at DEPTH of the gauge that HANDLE names.
  ElementState& element(const Word& handle, const Word& depth_word) {
    GaugeInstance& g = gauge(handle);
    // The upper bound only keeps the number in range; the real limit is the element count checked
    // next.
    const int64_t depth = integer(depth_word, "depth", 0, 1 << 20);
    if (depth >= int64_t(g.elements.size())) {
      fail(handle.text + " has no element at depth " + depth_word.text + " (depth 0 is the face; " + depths(g) + ")");
    }
    // Depth 0 is the first element, which the message calls the face.
    return g.elements[size_t(depth)];
  }

  ElementState& needle(const Word& handle, const Word& depth_word) {
    ElementState& e = element(handle, depth_word);
    if (!e.view.needle()) {
      // find cannot return null here: element has already found the gauge by that handle.
      fail("the element at depth " + depth_word.text + " of " + handle.text + " is not a needle (" + depths(*host_->find(handle.text)) + ")");
    }
    return e;
  }

  void check(bool passed, const std::string& expected, const std::string& got) {
    if (passed) {
      ++summary_.passed;
    } else {
      // A failed check is counted and reported, and the script goes on.
      failed("expected " + expected + ", got " + got);
    }
  }

  void failed(const std::string& message) {
    ++summary_.failed;
    // Kept as FILE:LINE: message, both in the result and on err.
    result_.failures.push_back(path_ + ":" + std::to_string(line_) + ": " + message);
    err_ << result_.failures.back() << "\n";
  }

  void expect_number(double value, double expected, double tolerance, const std::string& what) {
    // An expected NaN passes only for NaN; the == case lets inf match inf, where the difference
    // would be NaN; the tolerance is inclusive.
    const bool passed = std::isnan(expected) ? std::isnan(value) : std::fabs(value - expected) <= tolerance || value == expected;
    check(passed, what + " " + show(expected), show(value));
  }

  // The optional tolerance word at index AT, else OTHERWISE.
  double tolerance(const std::vector<Word>& w, size_t at, double otherwise) { return w.size() > at ? real(w[at], "tolerance") : otherwise; }

  // ---- set-up --------------------------------------------------------------------

  // The command line's --gauges wins: CI runs every script against the files it built.
  void gauges_command(const std::vector<Word>& w) {
    // The directory is taken relative to the script's folder; with --gauges given the line has no
    // effect.
    if (!options_.gauges_given) host_->set_gauges_dir(resolve(folder_, w[1].text));
  }

  // A panel brings the aircraft.cfg beside its folder, unless the script (or
  // run --aircraft) named one.
  // The windows shown at the start are those render draws by default: the
  // visible ones, else every popup, else the textures that place gauges.
  void panel_command(const std::vector<Word>& w) {
    // The aircraft the script or command line named is passed along, so the panel does not bring
    // its own.
    PanelLoadOptions load(options_.strict, aircraft_);
    load.expect_missing = options_.expect_missing;
    session_.load_panel(resolve(folder_, w[1].text), load, err_);
    try {
      // An empty request gives the default choice; the shown windows change only when that choice
      // carries a note.
      const WindowChoice choice = choose_windows(*session_.panel(), {});
      if (!choice.note.empty()) session_.show_only(choice.windows, choice.vcockpits);
    } catch (const PanelError&) {
      // Nothing to draw: a render says so when one is asked for.
    }
  }

  void place_command(const std::vector<Word>& w) {
    // The table allows 2 to 4 words, so 3 words, or 4 without "as", are refused here with the
    // usage message.
    if (w.size() == 3 || (w.size() == 4 && w[2].text != "as")) usage(*find(w), w);
    // Split at the first '!': before it the module, after it the gauge; without "as" the name is
    // empty.
    const auto bang = w[1].text.find('!');
    if (bang == std::string::npos) fail("not MODULE!GAUGE: " + quote(w[1].text));
    host_->place(w[1].text.substr(0, bang), w[1].text.substr(bang + 1), w.size() == 4 ? w[3].text : std::string());
  }

  void load_aircraft(const std::vector<Word>& w) {
    // Without FILE the aircraft already loaded stays, and only its mode changes.
    if (w.size() < 3) return;
    // Stored so that later panel lines load with this aircraft too.
    aircraft_ = resolve(folder_, w[2].text);
    session_.load_aircraft(aircraft_, options_.strict, err_);
  }

  void aircraft_static(const std::vector<Word>& w) {
    load_aircraft(w);
    // Nothing is checked here: a static aircraft overwrites no value.
    session_.aircraft().go_static();
  }

  void aircraft_live(const std::vector<Word>& w) {
    load_aircraft(w);
    // The values set before this line are checked at once against what going live loaded.
    session_.aircraft().go_live();
    check_overwritten("going live", "it loads its own fuel and state: set the value after 'aircraft live'");
  }

  // ---- state -----------------------------------------------------------------------

  void token_command(const std::vector<Word>& w) { host_->tokens().set(identifier(w[1], "token"), real(w[2], "value")); }

  void avar_command(const std::vector<Word>& w) {
    // The three-word form must end in "none" and makes the variable unknown; it is not recorded
    // for the overwrite check.
    if (w.size() == 3) {
      if (w[2].text != "none") usage(*find(w), w);
      warn_if_unknown(w[1].text);
      session_.variables().forget(w[1].text);
      return;
    }
    const double value = real(w[3], "value");
    warn_if_unknown(w[1].text);
    // A problem from set, such as a unit it does not take, ends the script.
    if (auto problem = session_.variables().set(w[1].text, w[2].text, value)) fail(*problem);
    // Keyed by the normalized name, so setting the same variable again replaces the earlier record
    // and its line.
    set_since_tick_[normalize_variable_name(w[1].text)] = {w[1].text, w[2].text, value, line_};
  }

  // A name the aircraft does not hold is most likely a slip: the script goes
  // on (it may mean a variable of its own), but says which name is nearest.
  void warn_if_unknown(const std::string& name) {
    // Warns once per normalized name; a name the aircraft holds is never added to warned_names_.
    if (session_.variables().holds(name) || !warned_names_.insert(normalize_variable_name(name)).second) return;
    std::string message = "the aircraft has no variable " + quote(name);
    const std::vector<std::string> known = session_.variables().names();
    if (auto near = nearest_name(normalize_variable_name(name), std::span<const std::string>(known))) {
      message += "; did you mean " + quote(*near) + "?";
    }
    warn(message);
  }

  // The live aircraft keeps some variables itself (a tank's level follows its
  // quantity), and going live loads its own fuel: a value the script set there
  // is gone at the next update. Said once per name; while static nothing is
  // overwritten, so what was set waits for the aircraft to go live.
  static constexpr const char* kKeepsItself = "it keeps that variable itself; set what it follows, or use 'aircraft static'";
  // While static the records are kept, so the first check after going live also covers values set
  // before.
  void check_overwritten(const char* when, const char* why) {
    if (!session_.aircraft().live()) return;
    for (const auto& [key, set] : set_since_tick_) {
      const std::optional<double> now = session_.variables().get(set.name, set.unit);
      // The allowed drift is 0.1% of the value, at least 0.01: 50 allows 0.05 and 2 allows 0.01.
      const double allowed = std::max(1e-2, 1e-3 * std::fabs(set.value));  // more than an update's fuel burn
      // Each name is warned about once for the whole script, with the line where it was set.
      if (now && std::fabs(*now - set.value) > allowed && warned_overwritten_.insert(key).second) {
        err_ << path_ << ":" << set.line << ": warning: the live aircraft changed " << printable(quote(set.name)) << " from "
             << show(set.value) << " to " << show(*now) << " " << printable(set.unit) << " on " << when << " (" << why << ")\n";
      }
    }
    // Cleared after each check, so only values set since the last update are looked at next time.
    set_since_tick_.clear();
  }

  const PanelConfig& loaded_panel(const std::string& what) {
    if (!session_.panel()) fail(what + " needs a panel: no 'panel' line has loaded one");
    return *session_.panel();
  }

  // By its [WindowNN] number or its ident, as render --window finds it.
  void window_command(const std::vector<Word>& w) {
    // Serves show window and hide window; the first word picks which.
    const bool show = w[0].text == "show";
    const PanelConfig& panel = loaded_panel(w[0].text + " window");
    WindowRequest request;
    request.windows = {w[2].text};
    const WindowChoice choice = choose_windows(panel, request);
    // The index comes from the first window choose_windows picks for that word.
    session_.set_window_visible(size_t(choice.windows.front()), show);
  }

  // Sets the named variable the word names to the parsed value.
  void named_command(const std::vector<Word>& w) { host_->named().set_by_name(w[1].text, real(w[2], "value")); }

  void message_command(const std::vector<Word>& w) {
    // Any message number in the 32-bit signed range.
    host_->send_message(gauge(w[1]), static_cast<int32_t>(integer(w[2], "message", INT32_MIN, INT32_MAX)));
  }

  // ---- time and input ------------------------------------------------------------

  void tick_command(const std::vector<Word>& w) {
    // "tick" alone is one update; "tick 0" runs none.
    int count = w.size() == 2 ? int(integer(w[1], "tick count", 0, 100000000)) : 1;
    // With a live aircraft and values set since the last check, one update runs alone so the check
    // sees the effect of a single update: "tick 10" runs 1 and then 9.
    if (count > 0 && !set_since_tick_.empty() && session_.aircraft().live()) {
      host_->tick(1);
      check_overwritten("the next update", kKeepsItself);
      --count;
    }
    host_->tick(count);
  }

  void click_command(const std::vector<Word>& w) {
    // rclick shares this function and sends a right click.
    host_->click(gauge(w[1]), coordinate(w[2]), coordinate(w[3]), w[0].text == "click" ? MOUSE_LEFTSINGLE : MOUSE_RIGHTSINGLE);
  }

  void hold_command(const std::vector<Word>& w) {
    // The hold's own tick count, 0 to 100000000, is checked like tick's.
    host_->hold(gauge(w[1]), coordinate(w[2]), coordinate(w[3]), int(integer(w[4], "tick count", 0, 100000000)));
    // The hold runs updates, so values set before it are checked after it.
    check_overwritten("the updates of the hold", kKeepsItself);
  }

  // Makes the tooltip at that pixel the current one for the tooltip checks and print.
  void hover_command(const std::vector<Word>& w) { host_->hover(gauge(w[1]), coordinate(w[2]), coordinate(w[3])); }

  // ---- checks ----------------------------------------------------------------------

  void expect_reading(const std::vector<Word>& w) {
    ElementState& e = needle(w[2], w[3]);
    // A needle with no reading yet counts as NaN, which only an expected nan matches.
    expect_number(e.has_reading ? e.reading : std::nan(""), real(w[4], "value"), tolerance(w, 5, 1e-9), "reading");
  }

  void expect_angle(const std::vector<Word>& w) {
    ElementState& e = needle(w[2], w[3]);
    // The default tolerance is half a degree.
    const double expected = real(w[4], "angle"), within = tolerance(w, 5, 0.5);
    // The needle's angle in the turn nearest the one written, so that the two read alike.
    double difference = normalize_degrees(e.angle - expected);
    // A difference that normalizes to 350 becomes -10, so the check and the value shown both use
    // the turn nearest the one written.
    if (difference > 180.0) difference -= 360.0;
    // The value shown is the needle's angle in that turn: expected 15 and a difference of -10 show
    // 5.
    check(std::fabs(difference) <= within, "angle " + w[4].text + " (within " + show(within) + ")", show(expected + difference));
  }

  void expect_icon(const std::vector<Word>& w) {
    ElementState& e = element(w[2], w[3]);
    // An element that is not an icon ends the script rather than failing the check.
    if (!e.view.icon()) fail("the element at depth " + w[3].text + " of " + w[2].text + " is not an icon (" + depths(gauge(w[2])) + ")");
    const int64_t expected = integer(w[4], "index", 0, 1000);
    check(e.icon_index == expected, "icon " + w[4].text, std::to_string(e.icon_index));
  }

  void expect_flags(const std::vector<Word>& w) {
    ElementState& e = element(w[2], w[3]);
    // The expected flags take the identifier range, 0 to 0xFFFFFFFF.
    const uint32_t expected = identifier(w[4], "flags");
    // 16 characters hold "0x" and eight hex digits with the terminator.
    char got[16], want[16];
    std::snprintf(got, sizeof got, "0x%x", e.view.header->image_flags);
    std::snprintf(want, sizeof want, "0x%x", expected);
    check(e.view.header->image_flags == expected, std::string("flags ") + want, got);
  }

  void expect_lit(const std::vector<Word>& w) {
    ElementState& e = element(w[2], w[3]);
    // Any other word ends the script rather than failing.
    if (w[4].text != "yes" && w[4].text != "no") fail("expect lit takes yes or no");
    // Lit means the IMAGE_LUMINOUS bit of the element's image flags is set.
    const bool lit = (e.view.header->image_flags & IMAGE_LUMINOUS) != 0;
    check(lit == (w[4].text == "yes"), "lit " + w[4].text, lit ? "yes" : "no");
  }

  void expect_tooltip(const std::vector<Word>& w) {
    const Tooltip& current = host_->tooltip();
    // Compared exactly, with both sides quoted in the message.
    check(current.text == w[2].text, "tooltip " + quote(w[2].text), quote(current.text));
  }

  void expect_tooltip_help(const std::vector<Word>& w) {
    const Tooltip& current = host_->tooltip();
    // The check needs the tooltip to be of kind Help and carry this identifier.
    const uint32_t id = identifier(w[3], "help identifier");
    char want[32];
    std::snprintf(want, sizeof want, "help 0x%x", id);
    std::string got = quote(current.text);
    // A tooltip that is not a help tooltip is shown by its text instead of an identifier.
    if (current.kind == Tooltip::Kind::Help) {
      char help[32];
      std::snprintf(help, sizeof help, "help 0x%x", current.help_id);
      got = help;
    }
    check(current.kind == Tooltip::Kind::Help && current.help_id == id, want, got);
  }

  void expect_events(const std::vector<Word>& w) {
    std::vector<KeyEvent> expected;
    // No words after "expect events" expects that no event was sent.
    for (size_t i = 2; i < w.size(); ++i) {
      // Split at the first colon: "66127:0" is event 66127 with value 0.
      const auto colon = w[i].text.find(':');
      if (colon == std::string::npos) fail("events are written ID:VALUE, not '" + w[i].text + "'");
      const uint32_t id = identifier(Word{w[i].text.substr(0, colon)}, "event");
      // Values from INT32_MIN to 0xFFFFFFFF are taken, so -1 and 4294967295 both become
      // 0xFFFFFFFF.
      const uint32_t value = static_cast<uint32_t>(integer(Word{w[i].text.substr(colon + 1)}, "event value", INT32_MIN, 0xFFFFFFFFll));
      expected.push_back({id, value});
    }
    // Only the events after the last expect events; print events keeps its own count.
    const std::vector<KeyEvent> sent(host_->events().begin() + long(events_seen_), host_->events().end());
    // Moved on even when the check fails, so the next check looks only at later events.
    events_seen_ = host_->events().size();
    check(sent == expected, "events [" + list(expected) + "]", "[" + list(sent) + "]");
  }

  void expect_named(const std::vector<Word>& w) {
    const std::optional<double> value = host_->named().value(w[2].text);
    // An unregistered variable fails the check rather than ending the script.
    if (!value) {
      check(false, "named " + w[2].text + " " + w[3].text, "no such variable");
    } else {
      // Named values are always compared within 1e-9; this form takes no tolerance.
      expect_number(*value, real(w[3], "value"), 1e-9, "named " + w[2].text);
    }
  }

  void expect_token(const std::vector<Word>& w) {
    // The token word is checked as an identifier before the value is read.
    expect_number(host_->tokens().get(identifier(w[2], "token")), real(w[3], "value"), tolerance(w, 4, 1e-9), "token " + w[2].text);
  }

  void expect_avar(const std::vector<Word>& w) {
    // A name the aircraft does not hold warns, and the check still runs.
    warn_if_unknown(w[2].text);
    const std::optional<double> value = session_.variables().get(w[2].text, w[3].text);
    // No value in that unit fails the check rather than ending the script.
    if (!value) {
      check(false, "avar " + quote(w[2].text) + " " + w[4].text, "no value in " + w[3].text);
    } else {
      expect_number(*value, real(w[4], "value"), tolerance(w, 5, 1e-9), "avar " + quote(w[2].text));
    }
  }

  // Each event with what it does, as far as the aircraft knows it:
  // "66127:0 (engine 1 starter)".
  static std::string list(const std::vector<KeyEvent>& events) {
    // Events are joined by single spaces, each as ID:VALUE with any description after it.
    std::string text;
    for (const KeyEvent& e : events) {
      text += (text.empty() ? "" : " ") + std::to_string(e.id) + ":" + std::to_string(e.value);
      if (const std::string what = AircraftModel::describe(e); !what.empty()) text += " (" + what + ")";
    }
    return text;
  }

  // What follows the file of render and expect picture: a tolerance (expect
  // picture's first word only), night, and vcockpit N|TEXTURE.
  struct Drawing {
    // The tolerance is the largest allowed channel difference, 0 to 255.
    int tolerance = kDefaultPictureTolerance;
    bool night = false;
    std::optional<int> vcockpit;  // that [VCockpitNN] drawn instead of the windows shown
  };
  // "expect picture a.png 4 night vcockpit 2" gives tolerance 4, night and texture 2; "night" and
  // "vcockpit" count once each and only unquoted.
  Drawing drawing(const std::vector<Word>& w, size_t from, bool takes_tolerance) {
    Drawing d;
    bool vcockpit_given = false;
    for (size_t i = from; i < w.size(); ++i) {
      if (w[i].text == "night" && !w[i].quoted && !d.night) {
        d.night = true;
      } else if (w[i].text == "vcockpit" && !w[i].quoted && !vcockpit_given && i + 1 < w.size()) {
        vcockpit_given = true;
        d.vcockpit = vcockpit_index(w[++i]);
      } else if (takes_tolerance && i == from) {
        d.tolerance = int(integer(w[i], "tolerance", 0, 255));
      } else if (takes_tolerance) {
        // Any other word is a usage error for expect picture, and a named error for render.
        usage(*find(w), w);
      } else {
        fail(w[0].text + " takes 'night' and 'vcockpit N|TEXTURE' after the file, not '" + w[i].text + "'");
      }
    }
    return d;
  }

  // A texture by its [VCockpitNN] number or its texture= name, in any case, with or without its $.
  int vcockpit_index(const Word& word) {
    const PanelConfig& panel = loaded_panel("vcockpit");
    // A number is tried first against each texture's [VCockpitNN] number.
    const std::optional<int64_t> number = parse_integer(word.text);
    for (const PanelWindow& v : panel.vcockpits) {
      if (number && v.index == *number) return v.index;
    }
    // Lower-cased and without a leading $, so "$Panel" and "panel" name the same texture.
    const auto bare = [](std::string_view name) { return cfg::lower(name.substr(!name.empty() && name[0] == '$' ? 1 : 0)); };
    for (const PanelWindow& v : panel.vcockpits) {
      if (!v.texture.empty() && bare(v.texture) == bare(word.text)) return v.index;
    }
    std::string known;
    // The error lists every texture as its section, with its texture name when it has one.
    for (const PanelWindow& v : panel.vcockpits) known += (known.empty() ? "" : ", ") + v.section() + (v.texture.empty() ? "" : " (" + v.texture + ")");
    fail("no virtual cockpit " + quote(word.text) + " in " + panel.path + " (by number or texture); " +
         (known.empty() ? "the panel has no virtual cockpit" : "its virtual cockpits are " + known));
  }

#ifndef PANELHOST_NO_DRAWING
  // Draws with only that texture shown when one is asked for; the windows
  // and textures shown before are shown again after.
  template <typename Draw>
  void drawn(const Drawing& d, Draw draw) {
    // Without vcockpit it draws the windows shown now, unchanged.
    if (!d.vcockpit) return draw();
    const PanelConfig& panel = *session_.panel();
    std::vector<std::pair<int, bool>> windows, textures;
    // Every window's and texture's visibility is saved before only the asked texture is shown.
    for (const PanelWindow& w : panel.windows) windows.emplace_back(w.index, session_.window_visible(size_t(w.index)));
    for (const PanelWindow& v : panel.vcockpits) textures.emplace_back(v.index, session_.vcockpit_shown(size_t(v.index)));
    const auto restore = [&] {
      for (const auto& [index, shown] : windows) session_.set_window_visible(size_t(index), shown);
      for (const auto& [index, shown] : textures) session_.set_vcockpit_shown(size_t(index), shown);
    };
    session_.show_only({}, {*d.vcockpit});
    try {
      draw();
    } catch (...) {
      // Restored also when the drawing throws, and the exception then goes on to run_lines.
      restore();
      throw;
    }
    restore();
  }
#endif

  // The help text of expect picture names this default.
  static_assert(kDefaultPictureTolerance == 8, "the help of expect picture names the default");
  void expect_picture(const std::vector<Word>& w) {
    const std::string& file = w[2].text;
    // Parsed before the file check and on every host, so a wrong word is an error even where
    // nothing is drawn.
    [[maybe_unused]] const Drawing d = drawing(w, 3, true);  // its words are checked on every host
    // Lower-cases the file's character only, so ".PNG" and ".png" both pass; ".png" alone, with no
    // name before it, is refused.
    const auto lower_case_equal = [](char a, char b) { return std::tolower(uint8_t(a)) == b; };
    if (file.size() < 5 || !std::equal(file.end() - 4, file.end(), ".png", lower_case_equal)) {
      fail("the stored picture is a PNG file named .png, not " + quote(file));
    }
#ifdef PANELHOST_NO_DRAWING
    // Counts as neither pass nor failure.
    err_ << path_ << ":" << line_ << ": note: this 32-bit host does not draw; " << file << " not compared\n";
#else
    PictureOutcome outcome;
    drawn(d, [&] {
      // The stored picture is found relative to the script; update_pictures and the script path go
      // along.
      outcome = script::expect_picture(renderer_, session_, {resolve(folder_, file), d.tolerance, d.night, options_.update_pictures, path_});
    });
    // A mismatch is a failure, and the script goes on.
    if (!outcome.passed) return failed(outcome.message);
    ++summary_.passed;
    // A passing comparison can still bring a message, which goes to out with the line.
    if (!outcome.message.empty()) out_ << path_ << ":" << line_ << ": " << outcome.message << "\n";
#endif
  }

  // ---- output ----------------------------------------------------------------------

  void render_command(const std::vector<Word>& w) {
    // The words are checked before the path, and on every host.
    [[maybe_unused]] const Drawing d = drawing(w, 2, false);
    if (auto problem = picture_path_problem(w[1].text)) fail("cannot write " + w[1].text + ": " + *problem);
#ifdef PANELHOST_NO_DRAWING
    err_ << path_ << ":" << line_ << ": note: this 32-bit host does not draw; " << w[1].text << " not written\n";
#else
    RenderOptions options;
    options.night = d.night;
    // The PNG path is taken relative to the script's folder.
    drawn(d, [&] { renderer_.write_png(session_, resolve(folder_, w[1].text), options); });
#endif
  }

  // The forms that read something; any other words are printed as written.
  void print_command(const std::vector<Word>& w) {
    // A quoted first word is never a form, so print "token" prints the text token.
    const std::string what = w.size() > 1 && !w[1].quoted ? w[1].text : "";
    std::string line;
    // Word counts must match exactly; "print reading g" with only three words prints the words as
    // text.
    if ((what == "reading" || what == "angle" || what == "icon") && w.size() == 4) {
      const ElementState& e = element(w[2], w[3]);
      // A reading of a non-needle prints a note instead of ending the script; angle and icon print
      // for any element.
      if (what == "reading" && !e.view.needle()) {
        line = w[2].text + " reading " + w[3].text + ": not a needle (" + depths(gauge(w[2])) + ")";
      } else {
        const double value = what == "reading" ? (e.has_reading ? e.reading : std::nan(""))
                             : what == "angle" ? normalize_degrees(e.angle)
                                               : double(e.icon_index);
        line = w[2].text + " " + what + " " + w[3].text + ": " + show(value);
      }
    } else if (what == "token" && w.size() == 3) {
      line = "token " + w[2].text + ": " + show(host_->tokens().get(identifier(w[2], "token")));
    } else if (what == "named" && w.size() == 3) {
      const auto value = host_->named().value(w[2].text);
      line = "named " + w[2].text + ": " + (value ? show(*value) : "not registered");
    } else if (what == "avar" && w.size() == 4) {
      warn_if_unknown(w[2].text);
      const auto value = session_.variables().get(w[2].text, w[3].text);
      line = "avar " + quote(w[2].text) + " " + w[3].text + ": " + (value ? show(*value) : "unknown");
    } else if (what == "tooltip" && w.size() == 2) {
      line = "tooltip: " + quote(host_->tooltip().text);
    } else if (what == "events" && w.size() == 2) {
      const std::vector<KeyEvent> all = host_->events();
      // The start is clamped to the event count; only events since the last print events are
      // listed.
      line = "events: [" + list(std::vector<KeyEvent>(all.begin() + long(std::min(printed_events_, all.size())), all.end())) + "]";
      printed_events_ = all.size();
    } else {
      // Text words are joined by single spaces, without the quotes they were written with.
      for (size_t i = 1; i < w.size(); ++i) line += (i > 1 ? " " : "") + w[i].text;
    }
    out_ << line << "\n";
  }

  // One value set by an avar line: the name and unit as written, the value and the line for the
  // overwrite warning.
  struct SetValue {
    std::string name, unit;
    double value;
    int line;
  };

  std::string path_, folder_;
  const RunOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  RunSummary& summary_;
  ScriptResult& result_;
  Session session_;
  // Points into session_, which must stay declared before it.
  PanelHost* host_;
  std::string aircraft_;  // the aircraft.cfg the script or run --aircraft named
#ifndef PANELHOST_NO_DRAWING
  Renderer renderer_;
#endif
  // How many events expect events has already checked.
  size_t events_seen_ = 0;
  // How many events print events has already listed; kept apart from events_seen_.
  size_t printed_events_ = 0;
  std::map<std::string, SetValue> set_since_tick_;  // by normalized name
  // Names already warned about, unknown or overwritten, so each warning comes once.
  std::set<std::string> warned_names_, warned_overwritten_;
  // The current script line for messages; 0 before the first line is read.
  int line_ = 0;
};

// The upper word count for commands that take any number of words.
constexpr size_t kAny = 1 << 20;

std::span<const Command> Runner::commands() {
  // Order matters: unknown lists the forms in this order and find keeps the earlier row of two
  // equally long matches.
  static const Command kCommands[] = {
      {"gauges", "gauges DIR",
       "where modules are looked up as MODULE.gau (relative to the script) when run is given no --gauges: the command line wins",
       2, 2, 0, &Runner::gauges_command},
      {"panel", "panel PATH", "load a panel.cfg, a panel folder or an aircraft folder; every gauge it places gets a handle", 2, 2, 0, &Runner::panel_command},
      {"place", "place MODULE!GAUGE [as NAME]", "create one gauge", 2, 4, 1, &Runner::place_command},
      {"aircraft static", "aircraft static [FILE]",
       "every value changes only by commands and the direct effect of key events (the default); "
       "with FILE, the engines and tanks of that aircraft.cfg (tanks full)",
       2, 3, 0, &Runner::aircraft_static},
      {"aircraft live", "aircraft live [FILE]",
       "the built-in aircraft runs with every tick, from cold and dark (battery off) with its fuel; "
       "with FILE, the engines and tanks of that aircraft.cfg (tanks full)",
       2, 3, 0, &Runner::aircraft_live},
      {"token", "token ID VALUE", "set a token variable", 3, 3, 0, &Runner::token_command},
      {"avar", "avar \"NAME\" UNIT VALUE | avar \"NAME\" none", "set an aircraft variable, or make it unknown", 3, 4, 1,
       &Runner::avar_command},
      {"show window", "show window N|IDENT", "open a 2D window of the loaded panel, by its [WindowNN] number or its ident", 3, 3,
       0, &Runner::window_command},
      {"hide window", "hide window N|IDENT", "close a 2D window of the loaded panel", 3, 3, 0, &Runner::window_command},
      {"named", "named NAME VALUE", "set a named variable", 3, 3, 0, &Runner::named_command},
      {"message", "message HANDLE ID", "send a service message to the gauge callback", 3, 3, 1, &Runner::message_command},
      {"tick", "tick [N]", "N panel updates (default 1)", 1, 2, 0, &Runner::tick_command},
      {"click", "click HANDLE X Y", "a left click at gauge pixel (X, Y) from the root bitmap's top-left", 4, 4, 1, &Runner::click_command},
      {"rclick", "rclick HANDLE X Y", "a right click there", 4, 4, 1, &Runner::click_command},
      {"hold", "hold HANDLE X Y N", "press the left button there, keep it down N ticks, release", 5, 5, 1, &Runner::hold_command},
      {"hover", "hover HANDLE X Y", "make the tooltip there the current one", 4, 4, 1, &Runner::hover_command},
      {"expect reading", "expect reading HANDLE DEPTH VALUE [TOL]",
       "the needle's last reading is VALUE within TOL (default 1e-9); nan matches only NaN", 5, 6, 2, &Runner::expect_reading},
      {"expect angle", "expect angle HANDLE DEPTH DEGREES [TOL]",
       "the needle points DEGREES clockwise from straight up, within TOL (default 0.5)", 5, 6, 2, &Runner::expect_angle},
      {"expect icon", "expect icon HANDLE DEPTH INDEX", "the icon shows image INDEX (0 its own bitmap)", 5, 5, 2, &Runner::expect_icon},
      {"expect flags", "expect flags HANDLE DEPTH HEX", "the element's image flags are HEX", 5, 5, 2, &Runner::expect_flags},
      {"expect lit", "expect lit HANDLE DEPTH yes|no", "the element glows at night, or not", 5, 5, 2, &Runner::expect_lit},
      {"expect tooltip", "expect tooltip \"TEXT\"", "the current tooltip reads TEXT exactly (\"\": none)", 3, 3, 0,
       &Runner::expect_tooltip},
      {"expect tooltip help", "expect tooltip help ID", "the current tooltip is the help text for identifier ID", 4, 4, 0,
       &Runner::expect_tooltip_help},
      {"expect events", "expect events [ID:VALUE ...]", "exactly these key events were sent since the last such check", 2, kAny, 0,
       &Runner::expect_events},
      {"expect named", "expect named NAME VALUE", "the named variable holds VALUE", 4, 4, 0, &Runner::expect_named},
      {"expect token", "expect token ID VALUE [TOL]", "the token variable holds VALUE within TOL (default 1e-9)", 4, 5, 0,
       &Runner::expect_token},
      {"expect avar", "expect avar \"NAME\" UNIT VALUE [TOL]", "the aircraft variable holds VALUE in UNIT within TOL (default 1e-9)", 5,
       6, 2, &Runner::expect_avar},
      {"expect picture", "expect picture FILE.png [TOL] [night] [vcockpit N|TEXTURE]",
       "the panel (or the placed gauges) drawn as render draws it matches the stored picture (relative to the script): "
       "no pixel differs by more than TOL (default 8, of 255) in any channel; a failure writes FILE.actual.png and "
       "FILE.diff.png beside it; run --update-pictures writes the stored pictures instead",
       3, 7, 0, &Runner::expect_picture},
      {"render", "render FILE.png [night] [vcockpit N|TEXTURE]",
       "draw the windows shown now (or the placed gauges) to a PNG, or with vcockpit that texture instead; "
       "night: only lit elements glow",
       2, 5, 0, &Runner::render_command},
      {"print", "print reading|angle|icon HANDLE DEPTH | token ID | named NAME | avar \"NAME\" UNIT | tooltip | events | TEXT...",
       "write a value, the current tooltip, the key events since the last print events (each with what it does), or any text",
       1, kAny, 0, &Runner::print_command},
  };
  return kCommands;
}

}  // namespace

void write_command_list(std::ostream& out) {
  // Written from the same rows the parser uses, so the list matches what runs.
  out << "Script commands, one a line ('#' starts a comment; a DEPTH counts elements\n"
         "from the gauge's face, 0; 'panelhost inspect' lists each gauge's depths):\n";
  for (const Command& c : Runner::commands()) out << "  " << c.usage << "\n      " << c.help << "\n";
}

std::string script_line(std::string_view command, const std::vector<std::string>& arguments) {
  const auto commands = Runner::commands();
  // The full name must match, such as "expect reading".
  const auto row = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == command; });
  if (row == commands.end()) throw std::invalid_argument("no script command '" + std::string(command) + "'");
  // Counted as execute counts them, the name's own words included.
  const size_t words = Runner::name_words(*row) + arguments.size();
  if (words < row->least || words > row->most) {
    throw std::invalid_argument("'" + std::string(row->usage) + "' does not take " + std::to_string(arguments.size()) + " arguments");
  }
  std::vector<std::string> written;
  // format_word throws std::invalid_argument for an argument with a line break.
  for (const std::string& argument : arguments) written.push_back(format_word(argument));
  const auto joined = [&] {
    std::string line(row->name);
    for (const std::string& word : written) line += " " + word;
    return line;
  };
  // A first word that would read as the rest of a longer command's name
  // ("expect tooltip" with the text help) is one only in quotes.
  if (!arguments.empty() && Runner::find(split_words(joined())) != &*row) written.front() = quote(arguments.front());
  // A line that still reads as another row throws rather than being returned.
  if (Runner::find(split_words(joined())) != &*row) throw std::logic_error("'" + joined() + "' does not read back as " + std::string(command));
  return joined();
}

std::string script_comment(std::string_view text) {
  std::string line = "# ";
  // Line breaks become spaces so the comment stays on one script line.
  for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  return line;
}

RunSummary run_scripts(const std::vector<std::string>& paths, const RunOptions& options, std::ostream& out,
                       std::ostream& err) {
  RunSummary summary;
  for (const std::string& path : paths) {
    // The result is pushed before the run, and the Runner writes into it through a reference; the
    // vector does not grow while that script runs.
    summary.scripts.push_back({.path = path, .seconds = 0, .failures = {}, .error = {}});
    // The time covers reading the file and loading the aircraft as well as the lines.
    const auto start = std::chrono::steady_clock::now();
    Runner(path, options, out, err, summary, summary.scripts.back()).run();
    summary.scripts.back().seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return summary;
}

int exit_code(const RunSummary& summary) {
  // An error that stopped any script outranks failed checks: 2, else 1 for any failure, else 0.
  if (summary.error) return 2;
  return summary.failed ? 1 : 0;
}

}  // namespace host::script
