// panelhost edit: changes gauge lines of a panel file from the command line,
// writing every other byte back as it was.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

extern const char* const kEditUsage;

// ARGS after the verb. 0 written, 2 nothing written (the message says why).
int edit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host
