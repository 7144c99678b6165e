#include "ui/dialogs/overlay_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/basic/label.h"
#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/dialogs/prompt_dialog.h"
#include "ui/dialogs/tests/dialog_test_support.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

class OverlayFrameTest : public testing::OverlayTest {
 protected:
  OverlayFrameTest() {
    overlay = std::make_shared<AnchorPanel>();
    overlay->visible = false;
    inner = std::make_shared<Button>(u"Inner");
    inner->focusable = true;
    overlay->AddChild(inner);
    ShowOver(overlay);
  }
  std::shared_ptr<AnchorPanel> overlay;
  std::shared_ptr<Button> inner;
  bool open = false;
};

TEST_F(OverlayFrameTest, OpeningRemembersTheOutsideFocusOnce) {
  OpenOverlay(*overlay, open);
  EXPECT_TRUE(open);
  EXPECT_TRUE(overlay->visible);
  inner->Focus();
  OpenOverlay(*overlay, open);  // already open: nothing is remembered again
  EXPECT_TRUE(CloseOverlay(*overlay, open));
  EXPECT_TRUE(behind->HasFocus()) << "the element focused before the first open";
  EXPECT_FALSE(CloseOverlay(*overlay, open));

  inner->SetVisible(true);
  overlay->SetVisible(true);
  inner->Focus();
  OpenOverlay(*overlay, open);  // the focus is inside: nothing is remembered
  behind->Focus();
  CloseOverlay(*overlay, open);
  EXPECT_TRUE(behind->HasFocus());
}

TEST_F(OverlayFrameTest, ClosingReportsOnlyAnOverlayThatWasOpen) {
  int closed = 0;
  const std::function<void()> report = [&] { ++closed; };
  EXPECT_FALSE(CloseOverlayAndNotify(*overlay, open, report));
  OpenOverlay(*overlay, open);
  inner->Focus();
  EXPECT_TRUE(CloseOverlayAndNotify(*overlay, open, report));
  EXPECT_FALSE(CloseOverlayAndNotify(*overlay, open, report));
  EXPECT_FALSE(CloseOverlayAndNotify(*overlay, open, {})) << "no callback to call";
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(overlay->visible);
  EXPECT_TRUE(behind->HasFocus());
}

TEST_F(OverlayFrameTest, ARemovedFocusElementIsNotFocusedAgain) {
  OpenOverlay(*overlay, open);
  root->RemoveChild(behind.get());
  behind.reset();
  inner->Focus();
  CloseOverlay(*overlay, open);
  EXPECT_EQ(window->FocusedElement(), inner.get()) << "focus stays where the window put it";
}

TEST_F(OverlayFrameTest, MeasuresTheBoundOr800By600) {
  EXPECT_EQ(OverlayMeasure({0, 1e9f, 0, 1e9f}), (Size{800, 600}));
  EXPECT_EQ(OverlayMeasure({0, 300, 0, 1e9f}), (Size{300, 600}));
  EXPECT_EQ(OverlayHitTest(*overlay, false, {10, 10}), nullptr);
}

TEST_F(OverlayFrameTest, CardsHideTheirTitleInTheClassicLookAndKeepTheBodyBelowIt) {
  auto card = std::make_shared<DialogCard>();
  auto heading = std::make_shared<Label>(u"Export");
  auto body = std::make_shared<AnchorPanel>();
  card->AddChild(heading);
  card->AddChild(body);
  card->SetTitle(u"Export");
  EXPECT_EQ(card->accessibleName, u"Export");
  card->SetAnchor(heading, 20);
  card->SetBody(body, 10);
  EXPECT_TRUE(heading->visible);
  EXPECT_EQ(heading->layout.offsets[0], 20);
  EXPECT_EQ(heading->layout.fixedSize[1], 19);
  EXPECT_EQ(body->layout.offsets[1], 45) << "35 of title area and the gap";
  testing::ScopedRecordingChrome chrome;
  chrome.painter->classic = true;
  chrome.painter->frameInsets = {3, 3, 3, 3};
  card->UpdateChromeLayout();
  EXPECT_FALSE(heading->visible);
  EXPECT_EQ(body->layout.offsets[1], CurrentStyle().titleBarHeight + 3 + 4 + 10);
  chrome.painter->classic = false;
  card->Measure({0, 400, 0, 300});
  EXPECT_TRUE(heading->visible) << "shown again at the next measure";
}

TEST_F(OverlayFrameTest, TheHeadingIsDrawnUnlessTheClassicCaptionShowsIt) {
  RecordingRenderer& r = Recorder();
  const Rect card{100, 100, 300, 200};
  for (const bool classic : {false, true}) {
    for (const bool literal : {false, true}) {
      testing::ScopedRecordingChrome chrome;
      chrome.painter->classic = classic;
      r.TakeCalls();
      EXPECT_EQ(PaintDialogCardHeading(r, card, u"Rename", DialogTitleRect(card), literal),
                !classic);
      std::vector<std::string> headings;
      for (const std::string& c : r.TakeCalls()) {
        if (c.rfind("DrawText \"Rename\" 120 114 260 28", 0) == 0) headings.push_back(c);
      }
      ASSERT_EQ(headings.size(), classic ? 0u : 1u) << classic << literal;
      if (!classic) {
        EXPECT_NE(headings[0].find(" bold"), std::string::npos);
        EXPECT_EQ(headings[0].find(" literal") != std::string::npos, literal);
      }
    }
  }
}

TEST_F(OverlayFrameTest, CentersAChildWithinTheMargins) {
  struct Case {
    Size desired;
    Size placed;
  };
  const Case cases[] = {{{300, 200}, {300, 200}}, {{900, 700}, {760, 560}}, {{-5, 50}, {0, 50}}};
  for (const Case& c : cases) {
    EXPECT_EQ(CenterInParent(*inner, {0, 0, 800, 600}, c.desired, 20), c.placed);
  }
  EXPECT_EQ(inner->layout.pivot[0], 0.5f);
}

}  // namespace
}  // namespace crl::ui
