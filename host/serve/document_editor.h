// The page's edits of the panel file: the text as edited, the undo and redo
// history, saving, dropping the edits, and whether the file changed on disk
// meanwhile. It holds no lock of its own: the live panel calls it under its
// panel lock, and does the disk work between the calls with no lock held.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "panel/panel_writer.h"

namespace host::serve {

// An edit of the panel file that was not made: the status to answer and why.
struct EditRefused {
  int status;
  std::string message;
};

struct DocumentState {
  bool modified = false;         // edits not saved yet
  bool changed_on_disk = false;  // while there are unsaved edits
  bool can_undo = false, can_redo = false;
  bool history_trimmed = false;  // the oldest edits can no longer be undone
};

// A save being made: a copy of the document, written with no lock held.
struct SaveJob {
  PanelDocument document;
  bool keep_backup = false;
  std::string backup;  // where the file as it was is kept, when this save kept it

  void run() { backup = document.save({.keep_backup = keep_backup}); }  // throws PanelError
};

class DocumentEditor {
 public:
  // What the undo and redo history may hold, all texts together: past it the
  // oldest are dropped. A panel file the reader takes still has eight steps.
  static constexpr size_t kHistoryBytes = 8 * kMaxPanelFileBytes;

  explicit DocumentEditor(PanelDocument document, size_t history_bytes = kHistoryBytes);

  const std::string& path() const { return document_.path(); }
  const std::string& text() const { return text_; }  // as edited
  DocumentState state() const;

  // Each throws EditRefused and leaves the document as it was.
  void apply(const GaugeEdit& edit);
  void undo();
  void redo();

  // What a new look at the file on disk means for the page. The file is
  // compared with its bytes as loaded or last saved, not with the edits.
  enum class DiskChange {
    None,        // the bytes last loaded or saved (a touch, or the page's own save)
    UnderEdits,  // another program changed the file: the edits stay, and may not be saved over it
    Replaced,    // no edits were pending: the document is now the file as it is
  };
  DiskChange disk_read(PanelDocument fresh);

  // Drops the edits: the document is `fresh`, the file as it is now, and the
  // history starts afresh (an undo could bring back what another program replaced).
  void revert(PanelDocument fresh);

  // Nothing when there is nothing to save.
  std::optional<SaveJob> begin_save() const;
  // After job.document.save() succeeded: what was done, for the page.
  std::string finish_save(const SaveJob& job);
  // After it was refused because the file changed on disk.
  void save_refused_as_changed() { changed_on_disk_ = true; }

 private:
  void set_text(const std::string& text);
  void push(std::deque<std::string>& history, std::string text);
  void pop(std::deque<std::string>& history);
  void step(std::deque<std::string>& from, std::deque<std::string>& to, const char* nothing);
  void start_history_afresh();

  PanelDocument document_;
  std::string text_;
  std::deque<std::string> undo_, redo_;  // earlier and undone texts of the document, the latest at the back
  size_t history_bytes_ = 0, most_history_bytes_;
  bool history_trimmed_ = false;
  bool saved_once_ = false;
  bool changed_on_disk_ = false;
};

}  // namespace host::serve
