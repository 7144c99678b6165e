#include "ui/views/gallery_surface/gallery_surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

std::vector<GalleryItem> ThreeItems() {
  std::vector<GalleryItem> items;
  for (int32_t id = 1; id <= 3; ++id) {
    GalleryItem item;
    item.id = id;
    item.title = u"Look " + std::u16string(1, static_cast<char16_t>(u'0' + id));
    item.detail = u"Detail";
    items.push_back(item);
  }
  return items;
}

class GallerySurfaceTest : public ::testing::Test {
 protected:
  GallerySurfaceTest() {
    ApplyStyle(DefaultThemeStyle());
    SetAnimationsEnabled(true);
    SetGalleryPreviewPreference(-1);
  }
  ~GallerySurfaceTest() override {
    SetAnimationsEnabled(true);
    SetGalleryPreviewPreference(-1);
  }
  std::shared_ptr<GallerySurface> Make(bool withPreview = true) {
    GallerySurfaceOptions options;
    options.showPreview = withPreview;
    auto surface = std::make_shared<GallerySurface>(options);
    surface->view->SetItems(ThreeItems());
    surface->Measure({0, 600, 0, 500});
    surface->Arrange({0, 0, 600, 500});
    return surface;
  }
};

TEST_F(GallerySurfaceTest, ThePreferenceAndReducedMotionDecideTheModeAndTheButton) {
  struct Case {
    bool animations;
    int32_t preference;
    bool emptySystemText;
    int32_t mode;
    const char16_t* tooltip;  // of a disabled button; null: enabled
  };
  for (const Case& c :
       {Case{true, -1, false, 1, nullptr}, Case{true, 0, false, 0, nullptr}, Case{true, 1, false, 1, nullptr},
        Case{true, 2, false, 2, u"Previews are off in Preferences."},
        Case{false, 0, false, 2, u"Previews are off because this computer is set to reduce motion."},
        Case{false, 0, true, 2, u"Previews are off in Preferences."}}) {
    SetAnimationsEnabled(c.animations);
    SetGalleryPreviewPreference(c.preference);
    auto surface = Make();
    if (c.emptySystemText) {
      surface->SetTexts({u"Play previews", u"Pause previews", u"", u"", u"",
                         u"Previews are off in Preferences.", u""});
    }
    surface->Tick(0.01);
    EXPECT_EQ(surface->Mode(), c.mode) << c.preference;
    EXPECT_EQ(surface->view->animateAll, c.mode == 0 ? 1 : 0);
    EXPECT_EQ(surface->pauseButton->enabled, c.tooltip == nullptr) << c.preference;
    if (c.tooltip) {
      EXPECT_EQ(surface->pauseButton->tooltipText, c.tooltip);
      EXPECT_TRUE(surface->view->still);
    }
  }
}

TEST_F(GallerySurfaceTest, ANewFrameIsDueOnlyWhenTheFrameNumberChanges) {
  SetGalleryPreviewPreference(0);  // every tile plays
  auto surface = Make();
  // Ten-millisecond ticks at 60 frames a second: frames 0, 1, 1, 2, 3, 3, 4, 4, 5 (time x 60,
  // truncated; 0.08 s is 4.8).
  const bool due[] = {true, true, false, true, true, false, true, false, true};
  for (size_t i = 0; i < std::size(due); ++i) {
    EXPECT_EQ(surface->Tick(0.01), due[i]) << i;
  }
  EXPECT_NEAR(surface->Time(), 0.09, 1e-9);
  EXPECT_FALSE(surface->view->still);
  // At 24 frames a second about one tick in four is due.
  surface->ResetClock();
  surface->SetPreviewFrameRate(24);
  int repaints = 0;
  for (int i = 0; i < 42; ++i) repaints += surface->Tick(0.01) ? 1 : 0;
  EXPECT_EQ(repaints, 11);  // frames 0 to 10 within 0.42 s
  surface->SetPreviewFrameRate(-5);  // back to 60
  // A negative elapsed time counts as none.
  const double before = surface->Time();
  surface->Tick(-1);
  EXPECT_EQ(surface->Time(), before);
}

TEST_F(GallerySurfaceTest, PausingRestartsTheClockAndSuspendingKeepsIt) {
  SetGalleryPreviewPreference(0);
  auto surface = Make();
  for (int i = 0; i < 10; ++i) surface->Tick(0.01);
  surface->SetSuspended(true);
  EXPECT_FALSE(surface->Tick(0.5));
  EXPECT_NEAR(surface->Time(), 0.1, 1e-9);
  EXPECT_TRUE(surface->view->still);
  surface->SetSuspended(false);
  surface->Tick(0.01);
  EXPECT_NEAR(surface->Time(), 0.11, 1e-9);
  surface->pauseButton->Activate();  // the user pauses
  EXPECT_TRUE(surface->Paused());
  EXPECT_EQ(surface->Time(), 0);
  EXPECT_EQ(surface->pauseButton->accessibleName, u"Play previews");
  EXPECT_TRUE(surface->pauseButton->checked);
  surface->Tick(0.2);
  EXPECT_EQ(surface->Time(), 0);
  surface->pauseButton->Activate();
  EXPECT_FALSE(surface->Paused());
  EXPECT_EQ(surface->pauseButton->accessibleName, u"Pause previews");
  surface->Tick(0.01);
  EXPECT_NEAR(surface->Time(), 0.01, 1e-9);
}

TEST_F(GallerySurfaceTest, InHoverModeANewTargetStartsAgainAndTheSelectionAloneDoesNotPlay) {
  auto surface = Make();
  GalleryView& view = *surface->view;
  ASSERT_GE(view.Entries().size(), 3u);
  surface->Tick(0.05);
  EXPECT_EQ(surface->Time(), 0);  // only the selection: the pane shows it, still
  EXPECT_EQ(surface->preview->ShownId(), 1);
  EXPECT_TRUE(surface->preview->Still());
  auto hover = [&](size_t entry) {
    PointerEvent e;
    const Rect r = view.Entries()[entry].rect;
    e.position = {r.x + 5, r.y + 5};
    view.OnPointerMove(e);
  };
  hover(1);
  surface->Tick(0.05);
  surface->Tick(0.05);
  EXPECT_NEAR(surface->Time(), 0.1, 1e-9);
  EXPECT_EQ(surface->preview->ShownId(), 2);
  hover(2);
  surface->Tick(0.05);
  EXPECT_NEAR(surface->Time(), 0.05, 1e-9);  // restarted for the new tile
  int reported = -1;
  surface->onTick = [&](int32_t target, double, bool playing) { reported = playing ? target : -2; };
  surface->Tick(0.01);
  EXPECT_EQ(reported, 3);
}

TEST_F(GallerySurfaceTest, TheEmptyStateReplacesTheGalleryAndTheSearchClearsWithEscape) {
  auto surface = Make();
  surface->ShowEmptyState(u"No looks", u"Add some");
  EXPECT_TRUE(surface->emptyState->visible);
  EXPECT_FALSE(surface->scroll->visible);
  EXPECT_FALSE(surface->preview->visible);
  surface->view->SetSearchText(u"nothing");
  surface->HideEmptyState();
  EXPECT_TRUE(surface->scroll->visible);
  EXPECT_FALSE(surface->preview->visible);  // no tile visible
  surface->searchBox->SetText(u"Look 2");
  EXPECT_EQ(surface->view->VisibleIds(), (std::vector<int32_t>{2}));
  KeyEvent escape{vk::kEscape, 0, 0, false};
  EXPECT_TRUE(surface->OnKeyDown(escape));
  EXPECT_EQ(surface->view->VisibleIds().size(), 3u);
  EXPECT_FALSE(surface->OnKeyDown(escape));
  auto extra = std::make_shared<Element>();
  surface->AddToolbarItem(extra);
  const auto& tools = surface->toolbar->Children();
  EXPECT_EQ(tools[tools.size() - 2], extra);  // just before the search box
}

TEST_F(GallerySurfaceTest, ThePaneDrawsTheShownItemAndActivatesOnlyOnADoubleClick) {
  auto surface = Make();
  GalleryPreview& pane = *surface->preview;
  surface->Tick(0.01);
  pane.Arrange({0, 0, 400, 300});
  std::vector<bool> large;
  pane.SetPainter([&](Renderer&, const GalleryTilePaint& tile) {
    large.push_back(tile.large && tile.active && tile.item && tile.item->id == 1);
    return false;
  });
  pane.SetMessageProvider([] { return std::u16string(u"Rendering"); });
  RecordingRenderer renderer;
  pane.OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  EXPECT_EQ(large, (std::vector<bool>{true}));
  auto has = [&](const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(has("DrawText \"Rendering\""));
  EXPECT_TRUE(has("DrawText \"Look 1\""));
  // Side by side: the title takes 58 % of the row under the picture, the detail the rest.
  const Rect title = pane.TitleRect();
  EXPECT_FLOAT_EQ(title.width, 0.58f * (400 - 16));
  EXPECT_FLOAT_EQ(pane.DetailRect().x, title.x + title.width);
  EXPECT_EQ(pane.GetTooltipText({pane.DetailRect().x + 2, pane.DetailRect().y + 2}), u"Detail");
  std::vector<int32_t> activated;
  surface->view->onActivate = [&](int32_t id) { activated.push_back(id); };
  PointerEvent click;
  click.position = {50, 50};
  click.button = 1;
  EXPECT_TRUE(pane.OnPointerDown(click));
  EXPECT_FALSE(pane.OnPointerUp(click));
  EXPECT_TRUE(pane.OnDoubleClick(click));
  EXPECT_TRUE(pane.OnPointerUp(click));
  EXPECT_EQ(activated, (std::vector<int32_t>{1}));
  // A drag goes to the view's provider, beyond 4 units only.
  int asked = 0;
  surface->view->dragProvider = [&](int32_t) {
    ++asked;
    return GalleryDrag{};
  };
  pane.OnPointerDown(click);
  PointerEvent move = click;
  move.position.x += 4;
  pane.OnPointerMove(move);
  EXPECT_EQ(asked, 0);
  move.position.x += 1;
  pane.OnPointerMove(move);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace crl::ui
