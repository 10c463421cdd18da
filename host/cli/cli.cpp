/*
 * Runs the panelhost command line: main picks a verb from the kVerbs table, lets Verb::parse turn
 * the remaining words into Arguments, and passes them with out and err to that verb's handler.
 * Each option is written once as an Option constant and shared by every verb that lists it, so its
 * help text and its parse-time value check are the same everywhere. Handlers return the exit
 * status: 0 for success, 1 when a run or check finds failures or problems, and 2 when the command
 * refuses or cannot run. check and render load the panel with strict off and then sort its
 * warnings and notes into line order themselves. Built with PANELHOST_NO_DRAWING, render and serve
 * only print a refusal and return 2.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/edit_command.h"
#include "modfile/inspect.h"
#include "util/nearest_name.h"
#include "util/output_file.h"
#include "util/printable.h"
#include "panel/aircraft_folder.h"
#include "panel/panel_check.h"
#include "runtime/layout_check.h"
#include "panel/panel_schema.h"
#include "panel/window_choice.h"
#ifndef PANELHOST_NO_DRAWING
#include "render/renderer.h"
#include "serve/serve_command.h"
#endif
#include "script/junit_report.h"
#include "script/script_runner.h"
#include "runtime/session.h"

namespace host::cli {

namespace {

// ---- options, each written once and listed by every verb that takes it ----------

const Option kGauges{"--gauges", "DIR", "where modules are looked up as MODULE.gau\n(default: the gauges folder of this build)",
                     check_gauges_folder};
// check_existing_path only asks that the path exists, so a panel.cfg and a folder both pass here;
// which one it is gets settled when the panel is found.
const Option kPanel{"--panel", "PATH",
                    "the panel: its panel.cfg, its folder, or an aircraft folder\n(default: the demo panel; with --aircraft alone, that aircraft's)",
                    check_existing_path};
// Read by load_options only when given, so without it PanelLoadOptions keeps its own variant.
const Option kVariant{"--variant", "N", "the aircraft's [fltsim.N] whose panel is read (default 0)", check_whole_number<0, 9999>};
// Has no value, so Verb::parse refuses "--strict=..." with "takes no value".
const Option kStrict{"--strict", "", "panel file warnings are errors"};
// run's own: a script may name its gauges folder, and this one wins over it.
const Option kRunGauges{"--gauges", "DIR",
                        "where modules are looked up as MODULE.gau, whatever a\n"
                        "script's 'gauges' line says (default: the script's\n"
                        "'gauges' folder, else the gauges folder of this build)",
                        check_gauges_folder};
// check clears strict before loading, so this flag changes nothing there; it is accepted only so
// that a render or run command line is also valid for check.
const Option kCheckStrict{"--strict", "", "any warning makes the exit status 1 (as it does without it;\ntaken so that render's and run's command line serves)"};
// check_module_list refuses empty names at parse time, so expected_missing never gets an empty
// item from a well-formed value.
const Option kExpectMissing{"--expect-missing", "MODULE[,MODULE...]",
                            "modules known to be absent from the gauges folder: their\n"
                            "gauge lines are a note, not a warning; one of them that is\n"
                            "there is a warning. Any case, either slash; repeatable",
                            check_module_list};
const Option kNight{"--night", "", "panel lighting conditions of night: only lit gauges glow"};
// The default panel.png never goes through this check, which is why render checks the output path
// again itself.
const Option kOut{"--out", "FILE.png", "where to write the picture (default: panel.png)", check_picture_path};
const Option kTicks{"--ticks", "N", "panel updates before drawing, to let needles settle (default 60)",
                    check_whole_number<0, 1000000>};
// render turns these seconds into whole ticks, truncating, before the --ticks updates.
const Option kLive{"--live", "SECONDS", "run the built-in aircraft on this long after it has settled at rest", check_number<0.0, 36000.0>};
const Option kOutlineMouse{"--outline-mouse", "", "outline every click box (cyan) and tooltip region (yellow)"};
const Option kScale{"--scale", "F", "draw at F times the panel's size (default 1)", check_number<0.05, 8.0>};
const Option kGallery{"--gallery", "",
                      "instead of a panel, every gauge of every module in the\ngauges folder once, labelled MODULE!GAUGE"};
// serve falls back to ServeOptions' own port when this is absent.
const Option kPort{"--port", "N", "the port to listen on (default 8080; 0: any free port)", check_whole_number<0, 65535>};
// The section numbers panel.cfg allows, as its reader has them.
const std::string kWindowHelp = "the [WindowNN] section to edit: NN (0 to " + std::to_string(kLastWindowNumber) + ") or its ident\nname";
const std::string kEditVCockpitHelp = "instead, the [VCockpitNN] section to edit: NN (0 to " + std::to_string(kLastVCockpit) +
                                      ")\nor its texture= name, the '$' optional, any case";
// A section by its NN, in the range panel.cfg allows, or by a name.
template <long Last>
std::optional<std::string> check_section(const std::string& value) {
  // A value that is empty or not a number goes to check_not_empty, so any non-empty name passes; a
  // number must be a whole number from 0 to Last. For example, "3" passes, "x" passes as a name,
  // and "-1" is checked as a number and refused.
  if (value.empty() || !parse_number(value)) return check_not_empty(value);
  return check_whole_number<0, Last>(value);
}
// edit takes --window as an NN or an ident; edited_section resolves the ident later against the
// panel file.
const Option kWindow{"--window", "N", kWindowHelp, check_section<kLastWindowNumber>};
const Option kEditVCockpit{"--vcockpit", "N", kEditVCockpitHelp, check_section<kLastVCockpit>};
// Unlike edit's --window, render takes any non-empty text here, and choose_windows resolves it.
const Option kDrawWindow{"--window", "N",
                         "draw window N, visible at load or not: NN of [WindowNN] or\nits ident; repeatable (default: the windows visible at load)",
                         check_not_empty};
const Option kAllWindows{"--all-windows", "", "draw every 2D window, visible at load or not"};
const Option kDrawVCockpit{"--vcockpit", "N",
                           "draw [VCockpitNN]'s texture at its pixel_size, after the\nwindows (and the screen): NN or its texture= name, the\n'$' optional, any case; repeatable",
                           check_not_empty};
const Option kBackup{"--backup", "", "keep the file as it was as PANEL.cfg.bak"};
// Once this check passes, the handlers can dereference parse_screen_size's result without testing
// it.
const Option kScreen{"--screen", "WxH",
                     "lay the windows out as the simulator shows them on a screen\nof W x H pixels (default: side by side at their own size)",
                     check_screen_size};
// Checked without opening the file, so a named pipe does not block the parse.
const Option kAircraft{"--aircraft", "FILE",
                       "the aircraft.cfg behind the panel (default: the aircraft\nfolder's, or the one beside the panel's folder, else the\nbuilt-in aircraft)",
                       check_readable_file};
const Option kUpdatePictures{"--update-pictures", "",
                             "'expect picture' writes the stored picture from what is\n"
                             "drawn instead of comparing, and says which it wrote"};
// check_report_path requires a .xml suffix, so a shell glob of scripts right after --junit is not
// taken as the report.
const Option kJunit{"--junit", "FILE.xml",
                    "also write a JUnit XML report of the run: a test case per\n"
                    "script, a failure per failed expect, an error per script\n"
                    "that could not run",
                    check_report_path};
const Option kGuide{"--guide", "", "instead, the panel author's guide: what every gauge shows,\nits clicks and tooltips, and a ready gaugeNN= line"};
// inspect enforces that --table needs --guide; the parser does not know this rule.
const Option kTable{"--table", "", "with --guide: the manual's table of gauges instead, a\nmarkdown row per module (docs/gauges.md holds it)"};

// ---- verbs -----------------------------------------------------------------------

// Every module --expect-missing names, in order.
std::vector<std::string> expected_missing(const Arguments& a) {
  // Splits each --expect-missing value at commas, keeping repeats and their order. The loop runs
  // while start <= size so the piece after the last comma is kept. For example, with "a,b", the
  // first comma is at 1, giving "a" and start 2; no comma follows, so min gives 3, giving "b" and
  // start 4, which ends the loop.
  std::vector<std::string> modules;
  for (const std::string& list : a.all("--expect-missing")) {
    for (size_t start = 0; start <= list.size();) {
      const size_t comma = std::min(list.find(',', start), list.size());
      modules.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return modules;
}

// The same file, by its real path (through links and "..") or, both being there, by identity.
bool same_file(const std::string& a, const std::string& b) {
  // weakly_canonical also resolves a path whose tail does not exist yet, so a report still to be
  // written compares by its path. equivalent needs both files to exist, and any error from it
  // counts as not the same file.
  std::error_code error_a, error_b;
  const std::filesystem::path real_a = std::filesystem::weakly_canonical(a, error_a);
  const std::filesystem::path real_b = std::filesystem::weakly_canonical(b, error_b);
  if (!error_a && !error_b && real_a == real_b) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// Why a script cannot be opened, or nothing; the file is not read, so that a
// pipe named as a script keeps what it holds for the run.
std::optional<std::string> unopenable(const std::string& path) {
  // stat follows links, so a link to a directory is refused too; its errno text becomes the
  // reason.
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "it is a directory";
  // O_NONBLOCK keeps the open from waiting for a writer when the script is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling terminal. The descriptor is closed without
  // reading anything.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return std::nullopt;
}

// Every script is checked before any runs, and each one that cannot be opened is reported, not
// just the first.
int run(const Arguments& a, std::ostream& out, std::ostream& err) {
  // A run missing one of its scripts says so and runs none: "0 passed" would read as a pass.
  bool missing = false;
  for (const std::string& script : a.operands()) {
    if (const auto why = unopenable(script)) {
      err << script << ": cannot open: " << *why << "\n";
      missing = true;
    }
  }
  if (missing) return 2;
  // The report path is compared with every script before anything runs, because writing the report
  // would otherwise overwrite a script.
  if (a.has("--junit")) {
    const std::string report = a.text("--junit", "");
    for (const std::string& script : a.operands()) {
      if (!same_file(report, script)) continue;
      err << "panelhost run: --junit: cannot write " << report << ": it is the script " << script
          << ", one of those being run; nothing was run\n";
      return 2;
    }
  }
  // gauges_given tells the script runner whether --gauges was named; per kRunGauges, a named
  // folder overrides a script's own 'gauges' line and the build default does not.
  const script::RunOptions options{.gauges_dir = a.text("--gauges", default_gauges_dir()),
                                   .strict = a.has("--strict"),
                                   .aircraft = a.text("--aircraft", ""),
                                   .update_pictures = a.has("--update-pictures"),
                                   .gauges_given = a.has("--gauges"),
                                   .finished = {},
                                   .expect_missing = expected_missing(a)};
  const script::RunSummary summary = script::run_scripts(a.operands(), options, out, err);
  out << summary.passed << " passed, " << summary.failed << " failed\n";
  // The report is written after the summary line, so the results are printed even when the write
  // fails; that failure returns 2 instead of the scripts' status.
  if (a.has("--junit")) {
    try {
      write_file(a.text("--junit", ""), script::junit_report(summary));
    } catch (const std::exception& e) {
      err << "panelhost run: " << e.what() << "\n";
      return 2;
    }
  }
  // script::exit_code gives the 0/1/2 that the run verb's exit_status describes.
  return script::exit_code(summary);
}

int inspect(const Arguments& a, std::ostream& out, std::ostream& err) {
  // Refused before anything is written, with status 2.
  if (a.has("--table") && !a.has("--guide")) {
    err << "panelhost inspect: --table goes with --guide\n";
    return 2;
  }
  // The writer is picked by --table, and its status is returned as it is, with no version line
  // before the output.
  if (a.has("--guide")) return (a.has("--table") ? modfile::write_gauge_table : modfile::write_guide)(a.operands(), out, err);
  // Every operand is inspected even after one fails, and any failure makes the status 1.
  out << "panelhost " << PANELHOST_VERSION << "\n";
  int status = 0;
  for (const std::string& path : a.operands()) {
    if (modfile::inspect(path, out, err) != 0) status = 1;
  }
  return status;
}

PanelLoadOptions load_options(const Arguments& a) {
  // strict and aircraft come straight from the options, and an absent --aircraft is passed as
  // empty text.
  PanelLoadOptions options(a.has("--strict"), a.text("--aircraft", ""));
  if (a.has("--variant")) options.variant = int(a.number("--variant", 0));
  options.expect_missing = expected_missing(a);
  return options;
}

// The section edit --window or --vcockpit names, as EditRequest::window: a
// number in the section range is its NN, whether the file has it yet or not;
// anything else an ident or a texture of the panel as it stands.
int edited_section(const Arguments& a, const EditRequest& request) {
  const bool vcockpit = a.has("--vcockpit");
  const std::string wanted = a.text(vcockpit ? "--vcockpit" : "--window", "");
  // The check returns a problem or nothing, so "nothing" (a valid number) takes this branch, and
  // parse_number then has a value.
  if (!(vcockpit ? check_whole_number<0, kLastVCockpit>(wanted) : check_whole_number<0, kLastWindowNumber>(wanted))) {
    const int number = int(*parse_number(wanted));
    return vcockpit ? kVCockpitSurface + number : number;
  }
  // Uses the same panel and variant as the edit itself, so a name is looked up in the file that
  // will be written.
  const PanelConfig config = read_panel_config(find_panel({request.panel, {}, request.variant}).panel_file);
  return vcockpit ? kVCockpitSurface + find_vcockpit(config, wanted).index : find_window(config, wanted).index;
}

// Orders by file name, then by line. It is used with stable sorts, so findings on the same line
// keep the order they were added in.
bool in_line_order(const PanelWarning& x, const PanelWarning& y) { return x.file == y.file ? x.line < y.line : x.file < y.file; }

// "variant 1 reads Panel.IFR/Panel.CFG -> ../Heron Base/panel/panel.cfg (alias)",
// the files named from the aircraft folder.
std::string variant_line(const Arguments& a, const std::vector<std::string>& chain) {
  const std::filesystem::path aircraft_folder = std::filesystem::path(chain.front()).parent_path().parent_path();
  std::string text = "variant " + a.text("--variant", "0") + " reads ";
  for (size_t i = 0; i < chain.size(); ++i) {
    const std::filesystem::path relative = std::filesystem::path(chain[i]).lexically_relative(aircraft_folder);
    text += (i ? " -> " : "") + printable(relative.empty() ? chain[i] : relative.string()) + (i ? " (alias)" : "");
  }
  return text;
}

int edit(const Arguments& a, std::ostream& out, std::ostream& err) {
  // True when both options or neither are given; the message tells the two cases apart.
  if (a.has("--window") == a.has("--vcockpit")) {
    err << "panelhost edit: " << (a.has("--window") ? "--window and --vcockpit: give one of them" : "--window N is needed (or --vcockpit N)")
        << ": which [WindowNN] or [VCockpitNN] to edit\n";
    return 2;
  }
  const std::vector<std::string>& operands = a.operands();
  // Verb::parse asks for only one operand, so edit checks itself that at least one gauge line
  // follows the panel.
  if (operands.size() < 2) {
    err << "panelhost edit: no gauge line given: gaugeNN=MODULE!GAUGE, X, Y to set one, gaugeNN= to remove one\n";
    return 2;
  }
  // window starts at 0 and is set afterwards, because edited_section needs this request's panel
  // and variant to read the file.
  EditRequest request{operands[0], 0, a.has("--backup"), {operands.begin() + 1, operands.end()},
                      a.text("--gauges", default_gauges_dir()), load_options(a).variant};
  try {
    request.window = edited_section(a, request);
  } catch (const PanelError& e) {
    err << "panelhost edit: " << e.what() << "\n";
    return 2;
  }
  return edit_panel(request, out, err);
}

// The panel's problems as an author would fix them: the load's warnings and
// the layout's, in line order, with the load's notes among them.
int check(const Arguments& a, std::ostream& out, std::ostream& err) {
  // Verb::parse guarantees exactly one operand, so front() exists.
  const std::string& path = a.operands().front();
  try {
    Session session(a.text("--gauges", default_gauges_dir()));
    std::ostringstream ignored;  // the warnings are listed below with the rest
    PanelLoadOptions options = load_options(a);
    options.strict = false;  // every warning listed, not the first thrown
    session.load_panel(path, options, ignored);
    // session.panel() is dereferenced on the assumption that a load that did not throw has set it.
    const PanelConfig& config = *session.panel();
    // With --variant, the chain is always described; without it, it is described only when an
    // alias was followed, that is, when the chain has more than one file.
    if (a.has("--variant")) {
      out << "panelhost check: " << variant_line(a, session.panel_chain()) << "\n";
    } else if (session.panel_chain().size() > 1) {
      out << path << ": note: an alias: " << show_chain(session.panel_chain()) << "\n";
    }
    std::vector<PanelWarning> problems = session.warnings();
    // Layout warnings are added after the load's warnings, so on the same line the load's warning
    // prints first.
    const std::vector<PanelWarning> layout = check_panel_layout(session);
    problems.insert(problems.end(), layout.begin(), layout.end());
    std::stable_sort(problems.begin(), problems.end(), in_line_order);
    std::vector<PanelWarning> notes = session.notes();
    std::stable_sort(notes.begin(), notes.end(), in_line_order);
    // Pointers into problems and notes, which must not change from here on. Problems are added
    // before notes, so the stable sort puts a problem before a note on the same line.
    std::vector<std::pair<const PanelWarning*, bool>> findings;  // each with whether it is a note
    for (const PanelWarning& problem : problems) findings.emplace_back(&problem, false);
    for (const PanelWarning& note : notes) findings.emplace_back(&note, true);
    std::stable_sort(findings.begin(), findings.end(), [&](const auto& x, const auto& y) { return in_line_order(*x.first, *y.first); });
    for (const auto& [finding, is_note] : findings) {
      // A note is printed as a copy of itself with "note: " in front of its message; the stored
      // note is left unchanged.
      out << (is_note ? to_string(PanelWarning{finding->file, finding->line, "note: " + finding->message}) : to_string(*finding)) << "\n";
    }
    // Printed after the findings and not counted as a problem.
    if (const auto note = hidden_windows_note(config)) out << config.path << ": note: " << *note << "\n";
    // Only problems are counted: 1 gives "1 problem", 3 gives "3 problems", and 0 gives "no
    // problems found".
    out << path << ": " << check_summary(config) << ", "
        << (problems.empty() ? "no problems found" : std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"))
        << "\n";
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    err << "panelhost check: " << e.what() << "\n";
    return 2;
  }
}

#ifndef PANELHOST_NO_DRAWING
// Every gauge of every module in the folder, modules in name order.
void place_every_gauge(Session& session, const std::string& folder) {
  std::vector<std::string> modules;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".gau") modules.push_back(entry.path().stem().string());
  }
  std::sort(modules.begin(), modules.end());
  for (const std::string& module : modules) {
    for (const GaugeView& gauge : session.host().module(module).gauges()) session.host().place(module, gauge.name);
  }
}

// The panel a verb reads: --panel, else with --aircraft that aircraft's own panel, else the demo panel.
std::string panel_path(const Arguments& a) { return a.text("--panel", a.has("--aircraft") ? "" : PANELHOST_DEMO_PANEL); }

// The windows --window, --all-windows and --vcockpit ask for.
WindowRequest window_request(const Arguments& a) {
  WindowRequest request;
  // Every value of each repeatable option is kept, in the order given.
  request.windows = a.all("--window");
  request.all_windows = a.has("--all-windows");
  request.vcockpits = a.all("--vcockpit");
  return request;
}

// Loads the panel as Session::load_panel does, its warnings and notes written
// in line order rather than as the load meets them; strict, the first of them
// in line order is the error. With --variant, what it reads is said first.
void load_in_line_order(Session& session, const Arguments& a, std::ostream& err) {
  // strict is taken out so the load collects every warning instead of throwing at the first one
  // met. The load's own output is held and dropped, because the findings are written below in line
  // order.
  PanelLoadOptions options = load_options(a);
  const bool strict = options.strict;
  options.strict = false;
  std::ostringstream held;
  session.load_panel(panel_path(a), options, held);
  // Written to err, so the only thing render writes to out is the "wrote" line.
  if (a.has("--variant")) err << "panelhost render: " << variant_line(a, session.panel_chain()) << "\n";
  std::vector<std::pair<PanelWarning, const char*>> findings;
  for (const PanelWarning& warning : session.warnings()) findings.emplace_back(warning, "warning");
  // Strict mode throws the earliest warning in line order, before any finding is printed; notes
  // never make the load fail.
  if (strict && !findings.empty()) {
    throw PanelError(to_string(std::min_element(findings.begin(), findings.end(), [](const auto& x, const auto& y) {
                                 return in_line_order(x.first, y.first);
                               })->first));
  }
  // Notes are added after the warnings, so the stable sort keeps a warning ahead of a note on the
  // same line.
  for (const PanelWarning& note : session.notes()) findings.emplace_back(note, "note");
  std::stable_sort(findings.begin(), findings.end(), [](const auto& x, const auto& y) { return in_line_order(x.first, y.first); });
  for (const auto& [finding, kind] : findings) err << to_string(PanelWarning{finding.file, finding.line, std::string(kind) + ": " + finding.message}) << "\n";
}

int render(const Arguments& a, std::ostream& out, std::ostream& err) {
  // The output path is read with its default, so the check below also covers panel.png when --out
  // is absent.
  const std::string gauges = a.text("--gauges", default_gauges_dir()), output = a.text("--out", "panel.png");
  RenderOptions options;
  options.night = a.has("--night");
  options.outline_mouse = a.has("--outline-mouse");
  options.scale = a.number("--scale", 1);
  try {
    // Done before loading or drawing, so an unwritable output fails at once; kOut's parse-time
    // check never sees the default.
    if (auto problem = picture_path_problem(output)) throw HostError(output + ": cannot write the picture: " + *problem);
    // Refused with status 2 through the catch below.
    if (a.has("--gallery") && (a.has("--window") || a.has("--all-windows") || a.has("--vcockpit"))) {
      throw HostError("--gallery draws every gauge, not a panel's windows: leave out --window, --all-windows and --vcockpit");
    }
    Session session(gauges);
    WindowChoice choice;
    if (a.has("--gallery")) {
      // The gallery loads no panel, so choice stays empty and show_only is skipped later.
      place_every_gauge(session, gauges);
    } else {
      load_in_line_order(session, a, err);
      choice = choose_windows(*session.panel(), window_request(a));
      if (!choice.note.empty()) err << "panelhost render: " << choice.note << "\n";
    }
    // As the simulator shows a panel on loading, and as serve shows it.
    session.settle_at_rest();
    // Truncated to whole ticks, then the --ticks updates always follow (60 by default).
    if (const double live = a.number("--live", 0); live > 0) session.host().tick(int(live / AircraftModel::kTickSeconds));
    session.host().tick(int(a.number("--ticks", 60)));
    // After the updates, which may have opened or closed a window.
    if (!a.has("--gallery")) session.show_only(choice.windows, choice.vcockpits);
    Renderer renderer;
    renderer.set_contact_sheet(true);
    if (a.has("--screen")) {
      // The screen size was already accepted by kScreen's check, so the optional has a value.
      const auto [width, height] = *parse_screen_size(a.text("--screen", ""));
      renderer.set_screen(ScreenSize{width, height});
    }
    // Throwing here means no picture is written and render returns 2.
    if (!a.has("--gallery") && renderer.layout(session).windows.empty()) {
      throw HostError(session.panel()->path + ": nothing to draw: every window chosen is too large to draw");
    }
    // The surface is owned here and destroyed on both the success and the failure path; the save
    // error is rethrown so the catch below reports it.
    cairo_surface_t* image = a.has("--gallery") ? renderer.draw_gallery(session, options) : renderer.draw_session(session, options);
    try {
      Renderer::save(image, output);
    } catch (...) {
      cairo_surface_destroy(image);
      throw;
    }
    cairo_surface_destroy(image);
    out << "wrote " << output << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "panelhost render: " << e.what() << "\n";
    return 2;
  }
}

int serve(const Arguments& a, std::ostream& out, std::ostream& err) {
  serve::ServeOptions options;
  options.gauges = a.text("--gauges", default_gauges_dir());
  // The default passed to number is ServeOptions' own port, so that value stands when --port is
  // absent.
  options.port = int(a.number("--port", options.port));
  options.night = a.has("--night");
  try {
    // The panel file actually read, with the aircraft of the folder named.
    const PanelLoadOptions load = load_options(a);
    // The panel is resolved once here; panel is the file finally read, and panel_named is the
    // first file of the chain, before any alias is followed.
    const PanelSource source = find_panel({panel_path(a), load.aircraft, load.variant});
    options.panel = source.panel_file;
    options.panel_named = source.chain.front();
    options.aircraft = source.aircraft_file;
    options.expect_missing = load.expect_missing;
  } catch (const PanelError& e) {
    err << "panelhost serve: " << e.what() << "\n";
    return 2;
  }
  // Outside the try block: kScreen's check has already accepted the value.
  if (a.has("--screen")) {
    const auto [width, height] = *parse_screen_size(a.text("--screen", ""));
    options.screen = ScreenSize{width, height};
  }
  return serve::serve_command(options, out, err);
}
#else
// Keeps the handler signature so the verb table is the same in both builds.
int render(const Arguments&, std::ostream&, std::ostream& err) {
  err << "panelhost render: this 32-bit host runs modules but does not draw; use the native panelhost\n";
  return 2;
}

int serve(const Arguments&, std::ostream&, std::ostream& err) {
  err << "panelhost serve: this 32-bit host runs modules but does not draw; use the native panelhost\n";
  return 2;
}
#endif

// The order here is the order of the usage listing and of the names searched for a suggestion.
// render and serve set no operand fields, so they keep Verb's defaults for those.
const Verb kVerbs[] = {
    {.name = "run",
     .operands = "SCRIPT...",
     .least_operands = 1,
     .most_operands = SIZE_MAX,
     .summary = "run panel scripts and check what the gauges do",
     .description = "Runs each panel script from a fresh start (modules loaded anew, every\n"
                    "variable at zero), prints every failed expect as FILE:LINE, and closes\n"
                    "with 'N passed, M failed'. A failed 'expect picture' writes what was\n"
                    "drawn (NAME.actual.png) and where it differs (NAME.diff.png) beside\n"
                    "the stored NAME.png; --update-pictures accepts what is drawn now.\n",
     .options = {&kRunGauges, &kStrict, &kExpectMissing, &kAircraft, &kUpdatePictures, &kJunit},
     .exit_status = "0 all passed, 1 an expect failed, 2 a script could not run",
     .more_help = script::write_command_list,
     .handler = run},
    {.name = "inspect",
     .operands = "MODULE.gau...",
     .least_operands = 1,
     .most_operands = SIZE_MAX,
     .summary = "list a module's gauges, resources and version data",
     .description = "Lists each module's gauges (default width in panel units, picture size,\n"
                    "and the element at each depth that a script's DEPTH names), bitmaps,\n"
                    "manifest and version data, for the native and the Windows build alike.\n"
                    "The records are read from the file: no module code is run.\n",
     .options = {&kGuide, &kTable},
     .exit_status = "0 every file read, 1 a file could not be read, 2 --table without --guide",
     .handler = inspect},
    {.name = "render",
     .summary = "draw a panel to PNG",
     .description = "Draws a panel's windows to a PNG picture: by default those visible at\n"
                    "load; when every window is a popup, all of them; when the panel has no\n"
                    "2D window, each virtual-cockpit texture that places a gauge (a line on\n"
                    "stderr says so). A panel with nothing to draw writes no picture.\n",
     .options = {&kPanel, &kVariant, &kDrawWindow, &kAllWindows, &kDrawVCockpit, &kOut, &kScreen, &kNight, &kTicks, &kLive,
                 &kOutlineMouse, &kScale, &kAircraft, &kGauges, &kStrict, &kExpectMissing, &kGallery},
     .exit_status = "0 the picture was written, 2 it was not",
     .handler = render},
    {.name = "serve",
     .summary = "a live panel in the browser",
     .description = "Runs a panel live with the built-in aircraft and shows it in the browser:\n"
                    "needles move, clicks and held buttons reach the gauges, tooltips show\n"
                    "under the pointer, and the recent key events are listed. A change to the\n"
                    "panel file, its backgrounds, the aircraft.cfg or a module file loads the\n"
                    "panel again, the aircraft running on. In edit mode the page moves, sizes,\n"
                    "adds and removes gauges and saves the panel file, changing only their\n"
                    "lines (the first save keeps PANEL.cfg.bak). Serves on 127.0.0.1 only and\n"
                    "prints the address to open; Ctrl-C stops it.\n",
     .options = {&kPanel, &kVariant, &kPort, &kScreen, &kNight, &kAircraft, &kGauges, &kExpectMissing},
     .handler = serve},
    {.name = "check",
     .operands = "PANEL",
     .least_operands = 1,
     .most_operands = 1,
     .summary = "list a panel file's problems without drawing",
     .description = "Loads a panel (a panel.cfg, its folder or an aircraft folder) as render\n"
                    "and serve do and lists what an author would want to fix, each as\n"
                    "FILE:LINE: lines it cannot use and keys it does not know, missing modules\n"
                    "(with the lines that want them), gauges a module does not have (with the\n"
                    "nearest name), backgrounds it cannot read, gauges that reach past their\n"
                    "window's or texture's edge and gauges that overlap. Notes (an alias\n"
                    "followed, no window visible at load, a module --expect-missing names)\n"
                    "are not problems.\n",
     .options = {&kVariant, &kGauges, &kAircraft, &kCheckStrict, &kExpectMissing},
     .exit_status = "0 no problems, 1 problems found, 2 the panel file could not be read",
     .handler = check},
    {.name = "edit",
     .operands = "PANEL LINE...",
     .least_operands = 1,
     .most_operands = SIZE_MAX,
     .summary = "set, add or remove gauge lines, keeping every other byte",
     .description = "Sets, adds or removes gauge lines of one window or virtual cockpit of a\n"
                    "panel file and writes it back with every other byte as it was: comments,\n"
                    "blank lines, spacing, key case, order, CRLF or LF line ends. The file is\n"
                    "replaced whole or not at all (a temporary file beside it, then renamed).\n"
                    "PANEL may be a folder; an alias is followed and its target written. Each\n"
                    "changed line is printed as FILE:LINE, with what check finds in it.\n",
     .options = {&kWindow, &kEditVCockpit, &kVariant, &kBackup, &kGauges},
     .exit_status = "0 written, 2 refused and nothing written",
     .more_help = write_edit_line_help,
     .handler = edit},
};

void write_usage(std::ostream& out) {
  out << "usage: panelhost VERB [OPTIONS] ...\n"
         "       panelhost --version\n"
         "\n"
         "Previews, drives and tests gauge modules without the simulator.\n"
         "\n"
         "verbs:\n";
  // Each verb's left column is its name plus its operands, if it has any.
  auto left = [](const Verb& verb) { return std::string(verb.name) + (verb.operands.empty() ? "" : " " + std::string(verb.operands)); };
  size_t width = 0;
  // The longest left column sets the width. "inspect MODULE.gau..." has 21 characters, so every
  // summary starts 2 + 21 + 3 = 26 columns in.
  for (const Verb& verb : kVerbs) width = std::max(width, left(verb).size());
  for (const Verb& verb : kVerbs) out << "  " << left(verb) << std::string(width + 3 - left(verb).size(), ' ') << verb.summary << "\n";
  out << "\n'panelhost VERB --help' tells more about each verb.\n";
}

// An exact, case-sensitive match on the name; nullptr when no verb matches.
const Verb* find_verb(std::string_view name) {
  for (const Verb& verb : kVerbs) {
    if (verb.name == name) return &verb;
  }
  return nullptr;
}

// Stops at "--", so "run -- -h" runs a script named -h instead of printing help.
bool wants_help(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

std::string default_gauges_dir() {
  char self[PATH_MAX];
  // readlink does not add a terminating NUL, so the text is built from its returned length, and
  // one byte is kept spare.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string bin(self, size_t(length));
    // Cuts off the file name, then one more folder: "/opt/ph/bin/panelhost" becomes "/opt/ph/bin",
    // then "/opt/ph/gauges".
    bin.resize(bin.find_last_of('/'));
    return bin.substr(0, bin.find_last_of('/')) + "/gauges";
  }
  // Used when readlink fails or returns nothing.
  return PANELHOST_DEFAULT_GAUGES;
}

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    write_usage(err);
    return 2;
  }
  const std::string& word = args[0];
  // Recognised only as the first word; after a verb, it goes to that verb's parser.
  if (word == "--version" || word == "-V") {
    out << "panelhost " << PANELHOST_VERSION << "\n";
    return 0;
  }
  if (word == "--help" || word == "-h" || word == "help") {
    // "help render" prints render's help, while "help" alone or with an unknown verb prints the
    // general usage; both exit 0.
    const Verb* verb = args.size() > 1 ? find_verb(args[1]) : nullptr;
    verb ? verb->write_help(out) : write_usage(out);
    return 0;
  }
  const Verb* verb = find_verb(word);
  if (!verb) {
    std::vector<std::string_view> names;
    for (const Verb& v : kVerbs) names.push_back(v.name);
    err << "panelhost: unknown verb '" << word << "'";
    // Suggests the nearest verb name when nearest_name finds one close enough.
    if (auto near = nearest_name(word, std::span<const std::string_view>(names))) err << "; did you mean " << *near << "?";
    err << " ('panelhost --help' lists the verbs)\n";
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Help anywhere before "--" is handled before parsing, so "render --scale 99 --help" prints help
  // instead of refusing the scale.
  if (wants_help(rest)) {
    verb->write_help(out);
    return 0;
  }
  const std::optional<Arguments> arguments = verb->parse(rest, kVerbs, err);
  // parse has already written its message, so only the status is returned here.
  if (!arguments) return 2;
  return verb->handler(*arguments, out, err);
}

}  // namespace host::cli
