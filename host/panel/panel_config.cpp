#include "panel/panel_config.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "file_reading.h"
#include "panel/cfg_text.h"

namespace host {
namespace {

constexpr int kLastWindow = 63;
constexpr long long kCoordinateLimit = 100000;

// Sections a panel file may carry for views we do not draw.
constexpr std::string_view kSectionsNotRead[] = {"views", "default view"};
constexpr std::string_view kSectionPrefixesNotRead[] = {"vcockpit", "vpainting"};
// Window keys that matter only inside the simulator (menus, resizing, the
// virtual cockpit's textures), accepted without a word; also as prefixes of
// numbered forms such as texture00.
constexpr std::string_view kWindowKeysNotRead[] = {
    "window_size_ratio", "pixel_size", "sizeable", "nomenu", "type", "child_3d", "render_3d_window",
    "always_visible", "no_luminous", "alpha", "texture", "hidden", "locked", "no_focus", "draw_order",
    "transparent", "file_night", "file_lit", "file_1024_night", "file_1024_lit"};

using cfg::lower;
using cfg::number_after;
using cfg::parse_integer;
using cfg::split_commas;
using cfg::strip_comment;
using cfg::trim;

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string numbered_name(const char* pattern, int number) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, number);
  return name;
}

bool is_symbol(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

class Reader {
 public:
  explicit Reader(const std::string& path) { config_.path = path; }

  PanelConfig read(std::string_view text) {
    cfg::for_each_line(text, [this](int number, std::string_view line) { read_line(number, line); });
    finish();
    return std::move(config_);
  }

 private:
  enum class Section { None, Titles, Window, Color, NotRead };

  struct WindowBeingRead {
    PanelWindow window;
    std::map<int, GaugePlacement> gauges;  // by NN
    std::map<std::string, int> key_lines;  // first line of each key
    std::pair<std::string, int> pictures[2];  // file= and file_1024=, with their lines
  };

  // A file of nothing but bad lines would otherwise hold a warning per line:
  // past the first thousand they are only counted.
  void warn(int line, std::string message) {
    if (config_.warnings.size() < kMostWarnings) config_.warnings.push_back({config_.path, line, std::move(message)});
    else ++warnings_not_kept_;
  }

  void read_line(int line, std::string_view text) {
    text = trim(strip_comment(text));
    if (text.empty()) return;
    if (text.front() == '[') return read_section_header(line, text);
    if (section_ == Section::NotRead) return;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return warn(line, "expected KEY=VALUE: " + in_quotes(text));
    const std::string key = lower(trim(text.substr(0, equals)));
    const std::string_view value = trim(text.substr(equals + 1));
    if (key.empty()) return warn(line, "no key before '=': " + in_quotes(text));
    switch (section_) {
      case Section::None: return warn(line, key + ": outside any section");
      case Section::Titles: return read_title(line, key, value);
      case Section::Window: return read_window_key(line, key, value);
      case Section::Color: return read_color(line, key, value);
      case Section::NotRead: return;
    }
  }

  void read_section_header(int line, std::string_view text) {
    section_ = Section::NotRead;
    window_ = nullptr;
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return warn(line, "section header without ']': " + in_quotes(text));
    if (close + 1 != text.size()) warn(line, "text after the section header ignored: " + in_quotes(text.substr(close + 1)));
    const std::string name = lower(trim(text.substr(1, close - 1)));
    if (name == "window titles") {
      section_ = Section::Titles;
    } else if (const auto index = number_after(name, "window")) {
      open_window(line, *index);
    } else if (name == "color") {
      section_ = Section::Color;
    } else if (std::any_of(std::begin(kSectionPrefixesNotRead), std::end(kSectionPrefixesNotRead),
                           [&](std::string_view prefix) { return name.starts_with(prefix); }) ||
               std::find(std::begin(kSectionsNotRead), std::end(kSectionsNotRead), name) != std::end(kSectionsNotRead)) {
      // Present in panel files for views this host does not draw.
    } else {
      warn(line, "section " + std::string(text.substr(0, close + 1)) + " is not one this host reads");
    }
  }

  void open_window(int line, int index) {
    const std::string name = numbered_name("[Window%02d]", index);
    if (index > kLastWindow) return warn(line, name + ": windows run from [Window00] to [Window63]; not loaded");
    if (const auto found = windows_.find(index); found != windows_.end()) {
      return warn(line, name + " repeats line " + std::to_string(found->second.window.line) + "; this one is ignored");
    }
    WindowBeingRead& entry = windows_[index];
    entry.window.index = index;
    entry.window.line = line;
    window_ = &entry;
    section_ = Section::Window;
  }

  void read_title(int line, const std::string& key, std::string_view value) {
    const auto index = number_after(key, "window");
    if (!index) return warn(line, "[Window Titles]: expected WindowNN=title, got " + in_quotes(key));
    if (const auto found = titles_.find(*index); found != titles_.end()) {
      return warn(line, key + " repeats line " + std::to_string(found->second.second) + "; ignored");
    }
    titles_[*index] = {std::string(value), line};
  }

  // Records the first line of a key; false, with a warning, for a repeat.
  bool first_time(int line, const std::string& key, const std::string& canonical_key) {
    const auto [found, inserted] = window_->key_lines.emplace(canonical_key, line);
    if (!inserted) warn(line, key + " repeats line " + std::to_string(found->second) + "; ignored");
    return inserted;
  }

  // VALUE as COUNT comma-separated integers in [low, high], or nullopt after a warning.
  std::optional<std::vector<int>> integers(int line, const std::string& key, std::string_view value, size_t min_count,
                                           size_t max_count, long long low, long long high, std::string_view form) {
    const auto fields = split_commas(value);
    if (fields.size() < min_count || fields.size() > max_count) {
      warn(line, key + ": expected " + std::string(form) + ": " + in_quotes(value));
      return std::nullopt;
    }
    std::vector<int> numbers;
    for (std::string_view field : fields) {
      std::string problem;
      const auto number = parse_integer(field, low, high, problem);
      if (!number) {
        warn(line, key + ": " + (field.empty() ? "expected " + std::string(form) + ": " + in_quotes(value) : "value " + problem));
        return std::nullopt;
      }
      numbers.push_back(*number);
    }
    return numbers;
  }

  // VALUE as COUNT comma-separated numbers in [low, high], or nullopt after a warning.
  std::optional<std::vector<double>> fractions(int line, const std::string& key, std::string_view value, double low,
                                               double high) {
    const auto fields = split_commas(value);
    if (fields.size() != 2) {
      warn(line, key + ": expected two fractions of the screen X,Y: " + in_quotes(value));
      return std::nullopt;
    }
    std::vector<double> numbers;
    for (std::string_view field : fields) {
      double number = 0;
      const auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), number);
      if (field.empty() || status != std::errc() || end != field.data() + field.size() || !(number >= low && number <= high)) {
        warn(line, key + ": expected fractions of the screen from " + show_fraction(low) + " to " + show_fraction(high) +
                       ": " + in_quotes(value));
        return std::nullopt;
      }
      numbers.push_back(number);
    }
    return numbers;
  }

  static std::string show_fraction(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
  }

  void read_size(int line, const std::string& key, std::string_view value) {
    PanelWindow& window = window_->window;
    const auto size = integers(line, key, value, 1, 2, 1, kCoordinateLimit, "W,H or W");
    if (!size) return;
    window.size_line = line;
    window.size_w = (*size)[0];
    window.size_h = size->size() == 2 ? (*size)[1] : 0;
    if (window.size_w > kMaxWindowSide || window.size_h > kMaxWindowSide) {
      window.too_large = true;
      warn(line, key + ": " + std::string(value) + " is larger than " + std::to_string(kMaxWindowSide) +
                     " units a side; this window is not drawn");
    }
  }

  void read_window_key(int line, const std::string& key, std::string_view value) {
    PanelWindow& window = window_->window;
    if (const auto gauge_number = number_after(key, "gauge")) {
      if (first_time(line, key, numbered_name("gauge%d", *gauge_number))) read_gauge(line, key, *gauge_number, value);
      return;
    }
    if (!first_time(line, key, key)) return;
    if (key == "size_mm") {
      read_size(line, key, value);
    } else if (key == "window_pos") {
      if (const auto at = fractions(line, key, value, -1, 2)) window.window_pos = {(*at)[0], (*at)[1]};
    } else if (key == "window_size") {
      if (const auto size = fractions(line, key, value, 0, 2)) {
        if ((*size)[0] > 0 && (*size)[1] > 0) window.window_size = {(*size)[0], (*size)[1]};
        else warn(line, key + ": a window needs a width and a height above 0: " + in_quotes(value));
      }
    } else if (key == "position") {
      std::string problem;
      if (const auto anchor = parse_integer(value, 0, 8, problem)) window.anchor = *anchor;
      else warn(line, "position: expected 0 to 8 (0 top left, 4 centre, 8 bottom right): " + in_quotes(value));
    } else if (key == "zorder") {
      std::string problem;
      if (const auto order = parse_integer(value, -kCoordinateLimit, kCoordinateLimit, problem)) window.zorder = *order;
      else warn(line, "zorder: value " + problem);
    } else if (key == "file" || key == "file_1024") {
      if (!value.empty()) window_->pictures[key == "file_1024"] = {std::string(value), line};
    } else if (key == "ident") {
      std::string problem;
      if (const auto ident = parse_integer(value, 0, INT32_MAX, problem, true)) {
        window.ident = *ident;
      } else if (is_symbol(value)) {
        window.ident_name = std::string(value);
      } else {
        warn(line, "ident: expected a number or a name: " + in_quotes(value));
      }
    } else if (key == "visible") {
      if (value == "0" || value == "1") window.visible = value == "1";
      else warn(line, "visible: expected 0 or 1: " + in_quotes(value));
    } else if (key == "background_color") {
      if (const auto rgb = integers(line, key, value, 3, 3, 0, 255, "R,G,B")) window.background_color = {(*rgb)[0], (*rgb)[1], (*rgb)[2]};
    } else if (std::any_of(std::begin(kWindowKeysNotRead), std::end(kWindowKeysNotRead),
                           [&](std::string_view known) { return key.starts_with(known); })) {
      // Only the simulator uses these.
    } else {
      warn(line, "unknown key " + in_quotes(key) + " ignored");
    }
  }

  void read_color(int line, const std::string& key, std::string_view value) {
    struct ColorKey {
      std::string_view name;
      std::optional<Rgb> PanelColors::*member;
    };
    static constexpr ColorKey kColorKeys[] = {
        {"day", &PanelColors::day}, {"night", &PanelColors::night}, {"luminous", &PanelColors::luminous}};
    for (const ColorKey& known : kColorKeys) {
      if (key != known.name) continue;
      if (config_.colors.*known.member) return warn(line, "[Color] " + key + " repeats; ignored");
      if (const auto rgb = integers(line, key, value, 3, 3, 0, 255, "R,G,B")) config_.colors.*known.member = Rgb{(*rgb)[0], (*rgb)[1], (*rgb)[2]};
      return;
    }
    warn(line, "[Color]: unknown key " + in_quotes(key) + " ignored (Day, Night and Luminous are read)");
  }

  void read_gauge(int line, const std::string& key, int number, std::string_view value) {
    const size_t comma = value.find(',');
    const std::string_view name = trim(value.substr(0, comma));
    const size_t bang = name.find('!');
    if (bang == std::string_view::npos) return warn(line, key + ": expected MODULE!GAUGE: " + in_quotes(name));
    GaugePlacement gauge;
    gauge.module = std::string(trim(name.substr(0, bang)));
    gauge.gauge = std::string(trim(name.substr(bang + 1)));
    gauge.line = line;
    gauge.number = number;
    if (gauge.module.empty()) return warn(line, key + ": no module before '!': " + in_quotes(name));
    if (gauge.gauge.empty()) return warn(line, key + ": no gauge name after '!': " + in_quotes(name));

    struct Field {
      const char* name;
      std::optional<int> GaugePlacement::*member;
      long long low;
    };
    static constexpr Field kFields[] = {{"x", &GaugePlacement::x, -kCoordinateLimit},
                                        {"y", &GaugePlacement::y, -kCoordinateLimit},
                                        {"width", &GaugePlacement::width, 1},
                                        {"height", &GaugePlacement::height, 1}};
    std::string_view rest = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    bool more = comma != std::string_view::npos;
    for (const Field& field : kFields) {
      if (!more) break;
      const size_t next = rest.find(',');
      const std::string_view text = trim(rest.substr(0, next));
      more = next != std::string_view::npos;
      rest = more ? rest.substr(next + 1) : std::string_view();
      if (text.empty()) continue;
      std::string problem;
      if (auto number = parse_integer(text, field.low, kCoordinateLimit, problem)) {
        gauge.*field.member = *number;
      } else if (field.low > 0 && parse_integer(text, -kCoordinateLimit, kCoordinateLimit, problem)) {
        warn(line, key + ": " + field.name + " must be positive: " + in_quotes(text));
      } else {
        warn(line, key + ": " + field.name + " " + problem);
      }
    }
    gauge.extra = std::string(trim(rest));
    window_->gauges.emplace(number, std::move(gauge));
  }

  void finish() {
    int next = 0;
    for (auto& [index, entry] : windows_) {
      if (index != next) {
        warn(entry.window.line, numbered_name("[Window%02d]", index) + " is not loaded: " +
                                    numbered_name("[Window%02d]", next) + " is missing");
        continue;
      }
      ++next;
      PanelWindow& window = entry.window;
      // The higher resolution picture, when there is one, is the one drawn.
      const auto& [picture, picture_line] = entry.pictures[1].first.empty() ? entry.pictures[0] : entry.pictures[1];
      window.background = picture;
      window.background_line = picture_line;
      if (const auto title = titles_.find(index); title != titles_.end()) window.title = title->second.first;
      int expected_gauge = 0;
      for (auto& [number, gauge] : entry.gauges) {
        if (number != expected_gauge) {
          warn(gauge.line, numbered_name("gauge%02d", number) + " follows a gap in the numbering: no " +
                               numbered_name("gauge%02d", expected_gauge));
        }
        expected_gauge = number + 1;
        window.gauges.push_back(std::move(gauge));
      }
      config_.windows.push_back(std::move(window));
    }
    std::stable_sort(config_.warnings.begin(), config_.warnings.end(),
                     [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
    if (warnings_not_kept_ > 0) {
      config_.warnings.push_back({config_.path, config_.warnings.back().line,
                                  std::to_string(warnings_not_kept_) + " more warnings after this one are not listed"});
    }
  }

  static constexpr size_t kMostWarnings = 1000;
  size_t warnings_not_kept_ = 0;
  PanelConfig config_;
  Section section_ = Section::None;
  WindowBeingRead* window_ = nullptr;
  std::map<int, WindowBeingRead> windows_;
  std::map<int, std::pair<std::string, int>> titles_;  // title and its line
};

}  // namespace

PanelConfig parse_panel_config(std::string_view text, const std::string& path_for_messages) {
  return Reader(path_for_messages).read(text);
}

PanelConfig read_panel_config(const std::string& path) {
  try {
    return parse_panel_config(read_bounded_file(path, kMaxPanelFileBytes, "a panel file"), path);
  } catch (const FileReadError& e) {
    throw PanelError(e.what());
  }
}

std::string to_string(const PanelWarning& warning) {
  return warning.file + ":" + std::to_string(warning.line) + ": " + warning.message;
}

}  // namespace host
