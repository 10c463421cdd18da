// The fields the host keeps in module records: each tooltip argument's
// current value at offset 12, and each calibration point's direction in its
// fourth field. Every gauge of every module is placed and every argument
// tooltip shown, so each record the host writes is written on every run, in
// the native build and against the shipped files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/panel_host.h"

namespace {

const char* const kModules[] = {"tankgauges", "lubepress", "lubetemp",     "headtemp",   "boostgauge", "burnrate",
                                "tachometer", "ignitionkeys", "crankpanel", "tankvalve", "switchbank"};

double value_at_offset_12(const MODULE_VAR& var) {
  double value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&var) + 12, sizeof value);
  return value;
}

void poison(MODULE_VAR& var) { std::memset(var.value, 0xFF, sizeof var.value); }

// A point inside the innermost region that a tooltip record belongs to.
struct Spot {
  const MOUSERECT* tooltip;
  int x, y;
};
std::vector<Spot> argument_tooltips(const host::GaugeInstance& g) {
  std::vector<Spot> spots;
  std::vector<const MOUSERECT*> open;
  for (const MOUSERECT* r : g.gauge->mouse) {
    if (r->kind == MOUSE_PARENT) open.push_back(r);
    if (r->kind == MOUSE_END_OF_PARENT && !open.empty()) open.pop_back();
    if (r->kind != MOUSE_TOOLTIP || !r->arguments || !r->event_or_argument_count) continue;
    int x = g.width / 2, y = g.height / 2;
    for (const MOUSERECT* p : open) {
      if (p->width > 0 && p->height > 0) x = p->x + p->width / 2, y = p->y + p->height / 2;
    }
    spots.push_back({r, x, y});
  }
  return spots;
}

TEST(HostFields, EveryTooltipArgumentHoldsItsSourceValueAtOffset12) {
  host::PanelHost panel(GAUGES_DIR);
  int shown = 0;
  for (const char* module : kModules) {
    for (const host::GaugeView& view : panel.module(module).gauges()) {
      host::GaugeInstance& g = panel.place(module, view.name);
      for (const Spot& spot : argument_tooltips(g)) {
        MODULE_VAR& source = spot.tooltip->arguments->source;
        if (source.id != 0) panel.tokens().set(source.id, 1.0);
        poison(source);
        panel.hover(g, spot.x, spot.y);
        ASSERT_NE(panel.tooltip().kind, host::Tooltip::Kind::None) << module << "!" << view.name;
        EXPECT_EQ(value_at_offset_12(source), source.id ? 1.0 : 0.0) << module << "!" << view.name;
        ++shown;
      }
    }
  }
  EXPECT_EQ(shown, 15 + 1) << "the fuel gauges' and the landing lights switch's argument tooltips";
}

// Offset 12 is what a string callback reads: the switch's tooltip follows its token.
TEST(HostFields, StringCallbackReadsTheValueTheHostKept) {
  host::PanelHost panel(GAUGES_DIR);
  host::GaugeInstance& lights = panel.place("switchbank", "landing lights extend");
  const Spot spot = argument_tooltips(lights).at(0);
  const uint32_t token = spot.tooltip->arguments->source.id;
  panel.tokens().set(token, 1.0);
  const std::string on = panel.hover(lights, spot.x, spot.y).text;
  panel.tokens().set(token, 0.0);
  const std::string off = panel.hover(lights, spot.x, spot.y).text;
  EXPECT_EQ(on, "Landing Lights Extended");
  EXPECT_EQ(off, "Landing Lights Retracted");
}

// Each point's fourth field holds its direction from the needle, in degrees
// clockwise from straight up; the 1/2 mark of the fuel dial is straight up.
TEST(HostFields, EveryCalibrationPointHoldsItsDirection) {
  host::PanelHost panel(GAUGES_DIR);
  int tables = 0;
  for (const char* module : kModules) {
    for (const host::GaugeView& view : panel.module(module).gauges()) {
      for (const host::ElementView& element : view.chain) {
        if (ELEMENT_NEEDLE* needle = element.needle()) {
          for (uint32_t i = 0; i < needle->calibration_points; ++i) needle->calibration[i].host_reserved = NAN;
        }
      }
      host::GaugeInstance& g = panel.place(module, view.name);
      for (const host::ElementState& state : g.elements) {
        const ELEMENT_NEEDLE* needle = state.view.needle();
        if (!needle) continue;
        ++tables;
        for (uint32_t i = 0; i < needle->calibration_points; ++i) {
          const NONLINEARITY& point = needle->calibration[i];
          const double dx = point.point.x - needle->header.position.x, dy = point.point.y - needle->header.position.y;
          EXPECT_NEAR(point.host_reserved, std::atan2(dx, -dy) * 180 / M_PI, 1e-9) << module << "!" << view.name << " point " << i;
        }
      }
    }
  }
  EXPECT_GT(tables, 0);
  host::GaugeInstance& fuel = panel.place("tankgauges", "Right Main");
  EXPECT_EQ(fuel.elements[2].view.needle()->calibration[2].host_reserved, 0.0) << "the 1/2 mark";
}

}  // namespace
