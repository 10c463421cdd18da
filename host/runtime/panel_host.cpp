/*
 * Loads gauge modules on demand, places gauge instances and runs their update cycle, and answers
 * the calls modules make back into the host. place() runs a gauge's query, install and initialize
 * routines and then sends it the pre-initialize message. Each tick runs any repeating click, then
 * the simulation, then update() for every instance: the update routine, the element callbacks,
 * needle stepping, the pre-draw message, and finally record_look(). Before a call into a module,
 * the calling code makes this host active_host_, so the module's calls back land here. Pointers
 * and strings a module hands over are checked against the ranges of all loaded module images.
 */
#include "runtime/panel_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <tuple>

#include "runtime/help_texts.h"
#include "loader/module_code.h"
#include "runtime/mouse.h"
#include "util/nearest_name.h"
#include "panel/windows_path.h"
#include "util/printable.h"
#include "runtime/tooltip_format.h"

namespace host {

namespace {
// The bound that evaluate() passes to string_inside() for an expression text.
constexpr size_t kExpressionLength = 4096;

// Strings of different lengths are unequal without comparing any bytes; each char goes through
// unsigned char because std::tolower is undefined for negative values.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// NaN, values below 1, and icon sets with fewer than two images all give index 0. Values at or
// above the last index clamp to it, and anything in between is truncated: with 4 icons, 2.7 gives
// 2, 9.0 gives 3 and 0.5 gives 0. The clamp comes before the cast, so a huge value never reaches
// static_cast<int>.
int icon_index_for(double value, uint32_t icon_count) {
  if (std::isnan(value) || value < 1.0 || icon_count < 2) return 0;
  if (value >= double(icon_count - 1)) return static_cast<int>(icon_count - 1);
  return static_cast<int>(value);
}
}  // namespace

PanelHost::PanelHost(std::string gauges_dir) : gauges_dir_(std::move(gauges_dir)) { active_host_ = this; }

// The gauges are killed while this host is active. Image ranges and remembered string addresses
// are dropped before the modules unload, so nothing matches memory that is no longer mapped.
PanelHost::~PanelHost() {
  active_host_ = this;  // another host may have come and gone since this one last ran
  for (auto& instance : instances_) kill(*instance);
  instances_.clear();
  all_images_ = {};  // nothing a module hands over while it unloads is followed
  known_strings_ = {};
  modules_.clear();
  // Only a host that is still active clears the static, so another host that became active during
  // the kills stays active.
  if (active_host_ == this) active_host_ = nullptr;
}

void PanelHost::kill(GaugeInstance& gauge) {
  into_module(gauge.module->call_site("kill routine", gauge.gauge), [&] { gauge.gauge->header->kill(); });
}

// pressed_ is cleared first because a Press points into an instance and into its module's click
// box, and both may go away here.
void PanelHost::remove_gauges(bool unload_modules) {
  pressed_.reset();
  active_host_ = this;  // what a kill calls back reaches this host, as from the destructor
  for (auto& instance : instances_) kill(*instance);
  instances_.clear();
  // Without unloading, both module maps stay as they are, so later placements reuse the loaded
  // modules.
  if (!unload_modules) return;
  all_images_ = {};
  known_strings_ = {};
  modules_by_name_.clear();
  modules_.clear();
}

// modules_ is keyed by file path in a std::map, so the paths come out sorted.
std::vector<std::string> PanelHost::module_paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, module] : modules_) paths.push_back(path);
  return paths;
}

// A name seen before is answered from modules_by_name_ without touching the disk. A new spelling
// is resolved to a file path; if that path is already loaded, the spelling is only added as
// another key. For example, "Lube" after "lube" gives the same module.
LoadedModule& PanelHost::module(std::string_view name) {
  if (auto found = modules_by_name_.find(name); found != modules_by_name_.end()) return *found->second;
  // Empty names, embedded NULs and ".." are rejected before any file lookup is made.
  if (name.empty() || name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos) throw HostError("bad module name '" + printable(name) + "'");
  const std::optional<std::string> path = find_as_windows_does(gauges_dir_, std::string(name) + ".gau");
  if (!path) throw ModuleNotFound(std::string(name), gauges_dir_);
  if (auto same_file = modules_.find(*path); same_file != modules_.end()) {
    return *modules_by_name_.emplace(std::string(name), same_file->second.get()).first->second;
  }
  active_host_ = this;
  auto loaded = LoadedModule::load(*path, panels());
  LoadedModule& result = *loaded;
  modules_.emplace(*path, std::move(loaded));
  modules_by_name_.emplace(std::string(name), &result);
  // The image ranges are registered before start(), so pointer checks made while the module starts
  // already cover it.
  all_images_.add(result.image());
  result.start();
  return result;
}

// Throws ModuleNotFound or HostError from module(), or GaugeNotFound listing every gauge in the
// module along with the nearest name.
GaugeInstance& PanelHost::place(std::string_view module_name, std::string_view gauge_name, std::string alias) {
  LoadedModule& loaded = module(module_name);
  const GaugeView* view = loaded.find_gauge(gauge_name);
  if (!view) {
    std::vector<std::string> names;
    for (const GaugeView& gauge : loaded.gauges()) names.push_back(gauge.name);
    std::string message = "module " + printable(module_name) + " has no gauge '" + printable(gauge_name) + "'";
    if (const auto nearest = nearest_name(gauge_name, names)) message += "; did you mean '" + *nearest + "'?";
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    throw GaugeNotFound(message + " (it has: " + list + ")", std::string(gauge_name));
  }
  auto instance = std::make_unique<GaugeInstance>();
  instance->module = &loaded;
  instance->gauge = view;
  instance->serial = next_serial_++;
  // Handles name the module as its file is called, however a panel spelt it.
  instance->module_name = loaded.name();
  // The instance's size is taken from the bitmap of the root element, which is the first entry in
  // the chain.
  std::tie(instance->width, instance->height) = loaded.bitmap_size(view->chain[0].header->bitmap);
  instance->alias = std::move(alias);
  // Counts the existing instances of the same gauge view: the first instance gets 1 and the third
  // gets 3. This matches the "#N" suffix that find() and handles() use.
  for (const auto& other : instances_) instance->ordinal += other->gauge == view;
  for (const ElementView& element : view->chain) {
    ElementState state{element, {}, 0.0, false, 0.0, 0.0, 0, {}};
    if (ELEMENT_NEEDLE* needle = element.needle()) {
      state.scale = NeedleScale(needle->header.position, needle->calibration, needle->calibration_points);
      // A needle starts with both its drawn and target angle at the scale's rest angle, so it
      // shows no sweep before its first reading.
      state.angle = state.target_angle = state.scale.rest_angle();
    }
    instance->elements.push_back(state);
  }
  // The reference is taken before the unique_ptr moves into the vector; the heap object keeps its
  // address as the vector grows.
  GaugeInstance& placed = *instance;
  instances_.push_back(std::move(instance));

  active_host_ = this;
  GAUGEHDR* header = view->header;
  // The order is query, install (given the instance's serial), initialize, then the pre-initialize
  // service message.
  into_module(loaded.call_site("query routine", view), [&] { header->query(); });
  into_module(loaded.call_site("install routine", view), [&] { header->install(static_cast<uint32_t>(placed.serial)); });
  into_module(loaded.call_site("initialize routine", view), [&] { header->initialize(); });
  send_message(placed, PANEL_SERVICE_PRE_INITIALIZE);
  return placed;
}

// Makes two passes, first exact and then case-insensitive. Each pass tries aliases first, then
// "MODULE!GAUGE[#N]" split at the last '#' and the first '!'. For example, "lube!oil#2" looks for
// ordinal 2 of gauge "oil" in module "lube". A suffix that is not all digits ends the search with
// null. "#" followed by nothing gives ordinal 0, which no instance has.
GaugeInstance* PanelHost::find(std::string_view handle) {
  // As written first; then, as module files are found, in any case.
  for (const bool any_case : {false, true}) {
    const auto same = [any_case](std::string_view a, std::string_view b) { return any_case ? same_ignoring_case(a, b) : a == b; };
    for (auto& instance : instances_) {
      if (!instance->alias.empty() && same(instance->alias, handle)) return instance.get();
    }
    std::string_view name = handle;
    int ordinal = 1;
    if (auto hash = name.rfind('#'); hash != std::string_view::npos) {
      ordinal = 0;
      for (char c : name.substr(hash + 1)) {
        // The bound is checked before multiplying, so the largest value reached is 1000009 and int
        // cannot overflow.
        if (c < '0' || c > '9' || ordinal > 100000) return nullptr;
        ordinal = ordinal * 10 + (c - '0');
      }
      name = name.substr(0, hash);
    }
    const auto bang = name.find('!');
    if (bang == std::string_view::npos) continue;
    for (auto& instance : instances_) {
      if (instance->ordinal == ordinal && same(instance->module_name, name.substr(0, bang)) &&
          same(instance->gauge->name, name.substr(bang + 1))) {
        return instance.get();
      }
    }
  }
  return nullptr;
}

std::vector<std::string> PanelHost::handles() const {
  std::vector<std::string> names;
  for (const auto& instance : instances_) {
    if (!instance->alias.empty()) names.push_back(instance->alias);
    names.push_back(instance->module_name + "!" + instance->gauge->name +
                    (instance->ordinal > 1 ? "#" + std::to_string(instance->ordinal) : ""));
  }
  return names;
}

void PanelHost::send_message(GaugeInstance& gauge, int32_t message) {
  // A gauge without a callback receives no messages; otherwise the callback gets the header, the
  // message and 0.
  if (GaugeCallback callback = gauge.gauge->header->gauge_callback) {
    active_host_ = this;
    into_module(gauge.module->call_site("gauge callback with message", gauge.gauge, message),
                [&] { callback(gauge.gauge->header, message, 0); });
  }
}

void PanelHost::run_element_callbacks(GaugeInstance& gauge) {
  // Every element's token source is refreshed in a first pass, before any element callback runs.
  for (ElementState& state : gauge.elements) {
    if (MODULE_VAR* source = state.view.source(); source && source->id != 0) tokens_.refresh(*source);
  }
  for (ElementState& state : gauge.elements) {
    const ElementView& view = state.view;
    if (ELEMENT_NEEDLE* needle = view.needle()) {
      if (!needle->update) continue;
      state.reading = into_module(gauge.module->call_site("needle update callback at depth", gauge.gauge, view.depth),
                                  [&] { return needle->update(&needle->header); });
      state.has_reading = true;
      // A NaN reading is kept as the reading but leaves target_angle unchanged.
      if (!std::isnan(state.reading)) state.target_angle = state.scale.angle_for(state.reading);
    } else if (ELEMENT_ICON* icon = view.icon()) {
      double value;
      if (icon->update) {
        value = into_module(gauge.module->call_site("icon update callback at depth", gauge.gauge, view.depth),
                            [&] { return icon->update(&icon->header); });
        state.reading = value;
        state.has_reading = true;
      } else {
        // Without a callback, the icon index comes from the current token value, and reading and
        // has_reading are left untouched.
        value = tokens_.get(icon->source.id);
      }
      state.icon_index = icon_index_for(value, icon->icon_count);
    }
  }
}

void PanelHost::update(GaugeInstance& gauge) {
  active_host_ = this;
  // The gauge's own update routine runs before the element callbacks.
  into_module(gauge.module->call_site("update routine", gauge.gauge), [&] { gauge.gauge->header->update(); });
  run_element_callbacks(gauge);
  for (ElementState& state : gauge.elements) {
    if (const ELEMENT_NEEDLE* needle = state.view.needle()) {
      // Only this line moves angle; the callbacks move only target_angle, and step_toward is given
      // the needle's max_degrees_per_tick.
      state.angle = step_toward(state.angle, state.target_angle, needle->max_degrees_per_tick);
    }
  }
  send_message(gauge, PANEL_SERVICE_PRE_DRAW);
  record_look(gauge);
}

ElementLook look_of(const ElementState& state) {
  const ELEMENT_HEADER& element = *state.view.header;
  ElementLook look;
  // An icon's bitmap is its base bitmap plus the image index: base 40 with index 2 gives 42.
  look.bitmap = element.bitmap + (state.view.icon() ? uint32_t(state.icon_index) : 0);
  look.lit = (element.image_flags & IMAGE_LUMINOUS) != 0;
  look.angle = state.view.needle() ? state.angle : 0.0;
  look.x = element.position.x, look.y = element.position.y;
  look.pivot_x = element.pivot.x, look.pivot_y = element.pivot.y;
  return look;
}

// After the pre-draw message too: whatever the gauge does before it is drawn counts.
void PanelHost::record_look(GaugeInstance& gauge) {
  // The counter rises once per update that changes any element, however many elements changed.
  bool changed = false;
  for (ElementState& state : gauge.elements) {
    const ElementLook look = look_of(state);
    if (look == state.look) continue;
    state.look = look;
    changed = true;
  }
  if (changed) gauge.look_changed = ++look_changes_;
}

// A count of zero or less does nothing.
void PanelHost::tick(int count) {
  for (int i = 0; i < count; ++i) {
    // A button held down on a repeating box clicks again before every update.
    if (pressed_ && (pressed_->box->mouse_flags & MOUSE_REPEAT)) {
      active_host_ = this;
      into_module(pressed_->gauge->module->call_site("click callback", pressed_->gauge->gauge),
                  [&] { pressed_->box->function.click(&pressed_->where, MOUSE_LEFTSINGLE | MOUSE_REPEAT); });
    }
    if (simulation_) simulation_->on_tick();
    // Indexing rather than iterators keeps the loop valid if instances_ grows during an update.
    for (size_t g = 0; g < instances_.size(); ++g) update(*instances_[g]);
  }
}

bool PanelHost::click(GaugeInstance& gauge, int x, int y, uint32_t button) {
  // No callback runs when no box takes the point and button at the gauge's size.
  const MOUSERECT* box = find_click_box(gauge.gauge->mouse, x, y, button, gauge.width, gauge.height);
  if (!box) return false;
  active_host_ = this;
  const PIXPOINT where{x, y};
  into_module(gauge.module->call_site("click callback", gauge.gauge), [&] { box->function.click(&where, button); });
  return true;
}

bool PanelHost::press(GaugeInstance& gauge, int x, int y) {
  // The previous press is cleared first, so a press on empty space leaves nothing held.
  pressed_.reset();
  const MOUSERECT* box = find_click_box(gauge.gauge->mouse, x, y, MOUSE_LEFTSINGLE, gauge.width, gauge.height);
  if (!box) return false;
  pressed_ = Press{box, {x, y}, &gauge};
  active_host_ = this;
  // The callback gets the address of the point stored in pressed_, which is the same point tick()
  // passes on each repeat.
  into_module(gauge.module->call_site("click callback", gauge.gauge), [&] { box->function.click(&pressed_->where, MOUSE_LEFTSINGLE); });
  return true;
}

void PanelHost::hold(GaugeInstance& gauge, int x, int y, int ticks) {
  // The ticks run and the release happens even if no box answered the press.
  press(gauge, x, y);
  tick(ticks);
  release();
}

const Tooltip& PanelHost::hover(GaugeInstance& gauge, int x, int y) {
  // The tooltip is reset first, so a miss returns the None kind.
  tooltip_ = {};
  const MOUSERECT* record = find_tooltip(gauge.gauge->mouse, x, y, gauge.width, gauge.height);
  if (!record) return tooltip_;
  // A help id takes precedence over both text and arguments.
  if (record->help_id) {
    tooltip_ = {Tooltip::Kind::Help, record->help_id, help_text(record->help_id)};
    return tooltip_;
  }
  TOOLTIP_ARGUMENT* argument = record->event_or_argument_count ? record->arguments : nullptr;
  if (!argument) {
    tooltip_ = {Tooltip::Kind::Text, 0, record->function.text};
    return tooltip_;
  }
  active_host_ = this;
  // The argument's current value, kept in the module's record as the callback
  // may read it: the source token's, or 0 for an argument without one.
  MODULE_VAR* source = &argument->source;
  if (source->id != 0) {
    tokens_.refresh(*source);
  } else {
    const double none = 0.0;
    std::memcpy(source->value, &none, sizeof none);
  }
  TooltipArgument value;
  // Only the first tooltip argument is used, and format_tooltip receives a span of one.
  if (argument->number_callback) {
    value.number = into_module(gauge.module->call_site("tooltip value callback", gauge.gauge),
                               [&] { return argument->number_callback(0.0, 0, nullptr, source, gauge.gauge->header); });
  }
  if (argument->string_callback) {
    const char* text = into_module(gauge.module->call_site("tooltip text callback", gauge.gauge),
                                   [&] { return argument->string_callback(0.0, 0, nullptr, source, gauge.gauge->header); });
    // The string comes from the module: use it only if it lies inside the module.
    value.text = text && gauge.module->image().holds_string(text) ? std::string(text) : std::string();
  }
  tooltip_ = {Tooltip::Kind::Text, 0, format_tooltip(record->function.text, std::span(&value, 1))};
  return tooltip_;
}

// frame_calls_ is a ring of 256 entries. The 300th call (recorded 299 before it) lands in slot 299
// % 256 = 43, and the running count it returns is its result.
int32_t PanelHost::record_frame_call(const char* operation, ELEMENT_HEADER* root) {
  const int32_t result = ++frame_call_count_;
  FrameCall& call = frame_calls_[frame_calls_recorded_++ % frame_calls_.size()];
  call.operation = operation;
  call.root = root;
  // The slot may hold an older call's argument, so it is cleared.
  call.argument.reset();
  call.result = result;
  return result;
}

int32_t PanelHost::record_frame_call(const char* operation, ELEMENT_HEADER* root, uint32_t argument) {
  const int32_t result = record_frame_call(operation, root);
  // Fills in the slot the call above just wrote.
  frame_calls_[(frame_calls_recorded_ - 1) % frame_calls_.size()].argument = argument;
  return result;
}

std::vector<FrameCall> PanelHost::frame_calls() const {
  // With 300 calls recorded, 256 are kept: i runs from 44 to 299, reading slots 44–255 and then
  // 0–43, oldest first.
  const size_t kept = std::min<uint64_t>(frame_calls_recorded_, frame_calls_.size());
  std::vector<FrameCall> calls;
  for (uint64_t i = frame_calls_recorded_ - kept; i < frame_calls_recorded_; ++i) calls.push_back(frame_calls_[i % frame_calls_.size()]);
  return calls;
}

bool PanelHost::holds_string(const char* text, size_t max_length) const {
  return all_images_.holds_string(text, max_length);
}

std::optional<std::string_view> PanelHost::string_inside(const char* text, size_t max_length, TextAt* lifetime) const {
  // A string in a module's read-only memory stays as it is while the module is
  // loaded: one seen before is known by its address.
  KnownString& known = known_strings_[address_slot(text, known_strings_.size())];
  // A hit needs the same address and a remembered length below this call's bound; a longer
  // remembered string goes back through the image check.
  if (known.text == text && known.length < max_length) {
    if (lifetime) *lifetime = TextAt::Constant;
    return std::string_view(text, known.length);
  }
  TextAt found = TextAt::MayChange;
  const std::optional<std::string_view> view = all_images_.string_inside(text, max_length, &found);
  // Only strings in constant memory are remembered, and a different address hashing to the same
  // slot replaces the earlier one.
  if (view && found == TextAt::Constant) known = {text, view->size()};
  if (lifetime) *lifetime = found;
  return view;
}

bool PanelHost::holds(const void* p, size_t size) const {
  return all_images_.holds(p, size);
}

bool PanelHost::evaluate(const char* expression, double* result) {
  // Expression and result come from a module: both must lie inside one.
  if (!evaluator_) return false;
  TextAt lifetime;
  const std::optional<std::string_view> text = string_inside(expression, kExpressionLength, &lifetime);
  // The result pointer must lie inside a loaded module for the full size of a double; on any
  // failure *result is left as it was.
  if (!text || !holds(result, sizeof *result)) return false;
  const std::optional<double> value = evaluator_->evaluate(*text, lifetime);
  if (!value) return false;
  *result = *value;
  return true;
}

void PanelHost::trigger_key_event(uint32_t id, uint32_t value) {
  // Every event is kept in events_ whether or not a simulation is set.
  events_.push_back({id, value});
  if (simulation_) simulation_->on_key_event({id, value});
}

}  // namespace host
