#pragma once

#include <deque>
#include <mutex>

#include "ui/window/native_backend.h"

namespace crl::ui {

class HeadlessBackend;

// A window without a display: it keeps its placement and state in memory, and tests feed it
// events, which the pump delivers like those of a display.
class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(HeadlessBackend* backend, const NativeWindowOptions& options,
                 NativeEventSink sink, uint32_t id);
  ~HeadlessWindow() override;

  // Queues an event for delivery by the pump (any thread).
  void Inject(const NativeEvent& event);

  NativeSurface Surface() const override;
  void Show(bool activate, bool maximized) override;
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }
  bool IsMinimized() const override { return minimized_; }
  bool IsForeground() const override;
  void SetTitle(std::u16string_view title) override { title_ = std::u16string(title); }
  NativePlacement GetPlacement() const override { return placement_; }
  void SetPlacement(const NativePlacement& placement) override;
  void SetFullscreen(bool on) override;
  void Minimize() override { minimized_ = true; }
  void SetSystemFrame(bool on) override { systemFrame = on; }
  Size ClientPixels() const override;
  Point ClientToScreen(Point client) const override;
  Point ScreenToClient(Point screen) const override;
  Point CursorClientPosition() const override { return cursor_; }
  void SetCursor(int32_t kind, float scale) override {
    cursorKind = kind;
    cursorScale = scale;
  }
  void CapturePointer(bool on) override { captured = on; }
  void RequestClose() override;
  void Activate() override;
  uint32_t Id() const override { return id_; }
  // No other program takes a drop without a display; the files are kept for tests to see.
  bool DragFilesOut(const std::vector<std::string>& paths) override {
    draggedOut = paths;
    return false;
  }
  void RequestAttention() override { ++attentionRequests; }
  void SetTextInput(bool on) override { textInput = on; }
  void SetOpacity(float value) override { opacity = value; }
  void SetClickThrough(bool on) override { clickThrough = on; }
  // No window manager runs without a display.
  bool BeginSystemMove(Point, int32_t) override { return false; }
  void PlaceInputMethod(Point composition, Point candidates) override {
    imeComposition = composition;
    imeCandidates = candidates;
  }
  void ShowProgress(int32_t state, int32_t thousandths) override {
    progressState = state;
    progressThousandths = thousandths;
    ++progressUpdates;
  }

  const std::u16string& Title() const { return title_; }
  void SetCursorPosition(Point client) { cursor_ = client; }
  int32_t cursorKind = 0;
  float cursorScale = 0;
  bool captured = false;
  std::vector<std::string> draggedOut;
  int32_t attentionRequests = 0;
  int32_t progressState = 0;
  int32_t progressThousandths = 0;
  int32_t progressUpdates = 0;
  bool textInput = true;  // as a new window has it
  float opacity = 1;
  bool clickThrough = false;
  bool systemFrame = true;
  Point imeComposition;
  Point imeCandidates;

 private:
  friend class HeadlessBackend;
  HeadlessBackend* backend_;
  NativeEventSink sink_;
  uint32_t id_;
  NativePlacement placement_;
  NativePlacement savedPlacement_;
  bool fullscreen_ = false;
  bool visible_ = false;
  bool minimized_ = false;
  std::u16string title_;
  Point cursor_;
};

class HeadlessBackend : public NativeBackend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  const char* Name() const override { return "headless"; }
  std::unique_ptr<NativeWindow> CreateNativeWindow(const NativeWindowOptions& options,
                                                   NativeEventSink sink) override;
  int EventFd() const override { return eventFd_; }
  int DispatchPending(int limit) override;
  bool HasPendingEvents() override;
  float SystemDpi() const override { return systemDpi; }
  uint32_t DoubleClickTimeMs() const override { return 500; }
  Rect WorkArea() const override { return workArea; }
  bool AppHasForeground() const override { return foreground; }
  Rect WorkAreaAt(Point screen) const override;
  uint32_t OurWindowAt(Point screen) override;

  void Queue(uint32_t windowId, const NativeEvent& event);
  HeadlessWindow* WindowById(uint32_t id) const;
  HeadlessWindow* ActiveWindow() const;

  float systemDpi = 96;
  Rect workArea{0, 0, 1920, 1040};
  // Monitors' work areas for WorkAreaAt; empty: the one work area above.
  std::vector<Rect> monitorWorkAreas;
  bool foreground = true;

 private:
  friend class HeadlessWindow;
  int eventFd_ = -1;
  std::mutex mutex_;
  std::deque<std::pair<uint32_t, NativeEvent>> queue_;
  std::vector<HeadlessWindow*> windows_;
  uint32_t nextId_ = 1;
  uint32_t activeId_ = 0;
};

}  // namespace crl::ui
