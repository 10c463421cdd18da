// What each gauge of our modules shows and does, in a panel author's words:
// the notes every module keeps in its own folder (MODULE/guide.h), gathered
// for the guide that 'panelhost inspect --guide' writes beside the figures it
// reads from the module files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "gauge_notes.h"

namespace modfile {

// Every module's notes, in the order the README lists the modules.
std::span<const gauge_notes::ModuleNotes* const> all_notes();

// A module's notes, or null for a module we did not make.
const gauge_notes::ModuleNotes* module_notes(std::string_view module);

// "0 to 160 psi"; the ends as short as they can be written exactly.
std::string range_words(double low, double high, std::string_view unit);

// `text` with every "{range}" in it replaced by `range`.
std::string with_range(std::string_view text, std::string_view range);

// The paragraph about a module: what its gauges show, in which units and
// range (a dial's from its scale), what a click and a tooltip do. Empty for
// a module we did not make.
std::string module_guide(std::string_view module);

// The line about one gauge (which engine, tank or system); empty when the
// module's paragraph says it all.
std::string_view gauge_guide(std::string_view module, std::string_view gauge);

}  // namespace modfile
