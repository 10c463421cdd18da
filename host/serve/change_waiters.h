// Answers held until the panel changes: a page's poll for the next picture
// or for the next state. They are woken by a thread of their own, never by
// the one that changed the panel: that one holds the panel's locks, and a
// wake may do anything but call back into the waiters. Once wake_all() has
// returned no wake is running or will run, so the server may then let go of
// what the wakes post to.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server_threads.h"

namespace host::serve {

// What a held answer waits to change: the picture (its frame number) or the
// state answer (the panel version it last changed at).
enum class Watch { Frame, State };

class ChangeWaiters {
 public:
  // `fault` is told what a wake threw; it must not call back into the waiters.
  explicit ChangeWaiters(std::function<void(const std::string&)> fault);
  ChangeWaiters(const ChangeWaiters&) = delete;
  ChangeWaiters& operator=(const ChangeWaiters&) = delete;

  void start();  // the waking thread
  void request_stop() { thread_.request_stop(); }  // returns at once
  void stop();

  // `what` stands at `now`: the waiters that saw an older value are woken.
  void changed(Watch what, uint64_t now);
  uint64_t now(Watch what) const { return now_[size_t(what)]; }

  // Calls wake() once, from the waking thread (or this one, when `what` is
  // no longer `seen`), when it is no longer `seen` or after at most
  // `at_most`. Returns whether the call is held.
  bool when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake);
  // Now, from this thread: the server is stopping. Returns once every held
  // wake has run here and none is running on the waking thread.
  void wake_all();
  size_t waiting();
  bool frame_awaited() const { return frame_waiters_ > 0; }  // a page waits for the next picture

 private:
  struct Waiter {
    Watch what;
    uint64_t seen;
    std::chrono::steady_clock::time_point until;
    std::function<void()> wake;
  };
  WorkerThread::Clock::time_point wake_due(WorkerThread::Lock& lock);

  std::function<void(const std::string&)> fault_;
  std::array<std::atomic<uint64_t>, 2> now_{};
  std::vector<Waiter> waiters_;  // under the thread's lock (taken last, after any lock of the panel)
  bool waking_ = false;          // the thread wakes those due, unlocked; under its lock
  std::atomic<int> frame_waiters_ = 0;
  WorkerThread thread_;
};

}  // namespace host::serve
