// What each gauge of our modules shows and does, in a panel author's words:
// the text of the guide that 'panelhost inspect --guide' writes beside the
// figures it reads from the module files.
#pragma once

#include <string_view>

namespace modfile {

// The paragraph about a module: what its gauges show, in which units and
// range, what a click and a tooltip do. Empty for a module we did not make.
std::string_view module_guide(std::string_view module);

// The line about one gauge (which engine, tank or system); empty when the
// module's paragraph says it all.
std::string_view gauge_guide(std::string_view module, std::string_view gauge);

}  // namespace modfile
