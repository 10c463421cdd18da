// Writes panel files back as their authors wrote them. The file is held as
// lines with their own bytes and line ends; an edit changes only the gaugeNN=
// lines it names, and every other byte (comments, blank lines, spacing, key
// case, order, CRLF or LF, bytes that are not UTF-8, a missing last newline)
// goes back to disk untouched.
//
// Windows are found as the reader finds them: the first [WindowNN] header of
// that number in any case, its lines running to the next section header, and
// only while no lower window is missing. A gauge line is a key gaugeNN of that
// window; when a number appears twice the first line is the one the reader
// uses, so that is the line a set changes.
//
// Edits:
// - set: rewrites in gaugeNN's line only the fields that change, keeping its
//   key as written, the blanks around the value and around each field, the
//   module's own spelling (modules are found in any case) and a comment after
//   it; a window without that gauge gets a new line as for add.
// - add: the next number after the highest gauge number of the window, on a new
//   line after the window's last gauge line (after its last key line when it
//   has no gauges yet), in the style of that last gauge line.
// - remove: every gaugeNN line of the window (the repeats are dead lines the
//   reader skips, and would come alive once the first one is gone).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "panel/gauge_line.h"

namespace host {

struct GaugeEdit {
  enum class Kind { Set, Add, Remove };
  Kind kind = Kind::Set;
  int window = 0;  // NN of [WindowNN], or kVCockpitSurface + NN of [VCockpitNN]
  int number = 0;  // NN of gaugeNN; add picks the number itself
  GaugeLine gauge;  // for set and add
};

// What one edit did: the gauge number, and the line (1-based) that holds it
// once this edit is made or, for a removal, the line it had before (later
// edits of the same apply() may move it).
struct EditOutcome {
  GaugeEdit::Kind kind = GaugeEdit::Kind::Set;  // Add also for a set that had no line to replace
  int number = 0;
  int line = 0;
  std::string text;  // the line as written now, without its line end; empty for a removal
};

// A save refused because the file on disk is no longer the one loaded or last saved.
class PanelFileChanged : public PanelError {
 public:
  using PanelError::PanelError;
};

struct SaveOptions {
  // Before the first save of this document, keep the file as it was first
  // loaded as PATH.bak (replacing an older one).
  bool keep_backup = false;
};

class PanelDocument {
 public:
  // Throws PanelError("PATH: cannot open: ...") when the file cannot be read.
  static PanelDocument load(const std::string& path);
  // A document for `text` as if loaded from `path`.
  PanelDocument(std::string text, std::string path);

  const std::string& path() const { return path_; }
  std::string text() const;
  // Identifies the bytes on disk as loaded or last saved (64-bit hash and
  // length, in hex), so that a client can tell which version it edited.
  std::string fingerprint() const;
  bool modified() const { return text() != on_disk_; }
  // The bytes on disk as loaded or last saved.
  const std::string& on_disk() const { return on_disk_; }

  // Takes `text` as the document's lines (an earlier state of this document,
  // for undo and redo), keeping what it knows of the file on disk.
  void set_text(const std::string& text);

  // All edits or none: on a refusal (PanelEditError naming the file and the
  // window or line) the document is as it was.
  std::vector<EditOutcome> apply(std::span<const GaugeEdit> edits);

  // Writes the document atomically: a temporary file in the same folder, made
  // durable, then renamed over the file (through a symbolic link to its
  // target, the backup beside that). Refused with PanelError, and nothing
  // written, when the file is not a regular file, is read-only, or would be
  // larger than the reader takes; PanelFileChanged when the file on disk is
  // no longer the one loaded or last saved. Saves of one file by panelhost
  // processes and threads take turns, from that look at the file to the rename.
  // Returns the backup's path when this save kept one.
  std::string save(const SaveOptions& options = {});
  // Takes what `saved`, a copy of this document saved meanwhile, knows of the
  // file on disk: its text is what this document is now compared with.
  void record_save(const PanelDocument& saved);

 private:
  struct Line {
    std::string body;    // without the line end
    std::string ending;  // "\n", "\r\n", or "" for a last line without one
  };

  friend class PanelEditor;

  std::string path_;
  std::string original_;  // as first loaded, for the backup
  std::string on_disk_;   // as loaded or last saved
  std::vector<Line> lines_;
  bool backup_kept_ = false;
};

}  // namespace host
