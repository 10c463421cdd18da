/*
 * Reads a whole file into a string under a byte bound. It opens without waiting when only regular
 * files are accepted, and rejects folders and other kinds by their fstat mode. A regular file
 * whose stated size passes the bound is refused at once; anything else is read in 64 KiB chunks
 * until end of file or one byte past the bound. Descriptor closes the descriptor on every exit,
 * each throw included.
 */
#include "util/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/printable.h"

namespace host {

namespace {
// Owns one descriptor and closes it when it leaves scope; the negative value of a failed open is
// never closed, and copying is deleted so that the close happens once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The reason given in the error, chosen by the kind fstat reports; character and block devices
// share one wording.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

}  // namespace

std::string read_bounded_file(const std::string& path, size_t limit, std::string_view kind, FileKinds accepted) {
  auto too_large = [&] {
    // A bound that is a whole number of MiB is shown in MB: 8 << 20 gives "8 MB", while 1000 gives
    // "1000 bytes".
    const std::string bound = limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
    return FileReadError(path + ": larger than " + std::string(kind) + " may be (at most " + bound + ")");
  };
  // open() takes a C string, so a NUL would quietly shorten the path to another name; the path is
  // made printable for the message.
  if (path.find('\0') != std::string::npos) throw FileReadError(printable(path) + ": cannot open: the name holds a NUL byte");
  // Without O_NONBLOCK, opening a named pipe waits until something opens it
  // for writing: right for a script piped in, wrong for anything else.
  const int no_wait = accepted == FileKinds::RegularOnly ? O_NONBLOCK : 0;
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | no_wait));
  if (file.get() < 0) throw FileReadError(path + ": cannot open: " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileReadError(path + ": cannot read: " + std::strerror(errno));
  // Folders are refused even when any readable kind is accepted.
  if (S_ISDIR(status.st_mode) || (accepted == FileKinds::RegularOnly && !S_ISREG(status.st_mode))) {
    throw FileReadError(path + ": cannot open: " + kind_of(status.st_mode));
  }
  // A regular file says its size up front; anything else is read up to the bound.
  if (S_ISREG(status.st_mode) && uint64_t(status.st_size) > limit) throw too_large();

  std::string text;
  char buffer[65536];
  while (true) {
    // Asks for at most one byte past the bound: with limit 10 and 10 bytes held, wanted is 1, so a
    // file of exactly the limit ends at end of file, while an eleventh byte throws.
    const size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
    const ssize_t got = ::read(file.get(), buffer, wanted);
    // A read interrupted by a signal before any data arrives is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileReadError(path + ": cannot read: " + std::strerror(errno));
    if (got == 0) return text;
    text.append(buffer, size_t(got));
    if (text.size() > limit) throw too_large();
  }
}

}  // namespace host
