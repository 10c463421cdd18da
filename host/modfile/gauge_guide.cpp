/*
 * Gathers eleven modules' notes into one fixed table and looks them up by module name with a
 * linear search. module_guide and gauge_guide both go through module_notes, so an unknown name
 * gives an empty result rather than an error. module_guide swaps the kRange marker in a module's
 * paragraph for words built from the module's scale ends and unit.
 */
#include "gauge_guide.h"

#include <array>
#include <cstdio>

#include "boostgauge/guide.h"
#include "burnrate/guide.h"
#include "crankpanel/guide.h"
#include "headtemp/guide.h"
#include "ignitionkeys/guide.h"
#include "lubepress/guide.h"
#include "lubetemp/guide.h"
#include "switchbank/guide.h"
#include "tachometer/guide.h"
#include "tankgauges/guide.h"
#include "tankvalve/guide.h"

namespace modfile {

namespace {

// all_notes hands these out in this order. module_notes returns the first match, so an entry that
// repeats an earlier module name would never be found.
constexpr std::array<const gauge_notes::ModuleNotes*, 11> kNotes = {
    &tankgauges::notes::kNotes, &lubepress::notes::kNotes,  &lubetemp::notes::kNotes,
    &headtemp::notes::kNotes,   &boostgauge::notes::kNotes, &burnrate::notes::kNotes,
    &tachometer::notes::kNotes, &ignitionkeys::notes::kNotes, &crankpanel::notes::kNotes,
    &tankvalve::notes::kNotes,  &switchbank::notes::kNotes,
};

std::string number_text(double value) {
  char text[32];
  // %.15g keeps at most fifteen significant digits and drops trailing zeros, so 160.0 is written
  // "160" and 0.5 is written "0.5".
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

std::span<const gauge_notes::ModuleNotes* const> all_notes() { return kNotes; }

const gauge_notes::ModuleNotes* module_notes(std::string_view module) {
  for (const gauge_notes::ModuleNotes* notes : kNotes) {
    if (notes->module == module) return notes;
  }
  return nullptr;
}

std::string range_words(double low, double high, std::string_view unit) {
  std::string words = number_text(low) + " to " + number_text(high);
  if (!unit.empty()) words += " " + std::string(unit);
  return words;
}

std::string with_range(std::string_view text, std::string_view range) {
  std::string result;
  // Each pass copies the text up to the next marker, then the range. When find returns npos, mark
  // - at is huge and substr clamps it to the tail, so the rest is appended and the loop ends.
  for (size_t at = 0;;) {
    const size_t mark = text.find(gauge_notes::kRange, at);
    result += text.substr(at, mark - at);
    if (mark == std::string_view::npos) return result;
    result += range;
    at = mark + gauge_notes::kRange.size();
  }
}

std::string module_guide(std::string_view module) {
  const gauge_notes::ModuleNotes* notes = module_notes(module);
  if (!notes) return {};
  // A module without a scale keeps its paragraph as written, with any marker left in place.
  if (!notes->scale) return std::string(notes->paragraph);
  return with_range(notes->paragraph, range_words(notes->scale->low(), notes->scale->high(), notes->scale->unit));
}

std::string_view gauge_guide(std::string_view module, std::string_view gauge) {
  const gauge_notes::ModuleNotes* notes = module_notes(module);
  if (!notes) return {};
  for (const gauge_notes::GaugeLine& line : notes->gauges) {
    if (line.gauge == gauge) return line.text;
  }
  return {};
}

}  // namespace modfile
