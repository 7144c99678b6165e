#include "ui/views/gallery/gallery_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/text_conversion.h"
#include "ui/core/scroll_viewer.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/testing/call_list.h"

namespace crl::ui {
namespace {

// At scale 1 with the default metrics a column takes 132 + 7: 424 wide holds three columns of
// 132-wide tiles, 94 high with their captions, starting 7 in.
constexpr float kThreeColumns = 424;
constexpr float kTile = 132;
constexpr float kTileHeight = 94;
constexpr float kGap = 7;

GalleryItem Item(int32_t id, std::u16string title, std::u16string group = {},
                 std::u16string keywords = {}) {
  GalleryItem item;
  item.id = id;
  item.title = std::move(title);
  item.group = std::move(group);
  item.keywords = std::move(keywords);
  return item;
}

class GalleryViewTest : public ::testing::Test {
 protected:
  GalleryViewTest() { ApplyStyle(DefaultThemeStyle()); }
  // Seven ungrouped tiles, ids 10 to 16: rows 10-12, 13-15 and 16.
  void SevenTiles() {
    std::vector<GalleryItem> items;
    for (int32_t id = 10; id < 17; ++id) items.push_back(Item(id, u"Tile " + std::u16string(1, u'A' + (id - 10))));
    view->SetItems(std::move(items));
    view->Arrange({0, 0, kThreeColumns, 400});
  }
  Point TileCentre(int32_t column, int32_t row) const {
    return {kGap + column * (kTile + kGap) + kTile / 2, kGap + row * (kTileHeight + kGap) + 30};
  }
  bool Key(int32_t key, KeyMod mods = 0) {
    KeyEvent e{key, 0, mods, false};
    return view->OnKeyDown(e);
  }
  static PointerEvent At(Point p) {
    PointerEvent e;
    e.position = p;
    e.button = 1;
    return e;
  }
  std::vector<std::string> Paint() {
    renderer.TakeCalls();
    view->OnPaint(renderer);
    return renderer.TakeCalls();
  }

  RecordingRenderer renderer;
  std::shared_ptr<GalleryView> view = std::make_shared<GalleryView>();
};

TEST_F(GalleryViewTest, SearchesTitlesGroupsAndKeywordsAndMovesAHiddenSelection) {
  view->SetItems({Item(1, u"Neon Glow", u"Lights"), Item(2, u"Soft Focus", u"Blur", u"dreamy haze"),
                  Item(3, u"Film Grain", u"Texture"), Item(-4, u"Hidden")});
  int results = 0;
  view->onResultsChanged = [&] { ++results; };
  struct Case {
    const char16_t* search;
    std::vector<int32_t> visible;
  };
  for (const Case& c : {Case{u"", {1, 2, 3, -4}}, Case{u"GLOW", {1}}, Case{u"on gl", {1}},
                        Case{u"blur", {2}}, Case{u"HAZE", {2}}, Case{u"xyz", {}}}) {
    view->SetSearchText(c.search);
    EXPECT_EQ(view->VisibleIds(), c.visible) << platform::NarrowText(c.search);
  }
  EXPECT_EQ(results, 5);
  view->SetSearchText(u"XYZ");  // the same search once lower-cased
  EXPECT_EQ(results, 5);
  // A filtered-away selection moves to the first visible item while it follows the cursor.
  view->SetSearchText(u"");
  view->SetSelectedId(3);
  view->SetSearchText(u"glow");
  EXPECT_EQ(view->SelectedId(), 1);
  view->selectionFollowsCursor = false;
  view->SetSearchText(u"");
  view->SetSelectedId(3);
  view->SetSearchText(u"glow");
  EXPECT_EQ(view->SelectedId(), 3);
}

TEST_F(GalleryViewTest, ColumnsAndTilesStretchToTheWidthAndKeepTheAspect) {
  struct Case {
    float width, aspect;
    int32_t columns;
    float tileWidth, pictureHeight;
  };
  for (const Case& c : {Case{2 * kGap + kTile, 0, 1, kTile, 74}, Case{284, 0, 1, 270, 74},
                        Case{285, 0, 2, kTile, 74}, Case{285, 16.0f / 9, 2, kTile, kTile * 9 / 16},
                        Case{40, 0, 1, 26, 74}}) {
    view->SetTileAspect(c.aspect);
    EXPECT_EQ(view->ColumnCount(c.width), c.columns) << c.width;
    EXPECT_FLOAT_EQ(view->TileSize(c.width).width, c.tileWidth) << c.width;
    EXPECT_FLOAT_EQ(view->TileSize(c.width).height, c.pictureHeight) << c.width;
  }
  EXPECT_EQ(FitRectToAspect({0, 0, 200, 100}, 1), (Rect{50, 0, 100, 100}));
  EXPECT_EQ(FitRectToAspect({0, 0, 100, 200}, 2), (Rect{0, 75, 100, 50}));
  EXPECT_EQ(FitRectToAspect({0, 0, 100, 200}, 0.005f), (Rect{0, 0, 100, 200}));
}

TEST_F(GalleryViewTest, GroupsGetHeadersEachTimeTheyComeBackAndAnEmptyGroupClosesTheRow) {
  view->SetItems({Item(1, u"A", u"x"), Item(2, u"B", u"y"), Item(3, u"C", u"x"), Item(4, u"D"),
                  Item(5, u"E")});
  view->Arrange({0, 0, kThreeColumns, 600});
  std::vector<std::string> layout;
  for (const auto& e : view->Entries()) {
    layout.push_back((e.header ? "h:" : "t:") + platform::NarrowText(e.name) + "@" +
                     std::to_string(static_cast<int>(e.rect.x)) + "," + std::to_string(static_cast<int>(e.rect.y)));
  }
  // Headers are 22 high; a group change closes the row (94 + 7).
  EXPECT_EQ(layout, (std::vector<std::string>{"h:x@7,7", "t:A@7,29", "h:y@7,130", "t:B@7,152",
                                              "h:x@7,253", "t:C@7,275", "t:D@7,376", "t:E@146,376"}));
  EXPECT_FLOAT_EQ(view->ContentHeight(kThreeColumns), 376 + kTileHeight + kGap);
  EXPECT_EQ(view->AccessibleItemCount(), 8u);
  EXPECT_EQ(view->AccessibleItemName(0), u"x");
  EXPECT_EQ(view->AccessibleItemKind(0), 0);
  EXPECT_EQ(view->AccessibleItemKind(1), 1);
  EXPECT_EQ(view->AccessibleItemName(1), u"A, selected");  // the first item was selected
  EXPECT_TRUE(view->IsAccessibleItemSelected(1));
  EXPECT_TRUE(view->AccessibleItemName(99).empty());
  view->SetItems({});
  const Size empty = view->Measure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(empty.width, 2 * kTile);
  EXPECT_FLOAT_EQ(empty.height, 96);
}

TEST_F(GalleryViewTest, KeysWalkTheGridWithoutWrappingAndSelectionFollows) {
  SevenTiles();
  struct Step {
    int32_t key;
    int32_t cursor;
  };
  EXPECT_EQ(view->CursorId(), 10);
  for (const Step& step : {Step{vk::kRight, 11}, Step{vk::kDown, 14}, Step{vk::kDown, 16},
                           Step{vk::kDown, 16}, Step{vk::kUp, 13}, Step{vk::kUp, 10},
                           Step{vk::kUp, 10}, Step{vk::kLeft, 10}, Step{vk::kEnd, 16},
                           Step{vk::kRight, 16}, Step{vk::kHome, 10}}) {
    EXPECT_TRUE(Key(step.key)) << step.key;
    EXPECT_EQ(view->CursorId(), step.cursor) << step.key;
    EXPECT_EQ(view->SelectedId(), step.cursor) << step.key;
  }
  EXPECT_FALSE(Key(vk::kRight, kModShift));
  EXPECT_FALSE(Key(vk::kF2));
  // Enter is consumed with or without a listener; Escape with nothing hovered is left alone.
  EXPECT_TRUE(Key(vk::kReturn));
  std::vector<int32_t> activated;
  view->onActivate = [&](int32_t id) { activated.push_back(id); };
  Key(vk::kRight);
  EXPECT_TRUE(Key(vk::kReturn));
  EXPECT_EQ(activated, (std::vector<int32_t>{11}));
  EXPECT_FALSE(Key(vk::kEscape));
  PointerEvent hover = At(TileCentre(2, 0));
  view->OnPointerMove(hover);
  EXPECT_EQ(view->HoveredId(), 12);
  EXPECT_EQ(view->PreviewTargetId(), 12);
  EXPECT_TRUE(Key(vk::kEscape));
  EXPECT_EQ(view->HoveredId(), -1);
  EXPECT_EQ(view->PreviewTargetId(), 11);  // the selection previews
  view->SetPreviewSelection(false);
  EXPECT_EQ(view->PreviewTargetId(), -1);
}

TEST_F(GalleryViewTest, ClicksActivateOnlyWhenAskedAndDoubleClicksAlways) {
  SevenTiles();
  std::vector<int32_t> activated, hovers;
  view->onActivate = [&](int32_t id) { activated.push_back(id); };
  view->onHoverChanged = [&](int32_t id) { hovers.push_back(id); };
  PointerEvent press = At(TileCentre(1, 0));
  EXPECT_TRUE(view->OnPointerDown(press));
  EXPECT_EQ(view->SelectedId(), 11);
  EXPECT_FALSE(view->OnPointerUp(press));
  EXPECT_TRUE(activated.empty());
  EXPECT_TRUE(view->OnDoubleClick(press));
  EXPECT_TRUE(view->OnPointerUp(press));
  EXPECT_EQ(activated, (std::vector<int32_t>{11}));
  view->clickActivates = true;
  press = At(TileCentre(2, 1));
  view->OnPointerDown(press);
  PointerEvent elsewhere = At(TileCentre(0, 1));
  EXPECT_FALSE(view->OnPointerUp(elsewhere));  // released on another tile
  view->OnPointerDown(press);
  EXPECT_TRUE(view->OnPointerUp(press));
  EXPECT_EQ(activated, (std::vector<int32_t>{11, 15}));
  // Presses off the tiles are not handled; invoking an item activates its tile.
  PointerEvent gap = At({3, 3});
  EXPECT_FALSE(view->OnPointerDown(gap));
  view->InvokeAccessibleItem(0);
  EXPECT_EQ(activated.back(), 10);
  // Hovering reports pointer targets once each.
  view->OnPointerMove(press);
  view->OnPointerMove(press);
  view->OnPointerLeave(press);
  EXPECT_EQ(hovers, (std::vector<int32_t>{15, -1}));
}

TEST_F(GalleryViewTest, ADragStartsOnlyBeyondFourUnitsAndWithSomethingToDrag) {
  SevenTiles();
  int asked = 0;
  bool withFiles = false;
  view->dragProvider = [&](int32_t id) {
    ++asked;
    GalleryDrag drag;
    if (withFiles) drag.payload.paths.push_back("/tmp/tile" + std::to_string(id) + ".png");
    return drag;
  };
  const Point p = TileCentre(0, 0);
  PointerEvent press = At(p);
  view->OnPointerDown(press);
  PointerEvent move = At({p.x + 4, p.y});
  EXPECT_FALSE(view->OnPointerMove(move));
  EXPECT_EQ(asked, 0);
  move.position.x = p.x + 4.5f;
  EXPECT_FALSE(view->OnPointerMove(move));  // nothing to drag: a hover
  EXPECT_EQ(asked, 1);
  withFiles = true;
  view->OnPointerDown(press);
  EXPECT_TRUE(view->OnPointerMove(move));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(view->OnPointerUp(move));  // the drag ended the click
}

TEST_F(GalleryViewTest, PaintsTilesThroughTheOwnersPainterWithPlaceholdersAndCutCaptions) {
  view->SetItems({Item(1, u"Short"), Item(2, std::u16string(24, u'w')), Item(3, u"Third")});
  view->Arrange({0, 0, kThreeColumns, 300});
  std::vector<GalleryTilePaint> painted;
  view->SetTilePainter([&](Renderer&, const GalleryTilePaint& tile) {
    painted.push_back(tile);
    return tile.item && tile.item->id != 3;
  });
  view->SetContentState(1);
  view->SetEmptyState({u"Gallery", u"Nothing", u"No match", u"Empty", u"Rendering", u"Failed", u", chosen"});
  std::vector<std::string> calls = Paint();
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_TRUE(painted[0].selected);
  EXPECT_TRUE(painted[0].active);
  EXPECT_FALSE(painted[1].active);
  EXPECT_EQ(painted[2].rect, (Rect{7 + 2 * (kTile + kGap), 7, kTile, 74}));
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"Rendering\""), 1u);  // only the tile its painter left
  EXPECT_EQ(testing::CountCalls(calls, "PushClip"), 3u);
  EXPECT_EQ(view->AccessibleItemName(0), u"Short, chosen");
  // 24 characters of 5.5 do not fit in 132 less 2; the tooltip then shows the whole title.
  EXPECT_TRUE(view->GetTooltipText(TileCentre(0, 0)).empty());
  EXPECT_EQ(view->GetTooltipText(TileCentre(1, 0)), std::u16string(24, u'w'));
  // Nothing visible: the empty state says why.
  struct Case {
    const char16_t* search;
    int32_t state;
    const char* text;
  };
  for (const Case& c : {Case{u"zzz", 1, "No match"}, Case{u"", 1, "Rendering"}, Case{u"", 2, "Failed"},
                        Case{u"", 0, "Empty"}}) {
    view->SetItems(c.search[0] ? std::vector<GalleryItem>{Item(1, u"Short")} : std::vector<GalleryItem>{});
    view->SetSearchText(c.search);
    view->SetContentState(c.state);
    view->Arrange({0, 0, kThreeColumns, 300});
    calls = Paint();
    EXPECT_EQ(testing::CountCalls(calls, std::string("DrawText \"") + c.text + "\""), 1u) << c.text;
    EXPECT_EQ(testing::CountCalls(calls, "DrawIcon"), 1u);
  }
  EXPECT_EQ(view->accessibleName, u"Nothing");
  view->Arrange({0, 0, 59, 300});
  EXPECT_TRUE(Paint().empty());
}

TEST_F(GalleryViewTest, InAScrollViewerOnlyTilesInViewArePaintedAndTheCursorIsKeptInView) {
  std::vector<GalleryItem> items;
  for (int32_t id = 0; id < 30; ++id) items.push_back(Item(id, u"Tile"));  // ten rows of three
  view->SetItems(std::move(items));
  auto viewer = std::make_shared<ScrollViewer>();
  viewer->SetContent(view);
  viewer->Measure({0, kThreeColumns + 20, 0, 250});
  viewer->Arrange({0, 0, kThreeColumns + 20, 250});
  std::vector<int32_t> painted;
  view->SetTilePainter([&](Renderer&, const GalleryTilePaint& tile) {
    painted.push_back(tile.item ? tile.item->id : -1);
    return true;
  });
  Paint();
  // 250 high shows rows 0 to 2 (each 94 + 7, from 7): nine tiles, no more.
  EXPECT_EQ(painted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(Key(vk::kEnd));
  EXPECT_EQ(view->CursorId(), 29);
  EXPECT_GT(viewer->offset.y, 0);
  // Clearing the hover reports it once and forgets the keyboard cue.
  std::vector<int32_t> reports;
  view->onHoverChanged = [&](int32_t id) { reports.push_back(id); };
  PointerEvent move = At({view->Entries()[27].rect.x + 3, view->Entries()[27].rect.y + 3});
  view->OnPointerMove(move);
  view->ClearHover();
  view->ClearHover();
  EXPECT_EQ(reports, (std::vector<int32_t>{27, -1}));
}

}  // namespace
}  // namespace crl::ui
