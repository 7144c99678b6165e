#pragma once

#include <cstdint>

#include "ui/core/ui_records.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

class Window;

// One message of a tracked menu session's loop. Pointer positions are screen pixels; `message`
// is a window-layer message number (native_backend.h).
struct MenuMessage {
  enum class Kind : uint8_t { Pointer, Key, Timer, Deactivated };
  Kind kind = Kind::Pointer;
  uint32_t message = 0;
  Point screen;
  float wheelNotches = 0;
  int32_t key = 0;
  char16_t character = 0;
  KeyMod modifiers = 0;
  bool repeat = false;
  // A key of the test protocol: key-downs go straight to the deepest menu, key-ups are dropped.
  bool fromTest = false;
  uint32_t timerId = 0;
};

// A click that ended a session, to be handed to the window under it afterwards.
struct MenuClick {
  uint32_t message = 0;  // the press (or double click) as the window layer numbers it
  Point screen;
};

// Timer ids of a session; they live on its first menu window.
inline constexpr uint32_t kMenuDelayTimer = 0xF016;
inline constexpr uint32_t kMenuScrollTimer = 0xF017;
inline constexpr uint32_t kMenuFrameTimer = 0xF018;

// What a tracked menu session needs of the system beside windows: timers that come back as
// messages, the pointer and keyboard capture, work areas, the replay of a click, requests to the
// owner window and the frame tick of every window. The window layer's own form drives the
// message pump; tests give one that follows a script.
class MenuSessionPlatform {
 public:
  virtual ~MenuSessionPlatform() = default;
  // Sets (or sets again) a repeating timer that delivers Timer messages until killed.
  virtual void SetTimer(uint32_t id, uint32_t milliseconds) = 0;
  virtual void KillTimer(uint32_t id) = 0;
  // The desktop's submenu delay in milliseconds.
  virtual uint32_t MenuShowDelay() = 0;
  // The work area of the monitor nearest a screen point, in pixels; empty when unknown.
  virtual Rect WorkAreaAt(Point screen) = 0;
  // Takes the pointer and keyboard for the first menu window; HoldsCapture turns false when
  // something else took them.
  virtual void TakeCapture(Window& level0) = 0;
  virtual bool HoldsCapture(Window& level0) = 0;
  virtual void ReleaseCapture(Window& level0) = 0;
  // After the session: the window under the click gets it when it is one of ours.
  virtual void ReplayClick(const MenuClick& click) = 0;
  // A right release, middle or side button happened over the owner as far as it knows.
  virtual void ForwardToOwner(Window& owner, const MenuMessage& message) = 0;
  virtual void PostCloseRequest(Window& owner) = 0;
  virtual void PostWindowMenu(Window& owner) = 0;
  // One frame of every window of the thread: animations advance, windows repaint.
  virtual void TickWindows(double seconds) = 0;
};

}  // namespace crl::ui
