// Files the host writes (pictures, panel files): written beside their final
// name and renamed into place once complete, so that a write that fails half
// way (disk full, size limit, a signal) leaves the previous file untouched.
#pragma once

#include <cstddef>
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
  // Creates the temporary file; throws std::runtime_error naming `path`.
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

}  // namespace host
