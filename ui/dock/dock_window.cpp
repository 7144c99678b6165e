#include "ui/dock/dock_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/dock/dock_host.h"
#include "ui/dock/dock_manager.h"
#include "ui/render/renderer.h"
#include "ui/window/message_pump.h"

namespace crl::ui::dock {

DockWindow::~DockWindow() {
  window_.onUnhandledKey = nullptr;
  window_.onClose = nullptr;
  window_.onFrameTick = nullptr;
  closeHandler_ = nullptr;
  host_.reset();
}

bool DockWindow::Create(std::u16string_view title, PanelWindowPlacement placement) {
  if (placement.width < 1 || placement.height < 1) {
    placement.width = 640;
    placement.height = 480;
  }
  WindowOptions options;
  options.secondary = true;
  if (!window_.Create(title, static_cast<float>(placement.width), static_cast<float>(placement.height),
                      options)) {
    return false;
  }
  host_ = std::make_shared<DockHost>(manager_);
  host_->SetWindowHost(this);
  window_.SetContent(host_);
  window_.onUnhandledKey = [this](const KeyEvent& e, bool down) {
    return manager_->ForwardFloatingKey(e, down);
  };
  window_.onFrameTick = [this](double dt) {
    if (host_) host_->TickPanels(dt);
  };
  window_.onClose = [this] {
    if (!closing_ && closeHandler_ && !closeHandler_()) return false;
    open_ = false;
    return true;
  };
  window_.SetPlacement({placement.x, placement.y, placement.width, placement.height, false});
  open_ = true;
  return true;
}

PanelWindowPlacement DockWindow::GetPlacement() const {
  const WindowPlacement p = window_.GetPlacement();
  return {p.x, p.y, p.width, p.height};
}

void DockWindow::SetPlacement(const PanelWindowPlacement& p) {
  window_.SetPlacement({p.x, p.y, p.width, p.height, false});
}

Point DockWindow::ClientToScreen(Point p) const {
  const Rect r = window_.DipRectToScreen({p.x, p.y, 0, 0});
  return {r.x, r.y};
}

Point DockWindow::ScreenToClient(Point p) const { return window_.ScreenToDips(p); }

void DockWindow::Activate() {
  if (open_) window_.ShowAndActivate();
}

void DockWindow::RequestRepaint() {
  if (open_) window_.RequestRepaint(nullptr);
}

void DockWindow::Close() {
  if (!open_) return;
  open_ = false;
  closing_ = true;
  window_.Close();
}

void DockWindow::Show(bool activate) {
  if (!open_) return;
  if (activate) window_.ShowAndActivate();
  else window_.ShowNoActivate();
}

std::unique_ptr<DockWindowHost> MakeDockWindow(DockManager* manager, std::u16string_view title,
                                               const PanelWindowPlacement& placement) {
  auto window = std::make_unique<DockWindow>(manager);
  if (!window->Create(title, placement)) return nullptr;
  return window;
}

Size DockDragOverlaySize(size_t length, float scale) {
  const float natural = 8.0f * static_cast<float>(length) + 52.0f;
  float width;
  if (natural > 360) width = std::round(scale * 360);
  else if (natural < 160) width = std::round(scale * 160);
  else width = std::round(natural * scale);
  return {width, std::round(scale * 36)};
}

OverlayFrame DockDragOverlayStep(const Rect& start, const Rect& target, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double e = 1 - std::pow(1 - t, 3);
  auto lerp = [e](float a, float b) { return static_cast<float>(std::round(a + (b - a) * e)); };
  const float left = lerp(start.x, target.x), top = lerp(start.y, target.y);
  const float right = lerp(start.Right(), target.Right()), bottom = lerp(start.Bottom(), target.Bottom());
  OverlayFrame frame;
  frame.rect = {left, top, std::max(right - left < 2 ? 1.0f : right - left, 1.0f),
                std::max(bottom - top < 2 ? 1.0f : bottom - top, 1.0f)};
  const double opacity = t <= 0.68 ? 1.0 : std::max(1 - (t - 0.68) / 0.32, 0.0);
  frame.opacity = static_cast<int>(std::lround(opacity * 236));
  return frame;
}

namespace {

// The label drawn by the overlay window.
class OverlayLabel : public Element {
 public:
  void OnPaint(Renderer& r) override {
    r.FillRect(bounds, style.fill);
    r.DrawRect(bounds, style.border, emphasised ? 2.0f : 1.0f);
    r.DrawText(text, {bounds.x + 14, bounds.y, std::max(bounds.width - 28, 0.0f), bounds.height},
               style.text, style.fontSize, true, 0, 1, true, 0, false, true);
  }
  std::u16string text;
  DockDragOverlayStyle style;
  bool emphasised = false;
};

// A popup window that follows the pointer and flies into the drop target.
class WindowDragOverlay : public DockDragOverlay {
 public:
  ~WindowDragOverlay() override { CancelTimer(timer_); }

  bool Show(std::u16string_view text, Point screen, const DockDragOverlayStyle& style,
            bool emphasised) override {
    CancelTimer(timer_);
    timer_ = 0;
    duration_ = 0;
    if (!window_) {
      window_ = std::make_unique<crl::ui::Window>();
      WindowOptions options;
      options.popup = true;
      options.topmost = true;
      label_ = std::make_shared<OverlayLabel>();
      if (!window_->Create(u"", 160, 36, options)) {
        window_.reset();
        return false;
      }
      window_->SetContent(label_);
      // The pointer passes through to the windows the drag goes over.
      window_->SetClickThrough(true);
    }
    label_->text = std::u16string(text);
    label_->style = style;
    label_->emphasised = emphasised;
    const float scale = window_->DpiScale();
    const Size size = DockDragOverlaySize(text.size(), scale);
    window_->SetPlacement({static_cast<int32_t>(std::lround(screen.x + 16)),
                           static_cast<int32_t>(std::lround(screen.y + 20)),
                           static_cast<int32_t>(size.width), static_cast<int32_t>(size.height), false});
    window_->SetOpacity(236.0f / 255.0f);
    window_->ShowNoActivate();
    window_->RequestRepaint(nullptr);
    return true;
  }

  void Animate(const Rect& target, float durationMs) override {
    if (!window_ || window_->IsHidden() || !(target.width > 0) || !(target.height > 0) ||
        !(durationMs > 0)) {
      Hide();
      return;
    }
    const WindowPlacement p = window_->GetPlacement();
    start_ = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.width),
              static_cast<float>(p.height)};
    target_ = {std::round(target.x), std::round(target.y), std::round(target.width), std::round(target.height)};
    begin_ = std::chrono::steady_clock::now();
    duration_ = std::max(durationMs, 1.0f);
    Step();
  }

  void Hide() override {
    CancelTimer(timer_);
    timer_ = 0;
    duration_ = 0;
    if (window_) window_->Hide();
  }

 private:
  void Step() {
    if (!window_ || duration_ <= 0) return;
    const double t =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin_).count() / duration_;
    const OverlayFrame frame = DockDragOverlayStep(start_, target_, t);
    window_->SetOpacity(static_cast<float>(frame.opacity) / 255.0f);
    window_->SetPlacement({static_cast<int32_t>(frame.rect.x), static_cast<int32_t>(frame.rect.y),
                           static_cast<int32_t>(frame.rect.width), static_cast<int32_t>(frame.rect.height),
                           false});
    if (t >= 1) {
      Hide();
      return;
    }
    window_->RequestRepaint(nullptr);
    timer_ = StartTimer(std::chrono::milliseconds(16), [this] { Step(); });
  }

  std::unique_ptr<crl::ui::Window> window_;
  std::shared_ptr<OverlayLabel> label_;
  Rect start_;
  Rect target_;
  std::chrono::steady_clock::time_point begin_;
  float duration_ = 0;
  uint64_t timer_ = 0;
};

}  // namespace

std::unique_ptr<DockDragOverlay> MakeDockDragOverlay() { return std::make_unique<WindowDragOverlay>(); }

}  // namespace crl::ui::dock
