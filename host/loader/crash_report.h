// A fatal signal raised while module code runs ends the host with one line
// that says which module, gauge and routine raised it, where, and at which
// script line, instead of the shell's bare "Floating point exception". A
// signal raised anywhere else goes on as it would have (the default action,
// or whatever handler was there before, such as a sanitizer's).
#pragma once

#include <csignal>
#include <cstdint>

namespace host {

// What the host is calling: set before every call into module code. Every
// pointer must stay valid while the call runs.
struct ModuleCallSite {
  const char* module = nullptr;  // the file's name, "MODULE.gau"
  uintptr_t base = 0, end = 0;   // its image, to give a faulting address as an offset into the file
  const char* gauge = nullptr;   // null for the module's own routines
  const char* routine = nullptr;
  int number = -1;  // written after the routine when not negative: an element's depth, a message
};

// The exit status of a host whose module raised a fatal signal.
inline constexpr int kModuleCrashStatus = 2;

// Installs the handler (once per process) and gives the calling thread a
// stack of its own to report from, so that a module that ran out of stack is
// reported too.
void prepare_thread_for_module_code();

// The script line the host is running, for the report; a null file for none.
void set_crash_script_line(const char* file, int line);

// The 32-bit host's loader says more about a fault at an address inside a
// Windows module's image (the section it lies in). Writes its own line(s)
// and answers whether it said anything; `module_code_reported` tells it the
// report's first line is written already. Async-signal-safe.
using FaultDetail = bool (*)(int signal, siginfo_t* info, void* context, bool module_code_reported);
void set_fault_detail(FaultDetail detail);

}  // namespace host
