#include "edit_command.h"

#include <ostream>

#include "panel/panel_writer.h"

namespace host {

const char* const kEditUsage =
    "usage: panelhost edit PANEL.cfg --window N [--backup]\n"
    "                      'gaugeNN=MODULE!GAUGE, X, Y[, W[, H[, PARAM]]]'...\n"
    "\n"
    "Sets, adds or removes gauge lines of one window of a panel file and writes\n"
    "it back with every other byte as it was: comments, blank lines, spacing, key\n"
    "case, order, CRLF or LF line ends.\n"
    "\n"
    "  gaugeNN=...   sets that gauge's line, or adds it after the window's last\n"
    "                gauge line; W, H and PARAM may be left out or empty\n"
    "  gaugeNN=      removes that gauge's line\n"
    "  --window N    the [WindowNN] section, 0 to 63\n"
    "  --backup      keep the file as it was as PANEL.cfg.bak\n"
    "\n"
    "The file is replaced whole or not at all (a temporary file beside it, then\n"
    "renamed). Each changed line is printed as FILE:LINE.\n"
    "\n"
    "exit status: 0 written, 2 nothing written (the message names the file, and\n"
    "the line or window)\n";

namespace {

struct EditArguments {
  std::string panel;
  int window = -1;
  bool backup = false;
  std::vector<std::string> lines;
};

// The arguments, or an error message.
std::string read_arguments(const std::vector<std::string>& args, EditArguments& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--window") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      const bool digits = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(value) > kLastWindowNumber) {
        return "--window needs a window number from 0 to 63, got '" + value + "'";
      }
      parsed.window = std::stoi(value);
    } else if (a == "--backup") {
      parsed.backup = true;
    } else if (a.starts_with("--")) {
      return "unknown option " + a;
    } else if (parsed.panel.empty()) {
      parsed.panel = a;
    } else {
      parsed.lines.push_back(a);
    }
  }
  if (parsed.panel.empty()) return "no panel file given";
  if (parsed.window < 0) return "--window N is needed: which [WindowNN] to edit";
  if (parsed.lines.empty()) return "no gaugeNN= line given";
  return "";
}

constexpr const char* kDone[] = {"set", "added", "removed"};

std::string gauge_key(int number) { return (number < 10 ? "gauge0" : "gauge") + std::to_string(number); }

}  // namespace

int edit_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      out << kEditUsage;
      return 0;
    }
  }
  EditArguments parsed;
  if (const std::string problem = read_arguments(args, parsed); !problem.empty()) {
    err << "panelhost edit: " << problem << "\n" << kEditUsage;
    return 2;
  }
  try {
    std::vector<GaugeEdit> edits;
    for (const std::string& line : parsed.lines) {
      GaugeLineRequest request;
      try {
        request = parse_gauge_request(line);
      } catch (const PanelEditError& e) {
        throw PanelEditError(parsed.panel + ": " + e.what());
      }
      edits.push_back({request.gauge ? GaugeEdit::Kind::Set : GaugeEdit::Kind::Remove, parsed.window, request.number,
                       request.gauge.value_or(GaugeLine{})});
    }
    PanelDocument document = PanelDocument::load(parsed.panel);
    const std::vector<EditOutcome> outcomes = document.apply(edits);
    document.save({.keep_backup = parsed.backup});
    for (const EditOutcome& outcome : outcomes) {
      out << parsed.panel << ":" << outcome.line << ": " << kDone[static_cast<int>(outcome.kind)] << " "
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
