#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/window/native_backend.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {

// One top-level window of the X11 backend: its requests to the server and to the window
// manager, and the events the backend hands it.
class X11Window : public NativeWindow {
 public:
  X11Window(X11Backend* backend, uint32_t id, NativeEventSink sink, const NativeWindowOptions& o)
      : backend_(backend), id_(id), sink_(std::move(sink)) {
    placement_ = {o.x, o.y, std::max(o.pixelWidth, 1), std::max(o.pixelHeight, 1), false};
    client_ = {static_cast<float>(placement_.width), static_cast<float>(placement_.height)};
  }
  ~X11Window() override;

  NativeSurface Surface() const override;
  void Show(bool activate, bool maximized) override;
  void Hide() override;
  bool IsVisible() const override { return visible_; }
  bool IsMinimized() const override;
  bool IsForeground() const override { return backend_->focusWindow_ == id_; }
  void SetTitle(std::u16string_view title) override;
  NativePlacement GetPlacement() const override { return placement_; }
  void SetPlacement(const NativePlacement& p) override;
  void SetFullscreen(bool on) override { SetState("_NET_WM_STATE_FULLSCREEN", nullptr, on); }
  void Minimize() override;
  void SetSystemFrame(bool on) override;
  Size ClientPixels() const override { return client_; }
  Point ClientToScreen(Point c) const override;
  Point ScreenToClient(Point s) const override;
  Point CursorClientPosition() const override;
  void SetCursor(int32_t kind, float scale) override;
  void CapturePointer(bool on) override;
  void RequestClose() override;
  void Activate() override;
  uint32_t Id() const override { return id_; }
  bool DragFilesOut(const std::vector<std::string>& paths) override;
  // Without an input method, text goes through the keymap and compose tables.
  void SetTextInput(bool on) override;
  void PlaceInputMethod(Point composition, Point) override;
  void SetOpacity(float opacity) override;
  bool BeginSystemMove(Point screen, int32_t button) override;
  bool BeginKeyboardMoveResize(bool resize) override;
  void SetMaximized(bool on) override;
  void SetClickThrough(bool on) override;
  void RequestAttention() override { SetState("_NET_WM_STATE_DEMANDS_ATTENTION", nullptr, true); }
  void ShowProgress(int32_t state, int32_t thousandths) override;

  void Send(const NativeEvent& e) {
    if (sink_) sink_(e);
  }
  void SetClientSize(float w, float h) { client_ = {w, h}; }
  void SetPosition(int32_t x, int32_t y) {
    placement_.x = x;
    placement_.y = y;
  }
  void SetSize(int32_t w, int32_t h) {
    placement_.width = w;
    placement_.height = h;
  }

 private:
  // A point from one window's coordinates to another's; unchanged when the server cannot say.
  Point Translate(uint32_t from, uint32_t to, Point p) const;
  void SetState(const char* a, const char* b, bool on);
  // A request about this window to the window manager: a message to the root window.
  void AskWindowManager(const char* type, std::array<uint32_t, 5> data);

  X11Backend* backend_;
  uint32_t id_;
  NativeEventSink sink_;
  NativePlacement placement_;
  Size client_;
  bool visible_ = false;
  int32_t cursorKind_ = 0;
  float cursorScale_ = 0;
};

}  // namespace crl::ui
