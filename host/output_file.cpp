/*
 * Writes output through a temporary file that mkstemp creates in the target's folder, and renames
 * it over the target on commit, after checking that the path can be written. The first write
 * failure is kept in error_ and stops every later write, so callers may check once at the end.
 * commit syncs, closes and renames only when nothing failed. The destructor removes the temporary
 * file unless a commit succeeded.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // A path without a slash lies in the current folder; "/name" lies in "/".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ends_with_ignoring_case(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    // end is compared as given, so it must be passed in lower case.
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  }
  return true;
}

// New files get the permissions the user's umask allows, as fopen would give.
mode_t new_file_mode() {
  // umask can only be read by setting it, so a new mask is set and the old one restored at once;
  // the result is computed on the first call and reused after that.
  static const mode_t mode = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

std::optional<std::string> output_path_problem(const std::string& path) {
  if (path.empty()) return "no file name given";
  if (path.back() == '/') return "that names a folder, not a file";
  std::error_code error;
  const std::string folder = folder_of(path);
  const auto folder_status = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(folder_status)) return "the folder " + folder + " does not exist";
  if (!std::filesystem::is_directory(folder_status)) return folder + " is not a folder";
  // For a path that does not exist yet, status reports no folder, so a new file passes.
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
  // After the last slash; npos + 1 is 0, so a bare name is taken whole. The hidden temporary file
  // sits in the target's own folder, so the rename at commit stays within one folder.
  const std::string name = path_.substr(path_.find_last_of('/') + 1);
  std::string pattern = folder_of(path_) + "/." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkstemp(buffer.data());
  if (fd_ < 0) throw std::runtime_error(path_ + ": cannot write: " + std::strerror(errno));
  temporary_ = buffer.data();
  struct stat existing;
  // A replaced file keeps its permission bits; a new file gets what the umask allows.
  fchmod(fd_, stat(path_.c_str(), &existing) == 0 ? existing.st_mode & 07777 : new_file_mode());
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temporary_.c_str());
}

bool OutputFile::write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (error_ == 0 && size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 without an error is recorded as ENOSPC, so the loop cannot spin.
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
  // EINVAL from fsync means the descriptor cannot be synced, and it is not taken as a failure.
  if (error_ == 0 && fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
  // Marked closed even when close failed, so the destructor never closes it a second time.
  fd_ = -1;
  if (error_ == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ != 0) throw std::runtime_error(path_ + ": cannot write: " + why());
  committed_ = true;
}

void write_file(const std::string& path, const std::string& text) {
  OutputFile file(path);
  file.write(text.data(), text.size());
  file.commit();
}

}  // namespace host
