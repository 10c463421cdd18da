// check finds a window button by what a click on it sends (key event 66506
// and a window ident), whatever its module file is called, and clicks it
// where the panel's own state cannot see.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/layout_check.h"
#include "runtime/session.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

constexpr uint32_t kBatteryToken = 364;

// The electrical panel button (and the battery switch beside it), as MODULE
// names them, over a popup of ident IDENT.
std::string panel(const std::string& module, const std::string& ident) {
  return "[Window00]\n"
         "size_mm=300,100\n"
         "gauge00=" + module + "!battery, 100, 0, 40\n"            // 3
         "gauge01=" + module + "!electrical panel, 0, 0, 60\n"     // 4
         "[Window01]\n"
         "size_mm=200,100\n"
         "visible=0\n"
         "ident=" + ident + "\n"
         "gauge00=" + module + "!avionics, 0, 0, 40\n";
}

struct Checked {
  std::vector<std::string> findings;  // LINE: MESSAGE
  bool popup_shown;
  double battery;
  size_t events;
};

// check_panel_layout on the panel, loaded with `gauges` as the gauges folder,
// and the panel's state after it.
Checked check(const ScratchFolder& folder, const std::string& gauges, const std::string& text) {
  test_support::spit(folder / "panel.cfg", text);
  host::Session session(gauges);
  std::ostringstream warnings;
  session.load_panel((folder / "panel.cfg").string(), false, warnings);
  EXPECT_EQ(warnings.str(), "");
  const double battery = session.host().tokens().get(kBatteryToken);
  Checked checked;
  for (const host::PanelWarning& w : host::check_panel_layout(session)) {
    checked.findings.push_back(std::to_string(w.line) + ": " + w.message);
  }
  checked.popup_shown = session.window_visible(1);
  checked.battery = session.host().tokens().get(kBatteryToken) - battery;
  checked.events = session.host().events().size();
  return checked;
}

TEST(LayoutCheck, AButtonIsKnownByTheWindowItToggles) {
  ScratchFolder folder;
  // The switch bank under a name of the author's own, in a subfolder: a
  // table of module names would not know it.
  const fs::path renamed = folder / "gauges" / "Electrics" / "PanelButtons.gau";
  fs::create_directories(renamed.parent_path());
  fs::copy_file(fs::path(GAUGES_DIR) / "switchbank.gau", renamed);
  const std::string toggles = "4: gauge01 PanelButtons!electrical panel toggles window 40, but no window has ident=40";
  struct Case {
    std::string gauges, module, ident;
    std::vector<std::string> findings;
  } const cases[] = {
      {GAUGES_DIR, "switchbank", "40", {}},
      {GAUGES_DIR, "switchbank", "41", {"4: gauge01 switchbank!electrical panel toggles window 40, but no window has ident=40"}},
      {GAUGES_DIR, "switchbank", "ELECTRICAL_PANEL",
       {"4: gauge01 switchbank!electrical panel toggles window 40, but no window has ident=40; [Window01] has "
        "ident=ELECTRICAL_PANEL, a name, which the button cannot open"}},
      {(folder / "gauges").string(), "Electrics/PanelButtons", "40", {}},
      {(folder / "gauges").string(), "Electrics/PanelButtons", "ELECTRICAL_PANEL",
       {toggles + "; [Window01] has ident=ELECTRICAL_PANEL, a name, which the button cannot open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + ", ident=" + c.ident);
    const Checked checked = check(folder, c.gauges, panel(c.module, c.ident));
    EXPECT_EQ(checked.findings, c.findings);
    // The clicks were made elsewhere: the popup stays closed, the battery
    // as it was, and the panel sent no key event.
    EXPECT_FALSE(checked.popup_shown);
    EXPECT_EQ(checked.battery, 0.0);
    EXPECT_EQ(checked.events, 0u);
  }
}

}  // namespace
