#include "serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <ostream>

#include "live_panel.h"
#include "panel_server.h"

namespace host::serve {

int serve_command(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  // Interrupts are taken by sigwait below; every thread started from here on inherits the block.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);
  int status = 0;
  try {
    LivePanelOptions live;
    live.aircraft = options.aircraft;
    live.panel_named = options.panel_named;
    live.screen = options.screen;
    live.expect_missing = options.expect_missing;
    LivePanel panel(options.gauges, options.panel, options.night, err, live);
    PanelServer server(panel);
    server.start(options.port);
    panel.start();
    out << "panelhost serve: open " << server.address() << " (Ctrl-C stops)" << std::endl;
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // Every thread is told at once, so the stop takes as long as the
    // slowest step in flight. The connections are let go of first: no wake
    // may outlive the context it posts to.
    panel.request_stop();
    server.stop();
    panel.stop();
  } catch (const std::exception& e) {
    err << "panelhost serve: " << e.what() << "\n";
    status = 2;
  }
  // A second Ctrl-C while stopping asked for what was already done: let it
  // go rather than have it end the process once the mask is lifted.
  const timespec now{};
  while (sigtimedwait(&stop_signals, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return status;
}

}  // namespace host::serve
