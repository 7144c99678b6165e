#include "ui/controls/choice/segmented_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

class SegmentedControlTest : public testing::ControlsTest {
 protected:
  SegmentedControlTest() {
    control = std::make_shared<SegmentedControl>(
        std::vector<std::u16string>{u"Day", u"Week", u"Month"});
    control->onSelectionChanged = [this](int32_t i) { changes.push_back(i); };
    Show(control, 300, 60);
    control->Arrange({0, 0, 100, 30});
  }
  std::shared_ptr<SegmentedControl> control;
  std::vector<int32_t> changes;
};

TEST_F(SegmentedControlTest, SegmentsShareTheWidthAndTheLastEndsAtTheEdge) {
  EXPECT_EQ(control->selectedIndex, 0) << "built with labels: the first is chosen";
  EXPECT_NEAR(control->SegmentRect(1).x, 33.33f, 0.01f);
  EXPECT_NEAR(control->SegmentRect(2).x, 66.67f, 0.01f);
  EXPECT_EQ(control->SegmentRect(2).x + control->SegmentRect(2).width, 100);
  EXPECT_EQ(control->SegmentRect(3), Rect{});
  EXPECT_EQ(control->SegmentAt({99.9f, 5}), 2);
  EXPECT_EQ(control->SegmentAt({100, 5}), -1);
}

TEST_F(SegmentedControlTest, ArrowsWrapAndSelectionReportsOnlyChanges) {
  struct Case {
    int32_t key;
    int32_t selected;
  };
  const Case cases[] = {{37, 2}, {39, 0}, {39, 1}, {36, 0}, {35, 2}, {32, 2}};
  for (const Case& c : cases) {
    KeyEvent key = Key(c.key);
    EXPECT_TRUE(control->OnKeyDown(key));
    EXPECT_EQ(control->selectedIndex, c.selected) << c.key;
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{2, 0, 1, 0, 2}));
  KeyEvent shifted = Key(39, kModShift);
  EXPECT_FALSE(control->OnKeyDown(shifted));
  EXPECT_TRUE(control->SelectSegment(2));
  EXPECT_EQ(changes.size(), 5u) << "the same segment reports nothing";
  EXPECT_FALSE(control->SelectSegment(3));
  control->SetSelectedIndex(7);
  EXPECT_EQ(control->selectedIndex, 2);
}

TEST_F(SegmentedControlTest, AReleaseOverAnotherSegmentSelectsNothing) {
  PointerEvent press = PointerAt({50, 15});
  ASSERT_TRUE(control->OnPointerDown(press));
  PointerEvent over2 = PointerAt({80, 15});
  control->OnPointerMove(over2);
  EXPECT_EQ(control->pressedHoverIndex, -1);
  control->OnPointerUp(over2);
  EXPECT_TRUE(changes.empty());
  control->OnPointerDown(press);
  control->OnPointerUp(press);
  EXPECT_EQ(changes, (std::vector<int32_t>{1}));
}

TEST_F(SegmentedControlTest, IconSegmentsTakeTheirTooltipsOrLabels) {
  static const char kIcon[] = "<svg/>";
  control->SetIcons({kIcon, kIcon, kIcon});
  control->SetTooltips({u"Show days", u"Show weeks", u"Show months"});
  EXPECT_EQ(control->GetTooltipText({50, 15}), u"Show weeks");
  control->SetTooltips({u"Show days", u"", u"Show months"});
  EXPECT_EQ(control->GetTooltipText({50, 15}), u"Week");
  EXPECT_EQ(control->NaturalWidth(), 3 * 30);
  EXPECT_EQ(control->AccessibleItemName(1), u"Week");
  control->InvokeAccessibleItem(2);
  EXPECT_TRUE(control->IsAccessibleItemSelected(2));
}

}  // namespace
}  // namespace crl::ui
