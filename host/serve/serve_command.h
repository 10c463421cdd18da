// `panelhost serve`: the demo or a given panel live in the browser until
// interrupted.
#pragma once

#include <iosfwd>
#include <string>

namespace host::serve {

struct ServeOptions {
  std::string panel, gauges;
  int port = 8080;  // 0: any free port
  bool night = false;
};

int serve_command(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host::serve
