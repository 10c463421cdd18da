// Loads a shipped 32-bit Windows module into this 32-bit Linux process: maps
// its sections with the rights their characteristics give (a fault in them
// ends the host with a message naming the module and the address), applies
// its relocations, resolves its imports against
// stand-ins written for exactly what the modules import, gives the thread a
// thread information block, and calls its entry point.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "loader/crash_report.h"

namespace host {

class PeModule {
 public:
  struct Section {
    uintptr_t begin, end;
    bool executable, writable;
  };

  // Maps the image read from `bytes` (the file at `path`) with each section's
  // rights, relocated and its imports resolved; no module code runs yet.
  // Throws LoadError naming the file and the cause.
  static std::unique_ptr<PeModule> load(const std::string& path, std::span<const uint8_t> bytes);
  // Calls the entry point: once the host has checked the module's records.
  void attach();
  ~PeModule();  // tells the module it is detached, if it was attached, then unmaps it
  PeModule(const PeModule&) = delete;
  PeModule& operator=(const PeModule&) = delete;

  void* find_export(const std::string& name) const;  // null when absent
  const std::vector<Section>& sections() const { return sections_; }
  // Where the image starts: an address less this is a relative virtual address.
  uintptr_t base() const { return reinterpret_cast<uintptr_t>(base_); }

 private:
  PeModule() = default;
  ModuleCallSite call_site(const char* routine) const {
    return {file_name_.c_str(), base(), base() + size_, nullptr, routine, -1};
  }
  std::string path_;
  std::string file_name_;  // MODULE.gau
  uint8_t* base_ = nullptr;
  size_t size_ = 0;
  uint32_t entry_ = 0;
  bool attached_ = false;
  std::vector<std::pair<std::string, uint32_t>> exports_;
  std::vector<Section> sections_;
};

// How many times the modules have called an allocator stand-in.
uint64_t module_allocations();

}  // namespace host
