// Whole text files that someone else wrote (panel files, scripts), read with a
// size bound that holds for whatever the path names: a regular file, a device
// such as /dev/zero, or a pipe.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a path may name. A named pipe opened for reading waits for a writer,
// and one read waits for its data: for files that the host reads again and
// again (panel, aircraft, backgrounds) only a regular file will do.
enum class FileKinds { RegularOnly, AnyReadable };

// The whole file, or FileReadError "PATH: cannot open: REASON" (missing,
// unreadable, a folder, not a regular file when only those are accepted),
// "PATH: cannot read: REASON", or "PATH: larger than KIND may be (at most
// LIMIT)" once more than `limit` bytes arrive. Opening never waits.
// Never holds more than `limit` + 1 bytes of it.
std::string read_bounded_file(const std::string& path, size_t limit, std::string_view kind,
                              FileKinds accepted = FileKinds::RegularOnly);

}  // namespace host
