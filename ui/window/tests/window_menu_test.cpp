#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/caption/menu_bar.h"
#include "ui/core/containers.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;
using testing::Probe;

constexpr int32_t kAlt = 0x12;
constexpr int32_t kF10 = 0x79;
constexpr int32_t kEscape = 0x1B;
constexpr int32_t kLeft = 0x25;
constexpr int32_t kRight = 0x27;
constexpr int32_t kDown = 0x28;

// What the popup menu does when shown: close, choose a row's command, or step to a neighbour.
struct MenuAction {
  enum Kind { Close, Choose, Step } kind = Close;
  int32_t value = 0;
};

// A window with three menus over a focused content element, and a popup menu that follows a
// script and records what it was asked to show.
class WindowMenuTest : public HeadlessWindowTest {
 protected:
  struct Shown {
    std::u16string firstRow;
    Point point;
    Rect anchor;
    bool fromKeyboard;
    bool barFocused;
  };

  void SetUp() override {
    content_ = std::make_shared<Probe>(u"Content");
    content_->focusable = true;
    Open(content_, 600, 400);
    window_->SetMenuBar(
        {MenuSpec{u"&File", {MenuItem(11, u"Open"), MenuItem(12, u"Quit")}},
         MenuSpec{u"&Edit", {MenuItem(21, u"Undo")}}, MenuSpec{u"View", {MenuItem(31, u"Zoom")}}},
        [this](int32_t id) {
          commands_.push_back(id);
          barFocusedAtCommand_ = Bar().focused;
        });
    // Installing the first menus rebuilds the root, which drops the focus.
    content_->Focus();
    SetMenuPresenter([this](Window&, Point point, const std::vector<MenuItem>& rows, bool flag,
                            Rect anchor, std::function<void(int32_t)> choose,
                            std::function<void(int32_t)> step) {
      shown_.push_back({rows.at(0).text, point, anchor, flag, Bar().focused});
      if (script_.empty()) return;
      const MenuAction a = script_.front();
      script_.pop_front();
      if (a.kind == MenuAction::Choose) choose(a.value);
      if (a.kind == MenuAction::Step && step) step(a.value);
    });
  }
  void TearDown() override { SetMenuPresenter({}); }

  MenuBar& Bar() { return *window_->GetMenuBar(); }
  std::vector<std::u16string> ShownMenus() const {
    std::vector<std::u16string> out;
    for (const Shown& s : shown_)
      out.push_back(s.firstRow);
    return out;
  }
  void AltTap() {
    Key(kMsgSysKeyDown, kAlt, kModAlt);
    Key(kMsgKeyUp, kAlt, 0);
  }

  std::shared_ptr<Probe> content_;
  std::deque<MenuAction> script_;
  std::vector<Shown> shown_;
  std::vector<int32_t> commands_;
  bool barFocusedAtCommand_ = true;
};

TEST_F(WindowMenuTest, TheBarSitsAboveTheContentAndPaintsItsTitles) {
  ASSERT_NE(window_->GetMenuBar(), nullptr);
  const auto* root = dynamic_cast<HostedWindowRoot*>(window_->RootElement().get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MenuBar().get(), window_->GetMenuBar());
  EXPECT_GT(Bar().bounds.height, 0);
  EXPECT_GE(content_->bounds.y, Bar().bounds.y + Bar().bounds.height);
  const std::vector<Rect> titles = Bar().TitleRects();
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_GT(titles[0].width, 0);
  EXPECT_EQ(titles[1].x, titles[0].x + titles[0].width);
  Recorder().TakeCalls();
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  const auto calls = Recorder().TakeCalls();
  for (const char* title : {"\"File\"", "\"Edit\"", "\"View\""}) {
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.rfind("DrawText " + std::string(title), 0) == 0 &&
             c.find(" literal") != std::string::npos;
    })) << title;
  }
  // A second SetMenuBar reuses the bar; full screen takes it out of the root and back.
  MenuBar* before = window_->GetMenuBar();
  window_->SetMenuBar({MenuSpec{u"&Help", {MenuItem(91, u"About")}}}, {});
  EXPECT_EQ(window_->GetMenuBar(), before);
  EXPECT_EQ(Bar().Menus().size(), 1u);
  window_->SetFullscreen(true);
  EXPECT_EQ(window_->RootElement(), window_->Content());
  window_->SetFullscreen(false);
  ASSERT_NE(dynamic_cast<HostedWindowRoot*>(window_->RootElement().get()), nullptr);
}

TEST_F(WindowMenuTest, RowChangesReachTheBarOnlyWhenAValueChanged) {
  AdvanceFrame(0.016);
  ASSERT_FALSE(window_->FrameRequested());
  window_->SetMenuChecked(21, false);  // already unchecked: the bar is left alone
  window_->SetMenuEnabled(11, true);
  EXPECT_FALSE(window_->FrameRequested());
  window_->SetMenuChecked(21, true);
  EXPECT_TRUE(window_->FrameRequested());
  EXPECT_TRUE(Bar().Menus()[1].rows[0].checked);
  window_->SetMenuEnabled(12, false);
  EXPECT_FALSE(Bar().Menus()[0].rows[1].enabled);
  // The command handler still answers after the bar got the new rows.
  script_ = {{MenuAction::Choose, 11}};
  AltTap();
  Key(kMsgKeyDown, kDown);
  EXPECT_EQ(commands_, (std::vector<int32_t>{11}));
}

TEST_F(WindowMenuTest, AltAloneEntersKeyboardModeAndArrowsEscapeAndF10DriveIt) {
  AltTap();
  EXPECT_TRUE(Bar().InKeyboardMode());
  EXPECT_TRUE(Bar().focused);
  EXPECT_EQ(window_->FocusedElement(), &Bar());
  EXPECT_EQ(Bar().HighlightedMenu(), 0);
  // The mnemonics are underlined now: one one-unit line under each marked letter.
  Recorder().TakeCalls();
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  const auto calls = Recorder().TakeCalls();
  const auto underlines = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("FillRect ", 0) == 0 && c.find(" 1 #") != std::string::npos;
  });
  EXPECT_EQ(underlines, 2);  // "&File" and "&Edit"; "View" has no mark

  struct Step {
    int32_t key;
    int32_t highlighted;
  };
  for (const Step& s : {Step{kRight, 1}, Step{kRight, 2}, Step{kRight, 0}, Step{kLeft, 2}}) {
    Key(kMsgKeyDown, s.key);
    EXPECT_EQ(Bar().HighlightedMenu(), s.highlighted) << s.key;
  }
  // A letter that opens nothing stays with the bar instead of reaching the content.
  content_->log.clear();
  Key(kMsgKeyDown, 'Q');
  EXPECT_TRUE(content_->log.empty());
  Key(kMsgKeyDown, kEscape);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_EQ(Bar().HighlightedMenu(), -1);
  EXPECT_EQ(window_->FocusedElement(), content_.get());

  Key(kMsgKeyDown, kF10);
  EXPECT_TRUE(Bar().InKeyboardMode());
  Key(kMsgKeyDown, kF10);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  // Alt held through another key is a chord, not a tap.
  Key(kMsgSysKeyDown, kAlt, kModAlt);
  Key(kMsgSysKeyDown, 0x73, kModAlt);  // Alt+F4 opens no menu
  Key(kMsgKeyUp, kAlt, 0);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(WindowMenuTest, TheContentOrTheApplicationMayClaimF10First) {
  window_->onUnhandledKey = [](const KeyEvent& e, bool down) { return down && e.key == kF10; };
  Key(kMsgKeyDown, kF10);
  EXPECT_FALSE(Bar().InKeyboardMode());
  window_->onUnhandledKey = {};
  Key(kMsgKeyDown, kF10, kModShift);  // Shift+F10 is the context-menu key
  EXPECT_FALSE(Bar().InKeyboardMode());
}

TEST_F(WindowMenuTest, AltWithAMnemonicOpensItsMenuUnderTheTitleAndTheCommandRunsLast) {
  script_ = {{MenuAction::Choose, 21}};
  Key(kMsgSysKeyDown, kAlt, kModAlt);
  Key(kMsgSysKeyDown, 'E', kModAlt);
  Key(kMsgKeyUp, 'E', kModAlt);
  Key(kMsgKeyUp, kAlt, 0);
  ASSERT_EQ(shown_.size(), 1u);
  const Rect title = Bar().TitleRects()[1];
  EXPECT_EQ(shown_[0].firstRow, u"Undo");
  EXPECT_EQ(shown_[0].anchor, title);
  EXPECT_EQ(shown_[0].point, (Point{title.x, title.y + title.height}));
  EXPECT_TRUE(shown_[0].fromKeyboard);
  EXPECT_EQ(commands_, (std::vector<int32_t>{21}));
  // The menu was shut and keyboard mode over before the command ran; the Alt release after the
  // chord does not enter keyboard mode again.
  EXPECT_FALSE(barFocusedAtCommand_);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_EQ(window_->FocusedElement(), content_.get());

  // The first letter stands in for a missing mark; AltGr (Ctrl+Alt) and Alt+Space are no mnemonics.
  Key(kMsgSysKeyDown, 'V', kModAlt);
  EXPECT_EQ(ShownMenus().back(), u"Zoom");
  EXPECT_TRUE(Bar().InKeyboardMode());  // closed without a choice: back on its title
  Key(kMsgKeyDown, kEscape);
  const size_t count = shown_.size();
  Key(kMsgKeyDown, 'F', kModAlt | kModCtrl);
  Key(kMsgSysKeyDown, 0x20, kModAlt);
  Key(kMsgSysKeyDown, 'Z', kModAlt);
  EXPECT_EQ(shown_.size(), count);
}

TEST_F(WindowMenuTest, LeftAndRightInAnOpenMenuWalkToTheNeighboursAroundTheEnds) {
  script_ = {{MenuAction::Step, -1},
             {MenuAction::Step, +1},
             {MenuAction::Step, +1},
             {MenuAction::Close, 0}};
  AltTap();
  Key(kMsgKeyDown, kDown);
  EXPECT_EQ(ShownMenus(), (std::vector<std::u16string>{u"Open", u"Zoom", u"Open", u"Undo"}));
  EXPECT_TRUE(
      std::all_of(shown_.begin(), shown_.end(), [](const Shown& s) { return s.fromKeyboard; }));
  // Closed without a choice: back on the bar at the last menu's title, still in keyboard mode.
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(Bar().InKeyboardMode());
  EXPECT_EQ(Bar().HighlightedMenu(), 1);
  EXPECT_EQ(Bar().OpenMenuIndex(), -1);
  Key(kMsgKeyDown, kEscape);
  EXPECT_EQ(window_->FocusedElement(), content_.get());
}

TEST_F(WindowMenuTest, APressOnATitleOpensItsMenuWithoutTakingTheFocus) {
  const Rect title = Bar().TitleRects()[2];
  const Point at{title.x + title.width / 2, title.y + title.height / 2};
  Pointer(kMsgMouseMove, at);
  EXPECT_EQ(Bar().HotMenu(), 2);
  Pointer(kMsgLButtonDown, at);
  Pointer(kMsgLButtonUp, at);
  ASSERT_EQ(ShownMenus(), (std::vector<std::u16string>{u"Zoom"}));
  EXPECT_FALSE(shown_[0].fromKeyboard);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_EQ(Bar().HighlightedMenu(), -1);
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  // Past the last title the bar is empty: nothing opens.
  Pointer(kMsgLButtonDown, {Bar().bounds.x + Bar().bounds.width - 2, at.y});
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(WindowMenuTest, KeyboardModeEndsWhenTheFocusMovesAwayAndForgetsAGoneElement) {
  AltTap();
  ASSERT_TRUE(Bar().InKeyboardMode());
  content_->Focus();  // a click or a panel taking the focus
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_FALSE(Bar().focusable);

  // The element focused before keyboard mode left the window meanwhile: the focus is dropped.
  auto field = std::make_shared<Probe>(u"Field");
  field->focusable = true;
  content_->AddChild(field);
  window_->Relayout();
  field->Focus();
  AltTap();
  content_->RemoveChild(field.get());
  field.reset();
  Key(kMsgKeyDown, kEscape);
  EXPECT_FALSE(Bar().InKeyboardMode());
  EXPECT_EQ(window_->FocusedElement(), nullptr);
}

TEST_F(HeadlessWindowTest, MenuBarsNeedAWindowAndShowMenuBarMenuClosesWithoutOne) {
  Window unopened;
  unopened.SetMenuBar({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, [](int32_t) {});
  EXPECT_EQ(unopened.GetMenuBar(), nullptr);
  MenuBar bar;
  EXPECT_EQ(unopened.ShowMenuBarMenu(bar, 0, true), kMenuSessionClosed);
}

}  // namespace
}  // namespace crl::ui
