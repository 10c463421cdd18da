// The server's answers: the page's files, the picture, and the small JSON API
// the page drives the panel with. Every path is a row of one table, which
// says whether it changes the panel (then it is a POST), runs a gauge's own
// code, or may hold its answer until the panel changes, and which parameters
// it takes, of what kind and range; the dispatcher holds every request to its
// row before the handler runs. Anything else is a 404, a known path with the
// wrong method a 405, a parameter missing, unknown or out of range a 400.
// Only requests addressed to this server by its loopback name are answered,
// and only the page itself may change anything or run a gauge's code:
// another site's page in the same browser can neither read the panel
// (through a name rebound to 127.0.0.1) nor drive it.
#pragma once

#include <functional>

#include "http_message.h"

namespace host::serve {

class LivePanel;

class Routes {
 public:
  Routes(LivePanel& panel, int port) : panel_(panel), port_(port) {}
  Response answer(const Request& request) const;
  // For an answer with a hold: calls wake() once, from any thread, when the
  // request is to be answered again.
  void wait(const Hold& hold, std::function<void()> wake) const;

 private:
  // Empty: the request may be answered. A `guarded` one (it runs module code
  // or changes the panel) must come from no page or from the page itself.
  std::string refusal(const Request& request, bool guarded) const;

  LivePanel& panel_;
  int port_;
};

}  // namespace host::serve
