#include "loader/pe_loader.h"

#if defined(__i386__) && defined(__linux__)

#include <asm/ldt.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

#include <algorithm>

#include "loader/module_code.h"
#include "loader/module_loader.h"
#include "modfile/pe_image.h"

#define WINAPI __attribute__((stdcall))

namespace host {

namespace {

uint64_t allocations = 0;

// Memory bits of a PE section's characteristics field.
constexpr uint32_t kExecute = 0x20000000u, kRead = 0x40000000u, kWrite = 0x80000000u;
constexpr uintptr_t kPage = 4096;
constexpr uint32_t kMaxSections = modfile::PeImage::kMaxSections;

// Write or execute also grant read: kWrite|kExecute gives read, write and exec, and no bits at all
// give PROT_NONE.
int unix_protection(uint32_t characteristics) {
  return ((characteristics & kRead) ? PROT_READ : 0) | ((characteristics & kWrite) ? PROT_READ | PROT_WRITE : 0) |
         ((characteristics & kExecute) ? PROT_READ | PROT_EXEC : 0);
}
// PAGE_READONLY, PAGE_READWRITE, PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, or PAGE_NOACCESS.
uint32_t windows_protection(uint32_t characteristics) {
  // With none of the three bits the section gets no access; otherwise only the write and execute
  // bits pick the value, so a section marked writable but not readable still reports
  // PAGE_READWRITE.
  const bool write = characteristics & kWrite, execute = characteristics & kExecute;
  if (!(characteristics & (kRead | kWrite | kExecute))) return 0x01;
  return execute ? (write ? 0x40 : 0x20) : (write ? 0x04 : 0x02);
}
// Only the low byte is looked at, so higher modifier bits do not change the result; the write-copy
// variants count as writable, execute-only also gets read, and any value not listed, no-access
// included, gives PROT_NONE.
int unix_protection_of_windows(uint32_t protection) {
  switch (protection & 0xFF) {
    case 0x02: return PROT_READ;
    case 0x04: case 0x08: return PROT_READ | PROT_WRITE;
    case 0x10: case 0x20: return PROT_READ | PROT_EXEC;
    case 0x40: case 0x80: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_NONE;
  }
}

// Every loaded image and its sections, in fixed storage, so that the fault
// report can read them inside a signal handler.
struct MappedSection {
  // name is always NUL-terminated: the constructor zero-fills it and copies at most 8 characters,
  // the longest a PE section name can be.
  std::string_view name_view() const { return {name, std::strlen(name)}; }
  char name[9];
  uintptr_t begin, end;
  uint32_t protection;  // Windows page protection, as VirtualQuery reports it
  MappedSection() = default;
  MappedSection(const std::string& n, uintptr_t b, uintptr_t e, uint32_t p) : name{}, begin(b), end(e), protection(p) {
    std::strncpy(name, n.c_str(), sizeof name - 1);
  }
};
// A slot is free while base is 0; paths longer than 511 bytes are cut short.
struct MappedImage {
  uintptr_t base = 0, end = 0;  // 0: a free slot
  char path[512] = {};
  size_t section_count = 0;
  MappedSection sections[kMaxSections];
};
// Room for 32 images at once; register_image refuses a 33rd.
MappedImage images[32];

// Takes the first free slot and copies at most kMaxSections sections; base, which marks the slot
// taken, is written last.
void register_image(const std::string& path, uint8_t* base, size_t size, const std::vector<MappedSection>& sections) {
  for (MappedImage& image : images) {
    if (image.base) continue;
    std::strncpy(image.path, path.c_str(), sizeof image.path - 1);
    image.section_count = std::min<size_t>(sections.size(), kMaxSections);
    std::copy_n(sections.begin(), image.section_count, image.sections);
    image.end = reinterpret_cast<uintptr_t>(base) + size;
    image.base = reinterpret_cast<uintptr_t>(base);
    return;
  }
  throw LoadError(path + ": more than 32 Windows modules loaded at once");
}

// Returns every slot with this base to free; a null base matches none.
void unregister_image(const uint8_t* base) {
  for (MappedImage& image : images) {
    if (image.base && image.base == reinterpret_cast<uintptr_t>(base)) image = MappedImage{};
  }
}

MappedImage* image_holding(uintptr_t address) {
  for (MappedImage& image : images) {
    if (image.base && address >= image.base && address < image.end) return &image;
  }
  return nullptr;
}

// An address inside an image but in no section, such as the headers or a gap between sections,
// gives null.
MappedSection* section_holding(uintptr_t address, MappedImage** found) {
  MappedImage* image = image_holding(address);
  if (!image) return nullptr;
  for (size_t i = 0; i < image->section_count; ++i) {
    MappedSection& section = image->sections[i];
    if (address >= section.begin && address < section.end) {
      if (found) *found = image;
      return &section;
    }
  }
  return nullptr;
}

// ---- the fault report: a module's fault ends the host with a message ----------
void say(const char* text) { (void)!write(2, text, std::strlen(text)); }
// Formats without printf so it can run inside the signal handler; the width is fixed, so on this
// 32-bit build 0x1234 prints as 0x00001234.
void say_hex(uintptr_t value) {
  char text[2 + 2 * sizeof value + 1] = "0x";
  for (int i = 0; i < int(2 * sizeof value); ++i) text[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
  text[sizeof text - 1] = 0;
  say(text);
}

// Says where a fault at a mapped image lies; the report of a fault raised by
// module code is written already (loader/crash_report.cpp).
bool describe_fault(int, siginfo_t* info, void* context, bool module_code_reported) {
  // si_addr is the faulting data address, and EIP the instruction that was running.
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  const auto* registers = static_cast<const ucontext_t*>(context);
  const auto instruction = uintptr_t(registers->uc_mcontext.gregs[REG_EIP]);
  MappedImage* data_image = nullptr;
  const MappedSection* section = section_holding(address, &data_image);
  MappedImage* code_image = image_holding(instruction);
  // Nothing is written when the address is in no section and the instruction is outside every
  // image, or when the instruction lies in an image but the module-code report has already covered
  // it.
  if (!section && (!code_image || module_code_reported)) return false;  // the host's own fault, or nothing to add
  say("panelhost: ");
  // Names the image holding the address when there is one, else the one holding the instruction.
  say((data_image ? data_image : code_image)->path);
  // An address inside a section is reported as a write to read-only memory, saying whether module
  // code or the host was running.
  if (section) {
    say(running_module_code() ? ": module code" : ": the host");
    say(" wrote to read-only memory at ");
    say_hex(address);
    say(" (section ");
    say(section->name);
    say(")");
  } else {
    say(": module code faulted at ");
    say_hex(instruction);
    say(" on address ");
    say_hex(address);
  }
  say("\n");
  return true;
}

// Runs on each attach; prepare_thread_for_module_code is the same preparation into_module makes on
// a thread not yet prepared.
void install_fault_report() {
  prepare_thread_for_module_code();
  set_fault_detail(describe_fault);
}

// ---- kernel32 stand-ins: one thread, nothing to lock, nothing to load ----------
void WINAPI critical_section_noop(void*) {}
// FreeLibrary reports success, while the module lookups answer null, so a module cannot reach
// other code through them.
int WINAPI free_library(void*) { return 1; }
uint32_t WINAPI get_last_error() { return 0; }
void* WINAPI get_module_handle(const char*) { return nullptr; }
void* WINAPI get_proc_address(void*, const char*) { return nullptr; }
void* WINAPI load_library(const char*) { return nullptr; }
void WINAPI sleep_ms(uint32_t) {}
void* WINAPI tls_get_value(uint32_t) { return nullptr; }
// Filled by virtual_query, with fields in the order of the record VirtualQuery writes.
struct MemoryInformation {
  void* base;
  void* allocation_base;
  uint32_t allocation_protect;
  size_t region_size;
  uint32_t state, protect, type;
};
// The section of a loaded module that holds an address; null outside every module.
MappedSection* section_holding(uintptr_t address, MappedImage** image = nullptr);

// Changes the rights of the pages of one section, as the C runtime does while
// it patches its own data, and reports what they were.
int WINAPI virtual_protect(void* address, size_t size, uint32_t protection, uint32_t* old) {
  // Only addresses inside a registered section are served; a null old pointer or a zero size fails
  // with 0, the value VirtualProtect returns on failure.
  MappedSection* section = section_holding(reinterpret_cast<uintptr_t>(address));
  if (!section || !old || size == 0) return 0;
  // The pages from the one holding address to the one holding its last byte: address base+0x1010
  // with size 0x10 gives base+0x1000 to base+0x2000, one page.
  const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(kPage - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(address) + size + kPage - 1) & ~uintptr_t(kPage - 1);
  if (mprotect(reinterpret_cast<void*>(first), last - first, unix_protection_of_windows(protection)) != 0) return 0;
  *old = section->protection;
  section->protection = protection;
  return 1;
}
// Describes the section holding address, from its page to the section's end rounded up to a page:
// at base+0x1234 in a section ending at base+0x2800 the region starts at base+0x1000 and spans
// 0x2000 bytes. A short buffer or an address outside every section gives 0.
size_t WINAPI virtual_query(const void* address, MemoryInformation* info, size_t length) {
  MappedImage* image = nullptr;
  const MappedSection* section = section_holding(reinterpret_cast<uintptr_t>(address), &image);
  if (!info || length < sizeof *info || !section) return 0;
  const uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(kPage - 1);
  const uintptr_t end = (section->end + kPage - 1) & ~uintptr_t(kPage - 1);
  *info = {reinterpret_cast<void*>(page), reinterpret_cast<void*>(image->base), 0x80, end - page, 0x1000, section->protection, 0x1000000};
  return sizeof *info;
}

// ---- msvcrt stand-ins (cdecl) ---------------------------------------------------
char iob[3 * 32];  // the C runtime's stdin, stdout and stderr; modules only name them
void amsg_exit(int) { std::abort(); }
// Calls each non-null function pointer in [begin, end) in order, as the C runtime does to run its
// initialisers.
void initterm(void (**begin)(), void (**end)()) {
  for (; begin < end; ++begin) {
    if (*begin) (*begin)();
  }
}
void lock_noop(int) {}
void abort_module() { std::abort(); }
// calloc and realloc bump the allocation counter; realloc counts every call, whether it grows,
// shrinks or frees.
void* calloc_counted(size_t n, size_t size) {
  ++allocations;
  return std::calloc(n, size);
}
void* realloc_counted(void* p, size_t size) {
  ++allocations;
  return std::realloc(p, size);
}
void free_module(void* p) { std::free(p); }
// fwrite and vfprintf ignore the stream argument, so everything a module prints goes to the host's
// stderr.
size_t fwrite_to_stderr(const void* data, size_t size, size_t count, void*) {
  return std::fwrite(data, size, count, stderr);
}
int vfprintf_to_stderr(void*, const char* format, va_list arguments) { return std::vfprintf(stderr, format, arguments); }
size_t strlen_module(const char* s) { return std::strlen(s); }
int strncmp_module(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }

struct StandIn {
  const char* dll;
  const char* name;
  void* address;
};
// Each function a module imports must match one of these entries, or load refuses the module.
const StandIn kStandIns[] = {
    {"kernel32.dll", "DeleteCriticalSection", reinterpret_cast<void*>(critical_section_noop)},
    {"kernel32.dll", "EnterCriticalSection", reinterpret_cast<void*>(critical_section_noop)},
    {"kernel32.dll", "InitializeCriticalSection", reinterpret_cast<void*>(critical_section_noop)},
    {"kernel32.dll", "LeaveCriticalSection", reinterpret_cast<void*>(critical_section_noop)},
    {"kernel32.dll", "FreeLibrary", reinterpret_cast<void*>(free_library)},
    {"kernel32.dll", "GetLastError", reinterpret_cast<void*>(get_last_error)},
    {"kernel32.dll", "GetModuleHandleA", reinterpret_cast<void*>(get_module_handle)},
    {"kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(get_proc_address)},
    {"kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(load_library)},
    {"kernel32.dll", "Sleep", reinterpret_cast<void*>(sleep_ms)},
    {"kernel32.dll", "TlsGetValue", reinterpret_cast<void*>(tls_get_value)},
    {"kernel32.dll", "VirtualProtect", reinterpret_cast<void*>(virtual_protect)},
    {"kernel32.dll", "VirtualQuery", reinterpret_cast<void*>(virtual_query)},
    {"msvcrt.dll", "_amsg_exit", reinterpret_cast<void*>(amsg_exit)},
    {"msvcrt.dll", "_initterm", reinterpret_cast<void*>(initterm)},
    {"msvcrt.dll", "_iob", reinterpret_cast<void*>(iob)},
    {"msvcrt.dll", "_lock", reinterpret_cast<void*>(lock_noop)},
    {"msvcrt.dll", "_unlock", reinterpret_cast<void*>(lock_noop)},
    {"msvcrt.dll", "abort", reinterpret_cast<void*>(abort_module)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(calloc_counted)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(free_module)},
    {"msvcrt.dll", "fwrite", reinterpret_cast<void*>(fwrite_to_stderr)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(realloc_counted)},
    {"msvcrt.dll", "strlen", reinterpret_cast<void*>(strlen_module)},
    {"msvcrt.dll", "strncmp", reinterpret_cast<void*>(strncmp_module)},
    {"msvcrt.dll", "vfprintf", reinterpret_cast<void*>(vfprintf_to_stderr)},
};

// The DLL name is compared without regard to case and the function name exactly; null means the
// host offers no such function.
void* stand_in(const std::string& dll, const std::string& name) {
  for (const StandIn& s : kStandIns) {
    if (strcasecmp(dll.c_str(), s.dll) == 0 && name == s.name) return s.address;
  }
  return nullptr;
}

// The Windows C runtime finds its thread information block through the fs
// segment (offset 0x18 holds the block's own address). One block serves the
// one thread that calls modules.
void install_thread_block() {
  // Static, so the block outlives every call and the LDT entry is set up only once per process;
  // the block is 4 KiB, and its last byte is the segment limit.
  static uint32_t block[1024];
  static bool installed = false;
  if (installed) return;
  block[0] = 0xFFFFFFFFu;  // no exception handler registered
  // Offset 0x18 is word 6, which holds the block's own address.
  block[0x18 / 4] = reinterpret_cast<uint32_t>(block);
  user_desc descriptor{};
  descriptor.entry_number = 0;
  descriptor.base_addr = reinterpret_cast<uint32_t>(block);
  descriptor.limit = sizeof block - 1;
  descriptor.seg_32bit = 1;
  descriptor.contents = 0;  // data
  descriptor.useable = 1;
  // modify_ldt function 1 writes the descriptor into LDT entry 0.
  if (syscall(SYS_modify_ldt, 1, &descriptor, sizeof descriptor) != 0) {
    throw LoadError("cannot give the thread an information block for Windows modules (modify_ldt failed)");
  }
  // Selector 7: index 0, bit 2 choosing the LDT instead of the GDT, and requested privilege 3 for
  // user code.
  const uint16_t selector = (0 << 3) | 4 | 3;  // LDT entry 0, privilege 3
  // Only the calling thread's fs is loaded, so module calls made from another thread would not
  // find the block.
  asm volatile("movw %w0, %%fs" ::"q"(selector));
  installed = true;
}

using EntryPoint = int(WINAPI*)(void*, uint32_t, void*);
// Reason codes passed as the entry point's second argument.
constexpr uint32_t kProcessAttach = 1, kProcessDetach = 0;

}  // namespace

uint64_t module_allocations() { return allocations; }

std::unique_ptr<PeModule> PeModule::load(const std::string& path, std::span<const uint8_t> bytes) {
  std::unique_ptr<PeModule> module(new PeModule);
  module->path_ = path;
  module->file_name_ = path.substr(path.find_last_of('/') + 1);
  try {
    // The module file reader's view of the file: headers, sections (inside
    // an image of at most the one module size bound, in order, apart), data
    // directories as many as the header gives, imports, exports, relocations.
    const modfile::PeImage image(modfile::ByteReader(bytes, path));
    const uint64_t image_size = image.image_size();
    auto fail = [&](const std::string& what) { throw LoadError(path + ": " + what); };

    module->entry_ = image.entry_point();
    const modfile::PeSection* entry_section = image.section_at(module->entry_);
    // A zero entry point, or one in a section that is not executable, refuses the module, naming
    // the section when there is one.
    if (module->entry_ == 0 || !entry_section || !entry_section->executable()) {
      fail("entry point " + modfile::hex(module->entry_) + " lies outside the module's code" +
           (entry_section ? " (in section " + entry_section->name + ")" : ""));
    }

    // Without relocations the image works only at its preferred base.
    const std::vector<uint32_t> relocations = image.relocations();
    const auto [relocation_table, relocation_size] = image.directory(modfile::PeImage::kRelocationDirectory);
    // Relocatable only when the stripped flag is clear and the relocation directory has both an
    // address and a size.
    const bool relocatable = !image.relocations_stripped() && relocation_table != 0 && relocation_size != 0;
    void* wanted = relocatable ? nullptr : reinterpret_cast<void*>(uintptr_t(image.image_base()));
    // An image that cannot move asks for its preferred base as a hint only; the mapping is
    // anonymous, so section bytes past a section's file data start as zeros.
    void* mapping = mmap(wanted, image_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) fail("cannot map " + std::to_string(image_size) + " bytes");
    // base_ and size_ are set before the base check so that any refusal from here on still unmaps
    // the memory through the destructor.
    module->base_ = static_cast<uint8_t*>(mapping);
    module->size_ = image_size;
    if (!relocatable && mapping != wanted) {
      fail("has no relocations, and its preferred base " + modfile::hex(image.image_base()) + " is taken");
    }
    uint8_t* base = module->base_;

    // Every RVA below lies in the image: the reader checked each section
    // against the image size, and each table entry against its section.
    const size_t header_bytes = std::min<uint64_t>(image.header_size(), bytes.size());
    // The file may be shorter than the declared header size; only the bytes present are copied.
    std::memcpy(base, bytes.data(), header_bytes);
    for (const modfile::PeSection& s : image.sections()) {
      std::memcpy(base + s.virtual_address, bytes.data() + s.raw_offset, s.file_bytes());
      module->sections_.push_back({reinterpret_cast<uintptr_t>(base + s.virtual_address),
                                   reinterpret_cast<uintptr_t>(base + s.virtual_address + s.memory_size()), s.executable(), s.writable()});
    }

    // Base relocations: the image may not sit at its preferred address.
    const uint32_t delta = reinterpret_cast<uint32_t>(base) - image.image_base();  // modulo 2^32, as the addresses are
    // Each relocation adds delta to a 32-bit word, copied with memcpy since targets may be
    // unaligned. With preferred base 0x10000000 mapped at 0x0F000000, delta is 0xFF000000 and the
    // sum wraps, so a stored 0x10001234 becomes 0x0F001234.
    if (relocatable && delta != 0) {
      for (const uint32_t target : relocations) {
        uint32_t value;
        std::memcpy(&value, base + target, 4);
        value += delta;
        std::memcpy(base + target, &value, 4);
      }
    }

    // Imports: each named function from the stand-ins, or the module is refused.
    for (const modfile::Import& import : image.imports()) {
      for (size_t i = 0; i < import.functions.size(); ++i) {
        const std::string& function = import.functions[i];
        if (function.starts_with('#')) fail("imports by ordinal from " + import.dll + ", which this host does not provide");
        void* address = stand_in(import.dll, function);
        if (!address) fail("imports " + function + " from " + import.dll + ", which this host does not provide");
        // Entry i of the import address table is the 4-byte slot at address_table + 4*i, computed
        // in 64 bits and required to lie in a section before it is written.
        const uint64_t slot = uint64_t(import.address_table) + 4 * uint64_t(i);
        if (import.address_table == 0 || !image.section_at(slot, 4)) {
          fail("import address table of " + import.dll + " lies outside the module's sections (RVA " + modfile::hex(slot) + ")");
        }
        const uint32_t value = reinterpret_cast<uint32_t>(address);
        std::memcpy(base + slot, &value, 4);
      }
    }

    // Exports, by name; the reader bounded their ordinals by the address table.
    for (const modfile::PeExport& e : image.exports()) {
      // Each export must land in a section; find_export later answers base plus its RVA.
      if (!image.section_at(e.rva)) fail("export " + e.name + " points outside the module's sections (RVA " + modfile::hex(e.rva) + ")");
      module->exports_.emplace_back(e.name, e.rva);
    }

    // Each page as its sections' characteristics say, the headers read-only.
    if (mprotect(base, image_size, PROT_READ) != 0) fail("cannot protect the image");
    for (const modfile::PeSection& s : image.sections()) {
      const uint64_t first = uint64_t(s.virtual_address) & ~uint64_t(kPage - 1);
      // The section's pages rounded out to whole pages, capped at the image size.
      const uint64_t last = std::min<uint64_t>((uint64_t(s.virtual_address) + s.memory_size() + kPage - 1) & ~uint64_t(kPage - 1), image_size);
      // A page shared with a neighbouring section keeps that section's rights too.
      int protection = unix_protection(s.characteristics);
      // With a code section ending at 0x1800 and a writable one starting there, page 0x1000-0x2000
      // gets read, write and execute.
      for (const modfile::PeSection& other : image.sections()) {
        if (&other != &s && other.virtual_address < last && uint64_t(other.virtual_address) + other.memory_size() > first) {
          protection |= unix_protection(other.characteristics);
        }
      }
      if (last > first && mprotect(base + first, last - first, protection) != 0) fail("cannot protect section " + s.name);
    }
    // Recorded with Windows protections, for VirtualProtect, VirtualQuery and the fault report.
    std::vector<MappedSection> mapped;
    for (const modfile::PeSection& s : image.sections()) {
      mapped.push_back({s.name, reinterpret_cast<uintptr_t>(base + s.virtual_address),
                        reinterpret_cast<uintptr_t>(base + s.virtual_address + s.memory_size()), windows_protection(s.characteristics)});
    }
    // Registered last; when all 32 slots are taken, the throw unmaps the image through the
    // destructor.
    register_image(path, base, image_size, mapped);
  } catch (const modfile::FormatError& e) {
    // Errors from the file reader are passed on with their message unchanged.
    throw LoadError(e.what());
  }

  return module;
}

// The thread block goes in first because entry point code finds its thread information through fs.
// A zero return from process attach refuses the module, and attached_ is set only after success,
// so detach runs only for an image that attached.
void PeModule::attach() {
  install_thread_block();
  install_fault_report();
  const auto entry = reinterpret_cast<EntryPoint>(base_ + entry_);
  if (into_module(call_site("entry point (process attach)"), [&] { return entry(base_, kProcessAttach, nullptr); }) == 0) {
    throw LoadError(path_ + ": the module's entry point refused to start");
  }
  attached_ = true;
}

PeModule::~PeModule() {
  if (attached_) {
    into_module(call_site("entry point (process detach)"),
                [&] { return reinterpret_cast<EntryPoint>(base_ + entry_)(base_, kProcessDetach, nullptr); });
  }
  unregister_image(base_);
  if (base_) munmap(base_, size_);
}

// Linear search; the first export with the name wins, and null means there is none.
void* PeModule::find_export(const std::string& name) const {
  for (const auto& [export_name, rva] : exports_) {
    if (export_name == name) return base_ + rva;
  }
  return nullptr;
}

}  // namespace host

#else

#include "loader/module_loader.h"

namespace host {
// Every Windows module is refused in this build, so no PeModule is made and the members below
// never see a real image.
std::unique_ptr<PeModule> PeModule::load(const std::string& path, std::span<const uint8_t>) {
  throw LoadError(path + ": a Windows module; this panelhost runs the native build of the modules");
}
PeModule::~PeModule() = default;
void PeModule::attach() {}
void* PeModule::find_export(const std::string&) const { return nullptr; }
uint64_t module_allocations() { return 0; }
}  // namespace host

#endif
