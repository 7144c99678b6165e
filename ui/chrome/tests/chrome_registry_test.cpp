#include "ui/chrome/chrome_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/chrome/classic_painters.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

class ClassicStub : public ChromePainter {
 public:
  Rect PaintSurface(Renderer&, uint8_t, const ChromeSurface& s) override { return s.bounds; }
  bool ClassicLook() const override { return true; }
};

class ChromeRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureChromePainters(); }
  void TearDown() override { SetTheme("default"); }
};

TEST_F(ChromeRegistryTest, ThePainterFollowsTheTheme) {
  EXPECT_EQ(CurrentChromePainterName(), "default");
  ASSERT_TRUE(SetTheme("win31"));
  EXPECT_EQ(CurrentChromePainterName(), "win31");
  EXPECT_NE(dynamic_cast<Win31ChromePainter*>(&CurrentChromePainter()), nullptr);
  // A later painter of a name already taken is never chosen.
  RegisterChromePainter("win31", std::make_shared<ClassicStub>());
  EXPECT_NE(dynamic_cast<Win31ChromePainter*>(&CurrentChromePainter()), nullptr);
  ASSERT_TRUE(SetTheme("macintosh-dark"));
  EXPECT_EQ(CurrentChromePainterName(), "macintosh");
  EXPECT_NE(dynamic_cast<MacintoshChromePainter*>(&CurrentChromePainter()), nullptr);
  ASSERT_TRUE(SetTheme("win31-hotdog"));
  EXPECT_EQ(CurrentChromePainterName(), "win31");
  ASSERT_TRUE(SetTheme("default"));
  EXPECT_EQ(CurrentChromePainterName(), "default");
  EXPECT_FALSE(CurrentChromePainter().ClassicLook());
}

TEST_F(ChromeRegistryTest, CaptionButtonsAreLaidOutFromBothEnds) {
  const CaptionSpec spec = CurrentChromePainter().GetCaptionSpec();
  const CaptionLayout l = LayoutCaptionButtons({10, 0, 600, 300}, 32, 46, spec);
  EXPECT_EQ(l.caption, (Rect{10, 0, 600, 32}));
  EXPECT_EQ(l.inner, (Rect{11, 1, 598, 30}));
  EXPECT_EQ(l.menuButton, (Rect{11, 1, 46, 30}));
  EXPECT_EQ(l.closeButton, (Rect{563, 1, 46, 30}));
  EXPECT_EQ(l.maximizeButton, (Rect{517, 1, 46, 30}));
  EXPECT_EQ(l.minimizeButton, (Rect{471, 1, 46, 30}));
  EXPECT_EQ(l.title, (Rect{57, 1, 414, 30}));

  // Too narrow: the last buttons get what is left, the title never goes negative.
  const CaptionLayout narrow = LayoutCaptionButtons({0, 0, 100, 20}, 32, 46, spec);
  EXPECT_EQ(narrow.caption.height, 20);
  EXPECT_EQ(narrow.closeButton.width, 46);
  EXPECT_EQ(narrow.maximizeButton.width, 6);
  EXPECT_EQ(narrow.minimizeButton.width, 0);
  EXPECT_EQ(narrow.title.width, 0);

  // Classic layout: close at the left, only maximise at the right.
  CaptionSpec mac;
  mac.closeAtLeft = mac.maximizeButton = mac.centreTitle = true;
  const CaptionLayout m = LayoutCaptionButtons({0, 0, 200, 19}, 19, 17, mac);
  EXPECT_EQ(m.closeButton, (Rect{0, 0, 17, 19}));
  EXPECT_EQ(m.maximizeButton, (Rect{183, 0, 17, 19}));
  EXPECT_EQ(m.menuButton, (Rect{}));
  EXPECT_EQ(m.title, (Rect{17, 0, 166, 19}));
}

TEST_F(ChromeRegistryTest, TitlesArePaddedOrCentred) {
  const CaptionSpec spec = CurrentChromePainter().GetCaptionSpec();
  const CaptionLayout l = LayoutCaptionButtons({0, 0, 600, 300}, 32, 46, spec);
  EXPECT_EQ(CaptionTitleRect(l, spec, u"Reelhaven"), (Rect{59, 1, 390, 30}));
  CaptionSpec centred = spec;
  centred.centreTitle = true;
  const Rect empty = CaptionTitleRect(l, centred, u"");
  EXPECT_FLOAT_EQ(empty.width, 24);
  EXPECT_FLOAT_EQ(empty.x + empty.width / 2, l.title.x + l.title.width / 2);
  const Rect named = CaptionTitleRect(l, centred, u"Reelhaven");
  EXPECT_GT(named.width, 24);
  CaptionLayout none = l;
  none.title = {700, 1, 10, 30};  // outside the inner caption
  EXPECT_EQ(CaptionTitleRect(none, spec, u"x"), (Rect{}));
}

TEST_F(ChromeRegistryTest, OutlinesArePlainInClassicLooks) {
  RecordingRenderer r;
  StrokeSurfaceOutline(r, {0, 0, 10, 10}, 4, {1, 1, 1, 1}, 1, 0);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"DrawRoundedRect 0 0 10 10 4 #FFFFFF 1"}));
  RegisterChromePainter("win31", std::make_shared<ClassicStub>());
  ASSERT_TRUE(SetTheme("win31"));
  StrokeSurfaceOutline(r, {0, 0, 10, 10}, 0.5f, {1, 1, 1, 1}, 1, 3);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"DrawRect 0 0 10 10 #FFFFFF 1"}));
  StrokeSurfaceOutline(r, {0, 0, 10, 10}, 2, {1, 1, 1, 0}, 1, 3);
  EXPECT_TRUE(r.TakeCalls().empty());
}

}  // namespace
}  // namespace crl::ui
