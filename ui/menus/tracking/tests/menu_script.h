#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/monotonic_clock.h"
#include "ui/core/virtual_keys.h"
#include "ui/menus/tracking/tracked_menu_session.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"

namespace crl::ui::testing {

// The system side of a tracked menu session under a script: timers on the test clock, a capture
// the script can take away, and everything the session asks of the owner recorded.
class ScriptPlatform : public MenuSessionPlatform {
 public:
  void SetTimer(uint32_t id, uint32_t ms) override { timers[id] = {*clock + ms, ms}; }
  void KillTimer(uint32_t id) override { timers.erase(id); }
  uint32_t MenuShowDelay() override { return showDelay; }
  Rect WorkAreaAt(Point screen) override { return CurrentBackend().WorkAreaAt(screen); }
  void TakeCapture(Window&) override { held = canCapture; }
  bool HoldsCapture(Window&) override { return held; }
  void ReleaseCapture(Window&) override {
    held = false;
    ++releases;
  }
  void ReplayClick(const MenuClick& click) override { replayed.push_back(click); }
  void ForwardToOwner(Window&, const MenuMessage& m) override { forwarded.push_back(m.message); }
  void PostCloseRequest(Window&) override { ++closeRequests; }
  void PostWindowMenu(Window&) override { ++windowMenus; }
  void TickWindows(double) override { ++ticks; }

  struct Timer {
    int64_t due;
    uint32_t period;
  };
  int64_t* clock = nullptr;
  std::map<uint32_t, Timer> timers;
  uint32_t showDelay = 400;
  bool canCapture = true;
  bool held = false;
  int releases = 0;
  std::vector<MenuClick> replayed;
  std::vector<uint32_t> forwarded;
  int closeRequests = 0;
  int windowMenus = 0;
  int ticks = 0;
};

// A headless owner window at (100, 100), 800 x 600 pixels on a 1920 x 1040 work area, at DPI
// 96, with a session driven step by step: pointer positions are screen pixels, waits move the
// test clock and fire the session's timers in order.
class MenuScriptTest : public ::testing::Test {
 protected:
  MenuScriptTest() {
    SetCurrentBackend(std::make_unique<HeadlessBackend>());
    platform::SetMonotonicClockForTesting([this] { return now; });
    platform.clock = &now;
    owner = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;
    EXPECT_TRUE(owner->Create(u"Owner", 800, 600, options));
    content = std::make_shared<Element>();
    content->focusable = true;
    owner->SetContent(content);
    owner->SetPlacement({100, 100, 800, 600, false});
    owner->ShowAndActivate();
    PumpPendingMessages(1000);
  }
  ~MenuScriptTest() override {
    session.reset();
    owner.reset();
    platform::SetMonotonicClockForTesting(nullptr);
    SetCurrentBackend(nullptr);
  }
  HeadlessBackend& Backend() { return static_cast<HeadlessBackend&>(CurrentBackend()); }

  // A context menu at an owner point (window units).
  void OpenContext(std::vector<MenuItem> rows, Point at, bool buttonHeld = false, Rect anchor = {}) {
    if (!(anchor.width > 0) && !(anchor.height > 0)) anchor = {at.x, at.y, 0, 0};
    session = std::make_unique<TrackedMenuSession>(*owner, platform, std::move(rows), buttonHeld, anchor);
    ASSERT_TRUE(session->Start());
    session->BeginTracking();
    PumpPendingMessages(1000);
  }

  // The middle of a row's left part on the screen.
  Point RowPoint(size_t level, int32_t row) const {
    const Rect window = session->LevelScreenRect(level);
    const Rect r = session->Menu(level).ItemRects().at(static_cast<size_t>(row));
    return {window.x + r.x + 10, window.y + r.y + r.height / 2};
  }
  void Send(MenuMessage m) {
    session->Dispatch(m);
    session->AfterMessage();
    PumpPendingMessages(1000);
  }
  void Pointer(uint32_t message, Point screen, float wheel = 0) {
    MenuMessage m;
    m.message = message;
    m.screen = screen;
    m.wheelNotches = wheel;
    Send(m);
  }
  void MoveTo(Point p) { Pointer(kMsgMouseMove, p); }
  void Click(Point p) {
    Pointer(kMsgLButtonDown, p);
    if (session->Running()) Pointer(kMsgLButtonUp, p);
  }
  void KeyDown(int32_t key, KeyMod mods = 0, bool repeat = false) {
    MenuMessage m;
    m.kind = MenuMessage::Kind::Key;
    m.message = (mods & kModAlt) ? kMsgSysKeyDown : kMsgKeyDown;
    m.key = key;
    m.modifiers = mods;
    m.repeat = repeat;
    Send(m);
  }
  void Type(char16_t c, KeyMod mods = 0) {
    MenuMessage m;
    m.kind = MenuMessage::Kind::Key;
    m.message = kMsgChar;
    m.character = c;
    m.modifiers = mods;
    Send(m);
  }
  // Moves the test clock by `ms`, firing every timer that comes due on the way.
  void Wait(int64_t ms) {
    const int64_t end = now + ms;
    while (session->Running()) {
      auto next = std::min_element(platform.timers.begin(), platform.timers.end(),
                                   [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
      if (next == platform.timers.end() || next->second.due > end) break;
      now = next->second.due;
      const uint32_t id = next->first;
      next->second.due += next->second.period;
      MenuMessage m;
      m.kind = MenuMessage::Kind::Timer;
      m.timerId = id;
      Send(m);
    }
    now = end;
  }

  int64_t now = 5000000;
  ScriptPlatform platform;
  std::unique_ptr<Window> owner;
  std::shared_ptr<Element> content;
  std::unique_ptr<TrackedMenuSession> session;
};

inline MenuItem Sub(std::u16string text, std::vector<MenuItem> children) {
  return MenuItem(0, std::move(text), std::move(children));
}

}  // namespace crl::ui::testing
