#include "ui/menus/tracking/menu_presenter.h"

#include <chrono>
#include <deque>
#include <map>
#include <utility>

#include "ui/caption/menu_bar.h"
#include "ui/menus/tracking/tracked_menu_session.h"
#include "ui/window/message_pump.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

// Linux desktops offer no menu delay setting of their own.
constexpr uint32_t kDesktopMenuDelayMs = 400;

thread_local bool tMenuRunning = false;

bool IsPointerMessage(uint32_t m) {
  switch (m) {
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
    case kMsgMButtonDown:
    case kMsgMButtonUp:
    case kMsgMButtonDblClk:
    case kMsgMouseWheel:
      return true;
    default:
      return false;
  }
}

bool IsKeyMessage(uint32_t m) {
  return m == kMsgKeyDown || m == kMsgKeyUp || m == kMsgSysKeyDown || m == kMsgSysKeyUp ||
         m == kMsgChar;
}

// The window layer under a session: pump timers that come back as queued messages, the backend's
// grab (or the process's own capture when no grab can be had), and requests posted to the owner.
class PumpMenuPlatform : public MenuSessionPlatform {
 public:
  ~PumpMenuPlatform() override {
    for (const auto& [id, timer] : timers_) CancelTimer(timer);
  }

  void SetTimer(uint32_t id, uint32_t milliseconds) override {
    KillTimer(id);
    periods_[id] = milliseconds;
    Arm(id);
  }
  void KillTimer(uint32_t id) override {
    if (auto it = timers_.find(id); it != timers_.end()) {
      CancelTimer(it->second);
      timers_.erase(it);
    }
    periods_.erase(id);
  }
  uint32_t MenuShowDelay() override { return kDesktopMenuDelayMs; }
  Rect WorkAreaAt(Point screen) override { return CurrentBackend().WorkAreaAt(screen); }
  void TakeCapture(Window& level0) override {
    grabbed_ = level0.Native() && CurrentBackend().GrabForMenu(*level0.Native());
    held_ = true;
  }
  bool HoldsCapture(Window&) override {
    if (!held_) return false;
    return grabbed_ ? CurrentBackend().MenuGrabHeld() : true;
  }
  void ReleaseCapture(Window&) override {
    if (grabbed_) CurrentBackend().UngrabForMenu();
    grabbed_ = held_ = false;
  }
  void ReplayClick(const MenuClick& click) override;
  void ForwardToOwner(Window& owner, const MenuMessage& m) override {
    if (!owner.Native()) return;
    NativeEvent e;
    e.message = m.message;
    e.pixels = owner.Native()->ScreenToClient(m.screen);
    e.screen = m.screen;
    e.hasScreen = true;
    e.modifiers = m.modifiers;
    e.wheelNotches = m.wheelNotches;
    forwarding_ = true;
    owner.HandleNativeEvent(e);
    forwarding_ = false;
  }
  void PostCloseRequest(Window& owner) override {
    PostToUiThread([serial = owner.Serial()] {
      if (Window* w = ThreadWindowBySerial(serial)) w->Close();
    });
  }
  void PostWindowMenu(Window& owner) override {
    PostToUiThread([serial = owner.Serial()] {
      if (Window* w = ThreadWindowBySerial(serial)) w->ShowWindowMenu();
    });
  }
  void TickWindows(double seconds) override { AdvanceFrame(seconds); }

  bool Forwarding() const { return forwarding_; }
  std::deque<MenuMessage> queue;

 private:
  void Arm(uint32_t id) {
    const uint32_t period = periods_[id];
    timers_[id] = StartTimer(std::chrono::milliseconds(period), [this, id] {
      timers_.erase(id);
      MenuMessage m;
      m.kind = MenuMessage::Kind::Timer;
      m.timerId = id;
      queue.push_back(m);
      // Timers repeat until killed, as the session expects.
      if (periods_.count(id)) Arm(id);
    });
  }

  std::map<uint32_t, uint64_t> timers_;
  std::map<uint32_t, uint32_t> periods_;
  bool grabbed_ = false;
  bool held_ = false;
  bool forwarding_ = false;
};

void PumpMenuPlatform::ReplayClick(const MenuClick& click) {
  NativeBackend& backend = CurrentBackend();
  const uint32_t id = backend.OurWindowAt(click.screen);
  if (id == 0) return;  // another program's window loses the click
  Window* target = nullptr;
  for (Window* w : ThreadWindows()) {
    if (w->Native() && w->Native()->Id() == id) target = w;
  }
  if (!target) return;
  const bool primary = click.message == kMsgLButtonDown || click.message == kMsgLButtonDblClk;
  const bool released = !backend.PointerButtonDown(primary ? 1 : 2);
  PostToUiThread([serial = target->Serial(), click, primary, released] {
    Window* w = ThreadWindowBySerial(serial);
    if (!w || !w->Native()) return;
    NativeEvent press;
    press.message = click.message;
    press.pixels = w->Native()->ScreenToClient(click.screen);
    press.screen = click.screen;
    press.hasScreen = true;
    w->HandleNativeEvent(press);
    if (!released || !(w = ThreadWindowBySerial(serial)) || !w->Native()) return;
    NativeEvent release = press;
    release.message = primary ? kMsgLButtonUp : kMsgRButtonUp;
    w->HandleNativeEvent(release);
  });
}

int32_t RunSession(TrackedMenuSession& session, PumpMenuPlatform& platform, Window& owner) {
  if (!session.Start()) return 0;
  tMenuRunning = true;
  const uint64_t ownerSerial = owner.Serial();
  const NativeEventFilter previous = CurrentNativeEventFilter();
  SetNativeEventFilter([&session, &platform, ownerSerial](Window& w, const NativeEvent& e) {
    if (platform.Forwarding() || !session.Running()) return false;
    if (e.message == kMsgActivate && !e.active && w.Serial() == ownerSerial) {
      MenuMessage m;
      m.kind = MenuMessage::Kind::Deactivated;
      platform.queue.push_back(m);
      return false;
    }
    if (IsKeyMessage(e.message)) {
      MenuMessage m;
      m.kind = MenuMessage::Kind::Key;
      m.message = e.message;
      m.key = e.key;
      m.character = static_cast<char16_t>(e.character);
      m.modifiers = e.modifiers;
      m.repeat = e.repeat;
      m.fromTest = e.fromTest;
      platform.queue.push_back(m);
      return true;
    }
    if (!IsPointerMessage(e.message)) return false;
    bool ours = e.message == kMsgMouseWheel || w.Serial() == ownerSerial;
    for (size_t i = 0; !ours && i < session.LevelCount(); ++i) ours = &session.LevelWindow(i) == &w;
    if (!ours || !w.Native()) return false;
    MenuMessage m;
    m.message = e.message;
    m.screen = e.hasScreen ? e.screen : w.Native()->ClientToScreen(e.pixels);
    m.wheelNotches = e.wheelNotches;
    m.modifiers = e.modifiers;
    platform.queue.push_back(m);
    return true;
  });
  session.BeginTracking();
  while (session.Running()) {
    // A quit stays posted for the loop outside.
    if (QuitPosted()) {
      session.Stop();
      break;
    }
    PumpNested(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    while (session.Running() && !platform.queue.empty()) {
      const MenuMessage m = platform.queue.front();
      platform.queue.pop_front();
      session.Dispatch(m);
      session.AfterMessage();
    }
    if (session.Running()) session.AfterMessage();
  }
  SetNativeEventFilter(previous);
  session.Finish();
  tMenuRunning = false;
  return session.Result();
}

}  // namespace

void InstallMenuPresenters() {
  SetMenuPresenter([](Window& owner, Point point, const std::vector<MenuItem>& rows, bool buttonHeld,
                      Rect anchor, std::function<void(int32_t)> choose, std::function<void(int32_t)>) {
    if (tMenuRunning) return;
    if (!(anchor.width > 0) && !(anchor.height > 0)) anchor = {point.x, point.y, 0, 0};
    PumpMenuPlatform platform;
    TrackedMenuSession session(owner, platform, rows, buttonHeld, anchor);
    const int32_t chosen = RunSession(session, platform, owner);
    if (chosen != 0 && choose) choose(chosen);
  });
  SetMenuBarPresenter([](Window& owner, MenuBar& bar, int32_t index, bool byPointer) -> int32_t {
    if (tMenuRunning) return 0;
    PumpMenuPlatform platform;
    TrackedMenuSession session(owner, platform, bar, index, byPointer);
    return RunSession(session, platform, owner);
  });
}

}  // namespace crl::ui
