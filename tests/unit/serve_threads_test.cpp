// The threads of panelhost serve: the worker every one of them runs on, the
// waker of held answers and the painter, each on its own, without a server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "serve/change_waiters.h"
#include "serve/painter.h"
#include "serve/panel_clock.h"
#include "serve/server_threads.h"

namespace {

using namespace std::chrono_literals;
using host::serve::WorkerThread;

// Long enough that only a hang reaches it.
constexpr auto kHang = 10s;

template <typename T>
bool ready(std::future<T>& future) {
  return future.wait_for(kHang) == std::future_status::ready;
}

// However long the thread would sleep, stop() wakes it: serve ends at
// Ctrl-C without waiting for a period to run out.
TEST(ServeThreads, StopEndsEveryWaitAtOnce) {
  std::promise<void> stepped;
  std::atomic<int> steps = 0;
  {
    WorkerThread thread([](const std::string&) {});
    thread.start([&](WorkerThread::Lock&) {
      if (steps++ == 0) stepped.set_value();
      return WorkerThread::Clock::now() + 1h;
    });
    auto first = stepped.get_future();
    ASSERT_TRUE(ready(first));
    auto stopped = std::async(std::launch::async, [&] { thread.stop(); });
    EXPECT_TRUE(ready(stopped)) << "stop waited for the hour to pass";
  }
  EXPECT_EQ(steps, 1) << "a step after stop";

  host::serve::PanelClock clock([](const std::string&) {});
  clock.start(1h, [] { ADD_FAILURE() << "a step an hour early"; });
  auto stopped = std::async(std::launch::async, [&] { clock.stop(); });
  EXPECT_TRUE(ready(stopped)) << "the clock's stop waited for its period";
}

// A change made while the step works with the lock let go is looked at at
// once, not at the next wake.
TEST(ServeThreads, AChangeMadeWhileAStepWorksIsLookedAtAgain) {
  std::promise<void> working, go_on, second_look;
  auto go = go_on.get_future();
  int changes = 0, looked_at = -1;
  WorkerThread thread([](const std::string&) {});
  thread.start([&](WorkerThread::Lock& lock) {
    if (looked_at == -1) {
      looked_at = changes;
      lock.unlock();
      working.set_value();
      go.wait();
    } else if (looked_at != changes) {
      looked_at = changes;
      second_look.set_value();
    }
    return WorkerThread::Clock::time_point::max();
  });
  auto started = working.get_future();
  ASSERT_TRUE(ready(started));
  thread.wake([&] { ++changes; });
  go_on.set_value();
  auto looked = second_look.get_future();
  EXPECT_TRUE(ready(looked)) << "the change made during the step was never looked at";
}

// What a step throws is told, and the thread takes the next wake as ever.
TEST(ServeThreads, WhatAStepThrowsIsToldAndTheThreadGoesOn) {
  std::promise<std::string> told;
  std::promise<void> stepped_again;
  int steps = 0;
  bool woken = false, seen = false;
  WorkerThread thread([&](const std::string& what) { told.set_value(what); });
  thread.start([&](WorkerThread::Lock&) {
    if (++steps == 1) throw std::runtime_error("the drawing broke");
    if (woken && !seen) {
      seen = true;
      stepped_again.set_value();
    }
    return WorkerThread::Clock::time_point::max();
  });
  auto message = told.get_future();
  ASSERT_TRUE(ready(message));
  EXPECT_EQ(message.get(), "the drawing broke");
  thread.wake([&] { woken = true; });
  auto again = stepped_again.get_future();
  EXPECT_TRUE(ready(again)) << "the thread stopped after a step threw";
}

// A server lets go of what its held answers post to once wake_all() returns;
// a wake the waking thread is still calling then would use it after it is
// gone. So wake_all() waits for it.
TEST(ServeThreads, WakeAllReturnsOnlyOnceNoWakeRuns) {
  host::serve::ChangeWaiters waiters([](const std::string& what) { ADD_FAILURE() << what; });
  waiters.start();
  std::promise<void> waking, let_go;
  auto let = let_go.get_future();
  std::atomic<bool> running = false;
  ASSERT_TRUE(waiters.when_changed(host::serve::Watch::State, 0, 1h, [&] {
    running = true;
    waking.set_value();
    let.wait();
    running = false;
  }));
  bool held_wake_ran = false;
  ASSERT_TRUE(waiters.when_changed(host::serve::Watch::Frame, 0, 1h, [&] { held_wake_ran = true; }));
  waiters.changed(host::serve::Watch::State, 1);  // the first is due: the waking thread calls it
  auto in_flight = waking.get_future();
  ASSERT_TRUE(ready(in_flight));

  std::atomic<bool> ran_after = false;
  auto woken_all = std::async(std::launch::async, [&] {
    waiters.wake_all();
    ran_after = running.load();
  });
  EXPECT_EQ(woken_all.wait_for(200ms), std::future_status::timeout) << "wake_all returned while a wake ran";
  let_go.set_value();
  ASSERT_TRUE(ready(woken_all));
  EXPECT_FALSE(ran_after) << "a wake was still running when wake_all returned";
  EXPECT_TRUE(held_wake_ran) << "wake_all left a held answer unwoken";
  EXPECT_EQ(waiters.waiting(), 0u);
  waiters.stop();
}

// The painter draws for a page that waits for the next picture: a page that
// starts waiting just as the painter decided no one watched is not missed
// (the painter would sleep until the next change, a tick later).
struct WatchedPanel : host::serve::PaintedPanel {
  std::atomic<bool> awaited = false;
  std::atomic<uint64_t> painted = 0;
  std::optional<Copied> copy_scene(host::Scene&, std::vector<host::LayoutRect>&, std::optional<uint64_t>) override {
    ++painted;
    return std::nullopt;
  }
  void picture_fault(const std::string& why) override {
    if (!why.empty()) ADD_FAILURE() << why;
  }
  void new_frame(uint64_t, bool) override {}
  bool frame_awaited() override { return awaited; }
};

TEST(ServeThreads, APageThatStartsWatchingIsNeverMissed) {
  WatchedPanel panel;
  host::serve::Painter painter(panel);
  painter.start();
  for (uint64_t version = 1; version <= 2000; ++version) {
    panel.awaited = false;
    const uint64_t before = panel.painted;
    painter.panel_changed(version);  // no one watches: nothing drawn
    panel.awaited = true;
    painter.page_watching();
    const auto give_up = std::chrono::steady_clock::now() + kHang;
    while (panel.painted == before && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    ASSERT_GT(panel.painted, before) << "version " << version << " was never drawn for the watching page";
  }
  painter.stop();
}

}  // namespace
