/*
 * Turns the live panel's pointer answers, state and layout into the JSON objects the page's API
 * returns. pointer_json and state_json read the LivePanel's accessors one after another, while
 * layout_json works from one layout snapshot taken once, so every gauge, window and finding in its
 * answer comes from the same layout. Surface numbers from the layout are split into a section
 * number and a vcockpit flag, and fractional positions, sizes and scales are rounded to six
 * significant digits before they are written.
 */
#include "api_json.h"

#include <cstdio>
#include <cstdlib>

#include "aircraft/aircraft_model.h"
#include "live_panel.h"

namespace host::serve {

namespace {

// Six significant digits, as the page shows them.
double six_digits(double value) {
  char text[32];
  // Rounding goes through text: 1234.5678 prints as "1234.57" and reads back as 1234.57, and
  // 0.000123456789 becomes 0.000123457; 32 bytes hold any "%.6g" output of a double.
  std::snprintf(text, sizeof text, "%.6g", value);
  return std::strtod(text, nullptr);
}

// The fields of a gauge line as the file gives them; null for those left out.
Json placed_json(const std::optional<GaugePlacement>& placed) {
  // A gauge with no placement gives null as a whole rather than an object of nulls; "parameter" is
  // written as it is, never null.
  if (!placed) return nullptr;
  const auto field = [](const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); };
  return {{"x", field(placed->x)},
          {"y", field(placed->y)},
          {"width", field(placed->width)},
          {"height", field(placed->height)},
          {"parameter", placed->extra}};
}

// Sections as the page names them: NN of [WindowNN], or of [VCockpitNN] with "vcockpit".
int section_number(int surface) { return surface >= kVCockpitSurface ? surface - kVCockpitSurface : surface; }
bool in_vcockpit(int surface) { return surface >= kVCockpitSurface; }

}  // namespace

Json pointer_json(const PointerResult& result) {
  // When the pointer hit no gauge, "gauge" is null and the gauge_x and gauge_y keys are left out
  // entirely.
  Json json = {{"gauge", result.gauge ? Json(*result.gauge) : Json(nullptr)}};
  if (result.gauge) {
    json["gauge_x"] = result.gauge_x;
    json["gauge_y"] = result.gauge_y;
  }
  json["answered"] = result.answered;
  json["tooltip"] = result.tooltip;
  return json;
}

Json state_json(LivePanel& panel) {
  const Frame frame = panel.latest_frame();
  const uint64_t version = panel.state_version();  // before reading: a change meanwhile is seen next time
  Json windows = Json::array();
  for (const WindowInfo& window : panel.windows()) {
    windows.push_back({{"index", window.index}, {"vcockpit", window.vcockpit}, {"title", window.title}, {"visible", window.visible}});
  }
  const PanelStatus status = panel.status();
  Json warnings = Json::array();
  for (const PanelWarning& warning : status.warnings) {
    warnings.push_back({{"file", warning.file}, {"line", warning.line}, {"message", warning.message}});
  }
  Json events = Json::array();
  // Each recent event carries its serial, its count and AircraftModel's description of it, in the
  // order recent_events() gives them.
  for (const LoggedEvent& logged : panel.recent_events()) {
    events.push_back({{"serial", logged.serial},
                      {"id", logged.event.id},
                      {"value", logged.event.value},
                      {"count", logged.count},
                      {"what", AircraftModel::describe(logged.event)}});
  }
  // The top-level "version" is the state version read before everything else, while panel.version
  // is the panel status's own version; the two are separate numbers.
  return {{"instance", panel.instance()},
          {"version", version},
          {"frame", frame.number},
          {"width", frame.width},
          {"height", frame.height},
          {"ticks", panel.ticks()},
          {"night", panel.night()},
          {"outline_mouse", panel.outline_mouse()},
          {"recording", panel.recording()},
          {"windows", std::move(windows)},
          {"panel",
           {{"version", status.version},
            {"error", status.error},
            {"changed_on_disk", status.changed_on_disk},
            {"modified", status.modified},
            {"can_undo", status.can_undo},
            {"can_redo", status.can_redo},
            {"history_trimmed", status.history_trimmed},
            {"warnings", std::move(warnings)}}},
          {"events", std::move(events)}};
}

// Written from the panel's shared layout, without holding the panel up.
Json layout_json(LivePanel& panel) {
  // Holding the shared pointer keeps this snapshot alive for the whole write, even if the panel
  // swaps in a new layout meanwhile.
  const std::shared_ptr<const LayoutSnapshot> layout = panel.layout();
  Json gauges = Json::array();
  // Pixel rectangles and native sizes are written as stored; only the "units" rectangle is
  // rounded.
  for (const GaugeInfo& g : layout->gauges) {
    gauges.push_back({{"name", g.name},
                      {"window", section_number(g.window)},
                      {"vcockpit", in_vcockpit(g.window)},
                      {"missing", g.missing},
                      {"x", g.rect.x},
                      {"y", g.rect.y},
                      {"width", g.rect.width},
                      {"height", g.rect.height},
                      {"native_width", g.native_width},
                      {"native_height", g.native_height},
                      {"number", g.number},
                      {"line", g.line},
                      {"line_text", g.line_text},
                      {"module", g.module},
                      {"gauge", g.gauge},
                      {"placed", placed_json(g.placed)},
                      {"units",
                       {{"x", six_digits(g.units.x)},
                        {"y", six_digits(g.units.y)},
                        {"width", six_digits(g.units.width)},
                        {"height", six_digits(g.units.height)}}}});
  }
  Json windows = Json::array();
  for (const WindowPlace& w : layout->windows) {
    windows.push_back({{"index", section_number(w.index)},
                       {"vcockpit", in_vcockpit(w.index)},
                       {"x", six_digits(w.rect.x)},
                       {"y", six_digits(w.rect.y)},
                       {"width", six_digits(w.rect.width)},
                       {"height", six_digits(w.rect.height)},
                       {"scale_x", six_digits(w.scale_x)},
                       {"scale_y", six_digits(w.scale_y)},
                       {"units_width", w.units_width},
                       {"units_height", w.units_height}});
  }
  // What check finds in the layout as it stands.
  Json findings = Json::array();
  // With no findings in the snapshot, "findings" is an empty array rather than null.
  if (layout->findings) {
    for (const PanelWarning& finding : *layout->findings) findings.push_back({{"line", finding.line}, {"message", finding.message}});
  }
  return {{"gauges", std::move(gauges)}, {"windows", std::move(windows)}, {"findings", std::move(findings)}};
}

}  // namespace host::serve
