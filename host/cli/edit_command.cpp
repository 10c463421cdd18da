#include "cli/edit_command.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "panel/aircraft_folder.h"
#include "runtime/layout_check.h"
#include "panel/panel_writer.h"
#include "runtime/session.h"

namespace host {
namespace {

constexpr const char* kDone[] = {"set", "added", "removed"};  // by GaugeEdit::Kind
constexpr int kAttempts = 100;

// What check finds in the lines just written: a missing module or gauge, a
// gauge past the edge or over another. They are written all the same.
void report_findings(const std::string& path, const std::string& gauges, const std::vector<EditOutcome>& outcomes,
                     std::ostream& err) {
  std::vector<int> written;
  for (const EditOutcome& outcome : outcomes) {
    if (outcome.kind != GaugeEdit::Kind::Remove) written.push_back(outcome.line);
  }
  if (written.empty()) return;
  const auto wrote = [&](int line) { return std::find(written.begin(), written.end(), line) != written.end(); };
  Session session(gauges);
  std::ostringstream ignored;
  session.load_panel_config(read_panel_config(path), {false, {}}, ignored, false);
  std::vector<PanelWarning> findings = session.warnings();
  const std::vector<PanelWarning> layout = check_panel_layout(session);
  findings.insert(findings.end(), layout.begin(), layout.end());
  std::stable_sort(findings.begin(), findings.end(), [](const PanelWarning& a, const PanelWarning& b) { return a.line < b.line; });
  std::vector<int> told;
  for (const PanelWarning& finding : findings) {
    if (finding.file != path || !wrote(finding.line)) continue;
    err << finding.file << ":" << finding.line << ": warning: " << finding.message << "\n";
    told.push_back(finding.line);
  }
  // A module missing for several lines is one warning, at the first of them.
  for (const MissingGauge& missing : session.missing_gauges()) {
    const int line = missing.placement.line;
    if (missing.html || !wrote(line) || std::find(told.begin(), told.end(), line) != told.end()) continue;
    err << path << ":" << line << ": warning: " << missing.why << "\n";
  }
}

}  // namespace

void write_edit_line_help(std::ostream& out) {
  out << "Each LINE is one of:\n"
         "  gaugeNN="
      << schema::key_spec(schema::Key::Gauge).form
      << "\n"
         "          sets that gauge's line, or adds it after the window's last gauge\n"
         "          line; W and H may be left empty, PARAMETER may hold commas\n"
         "  gaugeNN=\n"
         "          removes that gauge's line\n";
}

int edit_panel(const EditRequest& request, std::ostream& out, std::ostream& err) {
  try {
    // A folder or an alias stands for the panel.cfg that is read, and that is the one written.
    const PanelSource source = find_panel({request.panel, {}, request.variant});
    const std::string& path = source.panel_file;
    if (source.chain.size() > 1) out << request.panel << ": an alias: writing " << path << " (" << show_chain(source.chain) << ")\n";
    std::vector<GaugeEdit> edits;
    for (const std::string& line : request.lines) {
      GaugeLineRequest gauge;
      try {
        gauge = parse_gauge_request(line);
      } catch (const PanelEditError& e) {
        throw PanelEditError(path + ": " + e.what());
      }
      edits.push_back({gauge.gauge ? GaugeEdit::Kind::Set : GaugeEdit::Kind::Remove, request.window, gauge.number,
                       gauge.gauge.value_or(GaugeLine{})});
    }
    std::vector<EditOutcome> outcomes;
    bool unchanged = false;
    // The edits are made to the file as it is: saved by another program (or
    // another edit) between the read and the save, it is read again.
    for (int attempt = 1;; ++attempt) {
      PanelDocument document = PanelDocument::load(path);
      outcomes = document.apply(edits);
      // Lines that already say what was asked: the file, its time and its backup stay as they are.
      if (!document.modified()) {
        unchanged = true;
        break;
      }
      try {
        document.save({.keep_backup = request.backup});
        break;
      } catch (const PanelFileChanged&) {
        if (attempt == kAttempts) throw;
      }
    }
    for (const EditOutcome& outcome : outcomes) {
      out << path << ":" << outcome.line << ": " << (unchanged ? "unchanged" : kDone[static_cast<int>(outcome.kind)]) << " "
          << (outcome.text.empty() ? schema::gauge_key(outcome.number) : outcome.text) << "\n";
    }
    if (unchanged) out << path << ": already as asked; not written\n";
    if (!request.gauges.empty()) report_findings(path, request.gauges, outcomes, err);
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
