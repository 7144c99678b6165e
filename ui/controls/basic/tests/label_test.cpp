#include "ui/controls/basic/label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/core/containers.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

class LabelTest : public testing::ControlsTest {
 protected:
  LabelTest() {
    host = std::make_shared<StackPanel>(1);
    Show(host, 400, 300);
  }
  std::shared_ptr<StackPanel> host;
};

TEST_F(LabelTest, MeasuresWrapsOnlyInsideABoundAndKeepsOneLineWhenEmpty) {
  auto label = std::make_shared<Label>(u"one two three four five six seven eight nine ten");
  label->SetWrap(true);
  host->AddChild(label);
  const float line = MeasureLineHeight(CurrentStyle().fontSize, false, kTextInterface, false);
  const Size bounded = label->Measure({0, 80, 0, 1e9f});
  EXPECT_GT(bounded.height, 2 * line) << "wraps inside 80 units";
  const Size unbounded = label->Measure({0, 100000, 0, 1e9f});
  EXPECT_LT(unbounded.height, 1.5f * line) << "no wrapping without a real bound";
  label->SetText(u"");
  EXPECT_EQ(label->Measure({0, 400, 0, 1e9f}).height, line);
}

TEST_F(LabelTest, SetTextRepaintsOrRemeasures) {
  auto label = std::make_shared<Label>(u"a");
  host->AddChild(label);
  label->SetPreferredSize({100, 0});
  struct Case {
    bool wrap;
    uint32_t expected;
  };
  const Case cases[] = {{false, kDirtyPaint}, {true, kDirtyMeasure}};
  int n = 0;
  for (const Case& c : cases) {
    label->wrap = c.wrap;
    label->dirty = 0;
    label->SetText(u"text " + std::u16string(1, static_cast<char16_t>(u'a' + n++)));
    EXPECT_EQ(label->dirty & (kDirtyMeasure | kDirtyPaint), c.expected) << c.wrap;
    label->dirty = 0;
    label->SetText(label->text);
    EXPECT_EQ(label->dirty, 0u) << "an equal text changes nothing";
  }
}

TEST_F(LabelTest, ColourFallsBackToPrimaryTextWithoutContrast) {
  auto label = std::make_shared<Label>(u"Notice");
  host->AddChild(label);
  label->Arrange({0, 0, 200, 20});
  struct Case {
    int32_t colour;
    int32_t contrast;
    const char* drawn;
  };
  const Case cases[] = {
      {-1, -1, "#E6EEF2"},
      {style_token::textSecondary, -1, "#8EA2AE"},
      {style_token::textSecondary, style_token::background, "#8EA2AE"},
      // Secondary text on the secondary colour itself reads at ratio 1.
      {style_token::textSecondary, style_token::textSecondary, "#E6EEF2"},
  };
  for (const Case& c : cases) {
    label->foregroundToken = c.colour;
    label->contrastToken = c.contrast;
    const auto calls = PaintCalls(*label);
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().find(c.drawn), std::string::npos) << calls.back();
  }
  label->verbatim = true;
  EXPECT_NE(PaintCalls(*label).back().find("literal"), std::string::npos)
      << PaintCalls(*label).back();
}

TEST_F(LabelTest, SeparatorsTakeTheBoundOrAHundredUnits) {
  auto line = std::make_shared<Separator>(0);
  host->AddChild(line);
  EXPECT_EQ(line->Measure({0, 1e9f, 0, 1e9f}).width, 100);
  EXPECT_EQ(line->Measure({0, 250, 0, 1e9f}).width, 250);
  auto upright = std::make_shared<Separator>(1);
  host->AddChild(upright);
  const Size tall = upright->Measure({0, 1e9f, 0, 60});
  EXPECT_EQ(tall.height, 60);
  EXPECT_EQ(tall.width, CurrentStyle().borderWidth);
}

TEST_F(LabelTest, SettingsGroupsShowOnlyLabelsWithText) {
  struct Case {
    std::u16string title;
    std::u16string description;
    bool titleShown;
    bool descriptionShown;
    std::u16string name;
  };
  const Case cases[] = {
      {u"Playback", u"How clips play", true, true, u"Playback"},
      {u"", u"How clips play", false, true, u"How clips play"},
      {u"", u"", false, false, u""},
  };
  for (const Case& c : cases) {
    auto group = std::make_shared<SettingsGroup>(c.title, c.description);
    EXPECT_EQ(group->title->visible, c.titleShown);
    EXPECT_EQ(group->description->visible, c.descriptionShown);
    EXPECT_EQ(group->accessibleName, c.name);
  }
  auto group = std::make_shared<SettingsGroup>(u"Playback", u"How clips play");
  group->SetDescription(u"");
  EXPECT_FALSE(group->description->visible);
  EXPECT_EQ(group->accessibleName, u"Playback");
}

class CheckBoxTest : public testing::ControlsTest {
 protected:
  CheckBoxTest() {
    box = std::make_shared<CheckBox>(u"Loop playback");
    box->onChange = [this](bool on) { changes.push_back(on); };
    Show(box, 300, 60);
    box->Arrange({10, 10, 200, 24});
  }
  std::shared_ptr<CheckBox> box;
  std::vector<bool> changes;
};

TEST_F(CheckBoxTest, PointerAndKeysToggleButSetCheckedNeverReports) {
  PointerEvent caption = PointerAt({150, 20});
  ASSERT_TRUE(box->OnPointerDown(caption));
  EXPECT_TRUE(box->HasFocus());
  box->OnPointerUp(caption);
  EXPECT_TRUE(box->checked) << "the caption toggles as well as the box";
  box->OnPointerDown(caption);
  PointerEvent away = PointerAt({150, 80});
  box->OnPointerMove(away);
  box->OnPointerUp(away);
  EXPECT_TRUE(box->checked) << "dragging off before the release keeps the state";
  KeyEvent space = Key(32);
  EXPECT_TRUE(box->OnKeyDown(space));
  KeyEvent enter = Key(13);
  EXPECT_TRUE(box->OnKeyDown(enter));
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
  box->SetChecked(false);
  box->SetChecked(true);
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(CheckBoxTest, BoxColoursFollowStateAndTheMarkContrasts) {
  testing::ScopedRecordingChrome chrome;
  struct Case {
    bool checked;
    bool hovered;
    bool enabled;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {false, false, true, {"part 4 state 0x00 fill #090B0E border #262C33"}},
      {false, true, true, {"part 4 state 0x01 fill #1D2229 border #788C98"}},
      {true, false, true,
       {"part 4 state 0x10 fill #22C8E0 border #22C8E0", "part 8 state 0x10 fill #00000000 border #061012"}},
      {true, false, false,
       {"part 4 state 0x18 fill #788C98 border #1E242A", "part 8 state 0x18 fill #00000000 border #121519",
        "part 37 state 0x08 fill #0E1013"}},
  };
  for (const Case& c : cases) {
    box->checked = c.checked;
    box->hovered = c.hovered;
    box->SetEnabled(c.enabled);
    box->PaintBackground(Recorder());
    chrome.painter->TakeParts();
    box->OnPaint(Recorder());
    const auto parts = chrome.painter->TakeParts();
    ASSERT_EQ(parts.size(), c.parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].rfind(c.parts[i], 0), 0u) << parts[i] << " wanted " << c.parts[i];
    }
  }
}

}  // namespace
}  // namespace crl::ui
