#include "ui/views/tabs/tab_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/testing/chrome_part_log.h"

namespace crl::ui {
namespace {

// A bar 300 x 30 whose content starts 6 units in: three tabs of 96 from x 6.
class TabBarTest : public ::testing::Test {
 protected:
  TabBarTest() { ApplyStyle(DefaultThemeStyle()); }
  std::shared_ptr<TabBar> Bar(std::vector<std::u16string> titles) {
    auto bar = std::make_shared<TabBar>(std::move(titles));
    bar->padding[0] = bar->padding[2] = 6;
    bar->Measure({0, 300, 0, 30});
    bar->Arrange({0, 0, 300, 30});
    bar->onSelectionChanged = [this](int32_t index) { changes.push_back(index); };
    return bar;
  }
  static bool Key(TabBar& bar, int32_t key) {
    KeyEvent e{key, 0, 0, false};
    return bar.OnKeyDown(e);
  }
  static bool Click(TabBar& bar, float x) {
    PointerEvent e;
    e.button = 1;
    e.position = {x, 15};
    return bar.OnPointerDown(e);
  }
  std::vector<int32_t> changes;
};

TEST_F(TabBarTest, ClicksAndKeysSelectAndWrap) {
  auto bar = Bar({u"One", u"Two", u"Three"});
  EXPECT_EQ(bar->TabRect(1).x, 6 + 96);
  struct Case {
    float x;
    int32_t tab;
  };
  for (const Case& c : {Case{1, 0}, Case{6, 0}, Case{101.9f, 0}, Case{102, 1}, Case{293.9f, 2},
                        Case{294, -1}}) {
    EXPECT_EQ(bar->TabAtX(c.x), c.tab) << c.x;
  }
  EXPECT_TRUE(Click(*bar, 0));  // before the content: still tab 0, already selected
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(Click(*bar, 200));
  EXPECT_TRUE(Key(*bar, vk::kRight));
  EXPECT_TRUE(Key(*bar, vk::kLeft));
  EXPECT_TRUE(Key(*bar, vk::kLeft));
  EXPECT_TRUE(Key(*bar, vk::kLeft));
  EXPECT_FALSE(Key(*bar, vk::kUp));
  EXPECT_EQ(changes, (std::vector<int32_t>{2, 0, 2, 1, 0}));
  bar->SetSelectedIndex(7);
  EXPECT_EQ(bar->SelectedIndex(), 0);
  EXPECT_EQ(bar->TabAccessibleName(2), u"Three");
  EXPECT_TRUE(bar->TabAccessibleName(3).empty());
  // A disabled bar ignores both.
  bar->enabled = false;
  EXPECT_FALSE(Click(*bar, 200));
  EXPECT_FALSE(Key(*bar, vk::kRight));
  EXPECT_EQ(bar->SelectedIndex(), 0);
}

TEST_F(TabBarTest, NoTabsOrOneTabChangeNothing) {
  auto none = Bar({});
  EXPECT_FALSE(Key(*none, vk::kRight));
  EXPECT_TRUE(Click(*none, 50));
  EXPECT_EQ(none->TabAtX(50), -1);
  auto one = Bar({u"Only"});
  EXPECT_TRUE(Key(*one, vk::kRight));
  EXPECT_TRUE(Key(*one, vk::kLeft));
  EXPECT_TRUE(changes.empty());
}

// The font size a recorded DrawText call used (the number after its colour).
float DrawnSize(const std::string& call) {
  const size_t colour = call.find(" #");
  return std::stof(call.substr(call.find(' ', colour + 2) + 1));
}

TEST_F(TabBarTest, PaintingShrinksEveryTitleAndUnderlinesTheSelectedTab) {
  testing::ScopedChromePartLog parts;
  RecordingRenderer renderer;
  // A title far wider than its 96-unit tab shrinks the font of every tab alike.
  auto bar = Bar({u"Short", std::u16string(40, u'x'), u"Third"});
  bar->SetSelectedIndex(1);
  bar->OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("DrawText \"Short\" 6 0 96 30 #788C98 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], "FillRect 108 28 84 2 #22C8E0");
  EXPECT_EQ(calls[2].rfind("DrawText \"" + std::string(40, 'x') + "\" 102 0 96 30 #E6EEF2 ", 0), 0u);
  EXPECT_NE(calls[2].find(" bold "), std::string::npos);
  EXPECT_LT(DrawnSize(calls[0]), 11);
  EXPECT_EQ(DrawnSize(calls[0]), DrawnSize(calls[2]));
  EXPECT_EQ(DrawnSize(calls[0]), DrawnSize(calls[3]));
  EXPECT_EQ(parts->OfPart(20)[1], "20 0x10 #00000000 @ 102 0 96 30");
  // Disabled: the underline in the disabled control colour, titles in the disabled text colour.
  bar->enabled = false;
  bar->OnPaint(renderer);
  const std::vector<std::string> disabled = renderer.TakeCalls();
  EXPECT_EQ(disabled[1], "FillRect 108 28 84 2 #788C98");
  EXPECT_NE(disabled[0].find(" #8EA2AE "), std::string::npos);
  // Short titles keep the small font size.
  auto roomy = Bar({u"A", u"B"});
  roomy->OnPaint(renderer);
  EXPECT_EQ(DrawnSize(renderer.TakeCalls()[1]), 11);  // after the underline of tab 0
}

}  // namespace
}  // namespace crl::ui
