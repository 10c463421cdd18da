// Files the host writes (pictures, panel files): written beside their final
// name and renamed into place once complete, so that a write that fails half
// way (disk full, size limit, a signal) leaves the previous file untouched.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace host {

// Why `path` cannot be written as a new or replaced file (its folder is
// missing or not a folder, or the path is a folder), or nothing; the reason
// does not repeat the path.
std::optional<std::string> output_path_problem(const std::string& path);

// The same, and that the name ends in .png: the only picture format we write.
std::optional<std::string> picture_path_problem(const std::string& path);

class OutputFile {
 public:
  // Creates the temporary file, .NAME.panelhost-XXXXXX beside `path`, with
  // the permissions of the file it replaces (a new one: what the umask allows);
  // throws std::runtime_error naming `path`.
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once any write failed; why() then says what went wrong.
  bool write(const void* data, size_t size);
  std::string why() const;
  // Flushes, closes and renames the file into place; throws std::runtime_error
  // naming the path when anything failed, leaving the old file as it was.
  void commit();

 private:
  std::string path_, temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

// Writes `text` to `path` through an OutputFile.
void write_file(const std::string& path, const std::string& text);

// Removes the temporary files an OutputFile for `path` left behind when its
// process was killed; one that is being written is left alone.
void remove_abandoned_temporaries(const std::string& path);

// For tests: each write, sync, close and rename of an OutputFile is first
// shown to the hook, and fails with the errno value it returns (0: goes
// ahead). Set it while no file is being written; without one (the default) a
// step costs one load of a pointer.
enum class FileStep { Write, Sync, Close, Rename };
using FileStepHook = std::function<int(FileStep step, const std::string& path)>;
void set_file_step_hook(FileStepHook hook);

}  // namespace host
