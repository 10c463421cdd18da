// The page's edits of the panel file: the text as edited, the undo and redo
// history, saving, dropping the edits, and whether the file changed on disk
// meanwhile. It holds no lock of its own: the live panel calls it under its
// panel lock, and does the disk work between the calls with no lock held.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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
};

// A save being made: a copy of the document, written with no lock held.
struct SaveJob {
  PanelDocument document;
  bool keep_backup = false;
};

class DocumentEditor {
 public:
  explicit DocumentEditor(PanelDocument document);

  const std::string& path() const { return document_.path(); }
  const std::string& text() const { return text_; }  // as edited
  DocumentState state() const;

  // Each throws EditRefused and leaves the document as it was.
  void apply(const GaugeEdit& edit);
  void undo();
  void redo();

  // What a new look at the file on disk means for the page.
  enum class DiskChange {
    None,        // the bytes last loaded or saved
    UnderEdits,  // another program changed the file: kept, and the edits may not be saved over it
    Replaced,    // no edits were pending: the document is now the file as it is
  };
  DiskChange disk_read(PanelDocument fresh);

  // Drops the edits: the document is `fresh`, the file as it is now.
  void revert(PanelDocument fresh);

  // Nothing when there is nothing to save.
  std::optional<SaveJob> begin_save() const;
  // After job.document.save() succeeded: what was done, for the page.
  std::string finish_save(const SaveJob& job);

 private:
  void set_text(const std::string& text);

  PanelDocument document_;
  std::string text_;
  std::vector<std::string> undo_, redo_;  // earlier and undone texts of the document
  bool saved_once_ = false;
  bool changed_on_disk_ = false;
};

}  // namespace host::serve
