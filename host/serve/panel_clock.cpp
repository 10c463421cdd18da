#include "panel_clock.h"

#include "server_threads.h"

namespace host::serve {

PanelClock::~PanelClock() { stop(); }

void PanelClock::start(std::chrono::steady_clock::duration period, std::function<void()> step) {
  {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
  }
  step_ = std::move(step);
  thread_ = start_thread([this, period] { run(period); });
}

void PanelClock::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeup_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PanelClock::run(std::chrono::steady_clock::duration period) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now() + period;
  std::unique_lock lock(mutex_);
  while (!wakeup_.wait_until(lock, next, [this] { return stopping_; })) {
    lock.unlock();
    step_();
    lock.lock();
    next += period;
    if (clock::now() > next + 10 * period) next = clock::now() + period;
  }
}

}  // namespace host::serve
