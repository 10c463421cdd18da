// The guide describes the file it is given: each dial's scale is read from
// the needles' calibration records in the file, without running it, so a
// module built with another scale shows its own range beside our notes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "boostgauge/manifold_pressure_scale.h"
#include "burnrate/fuel_flow_scale.h"
#include "headtemp/cylinder_head_scale.h"
#include "lubepress/oil_pressure_scale.h"
#include "lubetemp/oil_temperature_scale.h"
#include "modfile/gauge_guide.h"
#include "modfile/inspect.h"
#include "modfile/module_file.h"
#include "scratch_folder.h"
#include "tachometer/rpm_scale.h"
#include "tankgauges/fuel_scale.h"

namespace {

// The folder of the built module files, from the GAUGES_DIR definition; every path below is formed
// as kGauges + "/" + name + ".gau".
const std::string kGauges = GAUGES_DIR;

// Pairs a module file's base name with the scale its notes describe; the scale is held by
// reference to a namespace-scope constant.
struct Dial {
  const char* module;
  const dial_scale::Scale& scale;
};

// Only modules with needles belong here: the first test expects at least one needle for each
// entry.
const Dial kDials[] = {
    {"tankgauges", tankgauges::scale::kScale}, {"lubepress", lubepress::scale::kScale},
    {"lubetemp", lubetemp::scale::kScale},     {"headtemp", headtemp::scale::kScale},
    {"boostgauge", boostgauge::scale::kScale}, {"burnrate", burnrate::scale::kScale},
    {"tachometer", tachometer::scale::kScale},
};

// The bytes of one calibration record as both builds lay it out: x, y, then the reading.
std::string record_bytes(int32_t x, int32_t y, double reading) {
  // Only the first 16 of the 24 bytes are written, so the last 8 stay zero and a search with these
  // bytes only matches a record whose trailing field is zero.
  std::string bytes(24, '\0');
  std::memcpy(bytes.data(), &x, 4);
  std::memcpy(bytes.data() + 4, &y, 4);
  std::memcpy(bytes.data() + 8, &reading, 8);
  return bytes;
}

// A copy of lubepress.gau whose needles read 0 to 120 psi over the same face:
// a module built with another scale than the one these notes describe.
std::string rescaled_lubepress(const test_support::ScratchFolder& folder) {
  std::string bytes = test_support::slurp(kGauges + "/lubepress.gau");
  const std::span<const dial_scale::Point> points = lubepress::scale::kScale.points;
  // Each reading is scaled by 0.75, so the 0 to 160 psi points become 0 to 120 psi while their
  // positions, and so the needle's angles, stay.
  for (const dial_scale::Point& point : points) {
    const std::string from = record_bytes(point.x, point.y, point.reading);
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "no calibration record for " << point.reading;
    // A second match would make the pattern ambiguous, and replacing the first one might then
    // change bytes that are not this needle's record.
    EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << "two calibration records for " << point.reading;
    // record_bytes always returns 24 bytes, so the replacement keeps the file's size and no later
    // offset moves.
    if (at != std::string::npos) bytes.replace(at, from.size(), record_bytes(point.x, point.y, point.reading * 0.75));
  }
  // Every call writes to the same path in the folder, so calling this again overwrites the earlier
  // copy.
  const std::string path = (folder.path() / "lubepress.gau").string();
  test_support::spit(path, bytes);
  return path;
}

TEST(GuideScale, EveryDialNeedleReadsBackItsModulesScaleFromTheFile) {
  for (const Dial& dial : kDials) {
    SCOPED_TRACE(dial.module);
    const modfile::ModuleFile module = modfile::read_module_file(kGauges + "/" + dial.module + ".gau");
    int needles = 0;
    for (const modfile::GaugeSummary& g : module.gauges) {
      // Kind 1 is the only element kind whose calibration list may be filled; every other depth
      // must have none.
      for (size_t depth = 0; depth < g.element_kinds.size(); ++depth) {
        // The calibration lists run parallel to the element kinds, one entry per depth, so
        // indexing by depth needs equal sizes.
        ASSERT_EQ(g.calibrations.size(), g.element_kinds.size());
        if (g.element_kinds[depth] != 1) {
          EXPECT_TRUE(g.calibrations[depth].empty()) << g.name << " depth " << depth;
          continue;
        }
        ++needles;
        std::vector<modfile::GaugeSummary::CalibrationPoint> expected;
        // The expected list copies the scale's points in order, so equality also checks their
        // count and order.
        for (const dial_scale::Point& p : dial.scale.points) expected.push_back({p.x, p.y, p.reading});
        EXPECT_EQ(g.calibrations[depth], expected) << g.name << " depth " << depth;
      }
    }
    EXPECT_GT(needles, 0);
  }
}

TEST(GuideScale, ShowsTheScaleTheFileItselfReadsAndWhoseNotesTheRestAre) {
  struct Case {
    const char* what;
    bool rescaled;
    std::vector<std::string> said, not_said;
  };
  const std::string notes = "'s notes for lubepress\n";
  // The notes stay those of the shipped module in both cases; only the scale line changes, and the
  // rescaled file adds the remark that it was built with another scale.
  const Case cases[] = {
      {"as built", false, {notes, "scale read from the file: 0 to 160\n", "on one dial, 0 to 160 psi"},
       {"another scale"}},
      {"rescaled", true,
       {notes, "scale read from the file: 0 to 120\n", "(the notes above say 0 to 160 psi: this file was built with another scale)"},
       {"scale read from the file: 0 to 160"}},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.rescaled ? rescaled_lubepress(folder) : kGauges + "/lubepress.gau";
    std::ostringstream out, err;
    // A nonzero result fails the case and shows what the guide wrote to its error stream.
    ASSERT_EQ(modfile::write_guide({path}, out, err), 0) << err.str();
    for (const std::string& said : c.said) EXPECT_NE(out.str().find(said), std::string::npos) << said << " not in\n" << out.str();
    for (const std::string& said : c.not_said) EXPECT_EQ(out.str().find(said), std::string::npos) << said << " in\n" << out.str();
  }
}

TEST(GuideScale, TableRowsGiveTheRangeTheFileReads) {
  test_support::ScratchFolder folder;
  std::ostringstream out, err;
  ASSERT_EQ(modfile::write_gauge_table({kGauges + "/lubepress.gau", rescaled_lubepress(folder), kGauges + "/switchbank.gau"}, out, err), 0)
      << err.str();
  std::istringstream lines(out.str());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // A header, the row beneath it, and one row for each of the three files in the order given;
  // rows[1] is not checked.
  ASSERT_EQ(rows.size(), 5u) << out.str();
  EXPECT_EQ(rows[0], "| module | gauges | shows | default width | a left click | tooltip |");
  EXPECT_NE(rows[2].find("| oil pressure 0 to 160 psi: needle L engine 1"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find("| oil pressure 0 to 120 psi: needle L engine 1"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("| `switchbank` | a switch per system"), std::string::npos) << rows[4];
  // The default width column for switchbank.
  EXPECT_NE(rows[4].find("| 20 |"), std::string::npos) << rows[4];
}

TEST(GuideScale, RangeWordsAreTheShortestExactNumbers) {
  struct Case {
    double low, high;
    const char* unit;
    const char* words;
  } cases[] = {
      {0, 160, "psi", "0 to 160 psi"}, {0, 3000, "RPM", "0 to 3000 RPM"}, {-17.5, 12.5, "", "-17.5 to 12.5"},
      {0, 0.1, "", "0 to 0.1"},
  };
  // Each bound is printed with no trailing zeros, so 0.1 stays 0.1 and -17.5 keeps its one
  // decimal; an empty unit leaves no trailing space.
  for (const Case& c : cases) EXPECT_EQ(modfile::range_words(c.low, c.high, c.unit), c.words);
  // Every {range} is replaced, not only the first; text without one comes back unchanged.
  EXPECT_EQ(modfile::with_range("a {range}, b {range}.", "X"), "a X, b X.");
  EXPECT_EQ(modfile::with_range("no mark", "X"), "no mark");
}

}  // namespace
