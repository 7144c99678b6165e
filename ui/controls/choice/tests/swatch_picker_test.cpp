#include "ui/controls/choice/swatch_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

class SwatchPickerTest : public testing::ControlsTest {
 protected:
  SwatchPickerTest() {
    picker = std::make_shared<SwatchPicker>();
    picker->onSelectionChanged = [this](int32_t i) { changes.push_back(i); };
    Show(picker, 300, 60);
  }
  void Colours(size_t n) { picker->SetSwatches(std::vector<Color>(n, Color{1, 0, 0, 1})); }
  std::shared_ptr<SwatchPicker> picker;
  std::vector<int32_t> changes;
};

TEST_F(SwatchPickerTest, SwatchesShrinkAndLoseTheirGapsWhenNarrow) {
  struct Case {
    size_t count;
    float width;
    float side;
    float secondX;
  };
  const Case cases[] = {
      {5, 100, 20, 20},  {5, 120, 22, 24.5f}, {5, 140, 22, 28},
      {6, 100, 16.67f, 16.67f}, {4, 100, 22, 26},
  };
  for (const Case& c : cases) {
    Colours(c.count);
    picker->Arrange({0, 0, c.width, 30});
    EXPECT_NEAR(picker->SwatchRect(0).width, c.side, 0.01f) << c.count << " in " << c.width;
    EXPECT_NEAR(picker->SwatchRect(1).x, c.secondX, 0.01f) << c.count << " in " << c.width;
  }
}

TEST_F(SwatchPickerTest, KeysWrapAndTooltipsNumberUnnamedSwatches) {
  Colours(4);
  picker->Arrange({0, 0, 200, 30});
  struct Case {
    int32_t key;
    int32_t selected;
  };
  const Case cases[] = {{37, 3}, {39, 0}, {35, 3}, {36, 0}};
  for (const Case& c : cases) {
    KeyEvent key = Key(c.key);
    EXPECT_TRUE(picker->OnKeyDown(key));
    EXPECT_EQ(picker->selectedIndex, c.selected);
  }
  KeyEvent enter = Key(13);
  EXPECT_FALSE(picker->OnKeyDown(enter));
  EXPECT_EQ(changes, (std::vector<int32_t>{3, 0, 3, 0}));
  const Rect second = picker->SwatchRect(1);
  EXPECT_EQ(picker->GetTooltipText({second.x + 1, second.y + 1}), u"Color 2");
  picker->SetSwatchNames({u"Red", u"Warm red"});
  EXPECT_EQ(picker->GetTooltipText({second.x + 1, second.y + 1}), u"Warm red");
  EXPECT_EQ(picker->AccessibleItemName(3), u"Color 4");
  picker->SetSelectedIndex(9, true);
  EXPECT_EQ(picker->selectedIndex, -1);
}

}  // namespace
}  // namespace crl::ui
