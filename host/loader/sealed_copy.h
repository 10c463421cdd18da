// A module's bytes in memory of this process that nothing can change: the
// dynamic loader maps the module from there, so the code that runs is the
// code the host checked, whatever later happens to the file it was read from
// (another module copied over it, or junk, while it is loaded).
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
  std::vector<int> descriptors_;  // the copy's first, then any taken to find a free path
  std::string loader_path_;
};

}  // namespace host
