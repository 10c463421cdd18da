/*
 * Writes files atomically. OutputFile creates a fresh temporary beside the target and locks it,
 * write appends to it and keeps the first errno, and commit syncs, closes and renames it over the
 * target, so readers see either the old file or the whole new one. Without a commit the destructor
 * removes the temporary. remove_abandoned_temporaries deletes leftover temporaries whose lock is
 * free, and a test hook can make any step fail with a chosen errno.
 */
#include "util/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

namespace host {

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A file at the root has the folder "/", and a bare name has the current folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ends_with_ignoring_case(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    // Only the text is lowered, so `end` must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  }
  return true;
}

constexpr std::string_view kTemporaryMark = ".panelhost-";
constexpr size_t kTemporarySuffix = 6;

// .NAME.panelhost- : what the temporary files for `path` start with, in its folder.
std::string temporary_prefix(const std::string& path) {
  // For "out/a.png" this gives ".a.png.panelhost-"; with no slash, npos + 1 wraps to 0 and the
  // whole path is taken.
  return "." + path.substr(path.find_last_of('/') + 1) + std::string(kTemporaryMark);
}

std::string random_suffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(kTemporarySuffix, ' ');
  // Takes the value modulo 36 over the 36 letters and digits; the - 1 leaves out the closing NUL.
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// Read on every step, so an atomic pointer lets the hook be replaced without a lock.
std::atomic<const FileStepHook*> step_hook{nullptr};

// The errno value a test makes this step fail with, or 0.
int injected_failure(FileStep step, const std::string& path) {
  const FileStepHook* hook = step_hook.load(std::memory_order_acquire);
  return hook ? (*hook)(step, path) : 0;
}

}  // namespace

std::optional<std::string> output_path_problem(const std::string& path) {
  if (path.empty()) return "no file name given";
  if (path.back() == '/') return "that names a folder, not a file";
  std::error_code error;
  const std::string folder = folder_of(path);
  const auto folder_status = std::filesystem::status(folder, error);
  // A status that could not be read counts as missing, because exists is false for it.
  if (!std::filesystem::exists(folder_status)) return "the folder " + folder + " does not exist";
  if (!std::filesystem::is_directory(folder_status)) return folder + " is not a folder";
  if (std::filesystem::is_directory(std::filesystem::status(path, error))) return "that is a folder";
  return std::nullopt;
}

std::optional<std::string> picture_path_problem(const std::string& path) {
  if (!ends_with_ignoring_case(path, ".png")) {
    return "pictures are written as PNG only, to a file named .png";
  }
  return output_path_problem(path);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (auto problem = output_path_problem(path_)) throw std::runtime_error(path_ + ": cannot write: " + *problem);
  const std::string start = folder_of(path_) + "/" + temporary_prefix(path_);
  // A name of our own, made new: mode 0666 less the caller's umask, as any new file gets.
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temporary_ = start + random_suffix();
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  // errno still holds the failure of the last open.
  if (fd_ < 0) throw std::runtime_error(path_ + ": cannot write: " + std::strerror(errno));
  // Held while it is written, so that remove_abandoned_temporaries() passes it by.
  flock(fd_, LOCK_EX | LOCK_NB);
  // A replaced file keeps its permissions.
  struct stat existing;
  // Only the permission bits are copied; when no target exists, the mode stays what the umask
  // allows.
  if (stat(path_.c_str(), &existing) == 0) fchmod(fd_, existing.st_mode & 07777);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  // Without a commit, including a commit that threw, the temporary is removed and the target stays
  // as it was.
  if (!committed_) unlink(temporary_.c_str());
}

bool OutputFile::write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (error_ == 0 && size > 0) {
    // The first failure sticks, so every later write returns false at once.
    if ((error_ = injected_failure(FileStep::Write, path_)) != 0) break;
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes is taken as a full disk, so the loop cannot spin.
      error_ = written < 0 ? errno : ENOSPC;
      break;
    }
    bytes += written;
    size -= size_t(written);
  }
  return error_ == 0;
}

std::string OutputFile::why() const { return error_ ? std::strerror(error_) : "no error"; }

void OutputFile::commit() {
  if (error_ == 0) error_ = injected_failure(FileStep::Sync, path_);
  // An fsync that fails with EINVAL, for a file that cannot be synced, is not counted as an error.
  if (error_ == 0 && fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
  const int closing = injected_failure(FileStep::Close, path_);
  // The close always happens. An earlier error takes precedence over a close failure, and an
  // injected close failure counts only when the real close succeeded.
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
  if (error_ == 0) error_ = closing;
  // Marked closed so that the destructor does not close it again.
  fd_ = -1;
  if (error_ == 0) error_ = injected_failure(FileStep::Rename, path_);
  if (error_ == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
  // On failure committed_ stays false, and the destructor unlinks the temporary.
  if (error_ != 0) throw std::runtime_error(path_ + ": cannot write: " + why());
  committed_ = true;
}

void write_file(const std::string& path, const std::string& text) {
  OutputFile file(path);
  // The result of write is not checked here: a failed write leaves error_ set, and commit throws
  // for it.
  file.write(text.data(), text.size());
  file.commit();
}

void remove_abandoned_temporaries(const std::string& path) {
  const std::string folder = folder_of(path), prefix = temporary_prefix(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Only names of exactly the prefix plus six suffix characters match, which passes over the
    // target itself.
    if (name.size() != prefix.size() + kTemporarySuffix || !name.starts_with(prefix)) continue;
    const std::string temporary = folder + "/" + name;
    // O_NONBLOCK keeps a FIFO at that name from blocking the open; it is then passed over as not a
    // regular file.
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat status;
    // Unlocked: its writer is gone (a lock lasts as long as the process holding it).
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(temporary.c_str());
    close(fd);
  }
}

void set_file_step_hook(FileStepHook hook) {
  // Keeps the installed hook alive; the new one is published before the previous one is released.
  static std::unique_ptr<const FileStepHook> kept;
  std::unique_ptr<const FileStepHook> next = hook ? std::make_unique<const FileStepHook>(std::move(hook)) : nullptr;
  step_hook.store(next.get(), std::memory_order_release);
  kept = std::move(next);
}

}  // namespace host
