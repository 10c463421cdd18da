// A step run every period on a thread of its own until stopped: the live
// panel's updates, and its looks at its files. After a stall (a slow
// drawing, a suspended process) the steps skip ahead rather than race to
// catch up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace host::serve {

class PanelClock {
 public:
  PanelClock() = default;
  ~PanelClock();
  PanelClock(const PanelClock&) = delete;
  PanelClock& operator=(const PanelClock&) = delete;

  // `step` must not throw; it runs with no lock of the clock held.
  void start(std::chrono::steady_clock::duration period, std::function<void()> step);
  void stop();

 private:
  void run(std::chrono::steady_clock::duration period);

  std::function<void()> step_;
  std::mutex mutex_;
  std::condition_variable wakeup_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host::serve
