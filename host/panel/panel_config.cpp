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

#include "util/file_reading.h"
#include "util/nearest_name.h"
#include "panel/cfg_text.h"

namespace host {
namespace {

constexpr int kLastWindow = 63;
constexpr long long kCoordinateLimit = 100000;

// Sections a panel file may carry for views we do not draw; [fltsim] holds an
// alias, which is followed before a file is read (panel/aircraft_folder.h).
constexpr std::string_view kSectionsNotRead[] = {"views", "default view", "fltsim"};
constexpr std::string_view kSectionPrefixesNotRead[] = {"vpainting"};
// Window keys that matter only inside the simulator (menus, resizing, the
// virtual cockpit's textures), accepted without a word; also as prefixes of
// numbered forms such as texture00.
constexpr std::string_view kWindowKeysNotRead[] = {
    "window_size_ratio", "sizeable", "nomenu", "type", "child_3d", "render_3d_window",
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
    std::map<int, GaugePlacement> gauges;       // by NN
    std::map<int, GaugePlacement> html_gauges;  // by NN
    std::map<std::string, int> key_lines;       // first line of each key
    std::pair<std::string, int> pictures[2];    // file= and file_1024=, with their lines
  };

  using KeyReader = void (Reader::*)(int line, const std::string& key, std::string_view value);
  struct WindowKey {
    std::string_view name;
    KeyReader read;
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
      open_window(line, PanelWindow::Kind::Window, *index);
    } else if (const auto vcockpit = number_after(name, "vcockpit")) {
      open_window(line, PanelWindow::Kind::VCockpit, *vcockpit);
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

  void open_window(int line, PanelWindow::Kind kind, int index) {
    const bool vcockpit = kind == PanelWindow::Kind::VCockpit;
    const std::string name = numbered_name(vcockpit ? "[VCockpit%02d]" : "[Window%02d]", index);
    if (!vcockpit && index > kLastWindow) return warn(line, name + ": windows run from [Window00] to [Window63]; not loaded");
    if (vcockpit && index > kLastVCockpit) return warn(line, name + ": virtual cockpits run from [VCockpit00] to [VCockpit99]; not loaded");
    auto& sections = vcockpit ? vcockpits_ : windows_;
    if (const auto found = sections.find(index); found != sections.end()) {
      return warn(line, name + " repeats line " + std::to_string(found->second.window.line) + "; this one is ignored");
    }
    WindowBeingRead& entry = sections[index];
    entry.window.kind = kind;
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

  // VALUE as comma-separated numbers in [low, high], as many as `form` names, or nullopt after a warning.
  std::optional<std::vector<double>> fractions(int line, const std::string& key, std::string_view value, double low,
                                               double high, size_t min_count, std::string_view form) {
    const auto fields = split_commas(value);
    if (fields.size() < min_count || fields.size() > 2) {
      warn(line, key + ": expected " + std::string(form) + ": " + in_quotes(value));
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
                     " units a side; this " + (window.vcockpit() ? "texture" : "window") + " is not drawn");
    }
  }

  void read_pixel_size(int line, const std::string& key, std::string_view value) {
    const auto size = integers(line, key, value, 2, 2, 1, kCoordinateLimit, "W,H in pixels");
    if (!size) return;
    window_->window.pixel_size = {(*size)[0], (*size)[1]};
    // Only a virtual cockpit is drawn at its pixel size; a window's is the simulator's business.
    if (window_->window.vcockpit() && ((*size)[0] > kMaxWindowSide || (*size)[1] > kMaxWindowSide)) {
      window_->window.too_large = true;
      warn(line, key + ": " + std::string(value) + " is larger than " + std::to_string(kMaxWindowSide) +
                     " pixels a side; this texture is not drawn");
    }
  }

  void read_texture(int, const std::string&, std::string_view value) { window_->window.texture = std::string(value); }

  void read_window_pos(int line, const std::string& key, std::string_view value) {
    if (const auto at = fractions(line, key, value, -1, 2, 2, "two fractions of the screen X,Y")) {
      window_->window.window_pos = {(*at)[0], (*at)[1]};
    }
  }

  void read_window_size(int line, const std::string& key, std::string_view value) {
    const auto size = fractions(line, key, value, 0, 2, 1, "fractions of the screen W,H or W");
    if (!size) return;
    const double height = size->size() == 2 ? (*size)[1] : 0;  // 0: the window's own proportions
    if ((*size)[0] > 0 && (size->size() == 1 || height > 0)) window_->window.window_size = {(*size)[0], height};
    else warn(line, key + ": a window needs a width and a height above 0: " + in_quotes(value));
  }

  void read_position(int line, const std::string&, std::string_view value) {
    std::string problem;
    if (const auto anchor = parse_integer(value, 0, 8, problem)) window_->window.anchor = *anchor;
    else warn(line, "position: expected 0 to 8 (0 top left, 4 centre, 8 bottom right): " + in_quotes(value));
  }

  void read_zorder(int line, const std::string&, std::string_view value) {
    std::string problem;
    if (const auto order = parse_integer(value, -kCoordinateLimit, kCoordinateLimit, problem)) window_->window.zorder = *order;
    else warn(line, "zorder: value " + problem);
  }

  void read_picture(int line, const std::string& key, std::string_view value) {
    if (!value.empty()) window_->pictures[key == "file_1024"] = {std::string(value), line};
  }

  void read_ident(int line, const std::string&, std::string_view value) {
    std::string problem;
    if (const auto ident = parse_integer(value, 0, INT32_MAX, problem, true)) {
      window_->window.ident = *ident;
    } else if (is_symbol(value)) {
      window_->window.ident_name = std::string(value);
    } else {
      warn(line, "ident: expected a number or a name: " + in_quotes(value));
    }
  }

  void read_visible(int line, const std::string&, std::string_view value) {
    if (value == "0" || value == "1") window_->window.visible = value == "1";
    else warn(line, "visible: expected 0 or 1: " + in_quotes(value));
  }

  void read_background_color(int line, const std::string& key, std::string_view value) {
    if (const auto rgb = integers(line, key, value, 3, 3, 0, 255, "R,G,B")) window_->window.background_color = {(*rgb)[0], (*rgb)[1], (*rgb)[2]};
  }

  void read_window_key(int line, const std::string& key, std::string_view value) {
    // The keys of a window or virtual cockpit that this host reads; the
    // numbered gauge lines are read before these, kWindowKeysNotRead after.
    static constexpr WindowKey kWindowKeys[] = {
        {"size_mm", &Reader::read_size},
        {"window_pos", &Reader::read_window_pos},
        {"window_size", &Reader::read_window_size},
        {"position", &Reader::read_position},
        {"zorder", &Reader::read_zorder},
        {"file", &Reader::read_picture},
        {"file_1024", &Reader::read_picture},
        {"ident", &Reader::read_ident},
        {"visible", &Reader::read_visible},
        {"background_color", &Reader::read_background_color},
        {"pixel_size", &Reader::read_pixel_size},
        {"texture", &Reader::read_texture},
    };
    if (const auto gauge_number = number_after(key, "gauge")) {
      if (first_time(line, key, numbered_name("gauge%d", *gauge_number))) read_gauge(line, key, *gauge_number, value);
      return;
    }
    if (const auto html_number = number_after(key, "htmlgauge")) {
      if (first_time(line, key, numbered_name("htmlgauge%d", *html_number))) read_html_gauge(line, key, *html_number, value);
      return;
    }
    if (!first_time(line, key, key)) return;
    for (const WindowKey& known : kWindowKeys) {
      if (key == known.name) return (this->*known.read)(line, key, value);
    }
    if (std::any_of(std::begin(kWindowKeysNotRead), std::end(kWindowKeysNotRead),
                    [&](std::string_view known) { return key.starts_with(known); })) {
      return;  // only the simulator uses these
    }
    std::vector<std::string_view> names;
    for (const WindowKey& known : kWindowKeys) names.push_back(known.name);
    names.insert(names.end(), std::begin(kWindowKeysNotRead), std::end(kWindowKeysNotRead));
    const auto nearest = nearest_name(key, std::span<const std::string_view>(names));
    warn(line, "unknown key " + in_quotes(key) + " ignored" + (nearest ? "; did you mean " + in_quotes(*nearest) + "?" : ""));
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

  // x, y, width, height and the extra text after the first comma of VALUE, into `gauge`.
  void read_fields(int line, const std::string& key, std::string_view value, GaugePlacement& gauge) {
    struct Field {
      const char* name;
      std::optional<int> GaugePlacement::*member;
      long long low;
    };
    static constexpr Field kFields[] = {{"x", &GaugePlacement::x, -kCoordinateLimit},
                                        {"y", &GaugePlacement::y, -kCoordinateLimit},
                                        {"width", &GaugePlacement::width, 1},
                                        {"height", &GaugePlacement::height, 1}};
    const size_t comma = value.find(',');
    bool more = comma != std::string_view::npos;
    std::string_view rest = more ? value.substr(comma + 1) : std::string_view();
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
  }

  void read_gauge(int line, const std::string& key, int number, std::string_view value) {
    const std::string_view name = trim(value.substr(0, value.find(',')));
    const size_t bang = name.find('!');
    if (bang == std::string_view::npos) return warn(line, key + ": expected MODULE!GAUGE: " + in_quotes(name));
    GaugePlacement gauge;
    gauge.module = std::string(trim(name.substr(0, bang)));
    gauge.gauge = std::string(trim(name.substr(bang + 1)));
    gauge.line = line;
    gauge.number = number;
    if (gauge.module.empty()) return warn(line, key + ": no module before '!': " + in_quotes(name));
    if (gauge.gauge.empty()) return warn(line, key + ": no gauge name after '!': " + in_quotes(name));
    read_fields(line, key, value, gauge);
    window_->gauges.emplace(number, std::move(gauge));
  }

  void read_html_gauge(int line, const std::string& key, int number, std::string_view value) {
    GaugePlacement gauge;
    gauge.gauge = std::string(trim(value.substr(0, value.find(','))));
    gauge.line = line;
    gauge.number = number;
    if (gauge.gauge.empty()) return warn(line, key + ": expected PATH, X, Y, W, H: " + in_quotes(value));
    read_fields(line, key, value, gauge);
    window_->html_gauges.emplace(number, std::move(gauge));
  }

  // The window as drawn from what its section held: its picture, title and gauges in order.
  PanelWindow finish_window(WindowBeingRead& entry) {
    PanelWindow& window = entry.window;
    // The higher resolution picture, when there is one, is the one drawn.
    const auto& [picture, picture_line] = entry.pictures[1].first.empty() ? entry.pictures[0] : entry.pictures[1];
    window.background = picture;
    window.background_line = picture_line;
    if (!window.vcockpit()) {
      if (const auto title = titles_.find(window.index); title != titles_.end()) window.title = title->second.first;
    }
    int expected_gauge = 0;
    for (auto& [number, gauge] : entry.gauges) {
      if (number != expected_gauge) {
        warn(gauge.line, numbered_name("gauge%02d", number) + " follows a gap in the numbering: no " +
                             numbered_name("gauge%02d", expected_gauge));
      }
      expected_gauge = number + 1;
      window.gauges.push_back(std::move(gauge));
    }
    for (auto& [number, gauge] : entry.html_gauges) window.html_gauges.push_back(std::move(gauge));
    return std::move(window);
  }

  void finish() {
    int next = 0;
    for (auto& [index, entry] : windows_) {
      if (index != next) {
        warn(entry.window.line, numbered_name("[Window%02d]", index) + " is not loaded: " +
                                    numbered_name("[Window%02d]", next) + " is missing");
        if (const auto title = titles_.find(index); title != titles_.end()) entry.window.title = title->second.first;
        config_.windows_after_gap.push_back(std::move(entry.window));
        continue;
      }
      ++next;
      config_.windows.push_back(finish_window(entry));
    }
    for (auto& [index, entry] : vcockpits_) config_.vcockpits.push_back(finish_window(entry));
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
  std::map<int, WindowBeingRead> windows_, vcockpits_;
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
  if (warning.line == 0) return warning.file + ": " + warning.message;
  return warning.file + ":" + std::to_string(warning.line) + ": " + warning.message;
}

std::string section_name(PanelWindow::Kind kind, int index) {
  return numbered_name(kind == PanelWindow::Kind::VCockpit ? "[VCockpit%02d]" : "[Window%02d]", index);
}

std::string PanelWindow::section() const { return section_name(kind, index); }

const PanelWindow* find_surface(const PanelConfig& config, int surface) {
  for (const auto* list : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& window : *list) {
      if (window.surface() == surface) return &window;
    }
  }
  return nullptr;
}

}  // namespace host
