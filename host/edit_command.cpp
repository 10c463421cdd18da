/*
 * Turns each "gaugeNN=..." request line into an edit of request.window, then loads the panel file,
 * applies every edit and saves it, loading and applying again whenever the save reports that the
 * file changed since it was read. The outcomes of the load that was saved are printed one per line
 * as path:line: action key-or-text. Any PanelEditError or PanelError ends the command with status
 * 2.
 */
#include "edit_command.h"

#include <ostream>

#include "panel/panel_writer.h"

namespace host {
namespace {

constexpr const char* kDone[] = {"set", "added", "removed"};  // by GaugeEdit::Kind
constexpr int kAttempts = 100;

// Numbers below 10 get a leading zero: 7 gives "gauge07", 12 gives "gauge12". Used only for an
// outcome whose text is empty.
std::string gauge_key(int number) { return (number < 10 ? "gauge0" : "gauge") + std::to_string(number); }

}  // namespace

void write_edit_line_help(std::ostream& out) {
  out << "Each LINE is one of:\n"
         "  gaugeNN=MODULE!GAUGE, X, Y[, W[, H[, PARAM]]]\n"
         "          sets that gauge's line, or adds it after the window's last gauge\n"
         "          line; W and H may be left empty, PARAM may hold commas\n"
         "  gaugeNN=\n"
         "          removes that gauge's line\n";
}

int edit_panel(const EditRequest& request, std::ostream& out, std::ostream& err) {
  try {
    std::vector<GaugeEdit> edits;
    for (const std::string& line : request.lines) {
      GaugeLineRequest gauge;
      try {
        gauge = parse_gauge_request(line);
      } catch (const PanelEditError& e) {
        // Rethrown with the panel's path in front. The outer handler catches it as a
        // PanelEditError, so the message ends with "nothing written"; no file has been loaded at
        // this point.
        throw PanelEditError(request.panel + ": " + e.what());
      }
      // "gaugeNN=" carries no gauge and becomes a Remove with an empty GaugeLine.
      edits.push_back({gauge.gauge ? GaugeEdit::Kind::Set : GaugeEdit::Kind::Remove, request.window, gauge.number,
                       gauge.gauge.value_or(GaugeLine{})});
    }
    std::vector<EditOutcome> outcomes;
    // The edits are made to the file as it is: saved by another program (or
    // another edit) between the read and the save, it is read again.
    for (int attempt = 1;; ++attempt) {
      // Each attempt loads the file afresh, so the edits apply to its current content. Only the
      // last attempt's outcomes survive the loop.
      PanelDocument document = PanelDocument::load(request.panel);
      outcomes = document.apply(edits);
      try {
        document.save({.keep_backup = request.backup});
        break;
      } catch (const PanelFileChanged&) {
        // Up to the 100th conflict the loop loads and edits again; the 100th conflict leaves
        // edit_panel with the exception.
        if (attempt == kAttempts) throw;
      }
    }
    for (const EditOutcome& outcome : outcomes) {
      out << request.panel << ":" << outcome.line << ": " << kDone[static_cast<int>(outcome.kind)] << " "
          << (outcome.text.empty() ? gauge_key(outcome.number) : outcome.text) << "\n";
    }
    return 0;
  } catch (const PanelEditError& e) {
    err << "panelhost edit: " << e.what() << "; nothing written\n";
    return 2;
  } catch (const PanelError& e) {
    err << "panelhost edit: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace host
