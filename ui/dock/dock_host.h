#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/dock/dock_manager.h"
#include "ui/dock/dock_node.h"

namespace crl::ui::dock {

class DockablePanel;

// The element that shows one dock layout tree: a tab strip and a content area per tab group, a
// draggable bar per split, scrolling strips with an overflow button, drop previews during panel
// drags. The main window's content owns one; every floating window owns another; all share one
// manager.
class DockHost : public Element, public MotionTarget {
 public:
  // Paints nothing; stays the host's last child, above the panels.
  class ChromeLayer : public Element {
   public:
    explicit ChromeLayer(DockHost* owner) : host(owner) {
      SetAutomationId(u"DockChrome");
      hitTestable = false;
    }
    void OnPaint(Renderer&) override {}
    DockHost* host;
  };

  struct TabRef {
    DockNode* group = nullptr;
    size_t index = 0;
  };
  struct TabHit {
    DockNode* group = nullptr;
    int32_t index = -1;
    Rect visibleRect;
    bool onClose = false;
  };

  DockHost();
  explicit DockHost(DockManager* manager);
  ~DockHost() override;

  DockManager& Manager() const { return *manager_; }
  DockNode* Root() const { return root_.get(); }
  DockWindowHost* WindowHost() const { return windowHost_; }

  // Layout (element operations).
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  Element* HitTest(Point point) override;
  void OnPaint(Renderer& renderer) override;
  void PaintOverlay(Renderer& renderer) override;

  // Accessible tabs.
  uint64_t AccessibleItemCount() const override;
  std::u16string AccessibleItemName(uint64_t index) const override;
  bool IsAccessibleItemNameLiteral(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemClipped(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  uint8_t AccessibleItemKind(uint64_t) const override { return 2; }

  // Pointer input.
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnCaptureTick(Point point, KeyMod mods) override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  bool Advance(double seconds) override;

  // Queries.
  std::vector<TabRef> CollectTabs() const;
  bool ContainsGroup(const DockNode* group) const;
  TabHit TabAt(Point point) const;
  DockNode* SplitBarAt(Point point) const;
  DockNode* OverflowAt(Point point) const;
  DockNode* GroupAt(Point point) const;
  void SyncTabMeasurementsToTheme();
  float MeasureTab(std::u16string_view panelId) const;
  Rect TabStripClip(const DockNode* group) const;
  float MinimumWidth(const DockNode* node) const;
  float MinimumHeight(const DockNode* node) const;
  bool TabShowsCloseButton(const Rect& visibleTab, std::u16string_view title, bool literal) const;

  // Drop targets of the manager's drags.
  DockZone DropZoneAt(DockNode* group, Point point, bool allowCentre) const;
  Rect DropPreviewRect(DockNode* group, DockZone zone) const;
  void SetDropPreview(DockNode* group, DockZone zone);
  int32_t TabInsertIndexAt(DockNode* group, float x) const;
  void OpenTabOverflowMenu(DockNode* group);
  DockZone DropZone() const { return dropZone_; }

  // Panel operations.
  void OpenPanel(std::u16string_view id, bool focus);
  void ClosePanel(std::u16string_view id);
  bool TogglePanel(std::u16string_view id);
  bool FloatPanel(std::u16string_view id);
  bool ToggleMaximizePanel(std::u16string_view id);
  bool ToggleMaximizeFocusedPanel();
  bool IsMaximized() const { return maximized_; }
  const std::u16string& MaximizedPanelId() const { return maximizedPanelId_; }
  const DockNode* SavedTree() const { return savedTree_.get(); }
  void SetLayout(DockNodePtr root);
  void SyncPanels();
  std::shared_ptr<DockablePanel> AttachPanel(std::u16string_view id);
  void NotifyLayoutChanged();
  bool ContainsPanel(std::u16string_view id) const;
  std::shared_ptr<DockablePanel> FindPanel(std::u16string_view id) const;
  void FocusPanel(std::u16string_view id);
  std::u16string FocusedPanelId() const;
  void PushFocusHistory();
  bool FocusPreviousPanel();
  const std::vector<std::u16string>& FocusHistory() const { return focusHistory_; }
  std::u16string PanelTitle(std::u16string_view id) const;
  bool PanelTitleIsLiteral(std::u16string_view id) const;
  void TickPanels(double dt);
  void SetWindowHost(DockWindowHost* host);
  void ActivateWindow();
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  bool ContainsScreenPoint(Point p) const;
  bool IsTopmostAt(Point p) const;
  Rect PanelScreenRect(std::u16string_view id) const;
  Rect PanelTabRect(std::u16string_view id) const;
  // Layout of a subtree into a rectangle (the tree's layout results are written into it).
  void LayoutNode(DockNode* node, const Rect& rect);
  DockNodePtr& RootSlot() { return root_; }

 private:
  void Init();
  void ResetHover();
  void PaintGroup(Renderer& r, DockNode& node);
  void FillPanelBackdrop(Renderer& r, const Rect& rect, float radius, const Color& color);
  void ApplyTabChoice(DockNode* group, int32_t id);
  bool Blocked() const;

  std::shared_ptr<ChromeLayer> chromeLayer_;
  std::unique_ptr<DockManager> ownedManager_;
  DockManager* manager_ = nullptr;
  DockWindowHost* windowHost_ = nullptr;
  DockNodePtr root_;
  DockNode* splitDrag_ = nullptr;
  float splitDragStartRatio_ = 0;
  Point splitDragPress_;
  bool tabPressed_ = false;
  bool tabDragging_ = false;
  std::u16string pressedTabPanelId_;
  Point tabPressPoint_;
  bool closePressed_ = false;
  bool closeHovered_ = false;
  std::u16string closePanelId_;
  bool overflowPressed_ = false;
  bool overflowHovered_ = false;
  DockNode* dropPreviewGroup_ = nullptr;
  DockZone dropZone_ = kZoneNone;
  MotionValue dropFade_;
  Rect fadingPreviewRect_;
  Rect fadingGroupRect_;
  DockNode* hoveredGroup_ = nullptr;
  int32_t hoveredTab_ = -1;
  bool hoveredClose_ = false;
  DockNode* overflowGroup_ = nullptr;
  bool maximized_ = false;
  DockNodePtr savedTree_;
  std::u16string maximizedPanelId_;
  std::vector<std::u16string> focusHistory_;
  uint64_t measuredStyleRevision_ = 0;
  uint64_t measuredLanguageRevision_ = 0;
  float measuredFontSize_ = -1;
  double playingPulseTime_ = 0;
  int64_t playingPulseStep_ = 0;
};

// The window's root element bounds for a wallpaper across the window, else the host's bounds.
Rect WallpaperRect(const DockHost& host);

}  // namespace crl::ui::dock
