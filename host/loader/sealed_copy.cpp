#include "loader/sealed_copy.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "loader/module_loader.h"

namespace host {

namespace {
constexpr size_t kMaxNameLength = 200;  // the kernel takes up to 249 bytes for a memory file's name
constexpr int kMaxPathTries = 16;
}  // namespace

SealedCopy::SealedCopy(std::span<const uint8_t> bytes, const std::string& path) {
  auto fail = [&](const std::string& what) { throw LoadError(path + ": cannot make the private copy it is loaded from: " + what + ": " + std::strerror(errno)); };
  // Named after the file, so that the process's maps say which module lies where.
  const std::string name = path.substr(path.find_last_of('/') + 1).substr(0, kMaxNameLength);
  const int copy = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (copy < 0) fail("memfd_create");
  descriptors_.push_back(copy);
  try {
    for (size_t written = 0; written < bytes.size();) {
      const ssize_t wrote = ::write(copy, bytes.data() + written, bytes.size() - written);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) fail("write");
      written += size_t(wrote);
    }
    if (fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) fail("seal");

    // The dynamic loader hands back the library already loaded under a path
    // instead of opening it again: should a module closed earlier by this
    // number have stayed resident, another descriptor of the copy gives
    // another path.
    for (int tries = 0;; ++tries) {
      loader_path_ = "/proc/self/fd/" + std::to_string(descriptors_.back());
      void* resident = dlopen(loader_path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
      if (!resident) break;
      dlclose(resident);
      if (tries == kMaxPathTries) throw LoadError(path + ": no free path to load its private copy by");
      const int other = fcntl(copy, F_DUPFD_CLOEXEC, 0);
      if (other < 0) fail("dup");
      descriptors_.push_back(other);
    }
  } catch (...) {
    for (int descriptor : descriptors_) ::close(descriptor);
    throw;
  }
}

SealedCopy::~SealedCopy() {
  for (int descriptor : descriptors_) ::close(descriptor);
}

}  // namespace host
