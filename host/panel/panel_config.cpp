/*
 * Reads panel file text into a PanelConfig. Reader::read feeds each line to read_line, which
 * strips comments, opens sections through read_section_header and hands each KEY=VALUE to
 * read_key, which checks it against the schema and stores it on the current window or in
 * section-wide state. Window and virtual cockpit sections are held by index in maps while reading,
 * and only finish turns them into PanelWindow values: gauges in number order, a background picture
 * chosen and titles attached. Problems never stop the read; each becomes a warning with its line,
 * sorted by line at the end. read_panel_config reads the file within a size bound and reports file
 * errors as PanelError.
 */
#include "panel/panel_config.h"

#include <algorithm>
#include <map>

#include "panel/cfg_text.h"
#include "panel/gauge_line.h"
#include "util/file_reading.h"

namespace host {
namespace {

using cfg::lower;
using cfg::strip_comment;
using cfg::trim;
using schema::Key;
using schema::KeySpec;
using schema::Section;
using schema::SectionSpec;

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads a panel file line by line; what each section and key may hold is
// the schema's, what becomes of a value is read_key's.
class Reader {
 public:
  explicit Reader(const std::string& path) { config_.path = path; }

  // finish must run after the last line, since windows and virtual cockpits reach config_ only
  // there.
  PanelConfig read(std::string_view text) {
    cfg::for_each_line(text, [this](int number, std::string_view line) { read_line(number, line); });
    finish();
    return std::move(config_);
  }

 private:
  enum class State { Outside, Skipping, Reading };  // before any section, in one not read, in one read

  // Gauges are kept in maps by NN, so finish emits them in number order whatever order the file
  // wrote them in.
  struct WindowBeingRead {
    PanelWindow window;
    std::map<int, GaugePlacement> gauges;       // by NN
    std::map<int, GaugePlacement> html_gauges;  // by NN
    std::map<std::string, int> key_lines;       // first line of each key
    std::pair<std::string, int> pictures[2];    // file= and file_1024=, with their lines
  };

  // A file of nothing but bad lines would otherwise hold a warning per line:
  // past the first thousand they are only counted.
  void warn(int line, std::string message) {
    // Warnings past the limit only raise the count, which finish reports as one last warning.
    if (config_.warnings.size() < kMostWarnings) config_.warnings.push_back({config_.path, line, std::move(message)});
    else ++warnings_not_kept_;
  }

  // The comment is stripped before trimming, so a line holding only a comment is skipped. Headers
  // are tested before Skipping, so a new header ends skipping. Keys are lowercased for lookup;
  // values keep their case.
  void read_line(int line, std::string_view text) {
    text = trim(strip_comment(text));
    if (text.empty()) return;
    if (text.front() == '[') return read_section_header(line, text);
    if (state_ == State::Skipping) return;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return warn(line, "expected KEY=VALUE: " + in_quotes(text));
    const std::string key = lower(trim(text.substr(0, equals)));
    const std::string_view value = trim(text.substr(equals + 1));
    if (key.empty()) return warn(line, "no key before '=': " + in_quotes(text));
    if (state_ == State::Outside) return warn(line, key + ": outside any section");
    read_key(line, key, value);
  }

  void read_section_header(int line, std::string_view text) {
    // Skipping and a null window_ are set first, so a header refused below sends its keys nowhere
    // rather than into the previous section.
    state_ = State::Skipping;
    window_ = nullptr;
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return warn(line, "section header without ']': " + in_quotes(text));
    if (close + 1 != text.size()) warn(line, "text after the section header ignored: " + in_quotes(text.substr(close + 1)));
    // The name between the brackets is trimmed and lowercased before the lookup.
    const std::string name = lower(trim(text.substr(1, close - 1)));
    const auto section = schema::find_section(name);
    if (!section) {
      const auto nearest = schema::nearest_section(name);
      return warn(line, "section " + std::string(text.substr(0, close + 1)) + " is not one this host reads" +
                            (nearest ? "; did you mean " + *nearest + "?" : ""));
    }
    if (!section->spec->keys_read) return;  // present in panel files for what this host does not draw
    section_ = section->spec;
    // Other sections share one seen-keys map per section kind, so a key repeated under a second
    // header of the same kind is warned as a repeat.
    if (section_->section == Section::Window || section_->section == Section::VCockpit) {
      return open_window(line, section->number, schema::within_numbers(*section));
    }
    state_ = State::Reading;
    key_lines_ = &section_key_lines_[section_->section];
  }

  void open_window(int line, int index, bool within_numbers) {
    const SectionSpec& spec = *section_;
    const std::string name = schema::section_header(spec, index);
    if (!within_numbers) {
      return warn(line, name + ": " + std::string(spec.plural) + " run from " + schema::section_header(spec, 0) + " to " +
                            schema::section_header(spec, spec.last_number) + "; not loaded");
    }
    const bool vcockpit = spec.section == Section::VCockpit;
    auto& sections = vcockpit ? vcockpits_ : windows_;
    if (const auto found = sections.find(index); found != sections.end()) {
      return warn(line, name + " repeats line " + std::to_string(found->second.window.line) + "; this one is ignored");
    }
    // A std::map entry keeps its address as others are added, so window_ and key_lines_ stay
    // valid.
    WindowBeingRead& entry = sections[index];
    entry.window.kind = vcockpit ? PanelWindow::Kind::VCockpit : PanelWindow::Kind::Window;
    entry.window.index = index;
    entry.window.line = line;
    window_ = &entry;
    key_lines_ = &entry.key_lines;
    state_ = State::Reading;
  }

  // Messages about a key of [Color] or [Window Titles] name the section; a window's line says enough.
  std::string section_prefix() const { return window_ ? "" : schema::section_header(*section_) + ": "; }

  // window is null in non-window sections; only keys of window and virtual cockpit sections may
  // use it. Numbers are parsed before the switch, so each case can index n.
  void read_key(int line, const std::string& key, std::string_view value) {
    const auto match = schema::find_key(section_->section, key);
    if (!match) {
      std::string message = section_prefix() + "unknown key " + in_quotes(key) + " ignored";
      if (const auto nearest = schema::nearest_key(section_->section, key)) message += "; did you mean " + in_quotes(*nearest) + "?";
      else if (!window_) message += " (" + schema::keys_read_note(section_->section) + ")";
      return warn(line, message);
    }
    // Repeats are found by the key's canonical form, and only the first occurrence is used.
    const auto [first, inserted] = key_lines_->emplace(match->canonical, line);
    if (!inserted) return warn(line, section_prefix() + key + " repeats line " + std::to_string(first->second) + "; ignored");
    const KeySpec& spec = *match->spec;
    std::vector<double> n;  // the value's numbers, for the keys that hold numbers
    if (spec.holds_numbers()) {
      std::string problem;
      auto numbers = schema::read_numbers(spec, value, problem);
      if (!numbers) return warn(line, key + ": " + problem);
      n = std::move(*numbers);
    }
    PanelWindow* window = window_ ? &window_->window : nullptr;
    switch (spec.key) {
      case Key::None: return;  // only the simulator uses it
      case Key::Title: titles_[match->number] = {std::string(value), line}; return;
      case Key::SizeMm:
        window->size_line = line;
        window->size_w = int(n[0]);
        // With a single number the height is 0.
        window->size_h = n.size() == 2 ? int(n[1]) : 0;
        return refuse_too_large(line, key, value, window->size_w, window->size_h, "units");
      case Key::PixelSize:
        window->pixel_size = {int(n[0]), int(n[1])};
        // Only a virtual cockpit is drawn at its pixel size; a window's is the simulator's business.
        if (window->vcockpit()) refuse_too_large(line, key, value, int(n[0]), int(n[1]), "pixels");
        return;
      case Key::File:
      case Key::File1024:
        // File1024 goes to slot 1 and File to slot 0; an empty value is not stored, so finish
        // falls back to the other picture.
        if (!value.empty()) window_->pictures[spec.key == Key::File1024] = {std::string(value), line};
        return;
      case Key::WindowPos: window->window_pos = {n[0], n[1]}; return;
      case Key::WindowSize: {
        const double height = n.size() == 2 ? n[1] : 0;  // 0: the window's own proportions
        // "0.5" is kept as {0.5, 0}; "0.5, 0" and "0, 1" are refused.
        if (n[0] > 0 && (n.size() == 1 || height > 0)) window->window_size = {n[0], height};
        else warn(line, key + ": a window needs a width and a height above 0: " + in_quotes(value));
        return;
      }
      case Key::Position: window->anchor = int(n[0]); return;
      case Key::Zorder: window->zorder = int(n[0]); return;
      // Only exactly 1 makes the window visible; any other number hides it.
      case Key::Visible: window->visible = n[0] == 1; return;
      case Key::Ident: {
        std::string problem;
        const auto ident = schema::read_ident(spec, value, problem);
        if (!ident) return warn(line, key + ": " + problem);
        window->ident = ident->number;
        window->ident_name = ident->name;
        return;
      }
      case Key::BackgroundColor: window->background_color = {int(n[0]), int(n[1]), int(n[2])}; return;
      case Key::Texture: window->texture = std::string(value); return;
      case Key::Gauge: return read_gauge(line, key, match->number, value);
      case Key::HtmlGauge: return read_html_gauge(line, key, match->number, value);
      case Key::Day: config_.colors.day = Rgb{int(n[0]), int(n[1]), int(n[2])}; return;
      case Key::Night: config_.colors.night = Rgb{int(n[0]), int(n[1]), int(n[2])}; return;
      case Key::Luminous: config_.colors.luminous = Rgb{int(n[0]), int(n[1]), int(n[2])}; return;
    }
  }

  // Either side above kMaxWindowSide marks the whole window or texture too large to draw; needs
  // window_ set.
  void refuse_too_large(int line, const std::string& key, std::string_view value, int width, int height, const char* unit) {
    if (width <= kMaxWindowSide && height <= kMaxWindowSide) return;
    window_->window.too_large = true;
    warn(line, key + ": " + std::string(value) + " is larger than " + std::to_string(kMaxWindowSide) + " " + unit +
                   " a side; this " + (window_->window.vcockpit() ? "texture" : "window") + " is not drawn");
  }

  // x, y, width and height and the parameter of a gauge line, into `gauge`:
  // a field that cannot be used is a warning and stays empty.
  void read_fields(int line, const std::string& key, const GaugeValueFields& fields, GaugePlacement& gauge) {
    // The members are listed in kGaugeNumberFields order, so index i picks both the limits
    // parse_gauge_number checks and the member it sets.
    std::optional<int> GaugePlacement::*const members[] = {&GaugePlacement::x, &GaugePlacement::y, &GaugePlacement::width,
                                                           &GaugePlacement::height};
    // An empty or unusable field leaves its member empty; the gauge is still kept with the fields
    // that did read.
    for (size_t i = 0; i < fields.numbers_given; ++i) {
      if (fields.numbers[i].empty()) continue;
      std::string problem;
      if (const auto number = parse_gauge_number(i, fields.numbers[i], problem)) gauge.*members[i] = *number;
      else warn(line, key + ": " + problem);
    }
    gauge.extra = std::string(fields.parameter);
  }

  // A name that does not split at '!' drops the whole line, while bad number fields only warn.
  void read_gauge(int line, const std::string& key, int number, std::string_view value) {
    const GaugeValueFields fields = split_gauge_value(value);
    std::string problem;
    const auto name = split_gauge_name(fields.name, problem);
    if (!name) return warn(line, key + ": " + problem);
    GaugePlacement gauge;
    gauge.module = name->module;
    gauge.gauge = name->gauge;
    gauge.line = line;
    gauge.number = number;
    read_fields(line, key, fields, gauge);
    window_->gauges.emplace(number, std::move(gauge));
  }

  // The html gauge's name is a path, kept whole; only emptiness is refused.
  void read_html_gauge(int line, const std::string& key, int number, std::string_view value) {
    const GaugeValueFields fields = split_gauge_value(value);
    GaugePlacement gauge;
    gauge.gauge = std::string(fields.name);
    gauge.line = line;
    gauge.number = number;
    if (gauge.gauge.empty()) {
      return warn(line, key + ": expected " + std::string(schema::key_spec(Key::HtmlGauge).form) + ": " + in_quotes(value));
    }
    read_fields(line, key, fields, gauge);
    window_->html_gauges.emplace(number, std::move(gauge));
  }

  // The window as drawn from what its section held: its picture, title and gauges in order.
  PanelWindow finish_window(WindowBeingRead& entry) {
    PanelWindow& window = entry.window;
    // The higher resolution picture, when there is one, is the one drawn.
    const auto& [picture, picture_line] = entry.pictures[1].first.empty() ? entry.pictures[0] : entry.pictures[1];
    window.background = picture;
    window.background_line = picture_line;
    // Titles are looked up by the window's index; virtual cockpits take none.
    if (!window.vcockpit()) {
      if (const auto title = titles_.find(window.index); title != titles_.end()) window.title = title->second.first;
    }
    // gauge00, gauge01, gauge03 warn once at gauge03 ("no gauge02"), then expect gauge04; all
    // three are kept. A list starting at gauge01 warns that gauge00 is missing.
    int expected_gauge = 0;
    for (auto& [number, gauge] : entry.gauges) {
      if (number != expected_gauge) {
        warn(gauge.line, schema::gauge_key(number) + " follows a gap in the numbering: no " + schema::gauge_key(expected_gauge));
      }
      expected_gauge = number + 1;
      window.gauges.push_back(std::move(gauge));
    }
    // html gauges are not checked for gaps.
    for (auto& [number, gauge] : entry.html_gauges) window.html_gauges.push_back(std::move(gauge));
    return std::move(window);
  }

  void finish() {
    // Windows must run from 0 without a gap: with 0, 1, 3, 4, next stays 2, so both 3 and 4 are
    // set aside, each warning that window 2 is missing. Set-aside windows keep their title but,
    // not passing through finish_window, get no gauges or picture.
    int next = 0;
    for (auto& [index, entry] : windows_) {
      if (index != next) {
        warn(entry.window.line, section_name(PanelWindow::Kind::Window, index) + " is not loaded: " +
                                    section_name(PanelWindow::Kind::Window, next) + " is missing");
        if (const auto title = titles_.find(index); title != titles_.end()) entry.window.title = title->second.first;
        config_.windows_after_gap.push_back(std::move(entry.window));
        continue;
      }
      ++next;
      config_.windows.push_back(finish_window(entry));
    }
    // Virtual cockpits are taken as they are, with no check for gaps.
    for (auto& [index, entry] : vcockpits_) config_.vcockpits.push_back(finish_window(entry));
    // Gap warnings are added here, after warnings from later lines, so the list is re-sorted;
    // stable sorting keeps the order within one line.
    std::stable_sort(config_.warnings.begin(), config_.warnings.end(),
                     [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
    if (warnings_not_kept_ > 0) {
      // The count is given the last kept warning's line, so it stays last; the list is full here,
      // so back() exists.
      config_.warnings.push_back({config_.path, config_.warnings.back().line,
                                  std::to_string(warnings_not_kept_) + " more warnings after this one are not listed"});
    }
  }

  static constexpr size_t kMostWarnings = 1000;
  size_t warnings_not_kept_ = 0;
  PanelConfig config_;
  State state_ = State::Outside;
  const SectionSpec* section_ = nullptr;
  WindowBeingRead* window_ = nullptr;
  // Points either into a window entry or into section_key_lines_, both maps whose entries do not
  // move.
  std::map<std::string, int>* key_lines_ = nullptr;  // the current section's: a window's own, or those of its kind
  std::map<Section, std::map<std::string, int>> section_key_lines_;
  std::map<int, WindowBeingRead> windows_, vcockpits_;
  std::map<int, std::pair<std::string, int>> titles_;  // title and its line
};

}  // namespace

PanelConfig parse_panel_config(std::string_view text, const std::string& path_for_messages) {
  return Reader(path_for_messages).read(text);
}

PanelConfig read_panel_config(const std::string& path) {
  try {
    // File read failures come back as PanelError with the same message, so callers catch one type.
    return parse_panel_config(read_bounded_file(path, kMaxPanelFileBytes, "a panel file"), path);
  } catch (const FileReadError& e) {
    throw PanelError(e.what());
  }
}

std::string to_string(const PanelWarning& warning) {
  if (warning.line == 0) return warning.file + ": " + warning.message;
  return warning.file + ":" + std::to_string(warning.line) + ": " + warning.message;
}

std::string section_name(PanelWindow::Kind kind, int index) {
  return schema::section_header(schema::section_spec(kind == PanelWindow::Kind::VCockpit ? Section::VCockpit : Section::Window), index);
}

std::string PanelWindow::section() const { return section_name(kind, index); }

// Windows are searched before virtual cockpits and the first match is returned; null when no
// surface matches.
const PanelWindow* find_surface(const PanelConfig& config, int surface) {
  for (const auto* list : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& window : *list) {
      if (window.surface() == surface) return &window;
    }
  }
  return nullptr;
}

}  // namespace host
