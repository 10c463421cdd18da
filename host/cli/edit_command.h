// panelhost edit: changes gauge lines of a panel file from the command line,
// writing every other byte back as it was.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct EditRequest {
  std::string panel;  // a panel.cfg or its folder; an alias is followed to the file written
  int window = 0;     // NN of [WindowNN], or kVCockpitSurface + NN of [VCockpitNN]
  bool backup = false;             // keep the file as it was as PANEL.bak
  std::vector<std::string> lines;  // "gaugeNN=VALUE", or "gaugeNN=" to remove
  std::string gauges;              // the modules the lines written are checked against; empty: not checked
  std::optional<int> variant;      // [fltsim.N] of an aircraft folder
};

// 0 written (what check finds in the lines written goes to `err` as warnings),
// 2 nothing written (the message names the file, and the line or window).
int edit_panel(const EditRequest& request, std::ostream& out, std::ostream& err);

// The forms of a gauge line, for 'panelhost edit --help'.
void write_edit_line_help(std::ostream& out);

}  // namespace host
