#include "ui/dialogs/tag_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

class TagDialogTest : public testing::OverlayTest {
 protected:
  TagDialogTest() {
    dialog = std::make_shared<TagDialog>();
    dialog->onTagAdded = [this](const std::u16string& t) { log.push_back(u"added " + t); };
    dialog->onTagRemoved = [this](const std::u16string& t) { log.push_back(u"removed " + t); };
    dialog->onTagsChanged = [this](const std::vector<std::u16string>& t) {
      log.push_back(u"changed " + std::u16string(1, static_cast<char16_t>(u'0' + t.size())));
    };
    ShowOver(dialog);
  }
  std::shared_ptr<TagDialog> dialog;
  std::vector<std::u16string> log;
};

TEST_F(TagDialogTest, OpenCleansTheListsAndSwitchesToSeveralItems) {
  dialog->Open(u"Rain.wav", {u" Ambient ", u"ambient", u""}, {u"Drone", u"rain"}, {u"Rain", u"AMBIENT"}, false);
  EXPECT_EQ(dialog->tags, std::vector<std::u16string>{u"Ambient"});
  EXPECT_EQ(dialog->partialTags, std::vector<std::u16string>{u"Rain"});
  EXPECT_EQ(dialog->knownTags, (std::vector<std::u16string>{u"Drone", u"rain", u"Ambient"}));
  EXPECT_TRUE(dialog->multiSelection) << "partial tags mean several items";
  EXPECT_TRUE(dialog->input->HasFocus());
}

TEST_F(TagDialogTest, AddingMovesAPartialTagToAllWithoutARemoval) {
  dialog->Open(u"Rain.wav", {u"Ambient"}, {}, {u"Rain"}, true);
  dialog->AddTag(u"  ambient ");
  EXPECT_TRUE(log.empty()) << "already on all, whatever the case";
  dialog->AddTag(u"RAIN");
  EXPECT_TRUE(dialog->partialTags.empty());
  EXPECT_EQ(dialog->tags, (std::vector<std::u16string>{u"Ambient", u"RAIN"}));
  EXPECT_EQ(dialog->knownTags.size(), 2u) << "the partial tag was already known";
  EXPECT_EQ(log, (std::vector<std::u16string>{u"added RAIN", u"changed 2"}));
}

TEST_F(TagDialogTest, EscapeClearsTheBoxThenCloses) {
  int closed = 0;
  dialog->onClosed = [&] { ++closed; };
  dialog->Open(u"Rain.wav", {}, {}, {}, false);
  dialog->input->SetText(u"wind");
  PressKey(27);
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(dialog->input->Text(), u"");
  PressKey(27);
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(closed, 1);
}

TEST_F(TagDialogTest, SuggestionsStopAt24AndChipsAreAccessibleItems) {
  std::vector<std::u16string> known;
  for (int i = 0; i < 30; ++i) known.push_back(u"tag" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  dialog->Open(u"Rain.wav", {u"Ambient"}, known, {}, false);
  Relayout();
  EXPECT_EQ(dialog->Suggestions().size(), 24u);
  const auto chips = dialog->LayoutChips(nullptr);
  ASSERT_FALSE(chips.empty());
  EXPECT_EQ(dialog->AccessibleItemName(0), u"Remove Ambient");
  EXPECT_EQ(dialog->AccessibleItemName(1), u"Add tagA");
  for (const auto& chip : chips) {
    EXPECT_LE(chip.rect.y + chip.rect.height, dialog->cardRect.y + dialog->cardRect.height - 60 + 34)
        << "rows stop above the footer";
  }
  dialog->InvokeAccessibleItem(1);
  EXPECT_EQ(dialog->tags.back(), u"tagA");
  dialog->InvokeAccessibleItem(0);
  EXPECT_EQ(log.back(), u"changed 1");
  EXPECT_EQ(log[log.size() - 2], u"removed Ambient");
}

}  // namespace
}  // namespace crl::ui
