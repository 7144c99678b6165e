#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/caption/menu_bar.h"
#include "ui/core/containers.h"
#include "ui/core/virtual_keys.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;
using testing::Probe;

// A window with three menus over a focused content element, and a menu-bar session that follows
// a script: it records what it was asked to run and answers the next scripted command id (0: the
// menu closed without a choice). `during` runs inside the session, as the frame tick would.
class WindowMenuTest : public HeadlessWindowTest {
 protected:
  struct Shown {
    int32_t index;
    bool byPointer;
    Element* focusedDuring;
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
          barOpenAtCommand_ = Bar().OpenIndex();
          focusedAtCommand_ = window_->FocusedElement();
        });
    // Installing the first menus rebuilds the root, which drops the focus.
    content_->Focus();
    SetMenuBarPresenter([this](Window& w, MenuBar& bar, int32_t index, bool byPointer) {
      shown_.push_back({index, byPointer, w.FocusedElement()});
      EXPECT_EQ(bar.OpenIndex(), index);
      if (during_) during_();
      if (script_.empty()) return 0;
      const int32_t id = script_.front();
      script_.pop_front();
      return id;
    });
  }
  void TearDown() override { SetMenuBarPresenter({}); }

  MenuBar& Bar() { return *window_->GetMenuBar(); }
  void AltTap() {
    Key(kMsgSysKeyDown, vk::kMenu, kModAlt);
    Key(kMsgKeyUp, vk::kMenu, 0);
  }

  std::shared_ptr<Probe> content_;
  std::deque<int32_t> script_;
  std::function<void()> during_;
  std::vector<Shown> shown_;
  std::vector<int32_t> commands_;
  int32_t barOpenAtCommand_ = 99;
  Element* focusedAtCommand_ = nullptr;
};

TEST_F(WindowMenuTest, TheBarSitsAboveTheContentAndPaintsItsTitles) {
  ASSERT_NE(window_->GetMenuBar(), nullptr);
  const auto* root = dynamic_cast<HostedWindowRoot*>(window_->RootElement().get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MenuBar().get(), window_->GetMenuBar());
  EXPECT_GT(Bar().bounds.height, 0);
  EXPECT_GE(content_->bounds.y, Bar().bounds.y + Bar().bounds.height);
  const std::vector<MenuBar::Title>& titles = Bar().Titles();
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_GT(titles[0].rect.width, 0);
  EXPECT_EQ(titles[1].rect.x, titles[0].rect.x + titles[0].rect.width);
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
  script_ = {11};
  AltTap();
  Key(kMsgKeyDown, vk::kDown);
  EXPECT_EQ(commands_, (std::vector<int32_t>{11}));
}

TEST_F(WindowMenuTest, AltAloneFocusesTheBarWhoseKeysOpenMenusAndEscapeGivesTheFocusBack) {
  AltTap();
  EXPECT_EQ(window_->FocusedElement(), &Bar());
  EXPECT_TRUE(shown_.empty());
  Key(kMsgKeyDown, vk::kEscape);
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  // Right opens the first menu by keyboard (first row lit); Left from none the last one.
  struct Step {
    int32_t key;
    int32_t index;
  };
  for (const Step& s : {Step{vk::kRight, 0}, Step{vk::kLeft, 2}, Step{vk::kEnd, 2},
                        Step{vk::kHome, 0}, Step{vk::kDown, 0}}) {
    shown_.clear();
    AltTap();
    Key(kMsgKeyDown, s.key);
    ASSERT_EQ(shown_.size(), 1u) << s.key;
    EXPECT_EQ(shown_[0].index, s.index) << s.key;
    EXPECT_FALSE(shown_[0].byPointer);
    // The menu closed without a choice: the focus is back where it was.
    EXPECT_EQ(window_->FocusedElement(), content_.get()) << s.key;
    EXPECT_EQ(Bar().OpenIndex(), -1);
  }
  // F10 toggles the bar's focus; a chord with Alt is no tap, nor is AltGr alone.
  Key(kMsgKeyDown, vk::kF10);
  EXPECT_EQ(window_->FocusedElement(), &Bar());
  Key(kMsgKeyDown, vk::kF10);
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  Key(kMsgSysKeyDown, vk::kMenu, kModAlt);
  Key(kMsgSysKeyDown, vk::kF4, kModAlt);  // Alt+F4 opens no menu
  Key(kMsgKeyUp, vk::kMenu, 0);
  Key(kMsgKeyDown, 0xA5, kModAlt | kModCtrl);  // AltGr
  Key(kMsgKeyUp, 0xA5, 0);
  EXPECT_EQ(window_->FocusedElement(), content_.get());
}

TEST_F(WindowMenuTest, TheContentOrTheApplicationMayClaimF10First) {
  window_->onUnhandledKey = [](const KeyEvent& e, bool down) { return down && e.key == vk::kF10; };
  Key(kMsgKeyDown, vk::kF10);
  EXPECT_NE(window_->FocusedElement(), &Bar());
  window_->onUnhandledKey = {};
  Key(kMsgKeyDown, vk::kF10, kModShift);  // Shift+F10 is the context-menu key
  EXPECT_NE(window_->FocusedElement(), &Bar());
}

TEST_F(WindowMenuTest, AltWithAMnemonicOpensItsMenuAndTheCommandRunsAfterItClosed) {
  script_ = {21};
  Key(kMsgSysKeyDown, vk::kMenu, kModAlt);
  Key(kMsgSysKeyDown, 'E', kModAlt);
  Key(kMsgKeyUp, 'E', kModAlt);
  Key(kMsgKeyUp, vk::kMenu, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].index, 1);
  EXPECT_FALSE(shown_[0].byPointer);
  EXPECT_EQ(commands_, (std::vector<int32_t>{21}));
  // Nothing was open any more and the focus was back when the command ran; the Alt release after
  // the chord does not focus the bar.
  EXPECT_EQ(barOpenAtCommand_, -1);
  EXPECT_EQ(focusedAtCommand_, content_.get());
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  // The first letter stands in for a missing mark; Ctrl+Alt and Alt+Space are no mnemonics.
  Key(kMsgSysKeyDown, 'V', kModAlt);
  EXPECT_EQ(shown_.back().index, 2);
  const size_t count = shown_.size();
  Key(kMsgKeyDown, 'F', kModAlt | kModCtrl);
  Key(kMsgSysKeyDown, vk::kSpace, kModAlt);
  Key(kMsgSysKeyDown, 'Z', kModAlt);
  EXPECT_EQ(shown_.size(), count);
}

TEST_F(WindowMenuTest, APressOnATitleOpensItsMenuByPointerWithoutTakingTheFocus) {
  const Rect title = Bar().Titles()[2].rect;
  const Point at{title.x + title.width / 2, title.y + title.height / 2};
  Pointer(kMsgMouseMove, at);
  EXPECT_EQ(Bar().HotIndex(), 2);
  Pointer(kMsgLButtonDown, at);
  Pointer(kMsgLButtonUp, at);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].byPointer);
  EXPECT_EQ(shown_[0].focusedDuring, content_.get());
  EXPECT_EQ(window_->FocusedElement(), content_.get());
  // Past the last title the bar is empty: nothing opens.
  Pointer(kMsgLButtonDown, {Bar().bounds.x + Bar().bounds.width - 2, at.y});
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(WindowMenuTest, TheFocusIsNotGivenBackToAnElementThatWentAwayDuringTheMenu) {
  auto field = std::make_shared<Probe>(u"Field");
  field->focusable = true;
  content_->AddChild(field);
  window_->Relayout();
  field->Focus();
  // The session ticks every window: the owner rebuilds its content and the field is gone.
  during_ = [&] {
    content_->RemoveChild(field.get());
    field.reset();
  };
  AltTap();
  Key(kMsgKeyDown, vk::kDown);
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_EQ(window_->FocusedElement(), nullptr);
  // Losing the focus while no menu is open forgets what the bar remembered.
  during_ = {};
  AltTap();
  content_->Focus();
  EXPECT_FALSE(Bar().FocusRemembered());
}

TEST_F(WindowMenuTest, TheBarOutlivesItsWindowWhenTheMenuClosesIt) {
  std::shared_ptr<Element> bar = Bar().shared_from_this();
  script_ = {11};
  during_ = [&] { window_.reset(); };
  EXPECT_TRUE(static_cast<MenuBar&>(*bar).Open(0, true));
  // The window took its command handler with it.
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(static_cast<MenuBar&>(*bar).OpenIndex(), -1);
}

TEST_F(HeadlessWindowTest, MenuBarsNeedAWindowAndShowMenuBarMenuChoosesNothingWithoutOne) {
  Window unopened;
  unopened.SetMenuBar({MenuSpec{u"&File", {MenuItem(1, u"Open")}}}, [](int32_t) {});
  EXPECT_EQ(unopened.GetMenuBar(), nullptr);
  auto bar = std::make_shared<MenuBar>();
  EXPECT_EQ(unopened.ShowMenuBarMenu(*bar, 0, true), 0);
}

}  // namespace
}  // namespace crl::ui
