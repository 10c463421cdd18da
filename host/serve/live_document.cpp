// The page's edits of the live panel's file: the document editor holds the
// bytes and their history; here each edit is shown at once, and the file is
// saved or read again with no panel lock held.
#include "live_panel.h"

namespace host::serve {

void LivePanel::check_version_locked(std::optional<uint64_t> version) {
  if (version && *version != loaded_at_) {
    throw EditRefused{409, "the panel changed meanwhile (version " + std::to_string(loaded_at_) + ", not " +
                               std::to_string(*version) + "); nothing was changed"};
  }
}

void LivePanel::show_document_locked() { load_locked(parse_panel_config(editor_->text(), panel_path_), false, false); }

uint64_t LivePanel::change_document(std::optional<uint64_t> version, const std::function<void(DocumentEditor&)>& change) {
  std::lock_guard lock(mutex_);
  check_version_locked(version);
  change(*editor_);
  show_document_locked();
  return loaded_at_;
}

uint64_t LivePanel::edit(const GaugeEdit& edit, std::optional<uint64_t> version) {
  return change_document(version, [&edit](DocumentEditor& editor) { editor.apply(edit); });
}

uint64_t LivePanel::undo(std::optional<uint64_t> version) {
  return change_document(version, [](DocumentEditor& editor) { editor.undo(); });
}

uint64_t LivePanel::redo(std::optional<uint64_t> version) {
  return change_document(version, [](DocumentEditor& editor) { editor.redo(); });
}

// The disk is read and written with no panel lock held: the clock and every
// request go on meanwhile. disk_mutex_ keeps saves, reverts and the watcher's
// look at the panel file in turn, so none records a file another replaced.
std::string LivePanel::save() {
  std::lock_guard disk(disk_mutex_);
  std::optional<SaveJob> job;
  {
    std::lock_guard lock(mutex_);
    job = editor_->begin_save();
  }
  if (!job) return "nothing to save: " + panel_path_ + " is as on disk";
  try {
    job->run();
  } catch (const PanelFileChanged& e) {
    std::lock_guard lock(mutex_);
    editor_->save_refused_as_changed();
    state_changed_locked();
    throw EditRefused{409, e.what()};
  } catch (const PanelError& e) {
    throw EditRefused{409, e.what()};
  }
  // The watcher will find the file as saved, which is no change; a program
  // that wrote it right after is still seen.
  std::lock_guard lock(mutex_);
  std::string done = editor_->finish_save(*job);
  state_changed_locked();
  return done;
}

void LivePanel::revert() {
  std::lock_guard disk(disk_mutex_);
  std::optional<PanelDocument> fresh;
  try {
    fresh = PanelDocument::load(panel_path_);
  } catch (const PanelError& e) {
    throw EditRefused{409, e.what()};
  }
  std::lock_guard lock(mutex_);
  editor_->revert(std::move(*fresh));
  show_document_locked();
}

}  // namespace host::serve
