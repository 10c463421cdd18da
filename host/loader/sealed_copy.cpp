#include "loader/sealed_copy.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "loader/module_loader.h"

namespace host {

namespace {
constexpr size_t kMaxNameLength = 200;  // the kernel takes up to 249 bytes for a memory file's name
constexpr int kMaxPathTries = 16;

// The private copies, in fixed storage, so that a signal handler can remove
// them: a slot is the copy's path, then its folder's, each NUL-terminated.
constexpr size_t kSlots = 128, kSlotLength = 1024;
char copy_slots[kSlots][kSlotLength];
std::atomic<bool> slot_used[kSlots];
std::mutex slot_lock;  // between threads loading modules; the handler reads without it

bool remember(const std::string& file, const std::string& folder) {
  if (file.size() + folder.size() + 2 > kSlotLength) return false;
  const std::lock_guard lock(slot_lock);
  static const bool at_exit = std::atexit(remove_private_copies) == 0;  // a host that exits with modules loaded
  (void)at_exit;
  for (size_t i = 0; i < kSlots; ++i) {
    if (slot_used[i].load()) continue;
    std::memcpy(copy_slots[i], file.c_str(), file.size() + 1);
    std::memcpy(copy_slots[i] + file.size() + 1, folder.c_str(), folder.size() + 1);
    slot_used[i].store(true);
    return true;
  }
  return false;
}

void forget(const std::string& folder) {
  const std::lock_guard lock(slot_lock);
  for (size_t i = 0; i < kSlots; ++i) {
    if (slot_used[i].load() && folder == copy_slots[i] + std::strlen(copy_slots[i]) + 1) slot_used[i].store(false);
  }
}

// Folders a private copy may go in: the user's own first, then the system's.
// One on a file system mounted without the right to run code is passed over.
std::vector<std::string> parent_folders() {
  std::vector<std::string> parents;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (const char* value = std::getenv(variable); value && *value == '/') parents.emplace_back(value);
  }
  parents.emplace_back("/tmp");
  parents.emplace_back("/var/tmp");
  std::vector<std::string> usable;
  for (const std::string& parent : parents) {
    struct statvfs filesystem {};
    if (statvfs(parent.c_str(), &filesystem) == 0 && !(filesystem.f_flag & ST_NOEXEC)) usable.push_back(parent);
  }
  return usable;
}
}  // namespace

SealedCopy::SealedCopy(std::span<const uint8_t> bytes, const std::string& path) {
  for (const std::string& parent : parent_folders()) {
    try {
      make_in_folder(bytes, path, parent);
      return;
    } catch (const LoadError&) {
      // the next folder, or the memory copy
    }
  }
  make_in_memory(bytes, path);
}

void SealedCopy::make_in_folder(std::span<const uint8_t> bytes, const std::string& path, const std::string& parent) {
  auto fail = [&](const std::string& what) { throw LoadError(path + ": cannot make the private copy it is loaded from: " + what + ": " + std::strerror(errno)); };
  std::string folder = parent + (parent.ends_with('/') ? "" : "/") + "panelhost-XXXXXX";
  if (!mkdtemp(folder.data())) fail("mkdtemp in " + parent);  // mode 0700
  // Named as the module file, so that a debugger and the process's maps say which module lies where.
  const std::string file = folder + "/" + path.substr(path.find_last_of('/') + 1).substr(0, kMaxNameLength);
  if (!remember(file, folder)) {
    rmdir(folder.c_str());
    errno = ENOSPC;
    fail("too many modules loaded at once");
  }
  // Created for writing, as this one descriptor may be; the file itself is read and execute only.
  const int copy = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500);
  bool written = copy >= 0;
  for (size_t done = 0; written && done < bytes.size();) {
    const ssize_t wrote = ::write(copy, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += size_t(wrote);
  }
  const int saved = errno;
  if (copy >= 0 && ::close(copy) != 0) written = false;
  if (!written) {
    unlink(file.c_str());
    rmdir(folder.c_str());
    forget(folder);
    errno = saved;
    fail("write in " + parent);
  }
  folder_ = folder;
  loader_path_ = file;
}

void SealedCopy::make_in_memory(std::span<const uint8_t> bytes, const std::string& path) {
  auto fail = [&](const std::string& what) { throw LoadError(path + ": cannot make the private copy it is loaded from: " + what + ": " + std::strerror(errno)); };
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
    descriptors_.clear();
    throw;
  }
}

SealedCopy::~SealedCopy() {
  for (int descriptor : descriptors_) ::close(descriptor);
  if (folder_.empty()) return;
  unlink(loader_path_.c_str());
  rmdir(folder_.c_str());
  forget(folder_);
}

void remove_private_copies() {
  for (size_t i = 0; i < kSlots; ++i) {
    if (!slot_used[i].load()) continue;
    unlink(copy_slots[i]);
    rmdir(copy_slots[i] + std::strlen(copy_slots[i]) + 1);
  }
}

}  // namespace host
