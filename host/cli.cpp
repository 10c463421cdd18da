/*
 * Splits the command line into a verb and its options and runs the matching command. Normal output
 * goes to `out`, and usage text and errors go to `err`. main takes the verb from the first
 * argument and hands the rest to run, inspect, render, edit_command or serve_command, whose return
 * value is the exit status: 2 for a usage error and 0 after printing help. When
 * PANELHOST_NO_DRAWING is defined, render and serve only report that this build cannot draw.
 * default_gauges_dir supplies the module folder used when no --gauges option is given.
 */
#include "cli.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "edit_command.h"
#include "modfile/inspect.h"
#ifndef PANELHOST_NO_DRAWING
#include "render/renderer.h"
#include "serve/serve_command.h"
#endif
#include "script/script_runner.h"
#include "session.h"

namespace host::cli {

namespace {

// Printed to out when help is asked for, and to err with status 2 when the verb is missing or
// unknown.
constexpr const char* kUsage =
    "usage: panelhost VERB [OPTIONS] ...\n"
    "\n"
    "Previews, drives and tests gauge modules without the simulator.\n"
    "\n"
    "verbs:\n"
    "  run SCRIPT...         run panel scripts and check what the gauges do\n"
    "  inspect MODULE.gau    list a module's gauges, resources and version data\n"
    "  render                draw a panel to PNG\n"
    "  serve                 a live panel in the browser\n"
    "  edit PANEL.cfg        set, add or remove gauge lines, keeping every other byte\n"
    "\n"
    "'panelhost VERB --help' tells more about each verb.\n";

constexpr const char* kRunUsage =
    "usage: panelhost run [--gauges DIR] [--strict] SCRIPT...\n"
    "\n"
    "Runs each panel script from a fresh start (modules loaded anew, every\n"
    "variable at zero), prints every failed expect as FILE:LINE, and closes\n"
    "with 'N passed, M failed'.\n"
    "\n"
    "  --gauges DIR   where modules are looked up as MODULE.gau\n"
    "                 (default: the gauges folder of this build)\n"
    "  --strict       panel file warnings stop the script\n"
    "\n"
    "exit status: 0 all passed, 1 an expect failed, 2 a script could not run\n";

constexpr const char* kInspectUsage =
    "usage: panelhost inspect [--guide] MODULE.gau...\n"
    "\n"
    "Lists each module's gauges, bitmaps, manifest and version data, for the\n"
    "native and the Windows build alike. A Windows module's code is never run;\n"
    "a native one is loaded to list its gauges.\n"
    "\n"
    "  --guide   instead, the panel author's guide: every gauge with a ready\n"
    "            gaugeNN= line and its default size\n";

constexpr const char* kRenderUsage =
    "usage: panelhost render [--panel FILE] [--out FILE.png] [--night] [--ticks N]\n"
    "                        [--live SECONDS] [--outline-mouse] [--scale F]\n"
    "                        [--gauges DIR] [--strict] [--gallery]\n"
    "\n"
    "Draws a panel file's visible windows to a PNG picture.\n"
    "\n"
    "  --panel FILE      the panel configuration (default: the demo panel)\n"
    "  --out FILE.png    where to write the picture (default: panel.png)\n"
    "  --night           panel lighting conditions: only lit gauges glow\n"
    "  --ticks N         panel updates before drawing, to let needles settle (default 60)\n"
    "  --live SECONDS    run the built-in aircraft live this long first\n"
    "  --outline-mouse   outline every click box (cyan) and tooltip region (yellow)\n"
    "  --scale F         draw at F times the panel's size (default 1)\n"
    "  --gauges DIR      where modules are looked up (default: this build's gauges)\n"
    "  --strict          panel file warnings are errors\n"
    "  --gallery         instead of a panel, every gauge of every module in the\n"
    "                    gauges folder once, labelled MODULE!GAUGE\n";

// Any argument equal to --help or -h wins wherever it stands, even where an option's value was
// expected, so "--gauges -h" prints help.
bool wants_help(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (wants_help(args)) {
    out << kRunUsage;
    return 0;
  }
  // These are the defaults, and later options overwrite them, so of two --gauges the last one
  // counts.
  script::RunOptions options{default_gauges_dir(), false};
  std::vector<std::string> scripts;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--gauges") {
      if (i + 1 == args.size()) {
        err << "panelhost run: --gauges needs a folder\n";
        return 2;
      }
      options.gauges_dir = args[++i];
    } else if (args[i] == "--strict") {
      options.strict = true;
    } else if (args[i].starts_with("--")) {
      err << "panelhost run: unknown option " << args[i] << "\n" << kRunUsage;
      return 2;
    } else {
      scripts.push_back(args[i]);
    }
  }
  if (scripts.empty()) {
    err << "panelhost run: no script given\n" << kRunUsage;
    return 2;
  }
  // Scripts run in the order given. The tally line is printed whatever the outcome, and exit_code
  // turns the summary into the status.
  const script::RunSummary summary = script::run_scripts(scripts, options, out, err);
  out << summary.passed << " passed, " << summary.failed << " failed\n";
  return script::exit_code(summary);
}

#ifndef PANELHOST_NO_DRAWING
// Every gauge of every module in the folder, modules in name order.
void place_every_gauge(Session& session, const std::string& folder) {
  std::vector<std::string> modules;
  // Only entries directly in the folder with the .gau extension count, and the file stem is the
  // module name. A folder that cannot be listed throws, and render reports that as an error.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".gau") modules.push_back(entry.path().stem().string());
  }
  std::sort(modules.begin(), modules.end());
  for (const std::string& module : modules) {
    for (const GaugeView& gauge : session.host().module(module).gauges()) session.host().place(module, gauge.name);
  }
}

int render(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (wants_help(args)) {
    out << kRenderUsage;
    return 0;
  }
  std::string panel = PANELHOST_DEMO_PANEL, output = "panel.png", gauges = default_gauges_dir();
  RenderOptions options;
  bool strict = false, gallery = false;
  double live_seconds = 0;
  long ticks = 60;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value it returns, so the loop skips that value. At the last argument it
    // returns nullopt.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 == args.size()) return std::nullopt;
      return args[++i];
    };
    // The whole text must parse as a number within [low, high]. The negated range test also
    // refuses NaN. For example, "--scale 10" is out of range and reported as a bad option.
    auto number = [&](double low, double high) -> std::optional<double> {
      auto text = value();
      if (!text) return std::nullopt;
      char* end = nullptr;
      const double v = std::strtod(text->c_str(), &end);
      if (end == text->c_str() || *end != '\0' || !(v >= low && v <= high)) return std::nullopt;
      return v;
    };
    std::optional<std::string> text;
    std::optional<double> n;
    // A branch matches only when its value is present, so "--panel" as the last argument falls
    // through to the final else and is reported.
    if (a == "--panel" && (text = value())) {
      panel = *text;
    } else if (a == "--out" && (text = value())) {
      output = *text;
    } else if (a == "--gauges" && (text = value())) {
      gauges = *text;
    } else if (a == "--night") {
      options.night = true;
    } else if (a == "--outline-mouse") {
      options.outline_mouse = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--gallery") {
      gallery = true;
    } else if (a == "--ticks" && (n = number(0, 1e6))) {
      // Fractional counts are truncated: 2.7 gives 2 ticks.
      ticks = long(*n);
    } else if (a == "--live" && (n = number(0, 36000))) {
      live_seconds = *n;
    } else if (a == "--scale" && (n = number(0.05, 8))) {
      options.scale = *n;
    } else {
      err << "panelhost render: bad or incomplete option '" << a << "'\n" << kRenderUsage;
      return 2;
    }
  }
  // Session setup, panel loading and drawing all report failures by throwing. The catch turns any
  // std::exception into one message and status 2.
  try {
    Session session(gauges);
    if (gallery) {
      place_every_gauge(session, gauges);
    } else {
      session.load_panel(panel, strict, err);
    }
    if (live_seconds > 0) {
      session.aircraft().go_live();
      // The seconds are divided by the model's tick length and only whole ticks are run; the
      // remainder is dropped.
      session.host().tick(int(live_seconds / AircraftModel::kTickSeconds));
    }
    // The settling ticks run after any live time, so "--live 5 --ticks 60" runs both.
    session.host().tick(int(ticks));
    Renderer renderer;
    if (gallery) {
      cairo_surface_t* image = renderer.draw_gallery(session, options);
      // The surface is destroyed on both paths: before a save failure is rethrown to the outer
      // catch, and after a successful save.
      try {
        Renderer::save(image, output);
      } catch (...) {
        cairo_surface_destroy(image);
        throw;
      }
      cairo_surface_destroy(image);
    } else {
      renderer.write_png(session, output, options);
    }
    out << "wrote " << output << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "panelhost render: " << e.what() << "\n";
    return 2;
  }
}

#else
int render(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "panelhost render: this 32-bit host runs modules but does not draw; use the native panelhost\n";
  return 2;
}
#endif

int inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With no arguments the usage is an error, written to err with status 2. With --help it is an
  // answer, written to out with status 0.
  if (wants_help(args) || args.empty()) {
    (args.empty() ? err : out) << kInspectUsage;
    return args.empty() ? 2 : 0;
  }
  // --guide is recognized only as the first argument, and everything after it is passed on as
  // module paths.
  if (args[0] == "--guide") return modfile::write_guide({args.begin() + 1, args.end()}, out, err);
  int status = 0;
  // Every path is inspected even after a failure, and the status is 1 if any one of them failed.
  for (const std::string& path : args) {
    if (modfile::inspect(path, out, err) != 0) status = 1;
  }
  return status;
}

}  // namespace

std::string default_gauges_dir() {
  char self[PATH_MAX];
  // readlink does not terminate the text, so the string is built from the returned length. One
  // byte of the buffer is kept spare.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string bin(self, size_t(length));
    // Drops the file name, then its folder: "/opt/ph/bin/panelhost" becomes "/opt/ph/bin", then
    // "/opt/ph", giving "/opt/ph/gauges".
    bin.resize(bin.find_last_of('/'));
    return bin.substr(0, bin.find_last_of('/')) + "/gauges";
  }
  // When the executable's path cannot be read, the folder fixed at build time is used instead.
  return PANELHOST_DEFAULT_GAUGES;
}

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& verb = args[0];
  // The verb is removed, so each command sees only its own arguments.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // These help forms count only as the verb. A later -h is left to the verb's own handler.
  if (verb == "--help" || verb == "-h" || verb == "help") {
    out << kUsage;
    return 0;
  }
  if (verb == "run") return run(rest, out, err);
  if (verb == "inspect") return inspect(rest, out, err);
  if (verb == "render") return render(rest, out, err);
  if (verb == "edit") return edit_command(rest, out, err);
  if (verb == "serve") {
#ifndef PANELHOST_NO_DRAWING
    return serve::serve_command(rest, default_gauges_dir(), out, err);
#else
    err << "panelhost serve: this 32-bit host runs modules but does not draw; use the native panelhost\n";
    return 2;
#endif
  }
  err << "panelhost: unknown verb '" << verb << "'\n" << kUsage;
  return 2;
}

}  // namespace host::cli
