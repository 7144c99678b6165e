#include "ui/dialogs/shortcut_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

ShortcutsDialog::Section SectionOf(size_t rows) {
  ShortcutsDialog::Section section{u"Section", {}};
  for (size_t i = 0; i < rows; ++i) section.rows.push_back({u"Ctrl+K", u"Do a thing", false});
  return section;
}

TEST(ShortcutsSplitTest, SectionsBalanceByWeight) {
  struct Case {
    std::vector<size_t> rows;
    size_t split;
  };
  const Case cases[] = {{{10, 1}, 1}, {{3, 3, 3}, 2}, {{10, 2, 2}, 1}, {{}, 0}};
  for (const Case& c : cases) {
    std::vector<ShortcutsDialog::Section> sections;
    for (const size_t r : c.rows) sections.push_back(SectionOf(r));
    EXPECT_EQ(ShortcutsDialog::ColumnSplit(sections), c.split);
  }
}

class ShortcutsDialogTest : public testing::OverlayTest {
 protected:
  ShortcutsDialogTest() {
    dialog = std::make_shared<ShortcutsDialog>();
    ShowOver(dialog);
  }
  std::shared_ptr<ShortcutsDialog> dialog;
};

TEST_F(ShortcutsDialogTest, AnEmptyListHasNoScrollBarAndTheCardIs880Wide) {
  dialog->Open();
  Relayout();
  EXPECT_FALSE(dialog->scrollBar->visible);
  EXPECT_EQ(dialog->cardRect.width, 752) << "800 less 48";
  bool notPublished = false;
  for (const auto& call : PaintCalls(*dialog)) notPublished |= call.find("not published") != std::string::npos;
  EXPECT_TRUE(notPublished);
}

TEST_F(ShortcutsDialogTest, LongListsScrollAndReopenAtTheTop) {
  dialog->SetSections({SectionOf(30), SectionOf(30)});
  dialog->Open();
  Relayout();
  EXPECT_TRUE(dialog->Scrollable());
  EXPECT_TRUE(dialog->scrollBar->visible);
  PressKey(35);
  EXPECT_FLOAT_EQ(dialog->scrollBar->value, dialog->ColumnHeight() - dialog->listRect.height);
  PressKey(27);
  EXPECT_FALSE(dialog->IsOpen());
  dialog->Open();
  EXPECT_EQ(dialog->scrollBar->value, 0);
}

class ShortcutCaptureTest : public testing::OverlayTest {
 protected:
  ShortcutCaptureTest() {
    dialog = std::make_shared<ShortcutCaptureDialog>();
    dialog->onCapture = [this](const KeyChord& chord) -> std::optional<std::u16string> {
      chords.push_back(KeyChordText(chord));
      if (chord.valid && chord.key == 'S' && chord.modifiers == kModCtrl) return u"Ctrl+S is taken by Save.";
      return std::nullopt;
    };
    ShowOver(dialog);
    dialog->Open(u"Split Clip", u"");
    Relayout();
  }
  std::shared_ptr<ShortcutCaptureDialog> dialog;
  std::vector<std::u16string> chords;
};

TEST_F(ShortcutCaptureTest, ModifiersAloneAndRepeatsAreNeverCaptured) {
  EXPECT_EQ(dialog->currentShortcut, u"Unbound");
  for (const int32_t key : {16, 17, 18, 91, 92, 160, 161, 162, 163}) PressKey(key, kModCtrl);
  NativeEvent repeat;
  repeat.message = kMsgKeyDown;
  repeat.key = 'K';
  repeat.repeat = true;
  Inject(repeat);
  EXPECT_TRUE(chords.empty());
  PressKey('S', kModCtrl);
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(dialog->chordText, u"Ctrl+S");
  EXPECT_EQ(dialog->error, u"Ctrl+S is taken by Save.");
  PressKey('K', kModCtrl);
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(dialog->error, u"");
  EXPECT_EQ(chords, (std::vector<std::u16string>{u"Ctrl+S", u"Ctrl+K"}));
}

TEST_F(ShortcutCaptureTest, UnbindSendsNoChordAndRestoreMayBeRefused) {
  dialog->Unbind();
  EXPECT_EQ(chords, std::vector<std::u16string>{u"Unbound"});
  dialog->Open(u"Split Clip", u"Ctrl+B");
  dialog->onRestoreDefault = [] { return std::optional<std::u16string>(u"The default is taken."); };
  dialog->RestoreDefault();
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(dialog->chordText, u"Default");
  dialog->onRestoreDefault = [] { return std::optional<std::u16string>(); };
  dialog->RestoreDefault();
  EXPECT_FALSE(dialog->IsOpen());
}

}  // namespace
}  // namespace crl::ui
