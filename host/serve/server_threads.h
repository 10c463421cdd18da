// Every thread of the server starts here, so that a test can make one fail
// to start and see the others stop cleanly; and what a thread's work throws
// becomes a message to show, never the end of the process.
#pragma once

#include <atomic>
#include <exception>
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

}  // namespace host::serve
