// The files a live panel is made from, looked at now and then: the panel
// file, its window backgrounds, the aircraft.cfg and the module files. A file
// counts as changed once it differs from how it was when it was read and has
// then stayed the same over two looks in a row, so one still being written is
// not read half done. Files the panel names but that are not there (or did
// not load) are watched too: putting a good one in place loads it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "panel/panel_config.h"

namespace host::serve {

// What the file system says about a path, without opening it: a FIFO or a
// device is seen here before anything reads it.
struct FileStamp {
  bool exists = false;
  uint32_t type = 0;  // st_mode's file type bits
  int64_t modified_ns = 0, changed_ns = 0;
  uint64_t size = 0, inode = 0, device = 0;
  bool operator==(const FileStamp&) const = default;

  bool regular() const;
  std::string kind() const;  // "a FIFO", "a folder", ...

  static FileStamp of(const std::string& path);  // following symbolic links
};

enum class FileKind { Panel, Background, Aircraft, Module };

struct WatchedFile {
  FileKind kind;
  std::string path;          // the file as found; empty while none is
  std::string folder, name;  // looked for there as Windows finds files while it is not found; empty folder: never
  FileStamp read;            // taken before the file was last read
  std::string seen_path;     // at the last look
  FileStamp seen;
};

struct FileChanges {
  bool panel = false, backgrounds = false, aircraft = false, modules = false;
  bool any() const { return panel || backgrounds || aircraft || modules; }
};

// Looks at every file once and notes what it saw; says which kinds of file
// changed and have stayed as they are since the look before.
FileChanges look_at(std::vector<WatchedFile>& files);

// A file named by the panel, found and stamped now, before anything reads it.
WatchedFile watch_file(FileKind kind, const std::string& path);
WatchedFile watch_named_file(FileKind kind, const std::string& folder, const std::string& name);

// Every file `config` names, found as the session finds them (the module
// files in `gauges_dir`, the backgrounds beside the panel file, the aircraft
// given or the one beside the folder of `panel_named`, the panel file as
// named before its aliases, or when empty of the panel file), each stamped
// before it is read.
std::vector<WatchedFile> files_named_by(const PanelConfig& config, const std::string& gauges_dir,
                                        const std::string& aircraft, const std::string& panel_named = {});

// Throws PanelError naming the first file of `kind` that exists but is not a
// regular file: reading it could block or never end.
void refuse_irregular(const std::vector<WatchedFile>& files, FileKind kind);

// "PATH: a FIFO, not a regular file; ..." for a file that exists but is not
// one: reading it could block or never end. Empty for a regular or missing file.
std::string not_regular(const std::string& path, const FileStamp& stamp);

// The files a live panel was loaded from, with what the last look saw. A
// look is made on a copy, outside the panel's lock, and kept only when no
// load came in between.
class LoadedFiles {
 public:
  struct Look {
    std::vector<WatchedFile> files;
    uint64_t generation = 0;
  };
  Look copy() const { return {files_, generation_}; }
  // False when a load came in between: the next look starts from that one.
  bool keep(Look look);

  // The panel file's stamp, taken before the read the next load is made from.
  void panel_to_be_read(const FileStamp& stamp) { panel_read_stamp_ = stamp; }
  // The panel file as it stands is taken as seen and read, with no load: the
  // same bytes again, or a file that could not be read (looked at again
  // with its next change).
  void panel_seen(const FileStamp& stamp);
  // After a load: the files `named` (stamped before the load read them), and
  // those the load `found` besides (a window's night picture, a module under
  // another name), stamped here unless named. A file this load did not read
  // keeps the stamp of the read it was last made from, so a change not yet
  // loaded still shows.
  void loaded(std::vector<WatchedFile> named, const std::vector<std::pair<FileKind, std::string>>& found,
              bool modules_read, bool aircraft_read, const std::vector<std::string>& modules_before);

 private:
  std::vector<WatchedFile> files_;
  uint64_t generation_ = 0;                    // grows with every new list
  std::optional<FileStamp> panel_read_stamp_;  // see panel_to_be_read()
};

}  // namespace host::serve
