/*
 * Picks which windows and virtual-cockpit textures a picture draws, either by default or from the
 * names a user passed. find_window and find_vcockpit resolve one name each and throw with a list
 * of the candidates. choose_windows falls back in stages: visible windows, then hidden ones, then
 * textures that place gauges. Windows that come after a gap in the numbering are never chosen, but
 * naming one gets its own error.
 */
#include "panel/window_choice.h"

#include <algorithm>

#include "panel/cfg_text.h"
#include "util/printable.h"

namespace host {

namespace {

// "[Window01] (Radio Stack, ident RADIO_PANEL)"
std::string label(const PanelWindow& window) {
  // A virtual cockpit is labelled by its texture, a 2D window by its title. A numeric ident is
  // shown in preference to ident_name.
  std::string details = window.vcockpit() ? window.texture : window.title;
  const std::string ident = window.ident ? std::to_string(*window.ident) : window.ident_name;
  if (!ident.empty()) details += (details.empty() ? "ident " : ", ident ") + ident;
  return window.section() + (details.empty() ? "" : " (" + printable(details) + ")");
}

std::string list(const std::vector<const PanelWindow*>& windows) {
  std::string text;
  for (const PanelWindow* window : windows) text += (text.empty() ? "" : ", ") + label(*window);
  return text;
}

std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

bool places_a_gauge(const PanelWindow& section) { return !section.gauges.empty() || !section.html_gauges.empty(); }

bool answers_to(const PanelWindow& window, const std::string& wanted, const std::optional<long long>& number) {
  // A numeric ident matches only a whole-number request. Otherwise ident_name is compared in lower
  // case.
  if (number && window.ident && *window.ident == *number) return true;
  return !window.ident_name.empty() && cfg::lower(window.ident_name) == cfg::lower(wanted);
}

std::optional<long long> whole_number(const std::string& text) {
  // No sign, blanks or more than 10 digits, so stoll cannot overflow. Text like "-1" or " 5" gives
  // nullopt and can only match an ident name.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoll(text);
}

std::string bare_texture(const std::string& name) { return cfg::lower(name.starts_with('$') ? name.substr(1) : name); }

}  // namespace

const PanelWindow& find_window(const PanelConfig& config, const std::string& wanted) {
  const std::optional<long long> number = whole_number(wanted);
  // All windows are matched by NN before any is matched by ident. So "3" picks [Window03] even
  // when another window has ident 3.
  for (const bool by_ident : {false, true}) {
    for (const PanelWindow& window : config.windows) {
      // A nullopt number never equals an index, so a non-numeric name only matches in the ident
      // pass.
      if (by_ident ? answers_to(window, wanted, number) : number == window.index) return window;
    }
    for (const PanelWindow& window : config.windows_after_gap) {
      if (by_ident ? answers_to(window, wanted, number) : number == window.index) {
        // The missing number is taken as the count of loaded windows.
        throw PanelError(config.path + ": " + label(window) + " comes after a gap in the window numbers (" +
                         section_name(PanelWindow::Kind::Window, int(config.windows.size())) + " is missing) and is not loaded");
      }
    }
  }
  // Only loaded windows are listed; the ones after the gap are not offered.
  std::vector<const PanelWindow*> windows;
  for (const PanelWindow& window : config.windows) windows.push_back(&window);
  throw PanelError(config.path + ": no window '" + printable(wanted) + "' (by number or ident); " +
                   (windows.empty() ? "the panel has no 2D window" : "its windows are " + list(windows)));
}

const PanelWindow& find_vcockpit(const PanelConfig& config, const std::string& wanted) {
  const std::optional<long long> number = whole_number(wanted);
  for (const PanelWindow& vcockpit : config.vcockpits) {
    // As with windows, the NN is tried against every texture before any texture name is compared.
    if (number == vcockpit.index) return vcockpit;
  }
  for (const PanelWindow& vcockpit : config.vcockpits) {
    if (!vcockpit.texture.empty() && bare_texture(vcockpit.texture) == bare_texture(wanted)) return vcockpit;
  }
  std::vector<const PanelWindow*> textures;
  for (const PanelWindow& vcockpit : config.vcockpits) textures.push_back(&vcockpit);
  // A number above 9999 is reported as a texture name rather than as a section.
  const std::string what = number && *number <= 9999 ? section_name(PanelWindow::Kind::VCockpit, int(*number)) : "texture '" + printable(wanted) + "'";
  throw PanelError(config.path + ": no " + what + "; " +
                   (textures.empty() ? "the panel has no virtual cockpit" : "its virtual cockpits are " + list(textures)));
}

std::optional<std::string> hidden_windows_note(const PanelConfig& config) {
  std::vector<const PanelWindow*> hidden;
  for (const PanelWindow& window : config.windows) {
    // Any visible window means no note. A panel with no 2D windows also gets none, through the
    // empty check below.
    if (window.visible) return std::nullopt;
    hidden.push_back(&window);
  }
  if (hidden.empty()) return std::nullopt;
  return "no window is visible at load, " + std::string(hidden.size() == 1 ? "the one window is a popup: " : "all are popups: ") +
         list(hidden);
}

WindowChoice choose_windows(const PanelConfig& config, const WindowRequest& request) {
  WindowChoice choice;
  if (request.empty()) {
    for (const PanelWindow& window : config.windows) {
      // Windows marked too_large are left out of every default choice, even when they are visible.
      if (window.visible && !window.too_large) choice.windows.push_back(window.index);
    }
    if (!choice.windows.empty()) return choice;
    for (const PanelWindow& window : config.windows) {
      if (!window.too_large) choice.windows.push_back(window.index);
    }
    if (!choice.windows.empty()) {
      choice.note = "no window is visible at load: drawing the " + count(choice.windows.size(), "hidden window", "hidden windows") +
                    "; --window N picks one";
      return choice;
    }
    std::vector<const PanelWindow*> textures;
    for (const PanelWindow& vcockpit : config.vcockpits) {
      if (places_a_gauge(vcockpit) && !vcockpit.too_large) {
        choice.vcockpits.push_back(vcockpit.index);
        textures.push_back(&vcockpit);
      }
    }
    if (!choice.vcockpits.empty()) {
      choice.note = "the panel has no 2D window: drawing the " +
                    count(textures.size(), "virtual-cockpit texture", "virtual-cockpit textures") + " that place gauges, " +
                    list(textures) + "; --vcockpit N picks one";
      return choice;
    }
    std::string why = config.windows_after_gap.empty() ? "no [WindowNN]"
                                                       : "no window loaded (" + config.windows_after_gap.front().section() +
                                                             " comes after a gap in the window numbers)";
    // Reached only when every window is too large or missing and no texture places a gauge.
    throw PanelError(config.path + ": nothing to draw: " + why + " and no [VCockpitNN] that places a gauge");
  }
  for (const PanelWindow& window : config.windows) {
    // --all-windows takes every loaded window, hidden and too_large ones included.
    if (request.all_windows) choice.windows.push_back(window.index);
  }
  for (const std::string& wanted : request.windows) {
    // find_window throws, so one unknown name refuses the whole request. Duplicates are dropped,
    // and the list is then sorted by number.
    const int index = find_window(config, wanted).index;
    if (std::find(choice.windows.begin(), choice.windows.end(), index) == choice.windows.end()) choice.windows.push_back(index);
  }
  std::sort(choice.windows.begin(), choice.windows.end());
  for (const std::string& name : request.vcockpits) {
    const int wanted = find_vcockpit(config, name).index;
    if (std::find(choice.vcockpits.begin(), choice.vcockpits.end(), wanted) == choice.vcockpits.end()) choice.vcockpits.push_back(wanted);
  }
  std::sort(choice.vcockpits.begin(), choice.vcockpits.end());
  // With all_windows set, an empty window list means the panel loaded no 2D window at all. It is
  // an error only when no texture was asked for either.
  if (request.all_windows && choice.windows.empty() && choice.vcockpits.empty()) {
    throw PanelError(config.path + ": nothing to draw: --all-windows, and the panel has no 2D window");
  }
  return choice;
}

}  // namespace host
