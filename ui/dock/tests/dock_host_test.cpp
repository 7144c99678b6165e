#include "ui/dock/dock_host.h"

#include <gtest/gtest.h>

#include "ui/dock/tests/dock_fixture.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui::dock {
namespace {

using testing::DockTest;

TEST(DockHostLayoutTest, UnboundedMeasureIsEightHundredBySixHundred) {
  DockHost host;
  EXPECT_EQ(host.Measure({0, 1e9f, 0, 1e9f}), (Size{800, 600}));
}

TEST(DockHostLayoutTest, SplitsDivideTheLengthLessTheBar) {
  DockHost host;
  DockNodePtr split = DockNode::MakeSplit(false, 0.3f, DockNode::MakeTabs({u"a"}, 0),
                                          DockNode::MakeTabs({u"b"}, 0));
  host.LayoutNode(split.get(), {0, 0, 1005, 400});
  EXPECT_FLOAT_EQ(split->first->bounds.width, 300);
  EXPECT_FLOAT_EQ(split->second->bounds.width, 700);
  EXPECT_EQ(split->splitBarRect, (Rect{300, 0, 5, 400}));
}

TEST(DockHostLayoutTest, OverflowingStripsScrollToTheActiveTab) {
  DockHost host;
  DockNodePtr g = DockNode::MakeTabs({u"a", u"b", u"c"}, 0);
  g->tabWidths = {100, 100, 100};
  host.LayoutNode(g.get(), {0, 0, 250, 200});
  EXPECT_EQ(g->overflowButtonRect, (Rect{228, 0, 22, CurrentStyle().dockTabHeight}));
  EXPECT_FLOAT_EQ(g->tabScroll, 0);
  g->active = 2;
  g->revealActiveTab = true;
  host.LayoutNode(g.get(), {0, 0, 250, 200});
  EXPECT_FLOAT_EQ(g->tabScroll, 72);
  EXPECT_FLOAT_EQ(g->tabRects[2].x, 128);
  g->active = 0;
  g->revealActiveTab = true;
  host.LayoutNode(g.get(), {0, 0, 250, 200});
  EXPECT_FLOAT_EQ(g->tabScroll, 0);
}

TEST(DockHostLayoutTest, ALoneTabShrinksToTheStripInsteadOfScrolling) {
  DockHost host;
  DockNodePtr g = DockNode::MakeTabs({u"a"}, 0);
  g->tabWidths = {300};
  host.LayoutNode(g.get(), {0, 0, 200, 100});
  EXPECT_FLOAT_EQ(g->tabRects[0].width, 200);
  EXPECT_FLOAT_EQ(g->overflowButtonRect.width, 0);
}

TEST(DockHostLayoutTest, DropZonesFollowTheNearestEdgeWithTieOrder) {
  DockHost host;
  host.bounds = {0, 0, 100, 100};
  struct Case {
    Point p;
    bool centre;
    DockZone zone;
  };
  const Case cases[] = {
      {{50, 50}, true, kZoneCenter}, {{50, 50}, false, kZoneLeft}, {{95, 50}, true, kZoneRight},
      {{50, 5}, true, kZoneTop},     {{50, 97}, true, kZoneBottom}, {{150, 50}, true, kZoneNone},
  };
  for (const Case& c : cases) EXPECT_EQ(host.DropZoneAt(nullptr, c.p, c.centre), c.zone) << c.p.x << "," << c.p.y;
  EXPECT_EQ(host.DropPreviewRect(nullptr, kZoneRight), (Rect{50, 0, 50, 100}));
  EXPECT_EQ(host.DropPreviewRect(nullptr, kZoneNone), Rect{});
}

TEST_F(DockTest, TabsAreHitHalfOpenAndAccessibleAsTabItems) {
  host_->SetLayout(Tabs({u"a", u"b", u"c"}, 1));
  Layout();
  DockNode* g = host_->Root();
  ASSERT_EQ(g->tabRects.size(), 3u);
  const Rect first = g->tabRects[0];
  const DockHost::TabHit hit = host_->TabAt({first.Right(), first.y + 2});
  EXPECT_EQ(hit.index, 1);  // the right edge belongs to the next tab
  EXPECT_EQ(host_->AccessibleItemCount(), 3u);
  EXPECT_EQ(host_->AccessibleItemName(0), u"a title");
  EXPECT_TRUE(host_->IsAccessibleItemSelected(1));
  EXPECT_EQ(host_->AccessibleItemKind(0), 2);
  auto b = manager().FindPanel(u"b");
  ASSERT_TRUE(b);
  b->SetPlaying(true);
  EXPECT_EQ(host_->AccessibleItemName(1), u"b title, playing");
  EXPECT_TRUE(host_->IsAccessibleItemNameLiteral(1));
}

TEST_F(DockTest, SyncShowsOnlyActivePanelsAndKeepsTheChromeLayerLast) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a", u"b"}, 1), Tabs({u"c"})));
  Layout();
  EXPECT_FALSE(manager().FindPanel(u"a")->visible);
  EXPECT_TRUE(manager().FindPanel(u"b")->visible);
  EXPECT_TRUE(manager().FindPanel(u"c")->visible);
  EXPECT_EQ(host_->Children().back()->automationId, u"DockChrome");
  const Rect content = DockNode::FindGroup(host_->Root(), u"b")->contentRect;
  EXPECT_EQ(manager().FindPanel(u"b")->bounds, content);
}

TEST_F(DockTest, ClosingTheMiddleTabRemembersTheNextAndFocusesIt) {
  host_->SetLayout(Tabs({u"a", u"b", u"c"}, 1));
  Layout();
  host_->FocusPanel(u"b");
  ASSERT_EQ(host_->FocusedPanelId(), u"b");
  host_->ClosePanel(u"b");
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_EQ(manager().ClosedPanelNeighbour(u"b"), u"c");
  EXPECT_EQ(manager().ClosedPanelZone(u"b"), kZoneCenter);
  EXPECT_EQ(host_->FocusedPanelId(), u"c");
  host_->OpenPanel(u"b", false);
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(DockTest, ReopeningTheOnlyTabOfAStackedSplitRestoresItsPlaceAndRatio) {
  host_->SetLayout(DockNode::MakeSplit(true, 0.25f, Tabs({u"a"}), Tabs({u"b"})));
  Layout();
  host_->ClosePanel(u"a");
  EXPECT_EQ(manager().ClosedPanelZone(u"a"), kZoneTop);
  EXPECT_FLOAT_EQ(manager().ClosedPanelRatio(u"a"), 0.25f);
  ASSERT_TRUE(host_->Root()->IsGroup());
  host_->OpenPanel(u"a", false);
  DockNode* root = host_->Root();
  ASSERT_TRUE(root->IsSplit());
  EXPECT_TRUE(root->vertical);
  EXPECT_FLOAT_EQ(root->ratio, 0.25f);
  EXPECT_EQ(root->first->panelIds, (std::vector<std::u16string>{u"a"}));
}

TEST_F(DockTest, TheLastPanelOfTheMainWindowCannotBeClosed) {
  host_->SetLayout(Tabs({u"a"}));
  host_->ClosePanel(u"a");
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a"}));
}

TEST_F(DockTest, MaximizingShowsOneGroupAndRestoringBringsBackTheTabSelection) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a", u"b"}, 0), Tabs({u"c"})));
  Layout();
  EXPECT_TRUE(host_->ToggleMaximizePanel(u"a"));
  EXPECT_TRUE(host_->IsMaximized());
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_TRUE(host_->ContainsPanel(u"c"));  // hidden by maximizing, still shown by the host
  host_->Root()->active = 1;
  EXPECT_TRUE(host_->ToggleMaximizePanel(u""));
  EXPECT_FALSE(host_->IsMaximized());
  EXPECT_EQ(DockNode::FindGroup(host_->Root(), u"a")->active, 0);
  EXPECT_FALSE(host_->ToggleMaximizePanel(u"zz"));
}

TEST_F(DockTest, OpeningTheActiveTabAgainOnlyRepaints) {
  host_->SetLayout(Tabs({u"a", u"b"}, 0));
  const int before = activeChanges_;
  host_->OpenPanel(u"a", false);
  EXPECT_EQ(activeChanges_, before);
  host_->OpenPanel(u"b", false);
  EXPECT_EQ(activeChanges_, before + 1);
  host_->OpenPanel(u"unregistered", true);
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(DockTest, FocusHistoryHoldsNoEqualNeighboursAndAtMostSixteen) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a"}), Tabs({u"b"})));
  Layout();
  for (int i = 0; i < 40; ++i) {
    host_->FocusPanel(i % 2 ? u"a" : u"b");
    host_->PushFocusHistory();
    host_->PushFocusHistory();
  }
  EXPECT_EQ(host_->FocusHistory().size(), 16u);
  for (size_t i = 1; i < host_->FocusHistory().size(); ++i) {
    EXPECT_NE(host_->FocusHistory()[i], host_->FocusHistory()[i - 1]);
  }
  EXPECT_TRUE(host_->FocusPreviousPanel());
  EXPECT_EQ(host_->FocusedPanelId(), u"b");
}

TEST_F(DockTest, PressingATabActivatesItAndASmallMoveDoesNotStartADrag) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a", u"b"}, 0), Tabs({u"c"})));
  Layout();
  const Rect tab = DockNode::FindGroup(host_->Root(), u"b")->tabRects[1];
  PointerEvent press;
  press.button = 1;
  press.position = {tab.x + 5, tab.y + 5};
  EXPECT_TRUE(host_->OnPointerDown(press));
  EXPECT_EQ(DockNode::FindGroup(host_->Root(), u"b")->active, 1);
  PointerEvent move = press;
  move.position.x += 4;
  host_->OnPointerMove(move);
  EXPECT_FALSE(manager().DragActive());
  move.position.x += 0.1f;
  host_->OnPointerMove(move);
  EXPECT_TRUE(manager().DragActive());
  EXPECT_TRUE(host_->OnPointerCaptureLost());
  EXPECT_FALSE(manager().DragActive());
}

TEST_F(DockTest, DoubleClickOnAStripMaximizesAndOnASplitBarResetsTheRatio) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.3f, Tabs({u"a"}), Tabs({u"b"})));
  Layout();
  PointerEvent e;
  e.button = 1;
  const Rect bar = host_->Root()->splitBarRect;
  e.position = {bar.x + bar.width / 2, bar.y + 100};
  EXPECT_TRUE(host_->OnDoubleClick(e));
  EXPECT_FLOAT_EQ(host_->Root()->ratio, 0.5f);
  const Rect strip = host_->Root()->first->tabStripRect;
  e.position = {strip.Right() - 2, strip.y + 3};
  EXPECT_TRUE(host_->OnDoubleClick(e));
  EXPECT_TRUE(host_->IsMaximized());
  Layout();
  EXPECT_TRUE(host_->OnDoubleClick(e));
  EXPECT_FALSE(host_->IsMaximized());
}

TEST_F(DockTest, TheWheelScrollsOnlyStripsWithAnOverflowButton) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  Layout();
  PointerEvent wheel;
  wheel.position = {10, 5};
  wheel.wheelDelta[0] = -1;
  EXPECT_FALSE(host_->OnPointerWheel(wheel));
}

TEST_F(DockTest, SplitDragsStopAtTheMinimumSizesAndCaptureLossPutsTheRatioBack) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a"}), Tabs({u"b"})));
  Layout();
  const Rect bar = host_->Root()->splitBarRect;
  PointerEvent e;
  e.button = 1;
  e.position = {bar.x + 1, 50};
  ASSERT_TRUE(host_->OnPointerDown(e));
  e.position.x = 5000;
  host_->OnPointerMove(e);
  EXPECT_LT(host_->Root()->ratio, 1.0f);
  EXPECT_GT(host_->Root()->ratio, 0.5f);
  host_->OnPointerCaptureLost();
  EXPECT_FLOAT_EQ(host_->Root()->ratio, 0.5f);
}

TEST_F(DockTest, PaintingDrawsTheStripTabsAndTitles) {
  host_->SetLayout(Tabs({u"a", u"b"}, 1));
  Layout();
  auto& recorder = *static_cast<RecordingRenderer*>(window_->GetRenderer());
  recorder.TakeCalls();
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  const auto calls = recorder.TakeCalls();
  auto count = [&](const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  EXPECT_GE(count("DrawText \"a title\""), 1);
  EXPECT_GE(count("DrawText \"b title\""), 1);
  // The active tab's indicator on the top edge, in the accent colour.
  const Rect t = host_->Root()->tabRects[1];
  const std::string indicator = "FillRect " + FormatCallNumber(t.x) + " " + FormatCallNumber(t.y) +
                                " " + FormatCallNumber(t.width) + " " +
                                FormatCallNumber(2 * CurrentStyle().borderWidth) + " " +
                                FormatCallColor(CurrentStyle().accent);
  EXPECT_NE(std::find(calls.begin(), calls.end(), indicator), calls.end());
}

}  // namespace
}  // namespace crl::ui::dock
