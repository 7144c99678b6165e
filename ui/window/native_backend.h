#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/ui_records.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// Event numbers of the window layer. They keep the Windows message numbers, by which counters,
// test tools and the test protocol name them.
// Cursors drawn from the program's own pictures are made once per quarter step of the DPI scale:
// the step is round(scale x 4), and 1 when that is below 2 (a scale that is no finite number
// counts as 1). They are drawn at scale step / 4.
int32_t CursorSizeStep(float scale);

enum NativeMessage : uint32_t {
  kMsgDestroy = 0x0002,
  kMsgMove = 0x0003,
  kMsgSize = 0x0005,
  kMsgActivate = 0x0006,
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgSettingChange = 0x001A,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgImeStartComposition = 0x010D,
  kMsgImeEndComposition = 0x010E,
  kMsgImeComposition = 0x010F,
  kMsgTimer = 0x0113,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgLButtonDblClk = 0x0203,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMButtonDblClk = 0x0209,
  kMsgMouseWheel = 0x020A,
  kMsgMouseHWheel = 0x020E,
  kMsgCaptureChanged = 0x0215,
  kMsgMouseLeave = 0x02A3,
  kMsgDpiChanged = 0x02E0,
  kMsgGesture = 0x0119,
  kMsgDropFiles = 0x0233,
  // Files dragged over a window from another program (XDND), and their drop.
  kMsgFileDragOver = 0x0401,
  kMsgFileDragLeave = 0x0402,
  kMsgFileDrop = 0x0403,
};

// One event from the display (or injected by a test in the headless backend).
struct NativeEvent {
  uint32_t message = 0;
  Point pixels;  // client pixels for pointer events
  // The pointer in screen pixels when the backend knows it from the event itself (client
  // pixels alone go stale while the window moves under the pointer).
  bool hasScreen = false;
  Point screen;
  int32_t width = 0;       // kMsgSize
  int32_t height = 0;
  bool active = false;     // kMsgActivate
  float wheelNotches = 0;  // kMsgMouseWheel / kMsgMouseHWheel: raw delta / 120
  bool precise = false;    // a touchpad or smooth-scrolling source
  float pinchScale = 0;    // kMsgGesture: absolute scale of the gesture, 0 ends it
  bool pinchBegin = false;
  int32_t key = 0;         // Windows virtual-key code
  uint16_t character = 0;  // kMsgChar: one UTF-16 unit
  bool repeat = false;
  KeyMod modifiers = 0;    // state after the event (the pressed modifier counts)
  bool altGr = false;
  float dpi = 0;           // kMsgDpiChanged
  // kMsgImeComposition from an input method: text it committed, and the text it is composing
  // with the caret in UTF-16 units (-1 or beyond the text: at its end).
  bool hasResult = false;
  std::u16string result;
  bool hasComposition = false;
  std::u16string composition;
  int32_t caret = -1;
  // The clause the input method highlights (its first reverse-video run), in UTF-16 units of
  // the composition; start -1 when it marks none.
  int32_t clauseStart = -1;
  int32_t clauseLength = 0;
  uint64_t timeMs = 0;     // event time in milliseconds
  std::vector<std::string> paths;  // kMsgFileDragOver / kMsgFileDrop: UTF-8 file paths
  // kMsgFileDragOver / kMsgFileDrop: the window writes the drop effect it shows or took
  // (0 none, 1 copy, 2 move, 3 link), which the backend reports to the drag source.
  int32_t* effect = nullptr;
  bool fromTest = false;   // a key of the test protocol
};

struct NativeWindowOptions {
  std::u16string title;
  int32_t pixelWidth = 800;
  int32_t pixelHeight = 600;
  int32_t x = 0;
  int32_t y = 0;
  bool popup = false;
  bool tool = false;
  bool topmost = false;
  bool positioned = false;  // x and y are meaningful
  uint8_t popupKind = 0;    // popups: 0 plain, 1 menu, 2 drop-down list, 3 tooltip
  uint32_t ownerWindow = 0;
};

struct NativePlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool maximized = false;
};

// One native top-level window of a backend.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual NativeSurface Surface() const = 0;
  virtual void Show(bool activate, bool maximized) = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsForeground() const = 0;
  virtual void SetTitle(std::u16string_view title) = 0;
  virtual NativePlacement GetPlacement() const = 0;
  virtual void SetPlacement(const NativePlacement& placement) = 0;
  virtual void SetFullscreen(bool on) = 0;
  virtual void Minimize() = 0;
  // The window manager's frame and title bar; off while the window paints its own caption.
  virtual void SetSystemFrame(bool on) = 0;
  virtual Size ClientPixels() const = 0;
  virtual Point ClientToScreen(Point client) const = 0;
  virtual Point ScreenToClient(Point screen) const = 0;
  virtual Point CursorClientPosition() const = 0;
  // The pointer's shape over the window: a cursor kind at the window's DPI scale.
  virtual void SetCursor(int32_t cursorKind, float scale) = 0;
  virtual void CapturePointer(bool on) = 0;
  virtual void RequestClose() = 0;
  virtual void Activate() = 0;
  virtual uint32_t Id() const = 0;
  // Drags files (absolute UTF-8 paths) out to the window under the pointer, whichever program
  // shows it; modal until the left button is released or Escape is pressed. True when the
  // target took a copy.
  virtual bool DragFilesOut(const std::vector<std::string>& paths) = 0;
  // Asks the desktop to draw the user's eye to the window (its task bar entry flashes).
  virtual void RequestAttention() = 0;
  // Progress shown on the window's task bar entry: state 0 none, 1 normal, 2 error, 3 paused,
  // 4 indeterminate; value in thousandths.
  virtual void ShowProgress(int32_t state, int32_t thousandths) = 0;
  // Input methods serve the window only while a text editor has the focus.
  virtual void SetTextInput(bool on) = 0;
  // Where the input method shows its composition and its candidates, in client pixels.
  virtual void PlaceInputMethod(Point composition, Point candidates) = 0;
  // The whole window's opacity, 0..1, where a compositor runs.
  virtual void SetOpacity(float opacity) = 0;
  // Pointer input passes through to the windows below.
  virtual void SetClickThrough(bool on) = 0;
  // Hands a move by the pointer (held `button`, at `screen` pixels) to the window manager. False
  // when none will take it: the window then follows the pointer itself until the release.
  virtual bool BeginSystemMove(Point screen, int32_t button) = 0;
  // The window menu's Move and Size: hands a keyboard move or resize to the window manager.
  // False when none will take it.
  virtual bool BeginKeyboardMoveResize(bool resize) {
    (void)resize;
    return false;
  }
  // Maximizes the window or gives it its size from before (the window menu's Restore).
  virtual void SetMaximized(bool on) {
    NativePlacement p = GetPlacement();
    p.maximized = on;
    SetPlacement(p);
  }
};

// Where a native window's events go.
using NativeEventSink = std::function<void(const NativeEvent&)>;

// The display connection of a thread: makes windows, delivers their events and says how to
// wait for more.
class NativeBackend {
 public:
  virtual ~NativeBackend() = default;
  virtual const char* Name() const = 0;
  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(const NativeWindowOptions& options,
                                                           NativeEventSink sink) = 0;
  // The file descriptor that becomes readable when events arrive; -1 when there is none.
  virtual int EventFd() const = 0;
  // Reads and delivers events already received (up to `limit`); returns how many were
  // delivered. Events the connection holds in memory are delivered before the caller sleeps.
  virtual int DispatchPending(int limit) = 0;
  virtual bool HasPendingEvents() = 0;
  virtual float SystemDpi() const = 0;
  virtual uint32_t DoubleClickTimeMs() const = 0;
  virtual Rect WorkArea() const = 0;
  virtual bool AppHasForeground() const = 0;

  // Menus. The pointer and keyboard grabbed for a menu's first window (another client's grab is
  // retried for about 100 ms); false when they could not be taken, and the menu then runs on the
  // process's own capture alone. Backends without a display take nothing.
  virtual bool GrabForMenu(NativeWindow& window) {
    (void)window;
    return false;
  }
  virtual void UngrabForMenu() {}
  // Whether the menu grab still holds: lost when another capture of ours takes over, its window
  // unmaps, or the focus moves away while it holds.
  virtual bool MenuGrabHeld() const { return false; }
  // The work area of the monitor nearest a screen point, in pixels.
  virtual Rect WorkAreaAt(Point screen) const {
    (void)screen;
    return WorkArea();
  }
  // The id of our own top-most visible window under a screen point; 0 over none of ours.
  virtual uint32_t OurWindowAt(Point screen) {
    (void)screen;
    return 0;
  }
  // Whether a pointer button is down now: 1 primary, 2 secondary, 3 middle.
  virtual bool PointerButtonDown(int32_t button) {
    (void)button;
    return false;
  }
};

// The backend of the calling thread: "headless" when CRL_UI_BACKEND says so or DISPLAY is unset
// (or no X server answers), else X11. Made on first use.
NativeBackend& CurrentBackend();
// Installs a backend for the calling thread (tests); null returns to the automatic choice.
void SetCurrentBackend(std::unique_ptr<NativeBackend> backend);

}  // namespace crl::ui
