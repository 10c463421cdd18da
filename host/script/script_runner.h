// Runs panel scripts: place gauges, set state, click, hover, tick, check.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace host::script {

struct RunOptions {
  std::string gauges_dir;  // default folder for "gauges"
  bool strict = false;     // panel warnings become errors
  std::string aircraft;    // an aircraft.cfg every script starts with; "" the built-in aircraft
  bool update_pictures = false;  // "expect picture" writes the stored pictures instead of comparing
  std::vector<std::string> expect_missing;  // modules whose absence is a note (PanelLoadOptions)
};

// What one script did, for a report: each line as it was written to `err`.
struct ScriptResult {
  std::string path;
  double seconds = 0;
  std::vector<std::string> failures;  // "FILE:LINE: expected ..., got ..."
  std::string error;                  // why it could not run to its end; empty when it did
};

struct RunSummary {
  int passed = 0;
  int failed = 0;
  bool error = false;  // a script could not run to its end
  std::vector<ScriptResult> scripts;
};

// Runs each script from a fresh start and prints failures and errors to `err`,
// "print" output to `out`. The caller prints the closing summary line.
RunSummary run_scripts(const std::vector<std::string>& paths, const RunOptions& options, std::ostream& out,
                       std::ostream& err);

int exit_code(const RunSummary& summary);

// Every command with its full form and what it does, for 'run --help'.
void write_command_list(std::ostream& out);

}  // namespace host::script
