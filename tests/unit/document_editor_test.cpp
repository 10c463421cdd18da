// The page's edits of a panel file, its history and what a look at the file
// on disk does to them.
#include "serve/document_editor.h"

#include <gtest/gtest.h>

namespace host::serve {
namespace {

constexpr const char* kPanel =
    "[Window00]\n"
    "size_mm=400,200\n"
    "gauge00=switchbank!battery, 10, 10\n";

GaugeEdit move_to(int x) { return {GaugeEdit::Kind::Set, 0, 0, {"switchbank", "battery", x, 10, {}, {}, ""}}; }

std::string text_at(int x) {
  PanelDocument document(kPanel, "panel.cfg");
  document.apply(std::vector{move_to(x)});
  return document.text();
}

TEST(DocumentEditor, TheHistoryStaysWithinItsSizeDroppingTheOldestEdits) {
  const size_t text_size = std::string(kPanel).size();
  DocumentEditor editor(PanelDocument(kPanel, "panel.cfg"), 3 * text_size + text_size / 2);  // three texts
  for (int x = 1; x <= 10; ++x) editor.apply(move_to(x));
  EXPECT_TRUE(editor.state().history_trimmed);
  int undone = 0;
  while (editor.state().can_undo) {
    editor.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 3);
  EXPECT_EQ(editor.text(), text_at(7));
  EXPECT_THROW(editor.undo(), EditRefused);
  while (editor.state().can_redo) editor.redo();
  EXPECT_EQ(editor.text(), text_at(10));

  editor.revert(PanelDocument(kPanel, "panel.cfg"));
  EXPECT_FALSE(editor.state().history_trimmed);
}

// The file on disk is compared with what was loaded or saved, never with the edits.
TEST(DocumentEditor, AChangeOnDiskIsTheFileNoLongerAsLoaded) {
  using Change = DocumentEditor::DiskChange;
  DocumentEditor editor(PanelDocument(kPanel, "panel.cfg"));
  EXPECT_EQ(editor.disk_read(PanelDocument(kPanel, "panel.cfg")), Change::None) << "a touch";
  editor.apply(move_to(50));
  EXPECT_EQ(editor.disk_read(PanelDocument(kPanel, "panel.cfg")), Change::None) << "a touch while edited";
  EXPECT_FALSE(editor.state().changed_on_disk);
  EXPECT_EQ(editor.text(), text_at(50));

  const std::string theirs = std::string(kPanel) + "gauge01=switchbank!avionics, 60, 10\n";
  EXPECT_EQ(editor.disk_read(PanelDocument(theirs, "panel.cfg")), Change::UnderEdits);
  EXPECT_TRUE(editor.state().changed_on_disk);
  EXPECT_EQ(editor.text(), text_at(50)) << "the edits stay";
  EXPECT_EQ(editor.disk_read(PanelDocument(kPanel, "panel.cfg")), Change::None) << "put back as it was";
  EXPECT_FALSE(editor.state().changed_on_disk);

  // Dropping the edits starts afresh: no undo brings back a text from before the file on disk.
  editor.disk_read(PanelDocument(theirs, "panel.cfg"));
  editor.revert(PanelDocument(theirs, "panel.cfg"));
  EXPECT_EQ(editor.text(), theirs);
  EXPECT_FALSE(editor.state().can_undo);
  EXPECT_THROW(editor.undo(), EditRefused);
  EXPECT_FALSE(editor.state().modified);

  // Unedited, the document follows the file.
  EXPECT_EQ(editor.disk_read(PanelDocument(kPanel, "panel.cfg")), Change::Replaced);
  EXPECT_EQ(editor.text(), kPanel);
}

}  // namespace
}  // namespace host::serve
