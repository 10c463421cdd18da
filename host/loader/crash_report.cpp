/*
 * Installs one handler for SIGSEGV, SIGFPE, SIGILL, SIGBUS and SIGABRT. When the signal comes
 * while running_module_code() holds, the handler builds a one-line report in a fixed buffer,
 * writes it to stderr, lets the fault_detail hook add its own lines and exits with
 * kModuleCrashStatus. Outside module code the hook may still claim the fault; otherwise the signal
 * goes to the action saved at install time. A thread must call prepare_thread_for_module_code
 * before it calls module code, and set_crash_script_line keeps the script position in statics that
 * the handler reads.
 */
#include "loader/crash_report.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "loader/module_code.h"
#include "loader/sealed_copy.h"

namespace host {

namespace {

constexpr std::array kSignals = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};
// Indexed like kSignals; filled by install_handler and read by pass_on.
struct sigaction previous_actions[kSignals.size()];
FaultDetail fault_detail = nullptr;

constexpr size_t kScriptFileLength = 512;
char script_file[kScriptFileLength];
volatile sig_atomic_t script_line = 0;  // 0: no script line

// ---- the report, built in a fixed buffer: nothing here may allocate ----------
class Line {
 public:
  // Text past the buffer is dropped, and one byte is always kept free for the newline that
  // write_out appends.
  Line& text(const char* s) {
    while (s && *s && used_ < sizeof buffer_ - 1) buffer_[used_++] = *s++;
    return *this;
  }
  Line& number(long value) {
    char digits[24];
    int count = 0;
    // The magnitude is negated in unsigned arithmetic, so LONG_MIN works too. For -42 the digits
    // are collected as '2','4' and written reversed after "-".
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[count++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) text("-");
    while (count) {
      const char digit[2] = {digits[--count], 0};
      text(digit);
    }
    return *this;
  }
  // 0x1f0 collects '0','f','1' and prints "0x1f0". Zero prints "0x0" because the loop body runs
  // once.
  Line& hex(uintptr_t value) {
    char digits[2 * sizeof value + 1];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value);
    text("0x");
    while (count) {
      const char digit[2] = {digits[--count], 0};
      text(digit);
    }
    return *this;
  }
  // A raw write to descriptor 2 that loops over partial writes and stops at the first error.
  void write_out() {
    buffer_[used_++] = '\n';
    for (size_t written = 0; written < used_;) {
      const ssize_t wrote = ::write(2, buffer_ + written, used_ - written);
      if (wrote <= 0) return;
      written += size_t(wrote);
    }
  }

 private:
  char buffer_[1536];
  size_t used_ = 0;
};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    case SIGABRT: return "SIGABRT";
    default: return "a signal";
  }
}

// What the signal's code adds, where it says something a module's author can use.
const char* signal_cause(int signal, int code) {
  if (signal == SIGFPE && code == FPE_INTDIV) return "integer division by zero";
  if (signal == SIGFPE && code == FPE_INTOVF) return "integer overflow";
  if (signal == SIGILL && code == ILL_ILLOPC) return "illegal instruction";
  return nullptr;
}

// The interrupted program counter, or 0 on architectures not listed.
uintptr_t instruction_of(void* context) {
  const auto* registers = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(registers->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return uintptr_t(registers->uc_mcontext.gregs[REG_EIP]);
#else
  (void)registers;
  return 0;
#endif
}

// The handler that was there before, or the default action once this one returns.
void pass_on(int signal, siginfo_t* info, void* context) {
  // The handler is installed only for kSignals, so the slot is always found.
  size_t slot = 0;
  while (slot < kSignals.size() && kSignals[slot] != signal) ++slot;
  const struct sigaction& before = previous_actions[slot];
  if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    return;
  }
  // Blocked while this handler runs: delivered with the default action as it returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  // fault_detail may change errno; it is restored before the signal is passed on.
  const int saved_errno = errno;
  if (!running_module_code()) {
    // Called with false: the hook may recognise a fault outside module code. If it wrote anything,
    // the host ends as for a module crash.
    if (fault_detail && fault_detail(signal, info, context, false)) {
      remove_private_copies();
      _exit(kModuleCrashStatus);
    }
    errno = saved_errno;
    pass_on(signal, info, context);
    return;
  }
  // A null site or a null field only drops that part of the line, for example "panelhost: M.gau:
  // G's R 3 raised SIGFPE (integer division by zero) (at 0x...)".
  const ModuleCallSite* site = module_call_site();
  const uintptr_t instruction = instruction_of(context);
  Line line;
  line.text("panelhost: ");
  if (site && site->module) line.text(site->module).text(": ");
  if (site && site->gauge) line.text(site->gauge).text("'s ");
  if (site && site->routine) {
    line.text(site->routine);
    if (site->number >= 0) line.text(" ").number(site->number);
  } else {
    line.text("module code");
  }
  line.text(" raised ").text(signal_name(signal));
  if (const char* cause = signal_cause(signal, info->si_code)) line.text(" (").text(cause).text(")");
  if (signal == SIGSEGV || signal == SIGBUS) line.text(" on address ").hex(reinterpret_cast<uintptr_t>(info->si_addr));
  line.text(" (at ").hex(instruction);
  // The offset is given only inside [base, end). With base 0x10000000 and instruction 0x100012a0
  // it reads M.gau+0x12a0.
  if (site && site->module && instruction >= site->base && instruction < site->end) {
    line.text(" = ").text(site->module).text("+").hex(instruction - site->base);
  }
  if (script_line > 0) line.text(", script ").text(script_file).text(":").number(script_line);
  line.text(")");
  line.write_out();
  if (fault_detail) fault_detail(signal, info, context, true);
  // _exit, unlike exit, runs no atexit handlers and flushes no streams.
  remove_private_copies();
  _exit(kModuleCrashStatus);
}

void install_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  // SA_ONSTACK runs the handler on the thread's alternate stack, so a module that exhausted its
  // stack can still be reported.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // The old actions are saved for pass_on.
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_actions[i]);
}

// The thread's signal stack, given back when the thread ends.
class SignalStack {
 public:
  SignalStack() {
    stack_t current{};
    // An alternate stack the thread already has is kept, and memory_ stays null, so the destructor
    // leaves it alone.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // the thread has one already
    void* memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;  // reported without one, unless the stack itself ran out
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSize;
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(memory, kSize);
      return;
    }
    memory_ = memory;
  }
  // The stack is disabled before it is unmapped, so that no signal is delivered onto freed memory.
  ~SignalStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, kSize);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  static constexpr size_t kSize = 64 * 1024;
  void* memory_ = nullptr;
};

}  // namespace

void prepare_thread_for_module_code() {
  // Installed once per process; the thread_local stack is built on each thread's first call and
  // freed when that thread ends.
  static std::once_flag installed;
  std::call_once(installed, install_handler);
  thread_local SignalStack stack;
  detail::thread_prepared = true;
}

void set_crash_script_line(const char* file, int line) {
  if (!file) {
    script_line = 0;
    return;
  }
  // Only a different name is copied; for the same file just the line changes.
  if (std::strncmp(script_file, file, kScriptFileLength - 1) != 0) {
    script_line = 0;  // never a line of one file with the name of another
    // Signal fences keep these stores in order as the handler on this thread sees them: the zero
    // line is stored before the name changes, and the full name before the new line.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // The last byte of script_file is never written, so the static array always stays terminated.
    std::strncpy(script_file, file, kScriptFileLength - 1);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  script_line = line;
}

void set_fault_detail(FaultDetail detail) { fault_detail = detail; }

}  // namespace host
