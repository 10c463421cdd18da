#include "change_waiters.h"

#include "server_threads.h"

namespace host::serve {

ChangeWaiters::ChangeWaiters(std::function<void(const std::string&)> fault) : fault_(std::move(fault)) {}

ChangeWaiters::~ChangeWaiters() { stop(); }

void ChangeWaiters::start() {
  {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
  }
  thread_ = start_thread([this] { run(); });
}

void ChangeWaiters::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeup_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The value is stored before the waker is told, so it either sees the new
// value or is already waiting to be notified.
void ChangeWaiters::changed(Watch what, uint64_t now) {
  now_[size_t(what)] = now;
  std::lock_guard lock(mutex_);
  if (!waiters_.empty()) wakeup_.notify_one();
}

bool ChangeWaiters::when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    if (now(what) == seen) {
      waiters_.push_back({what, seen, std::chrono::steady_clock::now() + at_most, std::move(wake)});
      if (what == Watch::Frame) ++frame_waiters_;
      wakeup_.notify_one();  // a new time to wait until
      return true;
    }
  }
  wake();
  return false;
}

void ChangeWaiters::wake_all() {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(mutex_);
    waiters.swap(waiters_);
    frame_waiters_ = 0;
  }
  for (Waiter& waiter : waiters) waiter.wake();
}

size_t ChangeWaiters::waiting() {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void ChangeWaiters::run() {
  std::unique_lock lock(mutex_);
  std::vector<std::function<void()>> due;
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    auto next = now + std::chrono::hours(1);
    std::erase_if(waiters_, [&](Waiter& waiter) {
      if (this->now(waiter.what) == waiter.seen && waiter.until > now) {
        next = std::min(next, waiter.until);
        return false;
      }
      if (waiter.what == Watch::Frame) --frame_waiters_;
      due.push_back(std::move(waiter.wake));
      return true;
    });
    if (due.empty()) {
      wakeup_.wait_until(lock, next);
      continue;
    }
    lock.unlock();
    std::string failed;
    for (std::function<void()>& wake : due) {
      if (std::string why = failure_of(wake); !why.empty()) failed = std::move(why);
    }
    due.clear();
    if (!failed.empty()) fault_("waking a held answer: " + failed);
    lock.lock();
  }
}

}  // namespace host::serve
