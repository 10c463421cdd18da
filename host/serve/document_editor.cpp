#include "document_editor.h"

#include <span>
#include <utility>

namespace host::serve {

DocumentEditor::DocumentEditor(PanelDocument document, size_t history_bytes)
    : document_(std::move(document)), text_(document_.text()), most_history_bytes_(history_bytes) {}

DocumentState DocumentEditor::state() const {
  return {document_.modified(), changed_on_disk_, !undo_.empty(), !redo_.empty(), history_trimmed_};
}

void DocumentEditor::set_text(const std::string& text) {
  document_.set_text(text);
  text_ = text;
}

// Keeps `text` as the latest of `history`, dropping the oldest texts (undo's
// before redo's, which the page is further from) while the history is too large.
void DocumentEditor::push(std::deque<std::string>& history, std::string text) {
  history_bytes_ += text.size();
  history.push_back(std::move(text));
  while (history_bytes_ > most_history_bytes_) {
    std::deque<std::string>& oldest = undo_.empty() ? redo_ : undo_;
    history_bytes_ -= oldest.front().size();
    oldest.pop_front();
    history_trimmed_ = true;
  }
}

void DocumentEditor::pop(std::deque<std::string>& history) {
  history_bytes_ -= history.back().size();
  history.pop_back();
}

void DocumentEditor::start_history_afresh() {
  undo_.clear();
  redo_.clear();
  history_bytes_ = 0;
  history_trimmed_ = false;
}

void DocumentEditor::apply(const GaugeEdit& edit) {
  std::string before = text_;
  try {
    document_.apply(std::span(&edit, 1));
  } catch (const PanelError& e) {
    throw EditRefused{400, e.what()};
  }
  text_ = document_.text();
  while (!redo_.empty()) pop(redo_);
  push(undo_, std::move(before));
}

// Takes the latest text of `from`, keeping the text it replaces in `to`.
void DocumentEditor::step(std::deque<std::string>& from, std::deque<std::string>& to, const char* nothing) {
  if (from.empty()) throw EditRefused{409, nothing};
  std::string now = text_;
  set_text(from.back());
  pop(from);
  push(to, std::move(now));
}

void DocumentEditor::undo() { step(undo_, redo_, "nothing to undo"); }

void DocumentEditor::redo() { step(redo_, undo_, "nothing to redo"); }

DocumentEditor::DiskChange DocumentEditor::disk_read(PanelDocument fresh) {
  if (fresh.on_disk() == document_.on_disk()) {
    changed_on_disk_ = false;  // and if it was, it is back as it was
    return DiskChange::None;
  }
  if (document_.modified()) {
    // The page's unsaved edits stay; saving them is refused until they are dropped.
    changed_on_disk_ = true;
    return DiskChange::UnderEdits;
  }
  // Edited elsewhere: undoing would now undo that author's edit.
  revert(std::move(fresh));
  return DiskChange::Replaced;
}

void DocumentEditor::revert(PanelDocument fresh) {
  document_ = std::move(fresh);
  text_ = document_.text();
  start_history_afresh();
  changed_on_disk_ = false;
}

std::optional<SaveJob> DocumentEditor::begin_save() const {
  if (!document_.modified()) return std::nullopt;
  return SaveJob{document_, !saved_once_, {}};
}

std::string DocumentEditor::finish_save(const SaveJob& job) {
  document_.record_save(job.document);
  std::string done = "saved " + document_.path();
  if (!job.backup.empty()) done += " (the file as it was kept as " + job.backup + ")";
  saved_once_ = true;
  changed_on_disk_ = false;
  return done;
}

}  // namespace host::serve
