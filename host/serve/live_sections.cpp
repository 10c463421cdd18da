// What the live panel shows and what it is made of: its windows and
// virtual-cockpit textures, which of them the picture shows (render's choice
// when nothing is visible at load), the aircraft behind it, and what check
// finds in it after every load.
#include "aircraft/aircraft_config.h"
#include "panel/aircraft_folder.h"
#include "live_panel.h"
#include "runtime/layout_check.h"
#include "panel/window_choice.h"

namespace host::serve {

// A panel whose 2D windows are all popups opens on every one of them, and
// one without 2D windows on its textures that place gauges, as render draws
// them, rather than on an empty picture; the page's boxes choose again.
void LivePanel::show_what_render_draws_when_nothing_shows(std::ostream& warnings) {
  if (!session_.panel()) return;
  try {
    const WindowChoice choice = choose_windows(*session_.panel(), {});
    if (choice.note.empty()) return;
    session_.show_only(choice.windows, choice.vcockpits);
    if (!choice.windows.empty()) {
      warnings << "panelhost serve: no window is visible at load: showing the " << choice.windows.size()
               << " hidden ones (the page's window boxes hide them)\n";
    } else {
      warnings << "panelhost serve: the panel has no 2D window: showing its " << choice.vcockpits.size()
               << " virtual-cockpit textures that place gauges (the page's texture boxes hide them)\n";
    }
  } catch (const PanelError&) {
    // Nothing to draw at all: the page shows the panel's warnings.
  }
}

// As render finds it: the aircraft named, else the one beside the panel as
// named, never one beside the target of an alias.
std::string LivePanel::aircraft_locked() const {
  if (!options_.aircraft.empty()) return options_.aircraft;
  return aircraft_config_beside(options_.panel_named.empty() ? panel_path_ : options_.panel_named);
}

PanelLoadOptions LivePanel::load_options_locked() const {
  PanelLoadOptions options(false, aircraft_locked());
  options.aircraft_beside = false;
  options.expect_missing = options_.expect_missing;
  return options;
}

// Run after every load, so the page shows what check finds in the layout as it stands.
void LivePanel::checked_locked() {
  findings_ = std::make_shared<const std::vector<PanelWarning>>(check_panel_layout(session_));
}

std::vector<const PanelWindow*> LivePanel::surfaces_locked() const {
  std::vector<const PanelWindow*> surfaces;
  if (session_.panel()) {
    for (const auto* sections : {&session_.panel()->windows, &session_.panel()->vcockpits}) {
      for (const PanelWindow& surface : *sections) surfaces.push_back(&surface);
    }
  }
  return surfaces;
}

bool LivePanel::shown_locked(const PanelWindow& surface) const {
  return surface.vcockpit() ? session_.vcockpit_shown(size_t(surface.index)) : session_.window_visible(size_t(surface.index));
}

void LivePanel::show_locked(const PanelWindow& surface, bool shown) {
  if (surface.vcockpit()) {
    session_.set_vcockpit_shown(size_t(surface.index), shown);
  } else {
    session_.set_window_visible(size_t(surface.index), shown);
  }
}

std::vector<bool> LivePanel::visibility_locked() const {
  std::vector<bool> visible;
  for (const PanelWindow* surface : surfaces_locked()) visible.push_back(shown_locked(*surface));
  return visible;
}

std::vector<WindowInfo> LivePanel::windows() {
  std::lock_guard lock(mutex_);
  std::vector<WindowInfo> windows;
  for (const PanelWindow* surface : surfaces_locked()) {
    // A texture is titled by its texture's name.
    const std::string& title = !surface->vcockpit() ? surface->title : surface->texture.empty() ? surface->section() : surface->texture;
    windows.push_back({surface->index, title, shown_locked(*surface), surface->vcockpit()});
  }
  return windows;
}

LivePanel::ShowOutcome LivePanel::set_surface_shown(int index, bool vcockpit, bool shown) {
  std::lock_guard lock(mutex_);
  return show_surface_locked(index, vcockpit, shown);
}

LivePanel::ShowOutcome LivePanel::show_surface_locked(int index, bool vcockpit, bool shown) {
  for (const PanelWindow* surface : surfaces_locked()) {
    if (surface->vcockpit() == vcockpit && surface->index == index) {
      show_locked(*surface, shown);
      if (!vcockpit) recorder_.window(index, shown);  // a texture is drawn only by name in a script
      state_changed_locked();
      // The session shows every window but one too large to draw.
      return shown && !shown_locked(*surface) ? ShowOutcome::TooLarge : ShowOutcome::Done;
    }
  }
  return ShowOutcome::NoSuchSurface;
}

// As render finds it, but said to a page: the panel file is the one served.
const PanelWindow& LivePanel::section_named_locked(const std::string& wanted, bool vcockpit) const {
  if (!session_.panel()) throw PanelError("no panel is loaded");
  const PanelConfig& config = *session_.panel();
  try {
    return vcockpit ? find_vcockpit(config, wanted) : find_window(config, wanted);
  } catch (const PanelError& e) {
    const std::string_view what = e.what();
    const std::string file = config.path + ": ";
    throw PanelError(std::string(what.starts_with(file) ? what.substr(file.size()) : what));
  }
}

int LivePanel::section_named(const std::string& wanted, bool vcockpit) {
  std::lock_guard lock(mutex_);
  return section_named_locked(wanted, vcockpit).index;
}

LivePanel::ShowOutcome LivePanel::set_surface_shown(const std::string& wanted, bool vcockpit, bool shown) {
  std::lock_guard lock(mutex_);
  return show_surface_locked(section_named_locked(wanted, vcockpit).index, vcockpit, shown);
}

bool LivePanel::set_window_visible(int index, bool visible) {
  return set_surface_shown(index, false, visible) != ShowOutcome::NoSuchSurface;
}

bool LivePanel::set_vcockpit_shown(int index, bool shown) { return set_surface_shown(index, true, shown) != ShowOutcome::NoSuchSurface; }

}  // namespace host::serve
