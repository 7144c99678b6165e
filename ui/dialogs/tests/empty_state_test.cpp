#include "ui/dialogs/empty_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/containers.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

class EmptyStateTest : public testing::ControlsTest {
 protected:
  EmptyStateTest() {
    state = std::make_shared<EmptyState>(u"No matching page", u"Try another word.");
    Show(state, 800, 600);
  }
  std::shared_ptr<EmptyState> state;
};

TEST_F(EmptyStateTest, FloorToLinesKeepsALineAHairShort) {
  struct Case {
    float height, line, result;
  };
  const Case cases[] = {{39.5f, 20, 20}, {39.7f, 20, 40}, {10, 0, 10}, {-5, 20, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EmptyState::FloorToLines(c.height, c.line), c.result);
}

TEST_F(EmptyStateTest, HeadingAndTextNameTheState) {
  EXPECT_EQ(state->accessibleName, u"No matching page");
  state->SetHeading(u"Nothing here");
  EXPECT_EQ(state->accessibleName, u"Nothing here");
  state->SetHeading(u"");
  EXPECT_EQ(state->accessibleName, u"No matching page");
  state->dirty = 0;
  state->SetText(u"No matching page", u"Try another word.");
  EXPECT_EQ(state->dirty, 0u);
}

TEST_F(EmptyStateTest, FlatMarginsShrinkWithTheArea) {
  const Style& s = CurrentStyle();
  struct Case {
    Rect area;
    float horizontal;
  };
  const Case cases[] = {{{0, 0, 300, 200}, s.spaceM}, {{0, 0, 500, 200}, s.spaceXL}};
  for (const Case& c : cases) {
    state->Arrange(c.area);
    EXPECT_EQ(state->cardRect.x, c.horizontal) << c.area.width;
    EXPECT_EQ(state->cardRect.y, s.spaceM) << "under 480 high";
  }
  // Too short for both texts: every margin goes down to 4.
  const float line = MeasureLineHeight(s.fontSize, false, kTextInterface, false);
  state->Arrange({0, 0, 500, line + 2 * s.spaceS});
  EXPECT_EQ(state->cardRect.x, s.spaceS);
  EXPECT_GT(state->messageRect.height, 0);
  EXPECT_EQ(state->hintRect.height, 0) << "the hint loses its lines first";
}

TEST_F(EmptyStateTest, TheActionButtonNeedsLabelAndCallbackAndIsAtLeast156Wide) {
  state->SetCardLook(true);
  const float before = state->ContentHeight(420);
  state->SetAction(u"Import", nullptr);
  EXPECT_FALSE(state->actionButton->visible);
  EXPECT_EQ(state->ContentHeight(420), before);
  int runs = 0;
  state->SetAction(u"Go", [&] { ++runs; });
  EXPECT_TRUE(state->actionButton->visible);
  EXPECT_EQ(state->actionButton->accessibleName, u"Go");
  state->SetCardLook(false);
  state->Arrange({0, 0, 400, 300});
  EXPECT_EQ(state->actionButton->bounds.width, 156);
  state->Arrange({0, 0, 136, 300});
  EXPECT_EQ(state->actionButton->bounds.width, 120) << "the whole inset width";
  EXPECT_EQ(state->GetCursor({state->actionButton->bounds.x + 1, state->actionButton->bounds.y + 1}, 0), 2);
}

TEST_F(EmptyStateTest, CardsSitAboveTheCentreAndNeverMeasureBelow190) {
  state->SetCardLook(true);
  EXPECT_GE(state->Measure({0, 1e9f, 0, 1e9f}).height, 190);
  EXPECT_EQ(state->Measure({0, 1e9f, 0, 1e9f}).width, 420);
  state->Arrange({0, 0, 800, 1000});
  const Rect card = state->cardRect;
  EXPECT_EQ(card.width, 420);
  EXPECT_NEAR(card.y, 0.42f * (1000 - card.height), 0.01f);
  state->Arrange({0, 0, 800, card.height + 30});
  EXPECT_EQ(state->cardRect.y, 24) << "never closer than 24 to the top";
  const auto calls = PaintCalls(*state);
  ASSERT_FALSE(calls.empty());
}

}  // namespace
}  // namespace crl::ui
