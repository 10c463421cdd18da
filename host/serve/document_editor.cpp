#include "document_editor.h"

#include <span>
#include <utility>

namespace host::serve {

DocumentEditor::DocumentEditor(PanelDocument document) : document_(std::move(document)), text_(document_.text()) {}

DocumentState DocumentEditor::state() const {
  return {document_.modified(), changed_on_disk_, !undo_.empty(), !redo_.empty()};
}

void DocumentEditor::set_text(const std::string& text) {
  document_.set_text(text);
  text_ = text;
}

void DocumentEditor::apply(const GaugeEdit& edit) {
  std::string before = text_;
  try {
    document_.apply(std::span(&edit, 1));
  } catch (const PanelError& e) {
    throw EditRefused{400, e.what()};
  }
  text_ = document_.text();
  undo_.push_back(std::move(before));
  redo_.clear();
}

void DocumentEditor::undo() {
  if (undo_.empty()) throw EditRefused{409, "nothing to undo"};
  redo_.push_back(text_);
  set_text(undo_.back());
  undo_.pop_back();
}

void DocumentEditor::redo() {
  if (redo_.empty()) throw EditRefused{409, "nothing to redo"};
  undo_.push_back(text_);
  set_text(redo_.back());
  redo_.pop_back();
}

DocumentEditor::DiskChange DocumentEditor::disk_read(PanelDocument fresh) {
  if (document_.modified()) {
    // The page's unsaved edits stay; saving them is refused until they are dropped.
    changed_on_disk_ = fresh.text() != text_;
    return DiskChange::UnderEdits;
  }
  if (fresh.text() == text_) return DiskChange::None;
  // Edited elsewhere: undoing would now undo that author's edit.
  document_ = std::move(fresh);
  text_ = document_.text();
  undo_.clear();
  redo_.clear();
  changed_on_disk_ = false;
  return DiskChange::Replaced;
}

void DocumentEditor::revert(PanelDocument fresh) {
  undo_.push_back(text_);
  redo_.clear();
  document_ = std::move(fresh);
  text_ = document_.text();
  changed_on_disk_ = false;
}

std::optional<SaveJob> DocumentEditor::begin_save() const {
  if (!document_.modified()) return std::nullopt;
  return SaveJob{document_, !saved_once_};
}

std::string DocumentEditor::finish_save(const SaveJob& job) {
  document_.record_save(job.document);
  const std::string& path = document_.path();
  std::string done = "saved " + path + (saved_once_ ? "" : " (the file as it was kept as " + path + ".bak)");
  saved_once_ = true;
  changed_on_disk_ = false;
  return done;
}

}  // namespace host::serve
