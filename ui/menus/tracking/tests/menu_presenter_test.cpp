#include "ui/menus/tracking/menu_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/menus/tracking/tests/menu_script.h"
#include "ui/window/message_pump.h"

namespace crl::ui {
namespace {

// The presenters run the session inside the message pump: events already queued for the owner
// reach the menu through the nested loop, as the user's keys and clicks would while it is open.
class MenuPresenterTest : public testing::MenuScriptTest {
 protected:
  MenuPresenterTest() { InstallMenuPresenters(); }
  ~MenuPresenterTest() override {
    SetMenuPresenter({});
    SetMenuBarPresenter({});
  }

  // Queued now, delivered only once the menu's loop pumps.
  void QueueForOwner(NativeEvent e) { Backend().Queue(owner->Native()->Id(), e); }
  void QueueKey(int32_t key) {
    NativeEvent e;
    e.message = kMsgKeyDown;
    e.key = key;
    QueueForOwner(e);
  }
  // Opens a context menu at an owner point and answers the chosen id (0: none) once it ended.
  int32_t RunContextMenu(Point at) {
    int32_t chosen = 0;
    bool dismissed = false;
    owner->ShowContextMenu(
        at, {MenuItem(7, u"Seven"), MenuItem(8, u"Eight")}, [&](int32_t id) { chosen = id; },
        false, {}, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    return chosen;
  }
};

class PressLog : public Element {
 public:
  bool OnPointerDown(PointerEvent& e) override {
    presses.push_back(e.position);
    return true;
  }
  std::vector<Point> presses;
};

TEST_F(MenuPresenterTest, KeysQueuedForTheOwnerChooseARowOfTheMenu) {
  QueueKey(vk::kDown);
  QueueKey(vk::kDown);
  QueueKey(vk::kReturn);
  EXPECT_EQ(RunContextMenu({50, 60}), 8);
  // Every level window went with the session.
  EXPECT_EQ(ThreadWindows().size(), 1u);
}

TEST_F(MenuPresenterTest, APressOutsideTheMenuEndsItAndReachesTheWindowUnderIt) {
  auto log = std::make_shared<PressLog>();
  owner->SetContent(log);
  PumpPendingMessages(1000);
  NativeEvent press;
  press.message = kMsgLButtonDown;
  press.pixels = {600, 500};  // far from the menu at (50, 60)
  QueueForOwner(press);
  EXPECT_EQ(RunContextMenu({50, 60}), 0);
  EXPECT_TRUE(log->presses.empty());  // replayed after the session, through the pump
  PumpPendingMessages(1000);
  ASSERT_EQ(log->presses.size(), 1u);
  EXPECT_FLOAT_EQ(log->presses[0].x, 600);
  EXPECT_FLOAT_EQ(log->presses[0].y, 500);
}

TEST_F(MenuPresenterTest, AMenuAskedForWhileOneRunsIsRefusedButDismissed) {
  bool innerDismissed = false;
  int32_t innerChosen = -1;
  // Its first row runs a second context menu from inside the session's loop.
  auto nested = [&] {
    owner->ShowContextMenu({10, 10}, {MenuItem(1, u"One")}, [&](int32_t id) { innerChosen = id; },
                           false, {}, [&] { innerDismissed = true; });
  };
  PostToUiThread(nested);
  QueueKey(vk::kEscape);
  EXPECT_EQ(RunContextMenu({50, 60}), 0);
  EXPECT_TRUE(innerDismissed);
  EXPECT_EQ(innerChosen, -1);
}

}  // namespace
}  // namespace crl::ui
