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
#include "modfile/byte_reader.h"
#include "modfile/module_file.h"

#define WINAPI __attribute__((stdcall))

namespace host {

namespace {

uint64_t allocations = 0;

constexpr uint32_t kExecute = 0x20000000u, kRead = 0x40000000u, kWrite = 0x80000000u;
constexpr uintptr_t kPage = 4096;
constexpr uint16_t kMaxSections = 96;
constexpr uint32_t kMaxImportDlls = 64, kMaxImportsPerDll = 4096;
constexpr int kFaultStatus = 2;

int unix_protection(uint32_t characteristics) {
  return ((characteristics & kRead) ? PROT_READ : 0) | ((characteristics & kWrite) ? PROT_READ | PROT_WRITE : 0) |
         ((characteristics & kExecute) ? PROT_READ | PROT_EXEC : 0);
}
// PAGE_READONLY, PAGE_READWRITE, PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, or PAGE_NOACCESS.
uint32_t windows_protection(uint32_t characteristics) {
  const bool write = characteristics & kWrite, execute = characteristics & kExecute;
  if (!(characteristics & (kRead | kWrite | kExecute))) return 0x01;
  return execute ? (write ? 0x40 : 0x20) : (write ? 0x04 : 0x02);
}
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
  std::string_view name_view() const { return {name, std::strlen(name)}; }
  char name[9];
  uintptr_t begin, end;
  uint32_t protection;  // Windows page protection, as VirtualQuery reports it
  MappedSection() = default;
  MappedSection(const std::string& n, uintptr_t b, uintptr_t e, uint32_t p) : name{}, begin(b), end(e), protection(p) {
    std::strncpy(name, n.c_str(), sizeof name - 1);
  }
};
struct MappedImage {
  uintptr_t base = 0, end = 0;  // 0: a free slot
  char path[512] = {};
  size_t section_count = 0;
  MappedSection sections[kMaxSections];
};
MappedImage images[32];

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
void say_hex(uintptr_t value) {
  char text[2 + 2 * sizeof value + 1] = "0x";
  for (int i = 0; i < int(2 * sizeof value); ++i) text[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
  text[sizeof text - 1] = 0;
  say(text);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  const auto* registers = static_cast<const ucontext_t*>(context);
  const auto instruction = uintptr_t(registers->uc_mcontext.gregs[REG_EIP]);
  MappedImage* data_image = nullptr;
  const MappedSection* section = section_holding(address, &data_image);
  MappedImage* code_image = image_holding(instruction);
  if (!section && !code_image) {
    ::signal(signal, SIG_DFL);  // the host's own fault: it ends as usual when the instruction runs again
    return;
  }
  say("panelhost: ");
  say((data_image ? data_image : code_image)->path);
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
  _exit(kFaultStatus);
}

void install_fault_report() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
  installed = true;
}

// ---- kernel32 stand-ins: one thread, nothing to lock, nothing to load ----------
void WINAPI critical_section_noop(void*) {}
int WINAPI free_library(void*) { return 1; }
uint32_t WINAPI get_last_error() { return 0; }
void* WINAPI get_module_handle(const char*) { return nullptr; }
void* WINAPI get_proc_address(void*, const char*) { return nullptr; }
void* WINAPI load_library(const char*) { return nullptr; }
void WINAPI sleep_ms(uint32_t) {}
void* WINAPI tls_get_value(uint32_t) { return nullptr; }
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
  MappedSection* section = section_holding(reinterpret_cast<uintptr_t>(address));
  if (!section || !old || size == 0) return 0;
  const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(kPage - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(address) + size + kPage - 1) & ~uintptr_t(kPage - 1);
  if (mprotect(reinterpret_cast<void*>(first), last - first, unix_protection_of_windows(protection)) != 0) return 0;
  *old = section->protection;
  section->protection = protection;
  return 1;
}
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
void initterm(void (**begin)(), void (**end)()) {
  for (; begin < end; ++begin) {
    if (*begin) (*begin)();
  }
}
void lock_noop(int) {}
void abort_module() { std::abort(); }
void* calloc_counted(size_t n, size_t size) {
  ++allocations;
  return std::calloc(n, size);
}
void* realloc_counted(void* p, size_t size) {
  ++allocations;
  return std::realloc(p, size);
}
void free_module(void* p) { std::free(p); }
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
  static uint32_t block[1024];
  static bool installed = false;
  if (installed) return;
  block[0] = 0xFFFFFFFFu;  // no exception handler registered
  block[0x18 / 4] = reinterpret_cast<uint32_t>(block);
  user_desc descriptor{};
  descriptor.entry_number = 0;
  descriptor.base_addr = reinterpret_cast<uint32_t>(block);
  descriptor.limit = sizeof block - 1;
  descriptor.seg_32bit = 1;
  descriptor.contents = 0;  // data
  descriptor.useable = 1;
  if (syscall(SYS_modify_ldt, 1, &descriptor, sizeof descriptor) != 0) {
    throw LoadError("cannot give the thread an information block for Windows modules (modify_ldt failed)");
  }
  const uint16_t selector = (0 << 3) | 4 | 3;  // LDT entry 0, privilege 3
  asm volatile("movw %w0, %%fs" ::"q"(selector));
  installed = true;
}

using EntryPoint = int(WINAPI*)(void*, uint32_t, void*);
constexpr uint32_t kProcessAttach = 1, kProcessDetach = 0;
constexpr uint32_t kMaxImageSize = 64 << 20;

}  // namespace

uint64_t module_allocations() { return allocations; }

std::unique_ptr<PeModule> PeModule::load(const std::string& path) {
  std::vector<uint8_t> bytes;
  {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw LoadError(path + ": cannot read the module file");
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxImageSize) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
  }
  std::unique_ptr<PeModule> module(new PeModule);
  module->path_ = path;
  try {
    const modfile::ModuleFile info = modfile::parse_module_file(bytes, path);  // checks every header and directory against the file
    const modfile::ByteReader file(bytes, path);
    const uint32_t pe = file.u32(0x3C);
    const uint16_t section_count = file.u16(pe + 6);
    const bool relocations_stripped = (file.u16(pe + 22) & 0x0001) != 0;
    const uint32_t optional = pe + 24;
    const uint32_t table = optional + file.u16(pe + 20);
    const uint32_t image_base = file.u32(optional + 28);
    const uint32_t image_size = file.u32(optional + 56);
    const uint32_t header_size = file.u32(optional + 60);
    module->entry_ = file.u32(optional + 16);
    if (image_size == 0 || image_size > kMaxImageSize || header_size > image_size) {
      throw LoadError(path + ": image size " + std::to_string(image_size) + " is not plausible");
    }
    if (section_count > kMaxSections) throw LoadError(path + ": more than " + std::to_string(kMaxSections) + " sections");
    auto inside = [&](uint64_t rva, uint64_t length) { return rva <= image_size && length <= image_size - rva; };

    // Sections lie in the image in address order and never overlap: each byte
    // of the image has one source, and the tables read from it are the ones checked.
    struct Placed {
      std::string name;
      uint32_t rva, size, copied, raw_offset, flags;
    };
    std::vector<Placed> placed;
    for (uint32_t s = 0; s < section_count; ++s) {
      const uint32_t at = table + 40 * s;
      std::string name(reinterpret_cast<const char*>(file.slice(at, 8, "section name").data()), 8);
      name.resize(std::strlen(name.c_str()));
      const uint32_t virtual_size = file.u32(at + 8), rva = file.u32(at + 12), raw_size = file.u32(at + 16),
                     raw_offset = file.u32(at + 20), flags = file.u32(at + 36);
      const uint32_t copied = std::min(raw_size, virtual_size ? virtual_size : raw_size);
      const uint32_t size = std::max(virtual_size, copied);
      if (!inside(rva, size)) throw LoadError(path + ": section " + name + " lies outside the image");
      if (rva < header_size) throw LoadError(path + ": section " + name + " overlaps the headers");
      if (!placed.empty() && rva < placed.back().rva + placed.back().size) {
        throw LoadError(path + ": section " + name + " overlaps section " + placed.back().name);
      }
      placed.push_back({name, rva, size, copied, raw_offset, flags});
    }
    auto section_at = [&](uint32_t rva) -> const Placed* {
      for (const Placed& p : placed) {
        if (rva >= p.rva && rva - p.rva < p.size) return &p;
      }
      return nullptr;
    };
    const Placed* entry_section = section_at(module->entry_);
    if (module->entry_ == 0 || !entry_section || !(entry_section->flags & kExecute)) {
      throw LoadError(path + ": entry point " + modfile::hex(module->entry_) + " lies outside the module's code" +
                      (entry_section ? " (in section " + entry_section->name + ")" : ""));
    }

    // Without relocations the image works only at its preferred base.
    const uint32_t relocations = file.u32(optional + 96 + 5 * 8), relocations_size = file.u32(optional + 100 + 5 * 8);
    const bool relocatable = !relocations_stripped && relocations != 0 && relocations_size != 0;
    void* wanted = relocatable ? nullptr : reinterpret_cast<void*>(uintptr_t(image_base));
    void* mapping = mmap(wanted, image_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw LoadError(path + ": cannot map " + std::to_string(image_size) + " bytes");
    module->base_ = static_cast<uint8_t*>(mapping);
    module->size_ = image_size;
    if (!relocatable && mapping != wanted) {
      throw LoadError(path + ": has no relocations, and its preferred base " + modfile::hex(image_base) + " is taken");
    }
    uint8_t* base = module->base_;

    std::memcpy(base, file.slice(0, std::min<uint64_t>(header_size, bytes.size()), "headers").data(),
                std::min<uint64_t>(header_size, bytes.size()));
    for (const Placed& p : placed) {
      std::memcpy(base + p.rva, file.slice(p.raw_offset, p.copied, "section " + p.name + " data").data(), p.copied);
      module->sections_.push_back({reinterpret_cast<uintptr_t>(base + p.rva), reinterpret_cast<uintptr_t>(base + p.rva + p.size),
                                   (p.flags & kExecute) != 0, (p.flags & kWrite) != 0});
    }

    // Base relocations: the image may not sit at its preferred address.
    const uint32_t delta = reinterpret_cast<uint32_t>(base) - image_base;
    if (relocatable && delta != 0) {
      if (!inside(relocations, relocations_size)) throw LoadError(path + ": relocation table lies outside the image");
      for (uint32_t block = relocations; block + 8 <= relocations + relocations_size;) {
        uint32_t page, block_size;
        std::memcpy(&page, base + block, 4);
        std::memcpy(&block_size, base + block + 4, 4);
        if (block_size < 8 || block_size > relocations + relocations_size - block) throw LoadError(path + ": bad relocation block");
        for (uint32_t i = 8; i + 2 <= block_size; i += 2) {
          uint16_t entry;
          std::memcpy(&entry, base + block + i, 2);
          const uint32_t type = entry >> 12, target = page + (entry & 0xFFF);
          if (type == 0) continue;
          if (type != 3) throw LoadError(path + ": relocation of unknown type " + std::to_string(type));
          if (!inside(target, 4)) throw LoadError(path + ": a relocation points outside the image");
          uint32_t value;
          std::memcpy(&value, base + target, 4);
          value += delta;
          std::memcpy(base + target, &value, 4);
        }
        block += block_size;
      }
    }

    // Imports, read from the image itself: each named function from the
    // stand-ins, or the module is refused.
    auto word = [&](uint32_t rva, const char* what) {
      if (!inside(rva, 4)) throw LoadError(path + ": " + what + " lies outside the image");
      uint32_t value;
      std::memcpy(&value, base + rva, 4);
      return value;
    };
    auto text = [&](uint32_t rva, const char* what) {
      if (!inside(rva, 1)) throw LoadError(path + ": " + what + " lies outside the image");
      const void* end = std::memchr(base + rva, 0, std::min<uint32_t>(image_size - rva, 256));
      if (!end) throw LoadError(path + ": " + what + " is not a string inside the image");
      return std::string(reinterpret_cast<const char*>(base + rva), static_cast<const uint8_t*>(end) - (base + rva));
    };
    const uint32_t imports = file.u32(optional + 96 + 8);
    for (uint32_t d = 0; imports; ++d) {
      if (d > kMaxImportDlls) throw LoadError(path + ": import directory has no closing entry");
      const uint32_t descriptor = imports + 20 * d;
      if (!inside(descriptor, 20)) throw LoadError(path + ": import directory lies outside the image");
      const uint32_t lookup = word(descriptor, "import directory"), name = word(descriptor + 12, "import directory"),
                     thunks = word(descriptor + 16, "import directory");
      if (lookup == 0 && name == 0 && thunks == 0) break;
      const std::string dll = text(name, "an imported library's name");
      const uint32_t names = lookup ? lookup : thunks;
      for (uint32_t i = 0;; ++i) {
        if (i > kMaxImportsPerDll) throw LoadError(path + ": import table of " + dll + " has no closing entry");
        const uint32_t entry = word(names + 4 * i, "import lookup table");
        if (entry == 0) break;
        if (entry & 0x80000000u) throw LoadError(path + ": imports by ordinal from " + dll + ", which this host does not provide");
        const std::string function = text(entry + 2, "an imported function's name");
        void* address = stand_in(dll, function);
        if (!address) throw LoadError(path + ": imports " + function + " from " + dll + ", which this host does not provide");
        if (!inside(thunks + 4 * i, 4)) throw LoadError(path + ": import address table lies outside the image");
        const uint32_t value = reinterpret_cast<uint32_t>(address);
        std::memcpy(base + thunks + 4 * i, &value, 4);
      }
    }

    // Exports, by name.
    const uint32_t exports = file.u32(optional + 96);
    if (exports) {
      if (!inside(exports, 40)) throw LoadError(path + ": export directory lies outside the image");
      uint32_t count, functions, names, ordinals;
      std::memcpy(&count, base + exports + 24, 4);
      std::memcpy(&functions, base + exports + 28, 4);
      std::memcpy(&names, base + exports + 32, 4);
      std::memcpy(&ordinals, base + exports + 36, 4);
      for (uint32_t i = 0; i < count && i < info.exports.size(); ++i) {
        uint16_t ordinal;
        uint32_t rva;
        if (!inside(ordinals + 2 * i, 2)) throw LoadError(path + ": export table lies outside the image");
        std::memcpy(&ordinal, base + ordinals + 2 * i, 2);
        if (!inside(functions + 4 * ordinal, 4)) throw LoadError(path + ": export table lies outside the image");
        std::memcpy(&rva, base + functions + 4 * ordinal, 4);
        if (!inside(rva, 1)) throw LoadError(path + ": export " + info.exports[i] + " points outside the image");
        module->exports_.emplace_back(text(word(names + 4 * i, "export name table"), "an export's name"), rva);
      }
    }

    // Each page as its sections' characteristics say, the headers read-only.
    if (mprotect(base, image_size, PROT_READ) != 0) throw LoadError(path + ": cannot protect the image");
    for (const Placed& p : placed) {
      const uintptr_t first = (uintptr_t(p.rva)) & ~uintptr_t(kPage - 1);
      const uintptr_t last = (uintptr_t(p.rva) + p.size + kPage - 1) & ~uintptr_t(kPage - 1);
      // A page shared with the section before keeps that section's rights too.
      int protection = unix_protection(p.flags);
      for (const Placed& other : placed) {
        if (&other != &p && other.rva < last && other.rva + other.size > first) protection |= unix_protection(other.flags);
      }
      if (mprotect(base + first, std::min<uintptr_t>(last, image_size) - first, protection) != 0) {
        throw LoadError(path + ": cannot protect section " + p.name);
      }
    }
    std::vector<MappedSection> mapped;
    for (const Placed& p : placed) {
      mapped.push_back({p.name, reinterpret_cast<uintptr_t>(base + p.rva), reinterpret_cast<uintptr_t>(base + p.rva + p.size),
                        windows_protection(p.flags)});
    }
    register_image(path, base, image_size, mapped);
  } catch (const modfile::FormatError& e) {
    throw LoadError(e.what());
  }

  return module;
}

void PeModule::attach() {
  install_thread_block();
  install_fault_report();
  const auto entry = reinterpret_cast<EntryPoint>(base_ + entry_);
  if (into_module([&] { return entry(base_, kProcessAttach, nullptr); }) == 0) {
    throw LoadError(path_ + ": the module's entry point refused to start");
  }
  attached_ = true;
}

PeModule::~PeModule() {
  if (attached_) into_module([&] { return reinterpret_cast<EntryPoint>(base_ + entry_)(base_, kProcessDetach, nullptr); });
  unregister_image(base_);
  if (base_) munmap(base_, size_);
}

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
std::unique_ptr<PeModule> PeModule::load(const std::string& path) {
  throw LoadError(path + ": a Windows module; this panelhost runs the native build of the modules");
}
PeModule::~PeModule() = default;
void PeModule::attach() {}
void* PeModule::find_export(const std::string&) const { return nullptr; }
uint64_t module_allocations() { return 0; }
}  // namespace host

#endif
