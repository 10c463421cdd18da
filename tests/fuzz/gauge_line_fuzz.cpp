// A gaugeNN= line as a user types it, to `panelhost edit` or the page. It is
// refused with PanelEditError, or else: the panel reader reads the same line
// as the same gauge; the value written for it reads back as that gauge, with
// either comma style and before any comment the replaced line had; and
// writing it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_config.h"
#include "panel/panel_writer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The one gauge the reader finds in [Window00] of `text`, as the writer holds it.
host::GaugeLine read_back(const std::string& text, int number) {
  const host::PanelConfig read = host::parse_panel_config(text, "fuzz.cfg");
  check(read.windows.size() == 1 && read.windows[0].gauges.size() == 1);
  const host::GaugePlacement& gauge = read.windows[0].gauges[0];
  check(gauge.number == number && gauge.x && gauge.y);
  return {gauge.module, gauge.gauge, *gauge.x, *gauge.y, gauge.width, gauge.height, gauge.extra};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::GaugeLineRequest request;
  try {
    request = host::parse_gauge_request(text);
  } catch (const host::PanelEditError&) {
    return 0;
  }
  if (!request.gauge) return 0;
  const host::GaugeLine& gauge = *request.gauge;
  check(!host::gauge_line_problem(gauge));

  // The reader takes the line as typed for the same gauge.
  check(read_back("[Window00]\n" + std::string(text) + "\n", request.number) == gauge);

  // What the writer writes reads back as the gauge, typed again or in a file.
  static constexpr const char* kLinesReplaced[] = {
      "gauge00=old!line, 1, 2", "gauge00=old!line,1,2,3,4,old//note", "gauge00 = old!line, 1, 2 ; note",
      "gauge00=old!line, 1, 2, , , x/\t// note", "gauge00=old!line,1,2;",
  };
  for (const std::string_view separator : {", ", ","}) {
    const std::string value = host::format_gauge_value(gauge, separator);
    check(host::parse_gauge_request("gauge00=" + value).gauge == gauge);
  }
  for (const char* line : kLinesReplaced) {
    host::PanelDocument document("[Window00]\r\n" + std::string(line) + "\r\n", "fuzz.cfg");
    const host::GaugeEdit edit{host::GaugeEdit::Kind::Set, 0, 0, gauge};
    document.apply(std::vector{edit});
    const std::string once = document.text();
    check(read_back(once, 0) == gauge);
    document.apply(std::vector{edit});
    check(document.text() == once);
  }
  return 0;
}
