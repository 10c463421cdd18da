// `panelhost serve`: the demo or a given panel live in the browser until
// interrupted.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "render/panel_layout.h"

namespace host::serve {

struct ServeOptions {
  std::string panel, gauges;  // the panel file read, its aliases followed
  std::string panel_named;    // the panel file as named, before its aliases: the aircraft is the one beside it
  int port = 8080;  // 0: any free port
  bool night = false;
  std::string aircraft;               // empty: the aircraft.cfg beside the panel folder
  std::optional<ScreenSize> screen;   // windows where the simulator puts them on this screen
  std::vector<std::string> expect_missing;  // modules whose absence is a note (PanelLoadOptions)
};

int serve_command(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host::serve
