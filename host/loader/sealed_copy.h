// A module's bytes where nothing but this process can change them: the
// dynamic loader maps the module from there, so the code that runs is the
// code the host checked, whatever later happens to the file it was read from
// (another module copied over it, or junk, while it is loaded).
//
// The copy is a file of its own, readable and executable by this user only,
// in a folder made for it that only this user may enter, so that a debugger
// (which opens the path the dynamic loader reports, in its own process) reads
// the same bytes. It goes when the module is unloaded, or when a module's
// fatal signal ends the host. Where no folder of the system's allows running
// code from it, the copy is a sealed memory file instead, which a debugger
// cannot open (docs/debugging.md).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

class SealedCopy {
 public:
  // Throws LoadError naming `path` (the file the bytes came from).
  SealedCopy(std::span<const uint8_t> bytes, const std::string& path);
  ~SealedCopy();  // once the module is unloaded
  SealedCopy(const SealedCopy&) = delete;
  SealedCopy& operator=(const SealedCopy&) = delete;

  // The path the dynamic loader opens the copy by, which no other library
  // loaded in this process answers to.
  const std::string& loader_path() const { return loader_path_; }

 private:
  void make_in_folder(std::span<const uint8_t> bytes, const std::string& path, const std::string& parent);
  void make_in_memory(std::span<const uint8_t> bytes, const std::string& path);

  std::string folder_;            // the private folder, when the copy is a file in one
  std::vector<int> descriptors_;  // a memory copy's first, then any taken to find a free path
  std::string loader_path_;
};

// Removes every private copy still there; async-signal-safe, for a host that
// ends without unloading its modules.
void remove_private_copies();

}  // namespace host
