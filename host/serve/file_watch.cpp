/*
 * Notices when the files a panel was loaded from change on disk. FileStamp records a file's type,
 * times, size, inode and device from stat; look_at compares each watched file's current stamp with
 * its stamp as read and as last seen, and reports the file's kind only when it differs from what
 * was read yet held still since the previous look. files_named_by builds the watch list from a
 * panel config, and LoadedFiles keeps it, carrying over stamps of files a load did not reread and
 * counting generations so that a look taken before a load is dropped after it.
 */
#include "file_watch.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "panel/windows_path.h"

namespace host::serve {

FileStamp FileStamp::of(const std::string& path) {
  struct stat status {};
  // An empty path or a failed stat gives a default stamp instead of an error, which regular() and
  // not_regular() treat as no file.
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return {};
  FileStamp stamp;
  stamp.exists = true;
  stamp.type = uint32_t(status.st_mode & S_IFMT);
  // Times become nanoseconds: 12 s and 500 ns give 12'000'000'500; inode and device are kept too,
  // so a file replaced at the same path can differ even with equal times and size.
  stamp.modified_ns = int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  stamp.changed_ns = int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  stamp.size = uint64_t(status.st_size);
  stamp.inode = uint64_t(status.st_ino);
  stamp.device = uint64_t(status.st_dev);
  return stamp;
}

bool FileStamp::regular() const { return exists && type == S_IFREG; }

// stat follows symbolic links, so a link shows as the kind of its target; character and block
// devices share one wording.
std::string FileStamp::kind() const {
  switch (type) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    default: return "not a file";
  }
}

namespace {

// Where the file is now: found anew while it was not found before.
std::string path_now(const WatchedFile& file) {
  // A file with a known path keeps it; one named in a folder and not yet found is searched for
  // again at each look, so a file created later starts being watched.
  if (!file.path.empty() || file.folder.empty()) return file.path;
  return find_as_windows_does(file.folder, file.name).value_or("");
}

void note(FileChanges& changes, FileKind kind) {
  switch (kind) {
    case FileKind::Panel: changes.panel = true; break;
    case FileKind::Background: changes.backgrounds = true; break;
    case FileKind::Aircraft: changes.aircraft = true; break;
    case FileKind::Module: changes.modules = true; break;
  }
}

}  // namespace

FileChanges look_at(std::vector<WatchedFile>& files) {
  FileChanges changes;
  for (WatchedFile& file : files) {
    const std::string path = path_now(file);
    const FileStamp stamp = FileStamp::of(path);
    // A change is reported only once it holds still: edited before look 1, the file differs from
    // both read and seen, so it is only remembered; at look 2 it equals seen but not read and is
    // reported, and again at every look until a load updates read.
    const bool as_read = path == file.path && stamp == file.read;
    const bool as_seen = path == file.seen_path && stamp == file.seen;
    file.seen_path = path;
    file.seen = stamp;
    if (!as_read && as_seen) note(changes, file.kind);
  }
  return changes;
}

WatchedFile watch_file(FileKind kind, const std::string& path) {
  // The read stamp is taken now and seen starts equal to it, so a file left alone is never
  // reported.
  WatchedFile file{kind, path, {}, {}, FileStamp::of(path), path, {}};
  file.seen = file.read;
  return file;
}

WatchedFile watch_named_file(FileKind kind, const std::string& folder, const std::string& name) {
  // When the name is not found, path is empty while folder and name are kept for path_now to
  // retry.
  WatchedFile file = watch_file(kind, find_as_windows_does(folder, name).value_or(""));
  file.folder = folder;
  file.name = name;
  return file;
}

std::vector<WatchedFile> files_named_by(const PanelConfig& config, const std::string& gauges_dir,
                                        const std::string& aircraft, const std::string& panel_named) {
  namespace fs = std::filesystem;
  std::vector<WatchedFile> files;
  files.push_back(watch_file(FileKind::Panel, config.path));
  const fs::path panel_folder = fs::path(config.path).parent_path();
  // A set, so each module is watched once however many gauges use it.
  std::set<std::string> modules;
  for (const auto* sections : {&config.windows, &config.vcockpits}) {
    for (const PanelWindow& window : *sections) {
      if (!window.background.empty()) {
        files.push_back(watch_named_file(FileKind::Background, panel_folder.string(), window.background));
      }
      for (const GaugePlacement& gauge : window.gauges) modules.insert(gauge.module);
    }
  }
  if (!aircraft.empty()) {
    files.push_back(watch_file(FileKind::Aircraft, aircraft));
  } else {
    const fs::path named_folder = panel_named.empty() ? panel_folder : fs::path(panel_named).parent_path();
    // aircraft.cfg is looked for one folder above the panel's, or above panel_named's folder when
    // that is given: for "a/panel/panel.cfg" the folder is "a/panel/..", and a bare file name
    // gives "..".
    const fs::path folder = named_folder.empty() ? fs::path("..") : named_folder / "..";
    files.push_back(watch_named_file(FileKind::Aircraft, folder.string(), "aircraft.cfg"));
  }
  for (const std::string& module : modules) {
    // Names the host refuses to look up are never loaded, so never watched.
    if (module.empty() || module.find('\0') != std::string::npos || module.find("..") != std::string::npos) continue;
    files.push_back(watch_named_file(FileKind::Module, gauges_dir, module + ".gau"));
  }
  return files;
}

void refuse_irregular(const std::vector<WatchedFile>& files, FileKind kind) {
  for (const WatchedFile& file : files) {
    if (file.kind != kind) continue;
    // Throws for the first file of this kind that exists but is not regular, judged by its stamp
    // as read.
    if (const std::string refused = not_regular(file.path, file.read); !refused.empty()) throw PanelError(refused);
  }
}

std::string not_regular(const std::string& path, const FileStamp& stamp) {
  // A missing file is not refused here; only one that exists as something other than a regular
  // file.
  if (!stamp.exists || stamp.regular()) return {};
  return path + ": " + stamp.kind() + ", not a regular file; it is not read";
}

bool LoadedFiles::keep(Look look) {
  // A look built from an older generation is dropped, since loaded() has replaced the list since
  // then.
  if (look.generation != generation_) return false;
  files_ = std::move(look.files);
  return true;
}

void LoadedFiles::panel_seen(const FileStamp& stamp) {
  for (WatchedFile& file : files_) {
    // Setting both read and seen keeps look_at from reporting this stamp, and any pending read
    // stamp is cleared.
    if (file.kind == FileKind::Panel) file.read = file.seen = stamp;
  }
  panel_read_stamp_.reset();
}

void LoadedFiles::loaded(std::vector<WatchedFile> named, const std::vector<std::pair<FileKind, std::string>>& found,
                         bool modules_read, bool aircraft_read, const std::vector<std::string>& modules_before) {
  const auto earlier = [this](const WatchedFile& file) -> const WatchedFile* {
    for (const WatchedFile& old : files_) {
      if (old.kind == file.kind && old.path == file.path && old.name == file.name) return &old;
    }
    return nullptr;
  };
  for (WatchedFile& file : named) {
    bool read = true;
    if (file.kind == FileKind::Panel) {
      // The panel counts as read only when a read stamp was stored beforehand; otherwise its
      // earlier stamps carry over.
      read = panel_read_stamp_.has_value();
      if (read) file.read = file.seen = *panel_read_stamp_;
    } else if (file.kind == FileKind::Aircraft) {
      read = aircraft_read;
    } else if (file.kind == FileKind::Module) {
      // A module counts as read when modules were reread, or when its path was not among the
      // modules before this load.
      read = modules_read || std::find(modules_before.begin(), modules_before.end(), file.path) == modules_before.end();
    }
    // Files this load did not read keep their earlier read and seen stamps, so a change made
    // before the load is still reported.
    if (const WatchedFile* old = read ? nullptr : earlier(file)) {
      file.read = old->read;
      file.seen = old->seen;
      file.seen_path = old->seen_path;
    }
  }
  for (const auto& [kind, path] : found) {
    // Files found during the load that the list does not already name are added with stamps taken
    // now.
    if (std::none_of(named.begin(), named.end(), [&](const WatchedFile& n) { return n.path == path; })) {
      named.push_back(watch_file(kind, path));
    }
  }
  panel_read_stamp_.reset();
  files_ = std::move(named);
  // The new generation makes keep() refuse any look begun before this load.
  ++generation_;
}

}  // namespace host::serve
