// Answers held until the panel changes. They are woken by a thread of their
// own, never by the one that changed the panel: that one holds the panel's
// locks, and a wake may do anything but call back into the panel.
#include "live_panel.h"
#include "server_threads.h"

namespace host::serve {

void LivePanel::when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake) {
  {
    std::lock_guard lock(waiters_mutex_);
    const uint64_t now = what == Watch::Frame ? frame_number_.load() : state_version_.load();
    if (now == seen) {
      waiters_.push_back({what, seen, std::chrono::steady_clock::now() + at_most, std::move(wake)});
      if (what == Watch::Frame) ++frame_waiters_;
      wake = nullptr;
      waker_wakeup_.notify_one();  // a new time to wait until
    }
  }
  if (wake) {
    wake();
    return;
  }
  // A page waiting for the next picture is a page watching: the painter draws again.
  if (what == Watch::Frame) painter_wakeup_.notify_all();
}

void LivePanel::wake_all() {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(waiters_mutex_);
    waiters.swap(waiters_);
    frame_waiters_ = 0;
  }
  for (Waiter& waiter : waiters) waiter.wake();
}

size_t LivePanel::waiting() {
  std::lock_guard lock(waiters_mutex_);
  return waiters_.size();
}

// The frame number and the state version change before this is called, so
// the waker either sees the new value or is already waiting to be notified.
void LivePanel::notify_waker() {
  std::lock_guard lock(waiters_mutex_);
  if (!waiters_.empty()) waker_wakeup_.notify_one();
}

void LivePanel::run_waker() {
  std::unique_lock lock(waiters_mutex_);
  std::vector<std::function<void()>> due;
  while (!waker_stopping_) {
    const auto now = std::chrono::steady_clock::now();
    auto next = now + std::chrono::hours(1);
    std::erase_if(waiters_, [&](Waiter& waiter) {
      const uint64_t current = waiter.what == Watch::Frame ? frame_number_.load() : state_version_.load();
      if (current == waiter.seen && waiter.until > now) {
        next = std::min(next, waiter.until);
        return false;
      }
      if (waiter.what == Watch::Frame) --frame_waiters_;
      due.push_back(std::move(waiter.wake));
      return true;
    });
    if (due.empty()) {
      waker_wakeup_.wait_until(lock, next);
      continue;
    }
    lock.unlock();
    std::string failed;
    for (std::function<void()>& wake : due) {
      if (std::string why = failure_of(wake); !why.empty()) failed = std::move(why);
    }
    due.clear();
    if (!failed.empty()) show_fault(Part::Server, "waking a held answer: " + failed);
    lock.lock();
  }
}

}  // namespace host::serve
