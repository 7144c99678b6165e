#include "ui/chrome/classic_painters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

std::string Hex(const Color& c) {
  return FormatCallColor(c);
}

std::string Fill(float x, float y, float w, float h, const Color& c) {
  return "FillRect " + FormatCallNumber(x) + " " + FormatCallNumber(y) + " " + FormatCallNumber(w) +
         " " + FormatCallNumber(h) + " " + Hex(c);
}

ChromeSurface At(Rect bounds, uint16_t state = 0) {
  ChromeSurface s;
  s.bounds = bounds;
  s.state = state;
  return s;
}

class ClassicPaintersTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUiScale(1); }
  void TearDown() override { SetUiScale(1); }
  std::vector<std::string> Paint(ChromePainter& p, uint8_t part, const ChromeSurface& s,
                                 Rect* result = nullptr) {
    const Rect out = p.Paint(r, part, s);
    if (result) *result = out;
    return r.TakeCalls();
  }
  RecordingRenderer r;
  Win31ChromePainter win;
  MacintoshChromePainter mac;
};

TEST_F(ClassicPaintersTest, ThePixelUnitIsTheScaleRoundedToAWholeNumber) {
  const std::pair<float, float> cases[] = {{0.75f, 1}, {1.4f, 1}, {1.5f, 2}, {2, 2}};
  for (const auto& [scale, unit] : cases) {
    SetUiScale(scale);
    EXPECT_EQ(ClassicPixelUnit(), unit) << scale;
  }
}

TEST_F(ClassicPaintersTest, GlyphsShrinkToAWholeScaleThatFits) {
  const std::string_view cross[] = {"#.....#", "##...##", ".##.##.", "..###..",
                                    ".##.##.", "##...##", "#.....#"};
  const Color ink{0, 0, 0, 1};
  DrawPixelGlyph(r, {0, 0, 11, 11}, cross, 7, ink, 2);
  auto calls = r.TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], Fill(2, 2, 1, 1, ink));
  EXPECT_EQ(calls[1], Fill(8, 2, 1, 1, ink));
  EXPECT_EQ(calls[2], Fill(2, 3, 2, 1, ink));  // a run of two is one rectangle
  DrawPixelGlyph(r, {0, 0, 14, 14}, cross, 7, ink, 2);
  calls = r.TakeCalls();
  EXPECT_EQ(calls[0], Fill(0, 0, 2, 2, ink));
  DrawPixelGlyph(r, {0, 0, 14, 14}, cross, 7, {0, 0, 0, 0}, 2);
  EXPECT_TRUE(r.TakeCalls().empty());
}

TEST_F(ClassicPaintersTest, Win31WindowFrameNeedsRoomForItsSizingBorder) {
  const Style& st = CurrentStyle();
  Rect client;
  const auto narrow = Paint(win, kChromeWindowFrame, At({0, 0, 8, 8}), &client);
  EXPECT_EQ(narrow, (std::vector<std::string>{
                        Fill(0, 0, 8, 8, st.background), Fill(0, 0, 8, 1, st.border),
                        Fill(0, 7, 8, 1, st.border), Fill(0, 1, 1, 6, st.border),
                        Fill(7, 1, 1, 6, st.border), Fill(1, 1, 6, 2, st.background),
                        Fill(1, 5, 6, 2, st.background), Fill(1, 3, 2, 2, st.background),
                        Fill(5, 3, 2, 2, st.background)}));
  EXPECT_EQ(client, (Rect{1, 1, 6, 6}));
  const auto wide = Paint(win, kChromeWindowFrame, At({0, 0, 12.4f, 12}), &client);
  EXPECT_EQ(client, (Rect{4, 4, 4, 4}));
  EXPECT_EQ(wide.back(), Fill(4, 4, 4, 4, st.inputFill));
  // A translucent fill bypasses the frame.
  ChromeSurface glass = At({0, 0, 40, 40});
  glass.fill = {1, 1, 1, 0.5f};
  EXPECT_EQ(Paint(win, kChromeWindowFrame, glass, &client).size(), 1u);
  EXPECT_EQ(client, (Rect{0, 0, 40, 40}));
  // An empty rectangle draws nothing and comes back as it was.
  EXPECT_TRUE(Paint(win, kChromeButton, At({3.2f, 4, 0.2f, 0}), &client).empty());
  EXPECT_EQ(client, (Rect{3.2f, 4, 0.2f, 0}));
}

TEST_F(ClassicPaintersTest, Win31ButtonsSinkWhenPressedSelectedOrDown) {
  const auto raised = Paint(win, kChromeButton, At({0, 0, 40, 20}));
  const auto down = Paint(win, kChromeButtonDown, At({0, 0, 40, 20}));
  const auto selected = Paint(win, kChromeButton, At({0, 0, 40, 20}, kChromeSelected));
  EXPECT_EQ(down, selected);
  EXPECT_NE(down, raised);
  // The raised bevel starts light, the sunken one dark.
  EXPECT_EQ(raised[5], Fill(1, 1, 37, 1, CurrentStyle().inputFill));
  EXPECT_EQ(down[5], Fill(1, 1, 37, 1, CurrentStyle().separator));
  Rect content;
  Paint(win, kChromeButton, At({0, 0, 40, 20}, kChromeDefault), &content);
  EXPECT_EQ(content, (Rect{3, 3, 34, 14}));
}

TEST_F(ClassicPaintersTest, Win31TabsAndFocusDots) {
  const Style& st = CurrentStyle();
  const auto selected = Paint(win, kChromeTab, At({0, 0, 30, 20}, kChromeSelected));
  const auto idle = Paint(win, kChromeTab, At({0, 0, 30, 20}));
  EXPECT_EQ(selected[0], Fill(2, 0, 26, 1, st.border));
  EXPECT_EQ(idle[0], Fill(2, 2, 26, 1, st.border));
  EXPECT_EQ(idle.size(), selected.size() + 1);
  EXPECT_EQ(idle.back(), Fill(0, 19, 30, 1, st.border));
  EXPECT_TRUE(Paint(win, kChromeTab, At({0, 0, 6, 20})).empty());  // too narrow

  const auto dots = Paint(win, kChromeFocusBorder, At({0, 0, 5, 3}));
  EXPECT_EQ(dots, (std::vector<std::string>{Fill(0, 0, 1, 1, st.text), Fill(0, 2, 1, 1, st.text),
                                            Fill(2, 0, 1, 1, st.text), Fill(2, 2, 1, 1, st.text),
                                            Fill(4, 0, 1, 1, st.text), Fill(4, 2, 1, 1, st.text),
                                            Fill(0, 1, 1, 1, st.text), Fill(4, 1, 1, 1, st.text)}));
}

TEST_F(ClassicPaintersTest, MacintoshButtonsAndCaptionBoxes) {
  const Style& st = CurrentStyle();
  ChromeSurface ink = At({0, 0, 40, 20});
  ink.fill = st.border;
  const auto solid = Paint(mac, kChromeButton, ink);
  ASSERT_EQ(solid.size(), 1u);  // the fill is the outline's colour: no separate outline
  const auto plain = Paint(mac, kChromeButton, At({0, 0, 40, 20}, kChromeDefault));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0], "FillRoundedRect 0 0 40 20 6 " + Hex(st.inputFill));
  EXPECT_EQ(plain[1], "DrawRoundedRect 0.5 0.5 39 19 6 " + Hex(st.border) + " 1");
  EXPECT_EQ(plain[2], "DrawRoundedRect -2 -2 44 24 8 " + Hex(st.border) + " 2");

  EXPECT_TRUE(Paint(mac, kChromeCaptionClose, At({0, 0, 4, 4})).empty());
  const auto box = Paint(mac, kChromeCaptionMaximize, At({0, 0, 5, 5}));
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box[0], Fill(1, 1, 3, 3, st.inputFill));
  EXPECT_TRUE(Paint(mac, kChromeCaptionMenu, At({0, 0, 20, 20})).empty());

  Rect body;
  const auto card = Paint(mac, kChromeCard, At({0, 0, 20, 10}), &body);
  EXPECT_EQ(card[0], Fill(19, 1, 1, 9, st.border));  // the hard shadow
  EXPECT_EQ(card[1], Fill(1, 9, 19, 1, st.border));
  EXPECT_EQ(body, (Rect{1, 1, 17, 7}));
}

TEST_F(ClassicPaintersTest, PlainSurfacesAndPainterAnswers) {
  ChromeSurface s = At({0, 0, 20, 20});
  s.borderWidth = 0.4f;
  s.borderColor = {1, 0, 0, 1};
  Rect content;
  Paint(win, kChromeSurfacePart, s, &content);
  EXPECT_EQ(content, (Rect{1, 1, 18, 18}));  // at least one unit thick
  Paint(mac, 99, s, &content);
  EXPECT_EQ(content, (Rect{0, 0, 20, 20}));

  SetUiScale(2);
  EXPECT_EQ(win.PressedContentOffset().width, 2);
  EXPECT_EQ(win.WindowFrameInsets(), (Insets{8, 8, 8, 8}));
  EXPECT_EQ(mac.WindowFrameInsets(), (Insets{2, 2, 4, 4}));
  EXPECT_EQ(mac.PopupShadowOutsets(), (Insets{0, 0, 2, 2}));
  const CaptionSpec w = win.GetCaptionSpec(), m = mac.GetCaptionSpec();
  EXPECT_TRUE(w.menuButton && w.minimizeButton && w.maximizeButton && w.centreTitle);
  EXPECT_FALSE(w.closeAtRight || w.closeAtLeft || w.plainCaption);
  EXPECT_TRUE(m.closeAtLeft && m.maximizeButton && m.centreTitle && m.plainCaption);
  EXPECT_FALSE(m.menuButton || m.minimizeButton || m.closeAtRight);
  EXPECT_EQ(w.insetTop, 2);
  EXPECT_EQ(m.titlePadding, 0);
  EXPECT_TRUE(mac.InvertsPressed() && mac.HidesIdleScrollBar() && !mac.AccentButtons());
  EXPECT_TRUE(win.ClassicLook() && win.FixedScrollThumb() && !win.InvertsPressed());
}

}  // namespace
}  // namespace crl::ui
