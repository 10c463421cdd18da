// How a module file becomes a running module: read once, as a regular file,
// and run from what was read, though the file may change while the host runs
// (rebuilt and loaded again in the same place, or overwritten while loaded).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "aircraft/aircraft_variables.h"
#include "aircraft/calculator.h"
#include "modfile/module_file.h"
#include "variables/named_variables.h"
#include "runtime/panel_host.h"
#include "util/recent_names.h"
#include "scratch_folder.h"

namespace host {
namespace {

// Another module mapped where an unloaded one was may hold a different
// string of the same length at the same address: every cache that knows a
// module's constant strings by their address reads it afresh.
TEST(ModuleLoading, CachesReadAConstantStringAfreshOnceAModuleIsUnloaded) {
  NamedVariables named;
  named.set_by_name("tank_one", 1);
  named.set_by_name("tank_two", 2);
  AircraftVariables aircraft(&named);
  ASSERT_FALSE(aircraft.set("FUEL TANK LEFT MAIN QUANTITY", "gallons", 10));
  ASSERT_FALSE(aircraft.set("FUEL TANK RIGHT AUX QUANTITY", "gallons", 20));

  struct Case {
    const char* cache;
    const char* first;
    const char* second;  // the same length, written over the first
    double first_value, second_value;
    std::function<double(std::string_view)> read;
  };
  const Case cases[] = {
      {"named variables", "tank_one", "tank_two", 1, 2,
       [&](std::string_view text) { return named.get(named.check(text, TextAt::Constant)); }},
      {"aircraft variables", "FUEL TANK LEFT MAIN QUANTITY", "FUEL TANK RIGHT AUX QUANTITY", 10, 20,
       [&](std::string_view text) { return aircraft.aircraft_variable(text, TextAt::Constant).value_or(std::pair{-1.0, UnitKind::Number}).first; }},
      {"calculator", "(A:FUEL TANK LEFT MAIN QUANTITY, gallons)", "(A:FUEL TANK RIGHT AUX QUANTITY, gallons)", 10, 20,
       [&](std::string_view text) { return aircraft.evaluate(text, TextAt::Constant).value_or(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cache);
    ASSERT_EQ(std::strlen(c.first), std::strlen(c.second));
    char module_data[64] = {};  // the constant data of a module, at one address across two loads
    std::strcpy(module_data, c.first);
    const std::string_view text(module_data, std::strlen(c.first));
    EXPECT_EQ(c.read(text), c.first_value);
    EXPECT_EQ(c.read(text), c.first_value) << "read again while the module stays loaded";

    std::strcpy(module_data, c.second);  // unloaded, and a rebuilt module loaded in its place
    note_module_unloaded();
    EXPECT_EQ(c.read(text), c.second_value);
    EXPECT_EQ(c.read(text), c.second_value);
  }
}

// The file of a loaded module overwritten in place, as `cp` does (the same
// file cut to nothing and written again), with junk and then with another
// module: the loaded module runs on as it was loaded, through its ImportTable
// and Linkage, and the next load reads what the file holds now.
TEST(ModuleLoading, AModuleFileOverwrittenWhileLoadedLeavesTheLoadedModuleRunning) {
  const test_support::ScratchFolder folder;
  const std::filesystem::path file = folder / "lubepress.gau";
  const std::string original = test_support::slurp(std::string(GAUGES_DIR) + "/lubepress.gau");
  const std::string other_module = test_support::slurp(std::string(GAUGES_DIR) + "/lubetemp.gau");
  ASSERT_FALSE(original.empty());
  ASSERT_FALSE(other_module.empty());
  test_support::spit(file, original);

  // In a process of its own: a module run from a file that changed under it
  // ends the process with a signal.
  const int status = test_support::in_child([&] {
    PanelHost panel_host(folder.path().string());
    GaugeInstance& gauge = panel_host.place("lubepress", "oil_pressure");
    auto reading = [&](double psi) {
      panel_host.tokens().set(418, 144 * psi);
      panel_host.tick();
      return gauge.elements[1].reading;
    };
    EXPECT_DOUBLE_EQ(reading(80), 80);
    const struct {
      const char* what;
      std::string bytes;
    } overwrites[] = {
        {"junk of the same size", std::string(original.size(), '\xCC')},
        {"junk, shorter", "MZ not a module any more"},
        {"another module", other_module},
    };
    double psi = 10;
    for (const auto& overwrite : overwrites) {
      SCOPED_TRACE(overwrite.what);
      test_support::spit(file, overwrite.bytes);
      EXPECT_DOUBLE_EQ(reading(psi), psi);
      const double lighting = panel_host.named().value("ovk_luminous_gauge").value_or(-1);
      EXPECT_TRUE(panel_host.click(gauge, 150, 150));
      EXPECT_EQ(panel_host.named().value("ovk_luminous_gauge"), 1 - lighting) << "the click flips the lighting";
      psi += 10;
    }

    // Loaded again: what the file holds now.
    panel_host.remove_gauges(true);
    const std::string other_gauge = modfile::read_module_file(std::string(GAUGES_DIR) + "/lubetemp.gau").gauges.at(0).name;
    EXPECT_EQ(panel_host.module("lubepress").gauges().at(0).name, other_gauge);
    panel_host.remove_gauges(true);
    test_support::spit(file, "junk");
    EXPECT_THROW(panel_host.module("lubepress"), LoadError);
    return testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << (status < 0 ? "ended by signal " + std::to_string(-status) : "failed in the child, above");
}

// Only a regular file is read as a module, and opening one never waits: a
// named pipe is refused by name at once.
TEST(ModuleLoading, ANamedPipeAsAModuleIsRefusedWithoutWaiting) {
  const test_support::ScratchFolder folder;
  const std::string pipe = (folder / "lubepress.gau").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int status = test_support::in_child([&] {
    PanelHost panel_host(folder.path().string());
    try {
      LoadedModule::load(pipe, panel_host.panels());
    } catch (const LoadError& e) {
      EXPECT_STREQ(e.what(), (pipe + ": cannot open: it is a named pipe, not a regular file").c_str());
      return testing::Test::HasFailure() ? 1 : 0;
    }
    return 2;
  }, 10);
  EXPECT_EQ(status, 0) << (status == -SIGALRM ? "waited for a writer" : "loaded, or failed in the child, above");
}

}  // namespace
}  // namespace host
