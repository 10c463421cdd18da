#include "change_waiters.h"

#include <stdexcept>

namespace host::serve {

namespace {

// Each wake runs though another threw; the last failure is told.
void wake_each(std::vector<std::function<void()>>& wakes) {
  std::string failed;
  for (std::function<void()>& wake : wakes) {
    if (std::string why = failure_of(wake); !why.empty()) failed = std::move(why);
  }
  wakes.clear();
  if (!failed.empty()) throw std::runtime_error("waking a held answer: " + failed);
}

}  // namespace

ChangeWaiters::ChangeWaiters(std::function<void(const std::string&)> fault) : fault_(fault), thread_(std::move(fault)) {}

void ChangeWaiters::start() {
  thread_.start([this](WorkerThread::Lock& lock) { return wake_due(lock); });
}

void ChangeWaiters::stop() { thread_.stop(); }

// The value is stored before the waker is told, so it either sees the new
// value or is woken after.
void ChangeWaiters::changed(Watch what, uint64_t now) {
  now_[size_t(what)] = now;
  thread_.wake([this] {});
}

bool ChangeWaiters::when_changed(Watch what, uint64_t seen, std::chrono::milliseconds at_most, std::function<void()> wake) {
  const bool held = thread_.wake([&] {
    if (now(what) != seen) return false;
    waiters_.push_back({what, seen, std::chrono::steady_clock::now() + at_most, std::move(wake)});
    if (what == Watch::Frame) ++frame_waiters_;
    return true;
  });
  if (!held) wake();
  return held;
}

void ChangeWaiters::wake_all() {
  std::vector<std::function<void()>> wakes = thread_.once([this] { return !waking_; }, [this] {
    std::vector<std::function<void()>> all;
    for (Waiter& waiter : waiters_) all.push_back(std::move(waiter.wake));
    waiters_.clear();
    frame_waiters_ = 0;
    return all;
  });
  if (const std::string failed = failure_of([&] { wake_each(wakes); }); !failed.empty()) fault_(failed);
}

size_t ChangeWaiters::waiting() {
  return thread_.locked([this] { return waiters_.size(); });
}

// The waking thread's step: wakes those due, with its lock let go, and
// says when the next one's time runs out.
WorkerThread::Clock::time_point ChangeWaiters::wake_due(WorkerThread::Lock& lock) {
  const auto now = std::chrono::steady_clock::now();
  auto next = WorkerThread::Clock::time_point::max();
  std::vector<std::function<void()>> due;
  std::erase_if(waiters_, [&](Waiter& waiter) {
    if (this->now(waiter.what) == waiter.seen && waiter.until > now) {
      next = std::min(next, waiter.until);
      return false;
    }
    if (waiter.what == Watch::Frame) --frame_waiters_;
    due.push_back(std::move(waiter.wake));
    return true;
  });
  if (due.empty()) return next;
  waking_ = true;
  lock.unlock();
  const std::string failed = failure_of([&] { wake_each(due); });
  lock.lock();
  waking_ = false;
  if (!failed.empty()) throw std::runtime_error(failed);
  return next;
}

}  // namespace host::serve
