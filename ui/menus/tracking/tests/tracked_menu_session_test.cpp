#include "ui/menus/tracking/tracked_menu_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/caption/menu_bar.h"
#include "ui/menus/tracking/tests/menu_script.h"

namespace crl::ui {
namespace {

using testing::MenuScriptTest;
using testing::Sub;

// Three rows: two with submenus around a plain one.
std::vector<MenuItem> Nested() {
  return {Sub(u"&Alpha", {MenuItem(11, u"Alpha one"), MenuItem(12, u"Alpha two")}),
          MenuItem(2, u"&Bravo"),
          Sub(u"&Charlie", {MenuItem(31, u"Charlie one")})};
}

class TrackedMenuSessionTest : public MenuScriptTest {};

TEST_F(TrackedMenuSessionTest, TheFirstRowStartsAtTheAnchorAndTheCaptureIsHeld) {
  OpenContext(Nested(), {50, 60});
  ASSERT_EQ(session->LevelCount(), 1u);
  const Rect window = session->LevelScreenRect(0);
  const Rect first = session->Menu(0).ItemRects()[0];
  EXPECT_EQ(window.x + first.x, 150);
  EXPECT_EQ(window.y + first.y, 160);
  EXPECT_TRUE(platform.held);
  EXPECT_TRUE(platform.timers.count(kMenuFrameTimer));
  Wait(48);
  EXPECT_EQ(platform.ticks, 3);
  // A context menu starts with nothing lit.
  EXPECT_EQ(session->Menu(0).Highlighted(), -1);
}

TEST_F(TrackedMenuSessionTest, ASubmenuOpensAfterTheDelayAndMovingAwayFirstOpensNothing) {
  OpenContext(Nested(), {50, 60});
  MoveTo(RowPoint(0, 0));
  Wait(399);
  EXPECT_EQ(session->LevelCount(), 1u);
  Wait(1);
  ASSERT_EQ(session->LevelCount(), 2u);
  EXPECT_EQ(session->LevelRecord(1).parentRow, 0);
  EXPECT_EQ(session->Menu(1).Highlighted(), -1);
  // Onto Bravo: the submenu would close after the delay, but coming back cancels that.
  MoveTo(RowPoint(0, 1));
  Wait(200);
  MoveTo(RowPoint(0, 0));
  EXPECT_FALSE(session->DelayPending());
  Wait(1000);
  EXPECT_EQ(session->LevelCount(), 2u);
  // Onto Charlie and resting: the same level is refilled with Charlie's rows.
  MoveTo(RowPoint(0, 2));
  Wait(400);
  ASSERT_EQ(session->LevelCount(), 2u);
  EXPECT_EQ(session->LevelRecord(1).parentRow, 2);
  EXPECT_EQ(session->Menu(1).Items().at(0).text, u"Charlie one");
  // Moving to another row before the delay passes opens nothing.
  MoveTo(RowPoint(0, 1));
  Wait(100);
  MoveTo(RowPoint(0, 0));
  Wait(100);
  MoveTo(RowPoint(0, 1));
  Wait(400);
  EXPECT_EQ(session->LevelCount(), 1u);
}

TEST_F(TrackedMenuSessionTest, APressOnASubmenuRowOpensItAtOnceAndAReleaseThereChooses) {
  OpenContext(Nested(), {50, 60});
  Pointer(kMsgLButtonDown, RowPoint(0, 0));
  ASSERT_EQ(session->LevelCount(), 2u);
  EXPECT_EQ(session->Menu(1).Highlighted(), -1);
  Pointer(kMsgLButtonUp, RowPoint(0, 0));
  EXPECT_TRUE(session->Running());
  Click(RowPoint(1, 1));
  EXPECT_FALSE(session->Running());
  EXPECT_EQ(session->Result(), 12);
  session->Finish();
  EXPECT_EQ(session->LevelCount(), 0u);
  EXPECT_EQ(platform.releases, 1);
  EXPECT_TRUE(platform.replayed.empty());
}

TEST_F(TrackedMenuSessionTest, AMenuOpenedWithTheButtonDownIgnoresThatReleaseAndChoosesOnTheNext) {
  OpenContext(Nested(), {50, 60}, /*buttonHeld=*/true);
  EXPECT_TRUE(session->Menu(0).IsPressed());
  Pointer(kMsgLButtonUp, {155, 165});  // the release of the opening press, over Alpha
  EXPECT_TRUE(session->Running());
  // Dragging with the button held onto Bravo and releasing there chooses it.
  Pointer(kMsgLButtonDown, RowPoint(0, 1));
  MoveTo(RowPoint(0, 1));
  Pointer(kMsgLButtonUp, RowPoint(0, 1));
  EXPECT_EQ(session->Result(), 2);
}

TEST_F(TrackedMenuSessionTest, KeysWalkTheLevelsAndEscapeClosesOnlyTheDeepest) {
  OpenContext(Nested(), {50, 60});
  KeyDown(vk::kDown);
  KeyDown(vk::kRight);
  ASSERT_EQ(session->LevelCount(), 2u);
  EXPECT_EQ(session->Menu(1).Highlighted(), 0);  // opened by keyboard: first row lit
  KeyDown(vk::kEscape);
  EXPECT_EQ(session->LevelCount(), 1u);
  EXPECT_EQ(session->Menu(0).Highlighted(), 0);
  Type(u'c');  // a mnemonic opens Charlie's submenu
  ASSERT_EQ(session->LevelCount(), 2u);
  EXPECT_EQ(session->LevelRecord(1).parentRow, 2);
  KeyDown(vk::kReturn);
  EXPECT_EQ(session->Result(), 31);
}

TEST_F(TrackedMenuSessionTest, AltAndF10CloseEverythingAndAltF4AndAltSpaceAskTheOwner) {
  struct Case {
    int32_t key;
    KeyMod mods;
    bool repeat;
    bool ends;
    int closes, windowMenus;
  };
  for (const Case& c : {Case{vk::kMenu, kModAlt, false, true, 0, 0},
                        Case{vk::kMenu, kModAlt, true, false, 0, 0},
                        Case{vk::kF10, 0, false, true, 0, 0},
                        Case{vk::kF4, kModAlt, false, true, 1, 0},
                        Case{vk::kSpace, kModAlt, false, true, 0, 1}}) {
    platform.closeRequests = platform.windowMenus = 0;
    OpenContext(Nested(), {50, 60});
    KeyDown(vk::kDown);
    KeyDown(vk::kRight);  // a second level: Alt and F10 still end the whole session
    KeyDown(c.key, c.mods, c.repeat);
    EXPECT_EQ(session->Running(), !c.ends) << c.key;
    EXPECT_EQ(session->Result(), 0);
    EXPECT_EQ(platform.closeRequests, c.closes) << c.key;
    EXPECT_EQ(platform.windowMenus, c.windowMenus) << c.key;
    session->Finish();
  }
}

TEST_F(TrackedMenuSessionTest, AClickOutsideEndsTheSessionAndIsReplayedButNotARightClickOnARow) {
  OpenContext(Nested(), {50, 60});
  Pointer(kMsgRButtonDown, RowPoint(0, 1));
  EXPECT_TRUE(session->Running());
  Pointer(kMsgRButtonDown, {700, 500});
  EXPECT_FALSE(session->Running());
  session->Finish();
  ASSERT_EQ(platform.replayed.size(), 1u);
  EXPECT_EQ(platform.replayed[0].message, static_cast<uint32_t>(kMsgRButtonDown));
  EXPECT_EQ(platform.replayed[0].screen, (Point{700, 500}));
  // A release, the middle button: the owner hears them.
  OpenContext(Nested(), {50, 60});
  Pointer(kMsgRButtonUp, {700, 500});
  Pointer(kMsgMButtonDown, {700, 500});
  EXPECT_EQ(platform.forwarded, (std::vector<uint32_t>{kMsgRButtonUp, kMsgMButtonDown}));
  EXPECT_TRUE(session->Running());
}

TEST_F(TrackedMenuSessionTest, LosingTheCaptureOrTheOwnerEndsTheSession) {
  OpenContext(Nested(), {50, 60});
  platform.held = false;
  MoveTo(RowPoint(0, 1));
  EXPECT_FALSE(session->Running());
  session->Finish();
  OpenContext(Nested(), {50, 60});
  owner.reset();
  MoveTo({10, 10});
  EXPECT_FALSE(session->Running());
  session->Finish();
  EXPECT_EQ(session->LevelCount(), 0u);
}

TEST_F(TrackedMenuSessionTest, WithoutTheCaptureTheSessionEndsBeforeItBegins) {
  platform.canCapture = false;
  OpenContext(Nested(), {50, 60});
  EXPECT_FALSE(session->Running());
}

std::vector<MenuItem> ManyRows(int count) {
  std::vector<MenuItem> rows;
  for (int i = 0; i < count; ++i) rows.emplace_back(i + 1, u"Row");
  return rows;
}

TEST_F(TrackedMenuSessionTest, AHeldArrowScrollsAtOnceAfter300MsThenEvery65) {
  Backend().workArea = {0, 0, 1920, 400};
  OpenContext(ManyRows(40), {50, 10});
  const Rect window = session->LevelScreenRect(0);
  EXPECT_EQ(window.height, 400);
  PopupMenu& menu = session->Menu(0);
  const Point down{window.x + 20, window.y + window.height - 5};
  MoveTo(down);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 28);
  Wait(299);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 28);
  Wait(1);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 56);
  Wait(65);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 84);
  Wait(130);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 140);
  // Off the arrow the repeat stops.
  MoveTo({window.x + 20, window.y + 200});
  Wait(650);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 140);
  // The wheel scrolls three rows a notch.
  Pointer(kMsgMouseWheel, {window.x + 20, window.y + 200}, 1);
  EXPECT_FLOAT_EQ(menu.ScrollOffset(), 56);
}

TEST_F(TrackedMenuSessionTest, MenusFlipAndStayInsideTheWorkArea) {
  // Near the bottom-right corner the menu opens above and to the left of the point.
  Backend().workArea = {0, 0, 1000, 700};
  OpenContext(Nested(), {780, 580});
  const Rect root = session->LevelScreenRect(0);
  EXPECT_LE(root.x + root.width, 1920);
  EXPECT_LE(root.y + root.height, 1040);
  EXPECT_EQ(root.x + root.width - 1, 880);  // content ends at the anchor
  EXPECT_EQ(root.y + root.height - 1, 680);
  session->Finish();
  // A submenu that does not fit to the right opens on the left of its parent.
  owner->SetPlacement({600, 100, 380, 580, false});
  OpenContext(Nested(), {300, 540});
  KeyDown(vk::kDown);
  KeyDown(vk::kRight);
  ASSERT_EQ(session->LevelCount(), 2u);
  const Rect parent = session->LevelScreenRect(0), sub = session->LevelScreenRect(1);
  EXPECT_LT(sub.x, parent.x);
  EXPECT_LE(sub.y + sub.height, 700);
  EXPECT_GE(sub.x, 0);
}

TEST_F(TrackedMenuSessionTest, ABarSessionFollowsThePointerAcrossTitlesAndClosesOnItsOwnTitle) {
  owner->SetMenuBar({MenuSpec{u"&File", {MenuItem(11, u"Open"), MenuItem(12, u"Quit")}},
                     MenuSpec{u"&Edit", {MenuItem(21, u"Undo")}}},
                    {});
  PumpPendingMessages(1000);
  MenuBar& bar = *owner->GetMenuBar();
  // Titles are in the owner's units; the owner's client area starts at (100, 100) on the screen.
  auto title = [&](size_t i) {
    const Rect r = bar.Titles().at(i).rect;
    return Point{100 + r.x + r.width / 2, 100 + r.y + r.height / 2};
  };
  session = std::make_unique<TrackedMenuSession>(*owner, platform, bar, 0, /*byPointer=*/true);
  ASSERT_TRUE(session->Start());
  session->BeginTracking();
  EXPECT_EQ(session->Menu(0).Items().at(0).commandId, 11);
  // Over another title its menu replaces the open one at once, in the same first level.
  MoveTo(title(1));
  EXPECT_EQ(session->ActiveBarIndex(), 1);
  EXPECT_EQ(session->LevelCount(), 1u);
  EXPECT_EQ(session->Menu(0).Items().at(0).commandId, 21);
  EXPECT_EQ(bar.OpenIndex(), 1);
  EXPECT_EQ(bar.HotIndex(), 1);
  // Pressing the open menu's title and releasing there closes it without a choice.
  Pointer(kMsgLButtonDown, title(1));
  EXPECT_TRUE(session->Running());
  Pointer(kMsgLButtonUp, title(1));
  EXPECT_FALSE(session->Running());
  EXPECT_EQ(session->Result(), 0);
}

TEST(FitSpanTest, ThePreferredSideUnlessTheOtherHasMoreRoomThenInside) {
  struct Case {
    float preferred, alternative, size, start, end, expected;
  };
  for (const Case& c : {Case{100, 0, 50, 0, 1000, 100}, Case{980, 830, 100, 0, 1000, 830},
                        Case{950, -60, 100, 0, 1000, 900},  // no better: moved back inside
                        Case{-20, 0, 100, 0, 1000, 0}, Case{0, 0, 2000, 0, 1000, 0}}) {
    EXPECT_EQ(FitSpan(c.preferred, c.alternative, c.size, c.start, c.end), c.expected);
  }
}

}  // namespace
}  // namespace crl::ui
