// Which side is running: the host marks every call it makes into a module and
// every call a module makes back into the host, so what a module does itself
// (allocating memory, say) can be told from what the host does for it. The
// mark also says what is being called, for the report of a fatal signal the
// module raises (loader/crash_report.h).
#pragma once

#include <atomic>
#include <utility>

#include "loader/crash_report.h"

namespace host {

namespace detail {
inline thread_local bool running_module_code = false;
inline thread_local const ModuleCallSite* module_call_site = nullptr;
inline thread_local bool thread_prepared = false;
}  // namespace detail

inline bool running_module_code() { return detail::running_module_code; }
// What the host is calling, while module code runs; null otherwise.
inline const ModuleCallSite* module_call_site() { return detail::running_module_code ? detail::module_call_site : nullptr; }

// Calls into a module: module code runs until the call returns, except where
// the module calls back into the host. `site` says what is called.
template <class Call>
decltype(auto) into_module(const ModuleCallSite& site, Call&& call) {
  if (!detail::thread_prepared) prepare_thread_for_module_code();
  struct Restore {
    bool outer;
    const ModuleCallSite* outer_site;
    ~Restore() {
      detail::running_module_code = outer;
      detail::module_call_site = outer_site;
    }
  } restore{detail::running_module_code, detail::module_call_site};
  detail::module_call_site = &site;
  detail::running_module_code = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // set before the module runs, for the handler
  return std::forward<Call>(call)();
}

// A call that names no routine (tests standing in for a module).
template <class Call>
decltype(auto) into_module(Call&& call) {
  static constexpr ModuleCallSite kUnnamed{};
  return into_module(kUnnamed, std::forward<Call>(call));
}

// At the top of every host function a module calls.
class BackInHost {
 public:
  BackInHost() : outer_(std::exchange(detail::running_module_code, false)) {}
  ~BackInHost() { detail::running_module_code = outer_; }
  BackInHost(const BackInHost&) = delete;
  BackInHost& operator=(const BackInHost&) = delete;

 private:
  bool outer_;
};

}  // namespace host
