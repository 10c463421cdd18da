// Runs panel scripts: place gauges, set state, click, hover, tick, check.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class Session;
}

namespace host::script {

struct RunOptions {
  std::string gauges_dir;  // where modules are looked up when a script names no "gauges"
  bool strict = false;     // panel warnings become errors
  std::string aircraft;    // an aircraft.cfg every script starts with; "" the built-in aircraft
  bool update_pictures = false;  // "expect picture" writes the stored pictures instead of comparing
  // gauges_dir came from the command line: it wins over a script's "gauges"
  // line, so that CI runs every script against the files it built.
  bool gauges_given = false;
  // Called with each script's session where it ended (its last line, or the
  // line that stopped it): for a caller that looks at more than the checks.
  std::function<void(const std::string& path, Session& session)> finished;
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

// One line of the language written through the table the runner reads:
// COMMAND as its row names it ("expect reading"), then each argument as a
// word the lexer reads back as it is. Throws std::invalid_argument for a
// command the table lacks, a number of words its row refuses, or a word no
// line can hold (a line break).
std::string script_line(std::string_view command, const std::vector<std::string>& arguments = {});
// "# TEXT" on one line: a line break in TEXT becomes a blank.
std::string script_comment(std::string_view text);

}  // namespace host::script
