// A fatal signal raised in module code is reported by module, gauge and
// routine with exit 2; one raised in the host is left as it was. Module code
// here is a call the host marks as one (the hostile modules of the bad-input
// table raise their signals through the real binary).
#include <gtest/gtest.h>

#include <csignal>

#include "loader/crash_report.h"
#include "loader/module_code.h"

namespace {

const host::ModuleCallSite kSite{"probe.gau", 0, 0, "dial", "needle update callback at depth", 2};

volatile int stop_at = -1;  // never reached: the stack runs out first

// Each death test in a child of its own. The 32-bit host runs under
// qemu-i386, which cannot start the test binary again: there the child is
// only forked.
void die_in_a_child() {
#if defined(__i386__)
  GTEST_FLAG_SET(death_test_style, "fast");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
}

[[gnu::noinline]] int deeper(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth == stop_at) return frame[0];
  return deeper(depth + 1) + frame[0];
}

TEST(CrashReport, SignalsInModuleCodeNameTheCallAndExit2) {
  die_in_a_child();
  const struct Case {
    int signal;
    const char* said;
  } cases[] = {
      {SIGSEGV, "raised SIGSEGV on address"},
      {SIGFPE, "raised SIGFPE"},
      {SIGILL, "raised SIGILL"},
      {SIGBUS, "raised SIGBUS on address"},
      {SIGABRT, "raised SIGABRT"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(host::into_module(kSite, [&] { std::raise(c.signal); }), testing::ExitedWithCode(host::kModuleCrashStatus),
                std::string("^panelhost: probe\\.gau: dial's needle update callback at depth 2 ") + c.said)
        << c.said;
  }
  // With a script running, its line; a module that ran out of stack is reported from the handler's own.
  host::set_crash_script_line("checks/oil.panel", 7);
  EXPECT_EXIT(host::into_module(kSite, [] { return deeper(0); }), testing::ExitedWithCode(host::kModuleCrashStatus),
              "raised SIGSEGV on address 0x[0-9a-f]+ \\(at 0x[0-9a-f]+, script checks/oil\\.panel:7\\)");
  host::set_crash_script_line(nullptr, 0);
}

TEST(CrashReport, SignalsInTheHostKeepTheirDefaultAction) {
  die_in_a_child();
  host::into_module(kSite, [] {});  // the handler is in place from the first call into a module
  const auto in_host_after_module = [] {
    host::into_module(kSite, [] {
      const host::BackInHost in_host;  // the module called back into the host
      std::raise(SIGSEGV);
    });
  };
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's handler was there before the host's: it reports them.
  EXPECT_DEATH(std::raise(SIGFPE), "AddressSanitizer: FPE");
  EXPECT_DEATH(in_host_after_module(), "AddressSanitizer: SEGV");
#else
  EXPECT_EXIT(std::raise(SIGFPE), testing::KilledBySignal(SIGFPE), "");
  EXPECT_EXIT(in_host_after_module(), testing::KilledBySignal(SIGSEGV), "");
#endif
}

}  // namespace
