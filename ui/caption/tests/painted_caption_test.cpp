#include "ui/caption/painted_caption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/chrome/chrome_registry.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

// An 800 x 32 caption of the default theme: 1-pixel insets, 46-pixel buttons. The close button
// spans x 753..799, maximize 707..753, minimize 661..707, the window menu 1..47.
class PaintedCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureChromePainters();
    caption_ = std::make_shared<PaintedCaption>(
        [this] { return active_; }, [this] { return maximized_; }, [] { return u"Untitled"; },
        [this](CaptionPart p) { actions_.push_back(p); });
    caption_->Arrange({0, 0, 800, 32});
  }

  PointerEvent At(float x, float y, int32_t button = 1) {
    PointerEvent e;
    e.position = {x, y};
    e.local = caption_->ToLocal(e.position);
    e.button = button;
    return e;
  }

  std::shared_ptr<PaintedCaption> caption_;
  bool active_ = true;
  bool maximized_ = false;
  std::vector<CaptionPart> actions_;
};

TEST(CaptionPartFromHitTestTest, FrameHitCodesNameTheirButtons) {
  struct Row {
    int32_t hit;
    bool maximized;
    CaptionPart part;
  };
  const Row rows[] = {
      {kHitSysMenu, false, CaptionPart::WindowMenu},
      {kHitMinButton, false, CaptionPart::Minimize},
      {kHitMaxButton, false, CaptionPart::Maximize},
      {kHitMaxButton, true, CaptionPart::Restore},
      {kHitClose, true, CaptionPart::Close},
      {2, false, CaptionPart::None},
      {0, false, CaptionPart::None},
      {-1, true, CaptionPart::None},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CaptionPartFromHitTest(r.hit, r.maximized), r.part) << r.hit << " " << r.maximized;
  }
}

TEST_F(PaintedCaptionTest, PartsAtPointsWithInclusiveLeftAndTopEdges) {
  struct Row {
    Point p;
    bool maximized;
    CaptionPart part;
  };
  const Row rows[] = {
      {{753, 1}, false, CaptionPart::Close},    {{798.9f, 30.9f}, false, CaptionPart::Close},
      {{799, 10}, false, CaptionPart::None},    {{752.9f, 10}, false, CaptionPart::Maximize},
      {{720, 10}, true, CaptionPart::Restore},  {{661, 10}, false, CaptionPart::Minimize},
      {{660.9f, 10}, false, CaptionPart::None}, {{1, 1}, false, CaptionPart::WindowMenu},
      {{0.9f, 10}, false, CaptionPart::None},   {{400, 10}, false, CaptionPart::None},
      {{780, 31}, false, CaptionPart::None},    {{780, 0.9f}, false, CaptionPart::None},
  };
  for (const Row& r : rows) {
    maximized_ = r.maximized;
    EXPECT_EQ(caption_->PartAt(r.p), r.part) << r.p.x << "," << r.p.y;
  }
}

TEST_F(PaintedCaptionTest, ButtonsAreListedInOrderWithNamesThatFollowTheMaximizedState) {
  auto names = [this] {
    std::vector<std::u16string> out;
    for (uint64_t i = 0; i < caption_->AccessibleItemCount(); ++i) {
      out.push_back(caption_->AccessibleItemName(i));
    }
    return out;
  };
  EXPECT_EQ(names(),
            (std::vector<std::u16string>{u"Window menu", u"Minimize", u"Maximize", u"Close"}));
  maximized_ = true;
  EXPECT_EQ(names(),
            (std::vector<std::u16string>{u"Window menu", u"Minimize", u"Restore", u"Close"}));
  EXPECT_EQ(caption_->AccessibleItemRect(3).x, 753);
  EXPECT_EQ(caption_->AccessibleItemRect(9).width, 0);
  EXPECT_EQ(caption_->AccessibleItemName(9), u"");
  EXPECT_EQ(caption_->accessibleName, u"Window caption");

  caption_->InvokeAccessibleItem(2);
  caption_->InvokeAccessibleItem(9);
  EXPECT_EQ(actions_, std::vector<CaptionPart>{CaptionPart::Restore});
}

TEST_F(PaintedCaptionTest, AClickActsOnlyWhenPressAndReleaseAreOnTheSameButton) {
  auto down = At(770, 10);
  ASSERT_TRUE(caption_->OnPointerDown(down));
  EXPECT_EQ(caption_->PressedPart(), CaptionPart::Close);
  EXPECT_EQ(caption_->HotPart(), CaptionPart::Close);
  EXPECT_TRUE(caption_->pressed);

  // Sliding off onto minimize and releasing there chooses nothing.
  auto move = At(680, 10);
  EXPECT_TRUE(caption_->OnPointerMove(move));
  EXPECT_EQ(caption_->HotPart(), CaptionPart::Minimize);
  auto up = At(680, 10);
  EXPECT_TRUE(caption_->OnPointerUp(up));
  EXPECT_TRUE(actions_.empty());
  EXPECT_EQ(caption_->PressedPart(), CaptionPart::None);
  EXPECT_FALSE(caption_->pressed);

  down = At(720, 10);
  ASSERT_TRUE(caption_->OnPointerDown(down));
  up = At(721, 12);
  EXPECT_TRUE(caption_->OnPointerUp(up));
  EXPECT_EQ(actions_, std::vector<CaptionPart>{CaptionPart::Maximize});

  // Other buttons, the title area and a release without a press are left to the window.
  auto right = At(770, 10, 2);
  EXPECT_FALSE(caption_->OnPointerDown(right));
  auto title = At(400, 10);
  EXPECT_FALSE(caption_->OnPointerDown(title));
  auto stray = At(770, 10);
  EXPECT_FALSE(caption_->OnPointerUp(stray));
  auto idleMove = At(770, 10);
  EXPECT_FALSE(caption_->OnPointerMove(idleMove));
  EXPECT_EQ(actions_.size(), 1u);
}

TEST_F(PaintedCaptionTest, LosingCaptureOrThePointerClearsThePress) {
  EXPECT_FALSE(caption_->OnPointerCaptureLost());  // nothing to clear
  auto down = At(10, 10);
  ASSERT_TRUE(caption_->OnPointerDown(down));
  EXPECT_TRUE(caption_->OnPointerCaptureLost());
  EXPECT_EQ(caption_->PressedPart(), CaptionPart::None);
  EXPECT_EQ(caption_->HotPart(), CaptionPart::None);
  EXPECT_FALSE(caption_->pressed);

  caption_->SetHotPart(CaptionPart::Minimize);
  PointerEvent leave = At(-5, -5, 0);
  EXPECT_FALSE(caption_->OnPointerLeave(leave));
  EXPECT_EQ(caption_->HotPart(), CaptionPart::None);

  caption_->SetHotAndPressed(CaptionPart::Close);
  EXPECT_EQ(caption_->EndPress(CaptionPart::Minimize), CaptionPart::None);
  EXPECT_EQ(caption_->HotPart(), CaptionPart::Minimize);
  caption_->SetHotAndPressed(CaptionPart::Close);
  EXPECT_EQ(caption_->EndPress(CaptionPart::Close), CaptionPart::Close);
}

TEST_F(PaintedCaptionTest, TakesTheFullWidthAndTheCaptionHeight) {
  EXPECT_EQ(caption_->OnMeasure({0, 640, 0, 500}), (Size{640, 32}));
  EXPECT_EQ(caption_->OnMeasure({0, 640, 0, 20}), (Size{640, 20}));
  EXPECT_EQ(caption_->OnMeasure({700, 640, 40, 500}), (Size{700, 40}));
}

TEST_F(PaintedCaptionTest, PaintsTheActiveAndInactiveCaptionInTheirColours) {
  const Style& s = CurrentStyle();
  auto paint = [this] {
    RecordingRenderer r;
    caption_->OnPaint(r);
    return r.TakeCalls();
  };
  auto contains = [](const std::vector<std::string>& calls, const std::string& part) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.find(part) != std::string::npos; });
  };
  const auto active = paint();
  EXPECT_TRUE(contains(active, FormatCallColor(s.surface)));
  EXPECT_TRUE(contains(active, "DrawText \"Untitled\""));
  EXPECT_TRUE(contains(active, FormatCallColor(s.text) + " 13 bold h0 v1 ellipsis literal"));

  active_ = false;
  const auto inactive = paint();
  EXPECT_TRUE(contains(inactive, FormatCallColor(s.chromeSurface)));
  EXPECT_FALSE(contains(inactive, FormatCallColor(s.surface)));
  EXPECT_TRUE(contains(inactive, FormatCallColor(s.textSecondary) + " 13 bold"));
}

TEST(HostedWindowRootTest, StacksCaptionMenuBarAndContent) {
  struct Row {
    bool caption, menuBar;
    float height;
    Rect captionRect, barRect, contentRect;
  };
  // The menu bar row is the large row height (44) while the theme sets no menu bar height.
  const Row rows[] = {
      {true, true, 600, {0, 0, 800, 32}, {0, 32, 800, 44}, {0, 76, 800, 524}},
      {true, false, 600, {0, 0, 800, 32}, {}, {0, 32, 800, 568}},
      {false, true, 600, {}, {0, 0, 800, 44}, {0, 44, 800, 556}},
      {true, true, 50, {0, 0, 800, 32}, {0, 32, 800, 18}, {0, 50, 800, 0}},
      {true, true, 20, {0, 0, 800, 20}, {0, 20, 800, 0}, {0, 20, 800, 0}},
  };
  for (const Row& r : rows) {
    auto caption =
        r.caption ? std::make_shared<PaintedCaption>(nullptr, nullptr, nullptr, nullptr) : nullptr;
    auto bar = r.menuBar ? std::make_shared<Element>() : nullptr;
    auto content = std::make_shared<Element>();
    auto root = std::make_shared<HostedWindowRoot>(caption, bar, content);
    EXPECT_EQ(root->Children().size(), 1u + (r.caption ? 1 : 0) + (r.menuBar ? 1 : 0));
    root->Measure({0, 800, 0, r.height});
    root->Arrange({0, 0, 800, r.height});
    if (caption) {
      EXPECT_EQ(caption->bounds, r.captionRect) << r.height;
    }
    if (bar) {
      EXPECT_EQ(bar->bounds, r.barRect) << r.height;
    }
    EXPECT_EQ(content->bounds, r.contentRect) << r.height;
  }
}

TEST(HostedWindowRootTest, FillsItsBoundsWithTheBackground) {
  auto root = std::make_shared<HostedWindowRoot>(nullptr, nullptr, std::make_shared<Element>());
  root->Arrange({0, 0, 100, 50});
  RecordingRenderer r;
  root->OnPaint(r);
  EXPECT_EQ(r.Calls(), std::vector<std::string>{"FillRect 0 0 100 50 " +
                                                FormatCallColor(CurrentStyle().background)});
}

}  // namespace
}  // namespace crl::ui
