/*
 * Runs a step on a worker thread at a fixed period.
 */
#include "panel_clock.h"

namespace host::serve {

void PanelClock::start(std::chrono::steady_clock::duration period, std::function<void()> step) {
  using Clock = WorkerThread::Clock;
  thread_.start([period, step = std::move(step), next = Clock::now() + period](WorkerThread::Lock& lock) mutable {
    const auto now = Clock::now();
    if (now < next) return next;
    next += period;
    // More than ten periods behind, the schedule restarts a period from now rather than running
    // the missed steps back to back.
    if (now > next + 10 * period) next = now + period;
    lock.unlock();
    step();
    return next;
  });
}

}  // namespace host::serve
