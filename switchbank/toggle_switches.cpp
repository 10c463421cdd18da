// The electrical panel button and the toggle switches, one gauge per row of
// switches.h. A switch is a lettered plate with a lever that shows the
// simulator's state; a click anywhere on the plate sends the row's key event
// and leaves the lever to the simulator's next answer.
#include <array>
#include <cstddef>
#include <utility>

#include "frame.h"
#include "switches.h"

namespace switchbank {
namespace {

constexpr PIXPOINT kLeverPosition = {20, 33};
// All but a one-pixel border of the 60 x 90 plate. The button's box overhangs
// its 19 x 19 picture by a pixel at the right and bottom.
constexpr frame::Box kPlateBox = {1, 1, 58, 88};
constexpr frame::Box kButtonBox = {1, 1, 19, 19};
constexpr const char* kOnOffFormat = "%1!s!";

template <size_t Index>
struct SwitchGauge {
  static constexpr const Row& row = kRows[Index];
  static constexpr bool has_lever = row.lever.kind != LeverKind::None;

  static int32_t GAUGE_CALL click(const PIXPOINT*, uint32_t) {
    frame::host().trigger_key_event(row.click.event, row.click.value);
    return 0;
  }
  static double GAUGE_CALL pass_through(ELEMENT_HEADER* lever) { return frame::token_value(lever); }
  // The result lives in module data, where the host accepts it; a failed
  // evaluation writes nothing and the lever keeps its last answer.
  static inline constinit double evaluated = 0.0;
  static double GAUGE_CALL evaluate(ELEMENT_HEADER*) {
    frame::host().execute_calculator_code(row.lever.expression, &evaluated, nullptr, nullptr);
    return evaluated;
  }
  // NaN compares false and so reads as off.
  static const char* GAUGE_CALL on_off_text(double, uint32_t, const char*, MODULE_VAR* source, GAUGEHDR*) {
    return source && frame::token_value(*source) > 0.5 ? row.tip.text : row.tip.off_text;
  }

  static constexpr ElementUpdateCallback lever_update() {
    if constexpr (row.lever.kind == LeverKind::PassThrough) return pass_through;
    if constexpr (row.lever.kind == LeverKind::Expression) return evaluate;
    return nullptr;
  }
  static constexpr ELEMENT_HEADER* const* plate_children() {
    if constexpr (has_lever) return frame::child_list<&lever>;
    return nullptr;
  }

  static constexpr size_t kMouseRecords = row.tip.kind == TipKind::ParentHelp ? 4 : 5;
  static constexpr auto mouse_list() {
    constexpr frame::Box box = has_lever ? kPlateBox : kButtonBox;
    if constexpr (row.tip.kind == TipKind::ParentHelp) {
      return std::array<MOUSERECT, kMouseRecords>{
          frame::parent({0, 0, 0, 0}, row.tip.help_id), frame::click(box, click), frame::end_parent(),
          frame::end_of_list()};
    } else {
      return std::array<MOUSERECT, kMouseRecords>{frame::parent(), tooltip(), frame::click(box, click),
                                                  frame::end_parent(), frame::end_of_list()};
    }
  }
  static constexpr MOUSERECT tooltip() {
    if constexpr (row.tip.kind == TipKind::Help) return frame::help_tooltip(row.tip.help_id);
    if constexpr (row.tip.kind == TipKind::Text) return frame::text_tooltip(row.tip.text);
    if constexpr (row.tip.kind == TipKind::OnOff) return frame::format_tooltip(kOnOffFormat, &on_off_argument);
    return frame::end_of_list();  // not reached: a parent help list has no tooltip record
  }

  static ELEMENT_STATIC_IMAGE plate;
  static ELEMENT_ICON lever;
  static TOOLTIP_ARGUMENT on_off_argument;  // the host refreshes its token in place
  static std::array<MOUSERECT, kMouseRecords> mouse;
  static GAUGEHDR header;
};

template <size_t Index>
constinit ELEMENT_STATIC_IMAGE SwitchGauge<Index>::plate =
    frame::static_image({.gauge = &header, .bitmap = row.plate, .child = plate_children()});

template <size_t Index>
constinit ELEMENT_ICON SwitchGauge<Index>::lever = frame::icon({
    .gauge = &header, .bitmap = kLeverDownBitmap, .position = kLeverPosition, .token = row.lever.token,
    .update = lever_update()});

template <size_t Index>
constinit TOOLTIP_ARGUMENT SwitchGauge<Index>::on_off_argument =
    frame::string_argument(row.lever.token, on_off_text);

template <size_t Index>
constinit std::array<MOUSERECT, SwitchGauge<Index>::kMouseRecords> SwitchGauge<Index>::mouse =
    mouse_list();

template <size_t Index>
constinit GAUGEHDR SwitchGauge<Index>::header = frame::gauge(
    {.name = row.name, .width_mm = 20, .root = frame::root_list<&plate>, .mouse = mouse.data()});

template <size_t... Index>
constexpr std::array<GAUGEHDR*, sizeof...(Index) + 1> gauge_list(std::index_sequence<Index...>) {
  return {&SwitchGauge<Index>::header..., nullptr};
}

constinit const auto gauges = gauge_list(std::make_index_sequence<std::size(kRows)>{});

}  // namespace
}  // namespace switchbank

extern "C" {
GAUGE_EXPORT constinit GAUGESLINKAGE Linkage = frame::linkage(switchbank::gauges.data());
}
