#include "ui/font_picker/font_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/recording_renderer.h"
#include "ui/text/font_registry.h"

namespace crl::ui {
namespace {

using Families = std::vector<std::u16string>;

class FontPickerTest : public ::testing::Test {
 protected:
  FontPickerTest() {
    picker = std::make_shared<FontPicker>();
    picker->onPreview = [this](const std::u16string& f) { previews.push_back(f); };
    picker->onChange = [this](const std::u16string& f) { changes.push_back(f); };
    UseSystemFonts({u"Arial", u"Caladea", u"DejaVu Sans", u"Liberation Serif", u"Marianne"});
    picker->Measure({0, 280, 0, 1000});
    picker->Arrange({0, 0, 280, 338});
  }
  // Stands in for the installed families, so that rows do not depend on the machine.
  void UseSystemFonts(Families families) {
    picker->systemFonts = std::move(families);
    picker->SetProjectFonts({u"x"}, u"");
    picker->SetProjectFonts({}, u"");
  }
  bool Key(int32_t key) {
    KeyEvent e{key, 0, 0, false};
    return picker->OnKeyDown(e);
  }
  bool Type(char16_t c) {
    KeyEvent e{0, static_cast<uint16_t>(c), 0, false};
    return picker->OnChar(e);
  }
  static PointerEvent At(float y, int32_t button = 1) {
    PointerEvent e;
    e.position = {40, y};
    e.button = button;
    return e;
  }

  std::shared_ptr<FontPicker> picker;
  Families previews;
  Families changes;
};

TEST_F(FontPickerTest, ProjectFontsComeFirstWithAMissingSelection) {
  picker->SetProjectFonts({u"Caladea", u"Quirky Missing"}, u"Project");
  picker->SetSelectedFont(u"Quirky Missing");
  // A selection that is one of the owner's families keeps its place in that list; it is tagged
  // because the machine lacks it.
  EXPECT_EQ(picker->rows, (Families{u"Caladea", u"Quirky Missing", u"Arial", u"DejaVu Sans",
                                    u"Liberation Serif", u"Marianne"}));
  EXPECT_EQ(picker->projectCount, 2u);
  EXPECT_FALSE(picker->selectedMissing);
  EXPECT_EQ(picker->highlighted, 1);
  EXPECT_FLOAT_EQ(picker->HeadingOffsetBefore(0), 26);
  EXPECT_FLOAT_EQ(picker->HeadingOffsetBefore(2), 52);
  EXPECT_FLOAT_EQ(picker->ContentHeight(), 52 + 6 * 26);
  RecordingRenderer renderer;
  picker->OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  const auto drew = [&](const std::string& text) {
    for (const std::string& c : calls) {
      if (c.find("DrawText") == 0 && c.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(drew("missing"));
  EXPECT_TRUE(drew("Project"));
  EXPECT_TRUE(drew("System"));
  // A selection outside every list leads the first group.
  picker->SetProjectFonts({u"Caladea"}, u"Project");
  picker->SetSelectedFont(u"Elsewhere");
  EXPECT_TRUE(picker->selectedMissing);
  EXPECT_EQ(picker->rows.front(), u"Elsewhere");
  EXPECT_EQ(picker->projectCount, 2u);
  EXPECT_EQ(picker->highlighted, 0);
}

TEST_F(FontPickerTest, AnInstalledSelectionIsListedOnceInTheSecondGroup) {
  picker->SetProjectFonts({u"Caladea"}, u"Project");
  picker->SetSelectedFont(u"Marianne");
  EXPECT_FALSE(picker->selectedMissing);
  EXPECT_EQ(std::count(picker->rows.begin(), picker->rows.end(), u"Marianne"), 1);
  EXPECT_EQ(picker->rows[static_cast<size_t>(picker->highlighted)], u"Marianne");
  EXPECT_GE(picker->highlighted, static_cast<int32_t>(picker->projectCount));
}

TEST_F(FontPickerTest, TypingFiltersWithoutRegardToCase) {
  picker->systemFonts = {u"Arial", u"Marianne", u"Ariel Bold", u"Calibri", u"Sari"};
  EXPECT_TRUE(Type(u'A'));
  EXPECT_TRUE(Type(u'R'));
  EXPECT_TRUE(Type(u'I'));
  EXPECT_EQ(picker->rows, (Families{u"Arial", u"Marianne", u"Ariel Bold", u"Sari"}));
  EXPECT_FALSE(Type(u'\x1F'));
  EXPECT_EQ(picker->filter, u"ARI");
  EXPECT_TRUE(Key(vk::kBackspace));
  EXPECT_EQ(picker->filter, u"AR");
  EXPECT_TRUE(Type(u'Q'));
  Type(u'Q');
  EXPECT_TRUE(picker->rows.empty());
  EXPECT_EQ(picker->highlighted, -1);
  picker->filter.clear();
  EXPECT_TRUE(Key(vk::kBackspace));  // nothing to remove: still handled
  EXPECT_TRUE(FontMatchesFilter(u"Anything", u""));
  EXPECT_FALSE(FontMatchesFilter(u"ab", u"abc"));
}

TEST_F(FontPickerTest, KeysMoveTheHighlightWithinTheRows) {
  struct Case {
    int32_t from, key, to;
  };
  const Case cases[] = {{0, vk::kPageDown, 4}, {4, vk::kDown, 4}, {4, vk::kPageUp, 0},
                        {2, vk::kEnd, 4},      {2, vk::kHome, 0}, {1, vk::kUp, 0},
                        {-1, vk::kDown, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.key);
    picker->highlighted = c.from;
    previews.clear();
    EXPECT_TRUE(Key(c.key));
    EXPECT_EQ(picker->highlighted, c.to);
    EXPECT_EQ(previews, Families{picker->rows[static_cast<size_t>(c.to)]});
  }
  EXPECT_TRUE(Key(vk::kEscape));  // no cancel callback: still handled
  int cancelled = 0;
  picker->onCancel = [&] { ++cancelled; };
  Key(vk::kEscape);
  EXPECT_EQ(cancelled, 1);
  picker->highlighted = 3;
  EXPECT_TRUE(Key(vk::kReturn));
  EXPECT_EQ(changes, Families{u"Liberation Serif"});
  EXPECT_EQ(picker->selectedFont, u"Liberation Serif");
  EXPECT_FALSE(Key('Z'));
}

TEST_F(FontPickerTest, PointerPicksRowsAndIgnoresBands) {
  picker->SetProjectFonts({u"Caladea"}, u"Project");
  // Filter line 0-26, "Project" band 26-52, Caladea 52-78, "System" band 78-104, Arial 104-130.
  struct Case {
    float y;
    int32_t row;
  };
  const Case cases[] = {{10, -1}, {30, -1}, {60, 0}, {90, -1}, {110, 1}, {337, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(picker->RowAtPoint({40, c.y}), c.row);
    EXPECT_EQ(picker->GetCursor({40, c.y}, 0), c.row >= 0 ? kCursorHand : kCursorArrow);
  }
  PointerEvent band = At(30);
  EXPECT_TRUE(picker->OnPointerDown(band));
  EXPECT_TRUE(changes.empty());
  PointerEvent right = At(110, 2);
  EXPECT_FALSE(picker->OnPointerDown(right));
  PointerEvent row = At(110);
  EXPECT_TRUE(picker->OnPointerDown(row));
  EXPECT_EQ(changes, Families{u"Arial"});
  PointerEvent move = At(60);
  EXPECT_TRUE(picker->OnPointerMove(move));
  EXPECT_EQ(previews, Families{u"Caladea"});
  EXPECT_FALSE(picker->OnPointerMove(move));
}

TEST_F(FontPickerTest, WithoutAHeadingThereAreNoBands) {
  picker->SetProjectFonts({u"Caladea"}, u"");
  EXPECT_FLOAT_EQ(picker->HeadingOffsetBefore(3), 0);
  EXPECT_EQ(picker->RowAtPoint({40, 30}), 0);
}

TEST_F(FontPickerTest, TheWheelScrollsThreeRowsANotchWithinTheList) {
  Families many;
  for (char16_t c = u'A'; c <= u'Z'; ++c) many.push_back(std::u16string(u"Family ") + c);
  picker->systemFonts = many;
  picker->SetProjectFonts({u"y"}, u"");
  picker->SetProjectFonts({}, u"");
  PointerEvent down;
  down.wheelDelta[0] = -1;
  EXPECT_TRUE(picker->OnPointerWheel(down));
  EXPECT_FLOAT_EQ(picker->scrollOffset, 78);
  down.wheelDelta[0] = -100;
  EXPECT_TRUE(picker->OnPointerWheel(down));
  EXPECT_FLOAT_EQ(picker->scrollOffset, 26 * 26 - 12 * 26);
  EXPECT_FALSE(picker->OnPointerWheel(down));
  PointerEvent up;
  up.wheelDelta[0] = 100;
  EXPECT_TRUE(picker->OnPointerWheel(up));
  EXPECT_FLOAT_EQ(picker->scrollOffset, 0);
  PointerEvent none;
  EXPECT_FALSE(picker->OnPointerWheel(none));
}

TEST_F(FontPickerTest, SettersChangeNothingForEqualValues) {
  picker->SetProjectFonts({u"Caladea"}, u"Project");
  picker->highlighted = 3;
  picker->SetProjectFonts({u"Caladea"}, u"Project");
  picker->SetSelectedFont(u"");
  EXPECT_EQ(picker->highlighted, 3);
}

TEST_F(FontPickerTest, ANewSystemFontGenerationReloadsTheFamilies) {
  RecordingRenderer renderer;
  EXPECT_FALSE(picker->PollPreviews(renderer));
  EXPECT_EQ(picker->systemFonts.size(), 5u);  // the stand-ins
  NotifySystemFontsChanged();
  EXPECT_TRUE(picker->PollPreviews(renderer));
  EXPECT_EQ(picker->systemFonts, SystemFontFamilies());
  EXPECT_EQ(picker->fontGeneration, SystemFontGeneration());
}

}  // namespace
}  // namespace crl::ui
