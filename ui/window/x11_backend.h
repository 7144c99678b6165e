#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/window/native_backend.h"
#include "ui/window/scroll_valuators.h"
#include "ui/window/x11_clipboard.h"
#include "ui/window/x11_input_method.h"
#include "ui/window/x11_window_activation.h"

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;
struct xcb_cursor_context_t;

namespace crl::ui {

class X11Window;

// The words of the EWMH _NET_WM_MOVERESIZE request that hands a move by the pointer to the
// window manager: the pointer's root position, the direction "move" (8), the held button and a
// normal application as the source (1).
std::array<uint32_t, 5> MoveResizeWords(Point rootPointer, int32_t button);

// The window layer on an X server through XCB: ICCCM and EWMH for titles, closing, states and
// work areas; XKB (libxkbcommon) for keys with the Windows key numbering kept as our key code;
// our own double-click timing; Xft.dpi for the DPI.
class X11Backend : public NativeBackend {
 public:
  // Connects to the display (null: $DISPLAY); nothing when no server answers.
  static std::unique_ptr<X11Backend> Connect(const char* display);
  ~X11Backend() override;

  const char* Name() const override { return "x11"; }
  std::unique_ptr<NativeWindow> CreateNativeWindow(const NativeWindowOptions& options,
                                                   NativeEventSink sink) override;
  int EventFd() const override;
  int DispatchPending(int limit) override;
  bool HasPendingEvents() override;
  float SystemDpi() const override { return dpi_; }
  uint32_t DoubleClickTimeMs() const override { return doubleClickMs_; }
  Rect WorkArea() const override;
  bool AppHasForeground() const override;
  // Menus (x11_menu_support.cpp).
  bool GrabForMenu(NativeWindow& window) override;
  void UngrabForMenu() override;
  bool MenuGrabHeld() const override { return menuGrabWindow_ != 0 && menuGrabHeld_; }
  Rect WorkAreaAt(Point screen) const override;
  uint32_t OurWindowAt(Point screen) override;
  bool PointerButtonDown(int32_t button) override;

  xcb_connection_t* Connection() const { return connection_; }
  // The display this backend connected to, for helpers that need a connection of their own.
  const std::string& DisplayName() const { return displayName_; }
  uint32_t Root() const { return root_; }
  // The atom of a name, asked of the server once. Any thread.
  uint32_t Atom(const char* name);
  // Whether the running window manager lists a hint (an EWMH atom name) in _NET_SUPPORTED on
  // the root window; false without a window manager. Read each time: managers come and go.
  bool WindowManagerSupports(const char* hint);
  // Maps a key code of the server to our key code (Windows virtual-key numbering).
  int32_t KeyCodeToVirtualKey(uint32_t keycode) const;
  // The cursor of a kind at a DPI scale, made once: the desktop theme's for the kinds the
  // desktop draws (arrow, hand, text, the four resizes, crosshair), a blank one for hidden, and
  // for the editing cursors the program's own picture as an ARGB cursor (RENDER), once per
  // quarter step of the scale. The arrow stands in for a picture that cannot be made.
  uint32_t CursorFor(int32_t kind, float scale);
  // Error replies of the server that arrived with the events (requests nobody checked).
  uint64_t ErrorCount() const { return errorCount_; }
  // Drags files out of `source` over XDND (version 5, text/uri-list) to the aware window under
  // the pointer, ours or another program's; modal until the left button is released or Escape
  // is pressed. True when the target took a copy.
  bool RunFileDrag(uint32_t source, const std::vector<std::string>& paths);
  // The clock the file drag times a silent target by (3 s for the answer to the last position
  // after the release, 5 s for the finish after the drop). A clock given here replaces the
  // steady clock, and the drag then checks the connection without sleeping: time passes only
  // as the clock says. Null returns to the steady clock.
  using DragClock = std::function<std::chrono::steady_clock::time_point()>;
  void SetDragClock(DragClock clock) { dragClock_ = std::move(clock); }
  // The server time of the user's last key or button press in one of our windows; 0 before
  // the first.
  uint32_t LastUserTime() const { return lastUserTime_; }

  // The system clipboard over this connection's CLIPBOARD selection, and the activation of our
  // windows for the notifier. Both exist from the connection on; InstallSystemServices makes
  // them the process's own (the clipboard only outside the UI test mode, whose tests keep the
  // in-process store) until this backend goes.
  const std::shared_ptr<X11Clipboard>& Clipboard() const { return clipboard_; }
  const std::shared_ptr<X11WindowActivation>& WindowActivation() const { return activation_; }
  void InstallSystemServices();

 private:
  friend class X11Window;
  friend class X11WindowActivation;
  X11Backend() = default;
  bool Init(const char* display);
  // Events: read, queued and handed to the job they belong to (x11_backend.cpp).
  // The next event: those read ahead first, in order, then the connection's.
  void* NextEvent();
  // An event from the connection (only one already read into memory when `queuedOnly`) that is
  // not the clipboard's; null when there is none.
  void* ReadEvent(bool queuedOnly);
  void Deliver(void* event);
  // One of our windows by its id; null for any other.
  X11Window* OurWindow(uint32_t id) const;

  // Keyboard (x11_keyboard.cpp).
  bool LoadKeymap();
  void LoadComposeTable();
  // The text a key press types: its characters, a finished compose sequence, or nothing while a
  // sequence is under way.
  std::string TextOfKeyPress(uint32_t keycode);
  void DeliverKey(void* event);

  // The pointer over XInput2 or the core protocol (x11_xinput.cpp).
  void InitXInput();
  // The pointer events every window takes through XInput2, which then replace the core ones;
  // pinch gestures too where the server has them.
  void SelectPointerEvents(uint32_t window);
  // Grabs the pointer for a window: through XInput2 when it serves the pointer events (a core
  // grab would be refused during a press that XInput2 delivered), else the core way.
  bool GrabPointer(uint32_t window);
  void UngrabPointer();
  void ReadScrollDevices();
  void DeliverXInput(void* event);
  void DeliverButton(X11Window* w, uint32_t window, uint32_t button, bool down, int32_t x,
                     int32_t y, Point root, uint16_t state, uint32_t time);
  void DeliverMotion(X11Window* w, Point pixels, Point root, uint16_t state, uint32_t time);

  // Desktop settings (x11_desktop_settings.cpp).
  void ReadDpi();
  void ReadDoubleClickTime();
  void WatchDesktopSettings(int screenNumber);
  void ReadDesktopSettings(bool announce);

  // Drag and drop over XDND (x11_drag_drop.cpp).
  void HandleClientMessage(void* event);
  void HandleSelectionNotify(void* event);
  void DeliverDrag(uint32_t message);
  void SendDndStatus(int32_t effect);
  void FinishDrop(int32_t effect);
  // The XDND-aware top-level window at a root position and its protocol version, 0 for none.
  std::pair<uint32_t, uint32_t> DndTargetAt(int32_t rootX, int32_t rootY);
  // An XDND message of ours (`from`, the first word) to another window.
  void SendDndMessage(uint32_t to, uint32_t from, const char* type, uint32_t d1, uint32_t d2,
                      uint32_t d3, uint32_t d4);
  void AnswerSelectionRequest(void* event, const std::string& uriList);

  // Popups tell the desktop what they are: a menu, a drop-down list or a tooltip (which the
  // pointer passes through) (x11_menu_support.cpp).
  void MarkPopupKind(X11Window& window, uint8_t kind);
  // The monitors as RandR reports them, in pixels; the whole screen without RandR.
  std::vector<Rect> MonitorRects() const;

  // Cursors (x11_cursors.cpp).
  uint32_t ThemeCursor(int32_t kind);
  // An ARGB cursor of premultiplied BGRA rows through RENDER; XCB_NONE when the server cannot.
  uint32_t PictureCursor(int32_t width, int32_t height, int32_t hotspotX, int32_t hotspotY,
                         const std::vector<uint32_t>& pixels);

  xcb_connection_t* connection_ = nullptr;
  std::string displayName_;
  uint32_t root_ = 0;
  uint32_t rootVisual_ = 0;
  uint32_t blackPixel_ = 0;
  uint8_t xkbEvent_ = 0;
  // XInput2 (2.1 or later) for smooth scrolling; 0 without it, and the core events serve.
  uint8_t xiOpcode_ = 0;
  uint16_t xiPointer_ = 2;  // the master pointer (the virtual core pointer)
  bool xiGestures_ = false;  // the server sends pinch gestures (XInput 2.4)
  ScrollValuators scroll_;
  xkb_context* xkbContext_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // Dead keys and compose sequences of the user's locale, typed without an input method.
  xkb_compose_table* composeTable_ = nullptr;
  xkb_compose_state* compose_ = nullptr;
  float dpi_ = 96;
  uint32_t doubleClickMs_ = 500;
  std::mutex atomsMutex_;
  std::unordered_map<std::string, uint32_t> atoms_;
  std::unordered_map<uint32_t, X11Window*> windows_;
  std::set<uint32_t> keysDown_;
  // Events read ahead and not yet delivered: by HasPendingEvents, and while a clipboard
  // conversion waited for its answer. Only the event thread touches them.
  std::deque<void*> readAhead_;
  uint32_t focusWindow_ = 0;
  uint32_t settingsOwner_ = 0;  // the XSETTINGS manager's window, 0 without one
  xcb_cursor_context_t* cursorContext_ = nullptr;
  // Made cursors by kind and size step (0 for the theme's and the blank one); XCB_NONE marks a
  // picture that could not be made.
  std::map<std::pair<int32_t, int32_t>, uint32_t> cursors_;
  uint64_t errorCount_ = 0;
  // Double clicks are timed here: the server sends plain presses.
  uint32_t lastClickTime_ = 0;
  int32_t lastClickX_ = 0, lastClickY_ = 0;
  uint32_t lastClickWindow_ = 0;
  bool lastWasDouble_ = false;
  // The XDND drag over one of our windows (protocol version 5): the source, the target window,
  // the last pointer position in root coordinates, the files once the source sent them, and a
  // drop that arrived before the files.
  struct DndState {
    uint32_t source = 0;
    uint32_t target = 0;
    uint32_t version = 5;
    int32_t rootX = 0, rootY = 0;
    std::vector<std::string> paths;
    bool haveData = false;
    bool dropPending = false;
  } dnd_;
  uint32_t dndSource_ = 0;  // our window while it drags files out
  DragClock dragClock_;
  uint32_t lastUserTime_ = 0;
  // Text input methods over XIM; made after the connection, gone before it.
  std::unique_ptr<X11InputMethod> inputMethod_;
  std::shared_ptr<X11Clipboard> clipboard_;
  std::shared_ptr<X11WindowActivation> activation_;
  bool installedClipboard_ = false;
  bool installedActivation_ = false;
  // The grab of a tracked menu: its window, and whether it still holds (another capture of
  // ours, an unmap of the window or a focus change while it held end it).
  uint32_t menuGrabWindow_ = 0;
  bool menuGrabHeld_ = false;
};

}  // namespace crl::ui
