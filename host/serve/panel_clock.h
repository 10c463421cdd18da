// A step run every period on a thread of its own until stopped: the live
// panel's updates, and its looks at its files. After a stall (a slow
// drawing, a suspended process) the steps skip ahead rather than race to
// catch up.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "server_threads.h"

namespace host::serve {

class PanelClock {
 public:
  // `fault` is told what a step threw; the clock goes on.
  explicit PanelClock(WorkerThread::Fault fault) : thread_(std::move(fault)) {}
  PanelClock(const PanelClock&) = delete;
  PanelClock& operator=(const PanelClock&) = delete;

  // `step` runs with no lock of the clock held, first a period from now.
  void start(std::chrono::steady_clock::duration period, std::function<void()> step);
  void request_stop() { thread_.request_stop(); }  // returns at once
  void stop() { thread_.stop(); }

 private:
  WorkerThread thread_;
};

}  // namespace host::serve
