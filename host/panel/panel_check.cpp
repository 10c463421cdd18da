/*
 * Counts the windows, virtual cockpits and both kinds of gauge line in a read panel configuration,
 * then joins the counts into one line of text that leaves out any virtual cockpit or html part
 * that is zero.
 */
#include "panel/panel_check.h"

namespace host {

namespace {
std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }
}  // namespace

std::string check_summary(const PanelConfig& config) {
  size_t gauges = 0, html = 0;
  // Gauge lines of virtual cockpits are counted along with those of windows.
  for (const auto* sections : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& section : *sections) {
      gauges += section.gauges.size();
      html += section.html_gauges.size();
    }
  }
  std::string text = count(config.windows.size(), "window", "windows");
  if (!config.vcockpits.empty()) text += ", " + count(config.vcockpits.size(), "virtual cockpit", "virtual cockpits");
  text += ", " + count(gauges, "gauge line", "gauge lines");
  if (html > 0) text += ", " + count(html, "html gauge line", "html gauge lines");
  return text;
}

}  // namespace host
