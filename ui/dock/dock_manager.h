#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/json.h"
#include "ui/core/ui_records.h"
#include "ui/dock/dock_node.h"
#include "ui/dock/dock_window.h"
#include "ui/dock/panel_registry.h"
#include "ui/dock/workspace_store.h"

namespace crl::ui::dock {

class DockHost;
class DockablePanel;

struct PanelCapabilities {
  bool canMove = true;
  bool canFloat = true;
  bool canClose = true;
  bool canTab = true;
};

// Ties one docking system together: the main window's dock host, the floating windows, the
// panel instances they share, where closed panels stood, workspaces and panel drags.
class DockManager {
 public:
  using WindowFactory = std::function<std::unique_ptr<DockWindowHost>(
      DockManager*, std::u16string_view title, const PanelWindowPlacement&)>;

  DockManager();
  ~DockManager();

  // Panels.
  std::shared_ptr<DockablePanel> FindPanel(std::u16string_view id) const;
  std::shared_ptr<DockablePanel> GetOrCreatePanel(std::u16string_view id);
  bool ForgetPanel(std::u16string_view id);
  PanelCapabilities Capabilities(std::u16string_view id) const;
  std::u16string TitleOf(std::u16string_view id) const;
  bool ContainsPanel(std::u16string_view id) const;
  DockWindowHost* FloatingWindowOf(std::u16string_view id) const;
  bool IsPanelFloating(std::u16string_view id) const { return FloatingWindowOf(id) != nullptr; }
  bool RevealFloatingPanel(std::u16string_view id);
  bool TogglePanel(std::u16string_view id);
  bool FloatPanel(DockHost* host, std::u16string_view id, const PanelWindowPlacement& placement);
  bool DockBack(std::u16string_view id);
  void ResetPanels();

  // Closed-panel memory.
  void RememberClosedPanel(std::u16string_view id, std::u16string_view neighbour, bool before,
                           DockZone zone, float ratio);
  std::u16string ClosedPanelNeighbour(std::u16string_view id) const;
  DockZone ClosedPanelZone(std::u16string_view id) const;
  float ClosedPanelRatio(std::u16string_view id) const;
  void RestoreTabPosition(DockNode* group, std::u16string_view id);

  // Floating windows.
  bool CloseFloatingWindow(DockWindowHost* window);
  void PruneClosedWindows();
  void RemoveMainPanelsFromFloating(const DockNode* mainRoot);
  void SetModalLock(bool locked);
  bool IsHostBlocked(const DockHost* host) const;
  void UpdateFloatingOwners();
  bool ForwardFloatingKey(const KeyEvent& event, bool keyDown);
  const std::vector<std::unique_ptr<DockWindowHost>>& Windows() const { return windows_; }

  // Active panel.
  DockHost* ActiveHost() const;
  std::u16string ActivePanelId() const;
  bool IsActiveHostMaximized() const;
  bool ToggleMaximizeActive();

  // Workspaces.
  bool ApplyWorkspace(WindowList windows);
  WindowList CaptureWorkspace() const;
  platform::Json CapturePanelStates() const;
  void RestorePanelStates(const platform::Json& states);

  // Panel drags.
  bool BeginPanelDrag(DockHost* source, std::u16string_view panelId, Point point);
  void UpdatePanelDrag(Point point, KeyMod modifiers);
  bool EndPanelDrag(Point point, KeyMod modifiers);
  bool CancelPanelDrag();
  void ClearDropTarget();
  bool DropPanel(DockHost* source, DockHost* target, std::u16string_view panelId,
                 DockNode* targetGroup, DockZone zone, int32_t tabIndex);
  bool DropPanelAsFloat(DockHost* source, std::u16string_view panelId,
                        PanelWindowPlacement placement);
  bool DragActive() const { return drag_.active; }

  PanelRegistry* registry = nullptr;
  DockHost* mainHost = nullptr;
  WindowFactory windowFactory;
  std::function<void()> onLayoutChanged;
  std::function<void()> onActivePanelChanged;
  std::function<bool(const KeyEvent&, bool)> onFloatingKey;

  struct DragState {
    bool active = false;
    DockHost* sourceHost = nullptr;
    std::u16string panelId;
    DockHost* targetHost = nullptr;
    DockNode* targetGroup = nullptr;
    DockZone zone = kZoneNone;
    int32_t tabIndex = -1;
    Point grabOffset;
    PanelWindowPlacement floatPlacement;
    bool wasMaximized = false;
    std::u16string maximizedPanelId;
  };
  const DragState& Drag() const { return drag_; }
  DockDragOverlay* Overlay() const { return dragOverlay_.get(); }

 private:
  void RememberPlaceOf(DockHost* source, std::u16string_view id);
  void UpdateDragOverlay(Point screen, bool hasTarget);
  std::vector<DockHost*> AllHosts() const;

  std::unordered_map<std::u16string, std::shared_ptr<DockablePanel>> panels_;
  std::unordered_map<std::u16string, std::u16string> closedNeighbour_;
  std::unordered_map<std::u16string, bool> closedBefore_;
  std::unordered_map<std::u16string, DockZone> closedZone_;
  std::unordered_map<std::u16string, float> closedRatio_;
  std::vector<std::unique_ptr<DockWindowHost>> windows_;
  bool modalLock_ = false;
  DragState drag_;
  std::unique_ptr<DockDragOverlay> dragOverlay_;
};

}  // namespace crl::ui::dock
