#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/dock/workspace_store.h"
#include "ui/geometry/geometry.h"
#include "ui/window/window.h"

namespace crl::ui::dock {

class DockHost;
class DockManager;

// What the dock manager needs of a floating window.
class DockWindowHost {
 public:
  virtual ~DockWindowHost() = default;
  virtual DockHost* GetHost() = 0;
  virtual PanelWindowPlacement GetPlacement() const = 0;
  virtual void SetPlacement(const PanelWindowPlacement& placement) = 0;
  virtual Point ClientToScreen(Point point) const = 0;
  virtual Point ScreenToClient(Point point) const = 0;
  virtual bool IsMainWindow() const = 0;
  virtual bool IsForeground() const = 0;
  virtual void Activate() = 0;
  virtual void RequestRepaint() = 0;
  virtual void Close() = 0;
  virtual void Show(bool activate) = 0;
  virtual bool IsOpen() const = 0;
  virtual void SetCloseHandler(std::function<bool()> handler) = 0;
  virtual crl::ui::Window* NativeWindow() = 0;
};

// A native top-level window whose whole content is one dock host sharing the main manager.
class DockWindow : public DockWindowHost {
 public:
  explicit DockWindow(DockManager* manager) : manager_(manager) {}
  ~DockWindow() override;

  // A placement smaller than 1 x 1 becomes 640 x 480 at its position.
  bool Create(std::u16string_view title, PanelWindowPlacement placement);

  DockHost* GetHost() override { return host_.get(); }
  PanelWindowPlacement GetPlacement() const override;
  void SetPlacement(const PanelWindowPlacement& placement) override;
  Point ClientToScreen(Point point) const override;
  Point ScreenToClient(Point point) const override;
  bool IsMainWindow() const override { return false; }
  bool IsForeground() const override { return window_.IsForeground(); }
  void Activate() override;
  void RequestRepaint() override;
  void Close() override;
  void Show(bool activate) override;
  bool IsOpen() const override { return open_; }
  void SetCloseHandler(std::function<bool()> handler) override { closeHandler_ = std::move(handler); }
  crl::ui::Window* NativeWindow() override { return &window_; }

 private:
  DockManager* manager_;
  crl::ui::Window window_;
  std::shared_ptr<DockHost> host_;
  std::function<bool()> closeHandler_;
  bool open_ = false;
  bool closing_ = false;
};

std::unique_ptr<DockWindowHost> MakeDockWindow(DockManager* manager, std::u16string_view title,
                                               const PanelWindowPlacement& placement);

// The label that follows a dragged panel across windows and flies into its target on release.
struct DockDragOverlayStyle {
  Color fill;
  Color border;
  Color text;
  std::u16string face;
  float fontSize = 12;
};

class DockDragOverlay {
 public:
  virtual ~DockDragOverlay() = default;
  virtual bool Show(std::u16string_view text, Point screen, const DockDragOverlayStyle& style,
                    bool emphasised) = 0;
  virtual void Animate(const Rect& target, float durationMs) = 0;
  virtual void Hide() = 0;
};

// The label's size in pixels: 8 x text length + 52 DIPs, kept within 160..360, 36 high.
Size DockDragOverlaySize(size_t textLength, float scale);
// One step of the landing flight at fraction t: the rectangle eased out cubically and the
// opacity (0..255) that fades over the last 32 per cent.
struct OverlayFrame {
  Rect rect;
  int opacity = 236;
};
OverlayFrame DockDragOverlayStep(const Rect& start, const Rect& target, double t);

std::unique_ptr<DockDragOverlay> MakeDockDragOverlay();

}  // namespace crl::ui::dock
