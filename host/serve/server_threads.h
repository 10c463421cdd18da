// Every thread of the server starts here, so that a test can make one fail
// to start and see the others stop cleanly; and what a thread's work throws
// becomes a message to show, never the end of the process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace host::serve {

// For tests: the start that many starts from now fails, as when the system
// has no threads left; negative, none does.
inline std::atomic<int> thread_starts_before_failure{-1};

template <typename Run>
std::thread start_thread(Run&& run) {
  if (const int left = thread_starts_before_failure.load(); left >= 0) {
    thread_starts_before_failure = left - 1;
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "cannot start a thread");
  }
  return std::thread(std::forward<Run>(run));
}

// Runs `work`: what it threw, said in words, or empty when it threw nothing.
template <typename Work>
std::string failure_of(Work&& work) {
  try {
    std::forward<Work>(work)();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown error";
  }
}

// A thread that sleeps until it is woken or its time comes, then takes a
// step; the clock, the painter and the waker of held answers are each one.
// Whatever the step looks at is guarded by the worker's lock, and every
// change that should wake it is made under that lock (wake()), so none is
// lost between the step's look and its sleep. stop() wakes it at once,
// whatever it waits for, and joins it.
class WorkerThread {
 public:
  using Clock = std::chrono::steady_clock;
  using Lock = std::unique_lock<std::mutex>;
  // Called on the thread with the lock held: when it starts, when woken, and
  // when the time it last returned comes (Clock::time_point::max(): only
  // when woken). It may unlock `lock` for long work, and is woken again at
  // once if anything was changed meanwhile. It takes its work before doing
  // it, so that a step which threw is not repeated.
  using Step = std::function<Clock::time_point(Lock& lock)>;
  // Told, with no lock held, what a step threw.
  using Fault = std::function<void(const std::string& what)>;

  explicit WorkerThread(Fault fault) : fault_(std::move(fault)) {}
  ~WorkerThread() { stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread, unless it runs already; throws, leaving nothing
  // running, when it cannot start.
  void start(Step step) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    step_ = std::move(step);
    thread_ = start_thread([this] { run(); });
  }

  // Tells the thread to end, now, whatever it waits for; its step is not
  // called again. Returns at once, so that every thread is told before any
  // is waited for.
  void request_stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wakeup_.notify_all();
  }
  // Returns once the thread has ended.
  void stop() {
    request_stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

  // Runs `change` under the lock, then has the step look again.
  template <typename Change>
  auto wake(Change&& change) {
    std::lock_guard lock(mutex_);
    ++wakes_;
    wakeup_.notify_all();
    return std::forward<Change>(change)();
  }
  void wake() {
    wake([] {});
  }
  // Runs `look` under the lock, waking nothing.
  template <typename Look>
  auto locked(Look&& look) {
    std::lock_guard lock(mutex_);
    return std::forward<Look>(look)();
  }
  // Waits until `done()`, looked at under the lock after every step, then
  // runs `then` under that lock.
  template <typename Done, typename Then>
  auto once(Done&& done, Then&& then) {
    Lock lock(mutex_);
    stepped_.wait(lock, std::forward<Done>(done));
    return std::forward<Then>(then)();
  }

 private:
  void run() {
    Lock lock(mutex_);
    while (!stopping_) {
      const uint64_t seen = wakes_;
      Clock::time_point next = Clock::time_point::max();
      std::string failed = failure_of([&] { next = step_(lock); });
      if (!lock.owns_lock()) lock.lock();
      stepped_.notify_all();
      if (!failed.empty()) {
        lock.unlock();
        fault_(failed);
        lock.lock();
        continue;
      }
      const auto woken = [&] { return stopping_ || wakes_ != seen; };
      if (next == Clock::time_point::max()) {
        wakeup_.wait(lock, woken);
      } else {
        wakeup_.wait_until(lock, next, woken);
      }
    }
  }

  Fault fault_;
  Step step_;
  std::mutex mutex_;
  std::condition_variable wakeup_;
  std::condition_variable stepped_;
  uint64_t wakes_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host::serve
