#include "ui/dock/dock_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/text/text_conversion.h"
#include "ui/core/motion.h"
#include "ui/dock/dock_host.h"
#include "ui/dock/dockable_panel.h"
#include "ui/theme/style.h"

namespace crl::ui::dock {

DockManager::DockManager() {
  windowFactory = [](DockManager* m, std::u16string_view title, const PanelWindowPlacement& p) {
    return MakeDockWindow(m, title, p);
  };
}

DockManager::~DockManager() {
  dragOverlay_.reset();
  onLayoutChanged = nullptr;
  onActivePanelChanged = nullptr;
  onFloatingKey = nullptr;
  windows_.clear();
}

// --- Panels -------------------------------------------------------------------------------------

std::shared_ptr<DockablePanel> DockManager::FindPanel(std::u16string_view id) const {
  auto it = panels_.find(std::u16string(id));
  return it == panels_.end() ? nullptr : it->second;
}

std::shared_ptr<DockablePanel> DockManager::GetOrCreatePanel(std::u16string_view id) {
  if (auto panel = FindPanel(id)) return panel;
  const PanelEntry* entry = registry ? registry->Find(id) : nullptr;
  if (!entry || !entry->factory) return nullptr;
  std::shared_ptr<DockablePanel> panel = entry->factory();
  if (!panel) return nullptr;
  panel->SetLiteralTitle(entry->literalTitle);
  panels_[std::u16string(id)] = panel;
  return panel;
}

bool DockManager::ForgetPanel(std::u16string_view idView) {
  const std::u16string id(idView);
  if (id.empty()) return false;
  if (mainHost && mainHost->ContainsPanel(id)) return false;
  if (FloatingWindowOf(id)) return false;
  auto panel = FindPanel(id);
  if (!panel) return false;
  for (DockHost* host : AllHosts()) host->RemoveChild(panel.get());
  if (panel->WindowHost()) {
    panel->SetWindowHostReference(nullptr);
    panel->OnWindowHostChanged(nullptr);
  }
  panels_.erase(id);
  closedNeighbour_.erase(id);
  closedBefore_.erase(id);
  closedZone_.erase(id);
  closedRatio_.erase(id);
  for (auto it = closedNeighbour_.begin(); it != closedNeighbour_.end();) {
    if (it->second == id) {
      closedBefore_.erase(it->first);
      closedZone_.erase(it->first);
      closedRatio_.erase(it->first);
      it = closedNeighbour_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

PanelCapabilities DockManager::Capabilities(std::u16string_view id) const {
  const PanelEntry* e = registry ? registry->Find(id) : nullptr;
  if (!e) return {};
  return {e->canMove, e->canFloat, e->canClose, e->canTab};
}

std::u16string DockManager::TitleOf(std::u16string_view id) const {
  return registry ? registry->TitleOf(id) : std::u16string(id);
}

std::vector<DockHost*> DockManager::AllHosts() const {
  std::vector<DockHost*> hosts;
  if (mainHost) hosts.push_back(mainHost);
  for (const auto& w : windows_) {
    if (w->GetHost()) hosts.push_back(w->GetHost());
  }
  return hosts;
}

bool DockManager::ContainsPanel(std::u16string_view id) const {
  return (mainHost && mainHost->ContainsPanel(id)) || FloatingWindowOf(id);
}

DockWindowHost* DockManager::FloatingWindowOf(std::u16string_view id) const {
  for (const auto& w : windows_) {
    if (w->IsOpen() && w->GetHost() && DockNode::ContainsPanel(w->GetHost()->Root(), id)) return w.get();
  }
  return nullptr;
}

bool DockManager::RevealFloatingPanel(std::u16string_view id) {
  DockWindowHost* w = FloatingWindowOf(id);
  if (!w) return false;
  if (w->GetHost()->FocusedPanelId() != id) w->GetHost()->OpenPanel(id, true);
  w->Activate();
  return true;
}

bool DockManager::TogglePanel(std::u16string_view id) {
  if (mainHost && mainHost->ContainsPanel(id)) {
    if (!Capabilities(id).canClose) return false;
    mainHost->ClosePanel(id);
    return !mainHost->ContainsPanel(id);
  }
  if (DockWindowHost* w = FloatingWindowOf(id)) {
    if (!Capabilities(id).canClose) return false;
    w->GetHost()->ClosePanel(id);
    return !ContainsPanel(id);
  }
  if (!mainHost) return false;
  mainHost->OpenPanel(id, true);
  return mainHost->ContainsPanel(id);
}

bool DockManager::FloatPanel(DockHost* host, std::u16string_view id,
                             const PanelWindowPlacement& placement) {
  const PanelCapabilities caps = Capabilities(id);
  if (!caps.canMove || !caps.canFloat || !host || !host->ContainsPanel(id) || !windowFactory) {
    return false;
  }
  if (DockWindowHost* w = FloatingWindowOf(id)) {
    w->Activate();
    return true;
  }
  if (host->IsMaximized()) host->ToggleMaximizePanel(u"");
  return DropPanelAsFloat(host, id, placement);
}

bool DockManager::DockBack(std::u16string_view idView) {
  const std::u16string id(idView);
  DockWindowHost* w = FloatingWindowOf(id);
  if (!mainHost || !w) return false;
  DockHost* floating = w->GetHost();
  if (floating->IsMaximized()) floating->ToggleMaximizePanel(u"");
  Element* remembered = nullptr;
  if (floating->FocusedPanelId() == id && floating->Window()) remembered = floating->Window()->FocusedElement();
  if (!DockNode::RemovePanel(floating->RootSlot(), id)) return false;
  floating->NotifyLayoutChanged();
  mainHost->OpenPanel(id, true);
  if (remembered && mainHost->Window() && mainHost->Window()->ContainsElement(remembered)) {
    remembered->Focus();
  }
  if (!floating->Root()) w->Close();
  return true;
}

void DockManager::ResetPanels() {
  for (auto& [id, panel] : panels_) panel->ResetPanelState();
}

// --- Closed-panel memory --------------------------------------------------------------------------

void DockManager::RememberClosedPanel(std::u16string_view id, std::u16string_view neighbour,
                                      bool before, DockZone zone, float ratio) {
  if (id.empty() || neighbour.empty() || id == neighbour) return;
  const std::u16string key(id);
  closedNeighbour_[key] = std::u16string(neighbour);
  closedBefore_[key] = before;
  closedZone_[key] = zone;
  closedRatio_[key] = ratio;
}

std::u16string DockManager::ClosedPanelNeighbour(std::u16string_view id) const {
  auto it = closedNeighbour_.find(std::u16string(id));
  return it == closedNeighbour_.end() ? std::u16string() : it->second;
}

DockZone DockManager::ClosedPanelZone(std::u16string_view id) const {
  auto it = closedZone_.find(std::u16string(id));
  return it == closedZone_.end() ? kZoneCenter : it->second;
}

float DockManager::ClosedPanelRatio(std::u16string_view id) const {
  auto it = closedRatio_.find(std::u16string(id));
  return it == closedRatio_.end() ? 0.5f : it->second;
}

void DockManager::RestoreTabPosition(DockNode* group, std::u16string_view idView) {
  const std::u16string id(idView);
  const std::u16string neighbour = ClosedPanelNeighbour(id);
  if (!group || !group->IsGroup() || neighbour.empty()) return;
  auto& ids = group->panelIds;
  if (std::find(ids.begin(), ids.end(), id) == ids.end() ||
      std::find(ids.begin(), ids.end(), neighbour) == ids.end()) {
    return;
  }
  const std::u16string activeId = DockNode::ActivePanelId(group);
  ids.erase(std::find(ids.begin(), ids.end(), id));
  auto at = std::find(ids.begin(), ids.end(), neighbour);
  if (!closedBefore_[id]) ++at;
  ids.insert(at, id);
  group->active = static_cast<int32_t>(std::find(ids.begin(), ids.end(), activeId) - ids.begin());
  group->tabWidths.clear();
  group->tabRects.clear();
  group->revealActiveTab = true;
}

// --- Floating windows ---------------------------------------------------------------------------

bool DockManager::CloseFloatingWindow(DockWindowHost* window) {
  if (!window || !window->GetHost()) return false;
  DockHost* host = window->GetHost();
  std::vector<std::u16string> ids;
  DockNode::CollectPanels(host->Root(), ids);
  for (const auto& id : ids) {
    if (!Capabilities(id).canClose) return false;
  }
  for (const auto& id : ids) {
    if (auto panel = FindPanel(id)) {
      panel->OnHidden();
      if (panel->WindowHost()) {
        panel->SetWindowHostReference(nullptr);
        panel->OnWindowHostChanged(nullptr);
      }
      host->RemoveChild(panel.get());
    }
    DockNode::RemovePanel(host->RootSlot(), id);
  }
  host->NotifyLayoutChanged();
  return true;
}

void DockManager::PruneClosedWindows() {
  std::erase_if(windows_, [](const std::unique_ptr<DockWindowHost>& w) { return !w->IsOpen(); });
}

void DockManager::RemoveMainPanelsFromFloating(const DockNode* mainRoot) {
  std::vector<std::u16string> ids;
  DockNode::CollectPanels(mainRoot, ids);
  const std::set<std::u16string> mainIds(ids.begin(), ids.end());
  for (const auto& w : windows_) {
    if (!w->IsOpen() || !w->GetHost()) continue;
    DockHost* host = w->GetHost();
    bool lost = false;
    for (const auto& id : mainIds) lost |= DockNode::RemovePanel(host->RootSlot(), id);
    if (!lost) continue;
    host->SyncPanels();
    host->Invalidate(kDirtyAll);
    if (!host->Root()) w->Close();
  }
  PruneClosedWindows();
}

void DockManager::SetModalLock(bool locked) {
  if (locked == modalLock_) return;
  modalLock_ = locked;
  UpdateFloatingOwners();
  if (locked) {
    CancelPanelDrag();
    for (const auto& w : windows_) {
      if (!w->IsOpen() || !w->GetHost()) continue;
      w->GetHost()->OnPointerCaptureLost();
      w->RequestRepaint();
    }
    if (mainHost && mainHost->Window()) {
      if (auto* main = dynamic_cast<crl::ui::Window*>(mainHost->Window()))
        BringToFrontOrFlash(main);
    }
  } else {
    for (const auto& w : windows_) {
      if (w->IsOpen()) w->RequestRepaint();
    }
  }
}

bool DockManager::IsHostBlocked(const DockHost* host) const { return modalLock_ && host != mainHost; }

void DockManager::UpdateFloatingOwners() {
  crl::ui::Window* main = mainHost ? dynamic_cast<crl::ui::Window*>(mainHost->Window()) : nullptr;
  for (const auto& w : windows_) {
    crl::ui::Window* native = w->NativeWindow();
    if (!w->IsOpen() || !native) continue;
    crl::ui::Window* blocker = modalLock_ ? main : nullptr;
    if (native->modalBlocker != blocker) {
      native->modalBlocker = blocker;
      w->RequestRepaint();
    }
  }
}

bool DockManager::ForwardFloatingKey(const KeyEvent& event, bool keyDown) {
  return onFloatingKey ? onFloatingKey(event, keyDown) : false;
}

// --- Active panel -------------------------------------------------------------------------------

DockHost* DockManager::ActiveHost() const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const auto& w = *it;
    if (w->IsOpen() && w->IsForeground() && w->GetHost() && !w->GetHost()->FocusedPanelId().empty()) {
      return w->GetHost();
    }
  }
  if (mainHost && !mainHost->FocusedPanelId().empty()) {
    auto* main = dynamic_cast<crl::ui::Window*>(mainHost->Window());
    if (main && main->IsForeground()) return mainHost;
    return mainHost;
  }
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const auto& w = *it;
    if (w->IsOpen() && w->GetHost() && !w->GetHost()->FocusedPanelId().empty()) return w->GetHost();
  }
  return nullptr;
}

std::u16string DockManager::ActivePanelId() const {
  DockHost* host = ActiveHost();
  return host ? host->FocusedPanelId() : std::u16string();
}

bool DockManager::IsActiveHostMaximized() const {
  DockHost* host = ActiveHost();
  return host && host->IsMaximized();
}

bool DockManager::ToggleMaximizeActive() {
  DockHost* host = ActiveHost();
  return host && host->ToggleMaximizeFocusedPanel();
}

// --- Workspaces ---------------------------------------------------------------------------------

bool DockManager::ApplyWorkspace(WindowList windows) {
  if (!mainHost || windows.empty()) return false;
  for (WorkspaceWindow& w : windows) {
    if (!w.layout) continue;
    std::vector<std::u16string> ids;
    DockNode::CollectPanels(w.layout.get(), ids);
    for (const auto& id : ids) {
      if (registry && registry->Find(id)) continue;
      DockNode::RemovePanel(w.layout, id);
      if (w.maximizedPanel == id) w.maximizedPanel.clear();
      if (!w.layout) break;
    }
  }
  if (!windows.front().layout) return false;
  std::erase_if(windows, [](const WorkspaceWindow& w) { return !w.layout; });
  CancelPanelDrag();
  std::u16string focusedId = mainHost->FocusedPanelId();
  if (focusedId.empty()) {
    for (const auto& w : windows_) {
      if (w->IsOpen() && w->GetHost() && !w->GetHost()->FocusedPanelId().empty()) {
        focusedId = w->GetHost()->FocusedPanelId();
        break;
      }
    }
  }
  for (const auto& w : windows_) {
    if (w->IsOpen()) w->Close();
  }
  PruneClosedWindows();
  mainHost->SetLayout(std::move(windows.front().layout));
  if (!windows.front().maximizedPanel.empty()) mainHost->ToggleMaximizePanel(windows.front().maximizedPanel);
  bool result = true;
  for (size_t i = 1; i < windows.size(); ++i) {
    WorkspaceWindow& w = windows[i];
    const std::u16string title = TitleOf(FirstActivePanelId(w.layout.get()));
    std::unique_ptr<DockWindowHost> window =
        windowFactory ? windowFactory(this, title, w.placement) : nullptr;
    if (window && window->GetHost() && &window->GetHost()->Manager() == this) {
      DockWindowHost* raw = window.get();
      raw->SetCloseHandler([this, raw] { return CloseFloatingWindow(raw); });
      raw->GetHost()->SetLayout(std::move(w.layout));
      if (!w.maximizedPanel.empty()) raw->GetHost()->ToggleMaximizePanel(w.maximizedPanel);
      windows_.push_back(std::move(window));
      raw->Show(false);
      UpdateFloatingOwners();
    } else {
      // The window's panels join the main window on the right instead.
      const DockNode* main = mainHost->IsMaximized() && mainHost->SavedTree() ? mainHost->SavedTree()
                                                                              : mainHost->Root();
      DockNodePtr combined = DockNode::MakeSplit(false, 0.72f, DockNode::Clone(main), std::move(w.layout));
      mainHost->SetLayout(std::move(combined));
      result = false;
    }
  }
  if (!focusedId.empty()) {
    if (DockWindowHost* w = FloatingWindowOf(focusedId)) {
      w->Activate();
      w->GetHost()->FocusPanel(focusedId);
    } else if (mainHost->ContainsPanel(focusedId)) {
      mainHost->FocusPanel(focusedId);
    }
  }
  return result;
}

WindowList DockManager::CaptureWorkspace() const {
  WindowList list;
  auto capture = [](DockHost* host, bool main, PanelWindowPlacement placement) {
    WorkspaceWindow w;
    const DockNode* tree = host->IsMaximized() && host->SavedTree() ? host->SavedTree() : host->Root();
    w.layout = DockNode::Clone(tree);
    w.main = main;
    w.placement = placement;
    w.maximizedPanel = host->IsMaximized() ? host->MaximizedPanelId() : std::u16string();
    return w;
  };
  if (mainHost && (mainHost->Root() || mainHost->SavedTree())) list.push_back(capture(mainHost, true, {}));
  for (const auto& w : windows_) {
    if (!w->IsOpen() || !w->GetHost() || !w->GetHost()->Root()) continue;
    list.push_back(capture(w->GetHost(), false, w->GetPlacement()));
  }
  return list;
}

platform::Json DockManager::CapturePanelStates() const {
  platform::Json states = platform::Json::MakeObject();
  for (const auto& [id, panel] : panels_) {
    platform::Json state = panel->SavePanelState();
    if (state.Kind() != platform::JsonKind::kNull) states.Set(platform::NarrowText(id), std::move(state));
  }
  return states;
}

void DockManager::RestorePanelStates(const platform::Json& states) {
  for (auto& [id, panel] : panels_) {
    const std::string key = platform::NarrowText(id);
    if (states.Kind() == platform::JsonKind::kObject && states.Contains(key)) {
      panel->RestorePanelState(states.Member(key));
    } else {
      panel->RestorePanelState(platform::Json());
    }
  }
}

// --- Panel drags ----------------------------------------------------------------------------------

bool DockManager::BeginPanelDrag(DockHost* source, std::u16string_view id, Point point) {
  if (drag_.active || id.empty() || !source || !source->ContainsPanel(id) || !Capabilities(id).canMove) {
    return false;
  }
  drag_ = DragState{};
  drag_.active = true;
  drag_.sourceHost = source;
  drag_.panelId = std::u16string(id);
  drag_.wasMaximized = source->IsMaximized();
  drag_.maximizedPanelId = source->MaximizedPanelId();
  const Point pointer = source->ClientToScreen(point);
  const Rect tab = source->PanelTabRect(id);
  const Point corner = source->ClientToScreen({tab.x, tab.y});
  drag_.grabOffset = {pointer.x - corner.x, pointer.y - corner.y};
  const Rect rect = source->PanelScreenRect(id);
  drag_.floatPlacement = {
      static_cast<int32_t>(std::lround(pointer.x - drag_.grabOffset.x)),
      static_cast<int32_t>(std::lround(pointer.y - drag_.grabOffset.y)),
      static_cast<int32_t>(std::lround(std::clamp(rect.width, 480.0f, 960.0f))),
      static_cast<int32_t>(std::lround(std::clamp(rect.height + CurrentStyle().dockTabHeight, 320.0f, 900.0f)))};
  if (drag_.wasMaximized) source->ToggleMaximizePanel(u"");
  if (!dragOverlay_ && source->Window()) dragOverlay_ = MakeDockDragOverlay();
  ClearDropTarget();
  return true;
}

void DockManager::ClearDropTarget() {
  for (DockHost* host : AllHosts()) host->SetDropPreview(nullptr, kZoneNone);
  drag_.targetHost = nullptr;
  drag_.targetGroup = nullptr;
  drag_.zone = kZoneNone;
  drag_.tabIndex = -1;
}

void DockManager::UpdatePanelDrag(Point point, KeyMod modifiers) {
  if (!drag_.active || !drag_.sourceHost) return;
  const Point screen = drag_.sourceHost->ClientToScreen(point);
  drag_.floatPlacement.x = static_cast<int32_t>(std::lround(screen.x - drag_.grabOffset.x));
  drag_.floatPlacement.y = static_cast<int32_t>(std::lround(screen.y - drag_.grabOffset.y));
  const PanelCapabilities caps = Capabilities(drag_.panelId);
  auto noTarget = [&] {
    ClearDropTarget();
    UpdateDragOverlay(screen, false);
  };
  if (modifiers & kModCtrl) return noTarget();
  DockHost* target = nullptr;
  if (caps.canMove && caps.canFloat) {
    for (auto it = windows_.rbegin(); it != windows_.rend() && !target; ++it) {
      DockHost* host = (*it)->IsOpen() ? (*it)->GetHost() : nullptr;
      if (host && host->ContainsScreenPoint(screen) && host->IsTopmostAt(screen)) target = host;
    }
  }
  if (!target && mainHost && mainHost->ContainsScreenPoint(screen) && mainHost->IsTopmostAt(screen)) {
    target = mainHost;
  }
  if (!target) return noTarget();
  if (target != mainHost && !(caps.canMove && caps.canFloat)) return noTarget();
  const Point local = target->ScreenToClient(screen);
  DockNode* group = target->GroupAt(local);
  DockZone zone;
  int32_t tabIndex = -1;
  const Rect b = target->bounds;
  if (group && RectContains(group->tabStripRect, local) && caps.canTab) {
    zone = kZoneCenter;
    tabIndex = target->TabInsertIndexAt(group, local.x);
  } else if (local.x - b.x < 22) {
    zone = kZoneLeft;
  } else if (b.Right() - local.x < 22) {
    zone = kZoneRight;
  } else if (local.y - b.y < 22) {
    zone = kZoneTop;
  } else if (b.Bottom() - local.y < 22) {
    zone = kZoneBottom;
  } else {
    zone = group ? target->DropZoneAt(group, local, caps.canTab) : kZoneNone;
    if (zone == kZoneNone) return noTarget();
  }
  if (drag_.targetHost && drag_.targetHost != target) drag_.targetHost->SetDropPreview(nullptr, kZoneNone);
  drag_.targetHost = target;
  drag_.targetGroup = group;
  drag_.zone = zone;
  drag_.tabIndex = tabIndex;
  target->SetDropPreview(group, zone);
  UpdateDragOverlay(screen, true);
}

void DockManager::UpdateDragOverlay(Point screen, bool hasTarget) {
  if (!dragOverlay_) return;
  const Style& s = CurrentStyle();
  DockDragOverlayStyle style{s.surface, hasTarget ? s.accent : s.border, s.text,
                             std::u16string(s.uiFontFamily), s.smallFontSize};
  dragOverlay_->Show(TitleOf(drag_.panelId), screen, style, hasTarget);
}

bool DockManager::EndPanelDrag(Point point, KeyMod modifiers) {
  if (!drag_.active || !drag_.sourceHost) return false;
  UpdatePanelDrag(point, modifiers);
  const DragState state = drag_;
  const bool floating = (modifiers & kModCtrl) || !state.targetHost;
  Rect landing;
  if (floating && state.floatPlacement.Valid()) {
    landing = {static_cast<float>(state.floatPlacement.x), static_cast<float>(state.floatPlacement.y),
               static_cast<float>(state.floatPlacement.width), static_cast<float>(state.floatPlacement.height)};
  } else if (state.targetHost) {
    const Rect r = state.targetHost->DropPreviewRect(state.targetGroup, state.zone);
    const Point a = state.targetHost->ClientToScreen({r.x, r.y});
    const Point b = state.targetHost->ClientToScreen({r.Right(), r.Bottom()});
    landing = {a.x, a.y, b.x - a.x, b.y - a.y};
  }
  ClearDropTarget();
  drag_ = DragState{};
  const bool result = floating ? DropPanelAsFloat(state.sourceHost, state.panelId, state.floatPlacement)
                               : DropPanel(state.sourceHost, state.targetHost, state.panelId,
                                           state.targetGroup, state.zone, state.tabIndex);
  if (dragOverlay_) {
    if (result && MotionEnabled() && landing.width > 0 && landing.height > 0 &&
        CurrentStyle().motionSlow > 0) {
      dragOverlay_->Animate(landing, CurrentStyle().motionSlow);
    } else {
      dragOverlay_->Hide();
    }
  }
  return result;
}

bool DockManager::CancelPanelDrag() {
  if (!drag_.active) return false;
  const DragState state = drag_;
  ClearDropTarget();
  if (dragOverlay_) dragOverlay_->Hide();
  drag_ = DragState{};
  if (state.wasMaximized && state.sourceHost && state.sourceHost->ContainsPanel(state.maximizedPanelId)) {
    state.sourceHost->ToggleMaximizePanel(state.maximizedPanelId);
  }
  return true;
}

void DockManager::RememberPlaceOf(DockHost* source, std::u16string_view id) {
  DockNode* group = DockNode::FindGroup(source->Root(), id);
  if (!group || group->panelIds.size() < 2) return;
  const auto it = std::find(group->panelIds.begin(), group->panelIds.end(), id);
  const size_t i = static_cast<size_t>(it - group->panelIds.begin());
  if (i + 1 < group->panelIds.size()) RememberClosedPanel(id, group->panelIds[i + 1], true, kZoneCenter, 0.5f);
  else RememberClosedPanel(id, group->panelIds[i - 1], false, kZoneCenter, 0.5f);
}

bool DockManager::DropPanel(DockHost* source, DockHost* target, std::u16string_view idView,
                            DockNode* targetGroup, DockZone zone, int32_t tabIndex) {
  const std::u16string id(idView);
  if (zone == kZoneNone || !source || !target || !source->ContainsPanel(id)) return false;
  if (target == source) {
    bool changed;
    DockNode* holder = DockNode::FindGroup(source->Root(), id);
    if (zone == kZoneCenter && targetGroup == holder) {
      changed = tabIndex >= 0 && DockNode::ReorderTab(holder, id, tabIndex);
    } else {
      DockNodePtr before = DockNode::Clone(source->Root());
      if (!DockNode::MovePanel(source->RootSlot(), id, targetGroup, zone)) {
        // A failed move can have removed the panel without placing it: put the tree back.
        source->RootSlot() = std::move(before);
        source->SyncPanels();
        return false;
      }
      changed = !DockNode::Equals(source->Root(), before.get());
    }
    DockNode::ActivatePanel(source->Root(), id);
    if (changed) source->NotifyLayoutChanged();
    else source->Invalidate(kDirtyPaint);
    source->FocusPanel(id);
    return true;
  }
  if (target != mainHost) {
    const PanelCapabilities caps = Capabilities(id);
    if (!caps.canMove || !caps.canFloat) return false;
  }
  std::vector<std::u16string> sourceIds;
  DockNode::CollectPanels(source->Root(), sourceIds);
  if (source == mainHost && sourceIds.size() < 2) return false;
  Element* remembered = nullptr;
  if (source->FocusedPanelId() == id && source->Window()) remembered = source->Window()->FocusedElement();
  RememberPlaceOf(source, id);
  DockNodePtr sourceBefore = DockNode::Clone(source->Root());
  DockNodePtr targetBefore = DockNode::Clone(target->Root());
  const bool ok = DockNode::RemovePanel(source->RootSlot(), id) &&
                  DockNode::InsertPanel(target->RootSlot(), id, targetGroup, zone);
  if (!ok) {
    source->RootSlot() = std::move(sourceBefore);
    target->RootSlot() = std::move(targetBefore);
    source->SyncPanels();
    target->SyncPanels();
    source->Invalidate(kDirtyAll);
    target->Invalidate(kDirtyAll);
    return false;
  }
  if (zone == kZoneCenter && tabIndex >= 0) {
    DockNode::ReorderTab(DockNode::FindGroup(target->Root(), id), id, tabIndex);
  }
  DockNode::ActivatePanel(target->Root(), id);
  source->NotifyLayoutChanged();
  target->NotifyLayoutChanged();
  target->ActivateWindow();
  if (!(remembered && target->Window() && target->Window()->ContainsElement(remembered) && remembered->Focus())) {
    target->FocusPanel(id);
  }
  if (!source->Root() && source->WindowHost()) source->WindowHost()->Close();
  return true;
}

bool DockManager::DropPanelAsFloat(DockHost* source, std::u16string_view idView,
                                   PanelWindowPlacement placement) {
  const std::u16string id(idView);
  const PanelCapabilities caps = Capabilities(id);
  if (!caps.canMove || !caps.canFloat || !source || !source->ContainsPanel(id) || !windowFactory) {
    return false;
  }
  std::vector<std::u16string> sourceIds;
  DockNode::CollectPanels(source->Root(), sourceIds);
  if (source->WindowHost() && sourceIds.size() == 1) {
    source->WindowHost()->SetPlacement(placement);
    source->WindowHost()->Activate();
    return true;
  }
  if (source == mainHost && sourceIds.size() < 2) return false;
  Element* remembered = nullptr;
  if (source->FocusedPanelId() == id && source->Window()) remembered = source->Window()->FocusedElement();
  RememberPlaceOf(source, id);
  std::unique_ptr<DockWindowHost> window = windowFactory(this, TitleOf(id), placement);
  if (!window || !window->GetHost() || &window->GetHost()->Manager() != this) return false;
  if (!DockNode::RemovePanel(source->RootSlot(), id)) return false;
  source->NotifyLayoutChanged();
  DockWindowHost* raw = window.get();
  raw->SetCloseHandler([this, raw] { return CloseFloatingWindow(raw); });
  raw->GetHost()->SetLayout(DockNode::MakeTabs({id}, 0));
  windows_.push_back(std::move(window));
  raw->Show(true);
  UpdateFloatingOwners();
  if (!(remembered && raw->GetHost()->Window() && raw->GetHost()->Window()->ContainsElement(remembered) &&
        remembered->Focus())) {
    raw->GetHost()->FocusPanel(id);
  }
  if (!source->Root() && source->WindowHost()) source->WindowHost()->Close();
  return true;
}

}  // namespace crl::ui::dock
