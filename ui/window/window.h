#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/caption/menu_bar.h"
#include "ui/caption/painted_caption.h"
#include "ui/core/drag_session.h"
#include "ui/core/element.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"
#include "ui/window/accessibility_lifetime.h"
#include "ui/window/native_backend.h"

namespace crl::ui {

// What a popup window is to the desktop (window managers and compositors style them by it).
inline constexpr uint8_t kPopupPlain = 0;
inline constexpr uint8_t kPopupMenu = 1;
inline constexpr uint8_t kPopupDropdownMenu = 2;
inline constexpr uint8_t kPopupTooltip = 3;

struct WindowOptions {
  bool secondary = false;  // destroying it does not end the message loop
  bool noRenderer = false;
  bool popup = false;
  class Window* owner = nullptr;
  float x = 0;  // physical screen pixels, popup and tool windows
  float y = 0;
  bool topmost = false;
  bool tool = false;
  bool tooltip = false;
  uint8_t popupKind = kPopupPlain;  // for popups; tooltips are always kPopupTooltip
};

struct WindowPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool maximized = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Valid only when x or y is non-zero and both sides are above 0 (a saved (0, 0) counts as none).
std::optional<WindowPlacement> MakeWindowPlacement(int32_t x, int32_t y, int32_t width,
                                                   int32_t height, bool maximized);

// Shows popup menus for a window (the tracked menu session of the menus library); without one,
// context menus close at once without a choice. It runs modally and calls `choose` with a chosen
// command id. `step` is never set: menu-bar menus run through the bar presenter below.
using MenuPresenter = std::function<void(
    class Window&, Point point, const std::vector<MenuItem>&, bool flag, Rect anchor,
    std::function<void(int32_t)> choose, std::function<void(int32_t)> step)>;
void SetMenuPresenter(MenuPresenter presenter);
// Runs a window's menu-bar session from menu `index` (opened by the pointer or not) and answers
// the chosen command id, 0 for none.
using MenuBarPresenter =
    std::function<int32_t(class Window&, MenuBar& bar, int32_t index, bool byPointer)>;
void SetMenuBarPresenter(MenuBarPresenter presenter);

// While a tracked menu session runs it sees every native event of the calling thread's windows
// (and the keys of the test protocol) before they do; answering true takes the event. Empty:
// none.
using NativeEventFilter = std::function<bool(class Window&, const NativeEvent&)>;
void SetNativeEventFilter(NativeEventFilter filter);
const NativeEventFilter& CurrentNativeEventFilter();
bool OfferToEventFilter(class Window& window, const NativeEvent& event);

// Makes the renderer of every new window (the Cairo renderer once it exists; until then and in
// tests, the recording renderer).
void SetRendererFactory(std::function<std::unique_ptr<Renderer>()> factory);

// The toolkit's top-level window: one native window with a renderer and one element tree that
// fills its client area. It owns the tree's focus, hover and capture, converts pixels to DIPs,
// keeps placement and full screen, asks for frames and offers handler slots for the application.
class Window : public ElementWindow {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Create(std::u16string_view title, float width, float height,
              const WindowOptions& options = {});
  void Close();
  bool IsCreated() const { return native_ != nullptr; }
  // A number no other window of the process has had or will have; ThreadWindowBySerial finds the
  // window again while it lives, so code that outlives a window can check for it safely.
  uint64_t Serial() const { return serial_; }
  // A secondary window does not end the message loop when it goes.
  bool IsSecondary() const { return secondary_; }
  NativeWindow* Native() const { return native_.get(); }
  Renderer* GetRenderer() override { return renderer_.get(); }

  // Content and composition.
  void SetContent(std::shared_ptr<Element> content);
  const std::shared_ptr<Element>& Content() const { return content_; }
  std::shared_ptr<Element> RootElement() const override { return root_; }
  bool ContainsElement(const Element* element) const override;
  void Relayout();
  void RequestRepaint(Element* source) override;
  bool FrameRequested() const { return frameRequested_; }

  // Focus, hover, capture.
  void SetFocus(Element* element) override;
  Element* FocusedElement() const override { return focused_; }
  Element* Hovered() const { return hovered_; }
  Element* Captured() const { return captured_; }
  bool FocusVisible() const override { return focusVisible_; }
  void ForgetElement(const Element* element) override;

  // Placement and showing.
  WindowPlacement GetPlacement() const;
  void SetPlacement(const WindowPlacement& placement);
  void ShowInitial(float width, float height, std::optional<WindowPlacement> placement);
  void ShowAndActivate();
  void ShowMaximized();
  // The window menu of a window that paints its own caption: Restore, Move, Size, Minimize,
  // Maximize and Close, under the caption's window-menu button.
  void ShowWindowMenu();
  void ShowNoActivate();
  void Hide();
  void SetFullscreen(bool on);
  bool IsFullscreen() const { return fullscreen_; }
  // Client area of width x height DIPs (at the DPI scale), centred in the work area.
  void ResizeAndCenter(float width, float height);
  // UI test mode: pretend a display of width x height pixels at a scale, and go back.
  bool EmulateDisplay(int32_t width, int32_t height, float scale);
  void RestoreDisplay();
  void SetTitle(std::u16string_view title);
  Size SizeInDips() const;
  void SetFrameRate(double fps);
  double FrameRate() const { return targetFrameRate_; }
  void SetUiScale(float scale);
  bool IsForeground() const;
  bool IsHidden() const;
  bool IsInteractive() const;
  // The window's opacity (0..1) and whether pointer input passes through it (labels that
  // follow a drag).
  void SetOpacity(float opacity);
  void SetClickThrough(bool on);
  // Progress on the task bar entry: state 0 none, 1 normal, 2 error, 3 paused, 4 indeterminate;
  // the fraction is kept within 0..1 (not a number counts as 1).
  void SetTaskbarProgress(int32_t state, float fraction);
  int32_t TaskbarProgressState() const { return taskbarState_; }
  float TaskbarProgressValue() const { return taskbarValue_; }
  float DpiScale() const { return dpiScale_; }
  Size ClientSizeDips() const;

  // Coordinates.
  Point PixelsToDips(Point client) const;
  Point ScreenToDips(Point screen) const;
  Rect DipRectToScreen(const Rect& rect) const;
  Rect ElementScreenRect(const Element* element) const;
  Point WindowToContent(Point position) const;
  void SetContentTransform(const Matrix3x2& transform);

  // Painting.
  bool Paint(const std::filesystem::path* capturePath, FrameCapture* capture);
  bool SaveSnapshot(const std::filesystem::path& path);
  bool CaptureFrame(FrameCapture& capture);

  // Menus, tooltips, drags, announcements.
  void SetMenuBar(std::vector<MenuSpec> specs, std::function<void(int32_t)> handler);
  const std::vector<MenuSpec>& MenuSpecs() const { return menuSpecs_; }
  void SetMenuChecked(int32_t commandId, bool checked) override;
  void SetMenuEnabled(int32_t commandId, bool enabled) override;
  void ShowContextMenu(Point point, std::vector<MenuItem> rows,
                       std::function<void(int32_t)> chosen, bool flag, Rect anchor,
                       std::function<void()> dismissed) override;
  uint64_t PopupMenuSequence() const { return popupMenuSequence_; }
  // The window's painted menu bar (null until menus are set).
  MenuBar* GetMenuBar() const { return menuBar_.get(); }
  int32_t ShowMenuBarMenu(Element& menuBar, int32_t index, bool fromKeyboard) override;
  void ScheduleTooltip(std::u16string text, Point anchor, bool fromKeyboard, int32_t kind);
  void ShowTooltip(std::u16string text, Point anchor, int32_t kind);
  void HideTooltip();
  bool TooltipShown() const { return tooltipShown_; }
  bool TooltipPending() const { return tooltipPending_; }
  const std::u16string& TooltipText() const { return tooltipShownText_; }
  Window* TooltipWindow() const { return tooltipWindow_.get(); }
  uint64_t TooltipSequence() const { return tooltipSequence_; }
  void BeginDrag(DragPayload payload, DragPainter painter) override;
  void BeginDragAt(DragPayload payload, DragPainter painter, Point origin);
  void CancelDrag();
  DragSession& Drag() { return drag_; }
  DropEffect FileDragEffect(const std::vector<std::filesystem::path>& paths, Point point);
  // Drags files out of the program to the window under the pointer (modal until the drop or
  // Escape); true when the target took a copy. Relative paths are taken from the current folder.
  bool BeginFileDrag(const std::vector<std::filesystem::path>& paths);
  void Announce(std::u16string_view text) override;
  const std::vector<std::u16string>& Announcements() const { return announcements_; }

  // Accessibility: the lifetime shared with providers, and the focus-changed events raised.
  const std::shared_ptr<AccessibilityLifetime>& Lifetime() const { return lifetime_; }
  void RaiseAccessibleFocusChanged(Element* element);
  // Called with each element whose focus event was raised (the accessibility bridge listens).
  std::function<void(Element*)> onAccessibleFocusChanged;

  // Input from the native window (the pump delivers them; tests may call it directly).
  void HandleNativeEvent(const NativeEvent& event);
  KeyMod CurrentModifiers() const;

  // UI test mode: the test messages 0x8001 to 0x800B and their sending helpers.
  int64_t HandleTestMessage(uint32_t message, uint64_t wParam, int64_t lParam);
  bool SendTestKey(int32_t key, KeyMod modifiers, bool keyDown, bool repeat);
  bool SendTestChar(uint16_t character, KeyMod modifiers);
  bool SendTestPointer(int32_t kind, Point dips);
  bool SendTestWheel(Point dips, float notches, KeyMod modifiers);

  // Counters and the timing report (test mode only).
  void SetCounter(std::string_view name, double value);
  void RaiseCounter(std::string_view name, double value);  // keeps the maximum
  std::optional<double> Counter(std::string_view name) const;
  bool WriteTimingReport(const std::filesystem::path& path);
  void ResetTimingCounters();
  const std::map<std::string, uint64_t>& RepaintSources() const { return repaintSources_; }

  // Handler slots.
  std::function<void(bool)> onActivate;
  std::function<bool()> onClose;
  std::function<bool(const KeyEvent&, bool)> onUnhandledKey;
  std::function<void(double)> onFrameTick;
  std::function<bool(Renderer&)> onPaintBackground;
  std::function<void(Renderer&)> onPaintOverlay;
  std::function<Point(Point)> onPointerTransform;
  std::function<void(const std::vector<std::filesystem::path>&, Point)> onFileDrop;
  std::function<DropEffect(const std::vector<std::filesystem::path>&, Point)> onFileDragFeedback;
  std::function<void()> onSettingsChanged;
  std::function<void(float)> onUiScale;
  std::function<void(uint64_t, int64_t)> onTestCommand;
  Window* modalBlocker = nullptr;

  // Frame timing history: frame, present, tree paint, end work (milliseconds).
  struct TimingRings {
    std::array<std::array<double, 512>, 4> rings{};
    size_t writeIndex = 0;
    size_t count = 0;
  };
  const TimingRings& Timings() const { return timings_; }
  uint64_t FramesRendered() const { return framesRendered_; }

 private:
  friend void AdvanceFrame(double step);
  friend class WindowTestAccess;

  void RebuildHostedRoot();
  // The menu bar takes keys: it exists, is shown and the window is not full screen.
  bool MenuBarUsable() const;
  // Gives the menu bar the window's current menus after a row changed.
  void MenuSpecsChanged();
  std::function<void(int32_t)> MenuCommandForwarder();
  // An ordinary window (not a popup, tool window or full screen) draws its own caption when the
  // theme asks for its own frame.
  bool WantsPaintedCaption() const;
  std::shared_ptr<PaintedCaption> MakeCaption();
  void OnCaptionAction(CaptionPart part);
  void RunWindowMenuCommand(int32_t command);
  // A press on the caption bar (not on a button) moves the window: the window manager's move
  // when one takes it, else the window follows the pointer's travel until the release.
  void BeginCaptionMove(Point clientPixels);
  bool FollowCaptionMove(const NativeEvent& event);
  void EndCaptionMove();
  void ValidateTargets();
  void RoutePointer(uint32_t message, Point clientPixels, float wheelNotches, bool precise,
                    uint64_t timeMs);
  void RoutePinch(const NativeEvent& event);
  void HandleKeyDown(KeyEvent event, bool fromTest);
  void HandleKeyUp(KeyEvent event);
  void HandleChar(KeyEvent event);
  // Input methods: the context follows text editors, is placed at their caret, and its
  // composition and results reach the focused editor.
  void UpdateImeAssociation();
  void PositionImeWindows();
  bool HandleImeComposition(const NativeEvent& event);
  bool OfferKeyDownToRoot(KeyEvent& event);
  bool OfferKeyUpToRoot(KeyEvent& event);
  bool OfferCharToRoot(KeyEvent& event);
  bool HandleUnclaimedKey(const KeyEvent& event);
  bool MoveFocus(bool backward);
  void OnModifiersChanged(KeyMod modifiers);
  void UpdateCursor();
  bool CancelPointerCapture();
  void ReleaseCapture();
  void OnResize(int32_t width, int32_t height);
  void OnDestroy();
  void DeliverPress(Element* target, PointerEvent& event, int32_t button);
  void FileDrop(const std::vector<std::filesystem::path>& paths, Point point);
  void RecordFrameTimes(double frame, double present, double tree, double end);
  void FireTooltipTimer();
  void SimulatedFileDrag(uint64_t phase, Point pixels, int64_t* result);
  DropEffect ExternalFileDrag(uint32_t message, const std::vector<std::filesystem::path>& paths,
                              Point pixels, KeyMod keys);

  std::unique_ptr<NativeWindow> native_;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<Element> root_;
  std::shared_ptr<Element> content_;
  std::shared_ptr<MenuBar> menuBar_;
  std::shared_ptr<PaintedCaption> caption_;
  struct CaptionMove {
    bool active = false;
    Point startScreen;
    NativePlacement start;
  } captionMove_;
  std::u16string title_;
  bool inLayout_ = false;
  Element* focused_ = nullptr;
  Element* savedFocus_ = nullptr;
  Element* hovered_ = nullptr;
  Element* captured_ = nullptr;
  bool focusVisible_ = false;
  bool frameRequested_ = false;
  bool secondary_ = false, popup_ = false, tool_ = false, tooltip_ = false, topmost_ = false;
  bool fullscreen_ = false;
  bool altPending_ = false;
  bool imeDetached_ = false;
  bool imeEndPending_ = false;
  bool imePositioning_ = false;
  int32_t suppressedKey_ = 0;
  float dpiScale_ = 1;
  float forcedDpiScale_ = 0;
  struct Emulation {
    bool active = false;
    int32_t logicalWidth = 0, logicalHeight = 0;
    float dpiScale = 1, forcedScale = 0;
    WindowPlacement rect;
  } emulation_;
  int32_t clientWidth_ = 0, clientHeight_ = 0;
  double targetFrameRate_ = 60;
  Point pointerPosition_;
  KeyMod pointerModifiers_ = 0;
  bool pointerInside_ = false;
  Matrix3x2 contentTransform_;
  bool syntheticInput_ = false;
  KeyMod syntheticModifiers_ = 0;
  KeyMod keyboardModifiers_ = 0;
  int32_t forwardedPointerDepth_ = 0;
  uint64_t popupMenuSequence_ = 0;
  uint64_t lastDoubleClickTime_ = 0;
  Point lastDoubleClickPosition_;
  float lastPinchScale_ = 0;
  WindowPlacement lastPlacement_;
  WindowPlacement fullscreenSaved_;
  bool fileDragSource_ = false;
  std::vector<std::filesystem::path> externalDragPaths_;
  std::vector<std::filesystem::path> testDropPaths_;
  DragSession drag_;
  std::vector<MenuSpec> menuSpecs_;
  std::function<void(int32_t)> menuHandler_;
  bool menuBarVisible_ = true;
  std::vector<std::u16string> announcements_;
  int32_t languageSubscription_ = 0;
  int32_t themeSubscription_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  uint64_t serial_ = 0;
  std::shared_ptr<AccessibilityLifetime> lifetime_ = std::make_shared<AccessibilityLifetime>(this);

  // Tooltips.
  std::unique_ptr<Window> tooltipWindow_;
  std::u16string tooltipShownText_;
  int32_t tooltipShownKind_ = 0;
  bool tooltipShown_ = false;
  std::u16string tooltipPendingText_;
  int32_t tooltipPendingKind_ = 0;
  Point tooltipPendingAnchor_;
  bool tooltipPending_ = false;
  bool tooltipFromKeyboard_ = false;
  uint64_t tooltipSequence_ = 0;
  uint64_t tooltipTimer_ = 0;
  uint64_t paintRetryTimer_ = 0;
  int32_t taskbarState_ = 0;
  float taskbarValue_ = 0;

  // Counters and timings.
  std::vector<std::pair<std::string, double>> counters_;
  std::unordered_map<std::string, size_t> counterIndex_;
  std::map<std::string, uint64_t> repaintSources_;
  TimingRings timings_;
  uint64_t framesRendered_ = 0;
  double layoutTotal_ = 0, beginTotal_ = 0, treeTotal_ = 0, endTotal_ = 0;
  uint64_t stageFrames_ = 0;
};

// Every window of the calling thread, in creation order.
std::vector<Window*> ThreadWindows();
bool IsThreadWindow(const Window* window);
// The living window of the calling thread with this serial, or null.
Window* ThreadWindowBySerial(uint64_t serial);
void InvalidateAllWindows();
// Brings a window forward: activated while the program has the foreground, else its task bar
// entry asks for attention (the desktop would refuse to hand over the focus).
void BringToFrontOrFlash(Window* window);
void HideOtherTooltips(Window* keep);
void TidyTooltips();

// The message loop of the UI thread (below, message_pump.h).
void AdvanceFrame(double step);

}  // namespace crl::ui
