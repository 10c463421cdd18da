// The command line of panelhost: its verbs and options are one table (cli.cpp)
// read by the parser, the usage errors and --help (cli_options.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host::cli {

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The gauges folder of the build this panelhost belongs to (bin/../gauges).
std::string default_gauges_dir();

}  // namespace host::cli
