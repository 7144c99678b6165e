#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/core/ui_test_mode.h"
#include "ui/render/cursor_kind.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

constexpr int32_t kVkTab = 0x09;
constexpr int32_t kVkShift = 0x10;
constexpr int32_t kVkControl = 0x11;
constexpr int32_t kVkMenu = 0x12;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkF6 = 0x75;
constexpr int32_t kVkF10 = 0x79;
constexpr int32_t kVkApps = 0x5D;

bool IsModifierKeyCode(int32_t k) {
  return k == kVkShift || k == kVkControl || k == kVkMenu || k == 0x5B || k == 0x5C ||
         k == 0xA0 || k == 0xA1 || k == 0xA2 || k == 0xA3;
}

bool IsNavigationKey(int32_t k) { return k == kVkTab || (k >= 33 && k <= 40) || k == kVkF6; }

bool OnFocusPath(Element* e, Element* focused) {
  for (Element* f = focused; f; f = f->Parent()) {
    if (f == e) return true;
  }
  return false;
}

}  // namespace

KeyMod Window::CurrentModifiers() const {
  return syntheticInput_ ? syntheticModifiers_ : keyboardModifiers_;
}

void Window::ReleaseCapture() {
  captured_ = nullptr;
  if (native_ && !syntheticInput_) native_->CapturePointer(false);
}

void Window::ValidateTargets() {
  if (focused_) {
    if (!ContainsElement(focused_)) {
      focused_ = nullptr;
    } else if (!focused_->IsEnabledInTree() || !focused_->IsVisibleInTree()) {
      Element* f = focused_;
      focused_ = nullptr;
      f->SetFocused(false);
    }
  }
  if (hovered_) {
    if (!ContainsElement(hovered_)) {
      hovered_ = nullptr;
    } else if (!hovered_->IsEnabledInTree()) {
      Element* h = hovered_;
      hovered_ = nullptr;
      h->SetHovered(false);
    }
  }
  if (captured_) {
    if (!ContainsElement(captured_)) {
      ReleaseCapture();
    } else if (!captured_->IsEnabledInTree()) {
      Element* c = captured_;
      ReleaseCapture();
      c->OnPointerCaptureLost();
    }
  }
}

void Window::HandleNativeEvent(const NativeEvent& e) {
  if (OfferToEventFilter(*this, e)) return;
  const auto start = std::chrono::steady_clock::now();
  std::weak_ptr<bool> alive = alive_;
  // Input methods may end the composition before they commit it. The ended composition stays
  // until the commit, so the committed word replaces it as a step of its own; any other event
  // first drops a composition that was ended and never committed.
  const bool imeMessage = e.message == kMsgImeStartComposition ||
                          e.message == kMsgImeEndComposition || e.message == kMsgImeComposition;
  if (imeEndPending_ && !imeMessage) {
    imeEndPending_ = false;
    if (auto* client = dynamic_cast<TextInputClient*>(focused_); client && client->HasComposition()) {
      client->CancelComposition();
    }
  }
  keyboardModifiers_ = e.modifiers;
  // A modal blocker refuses input and activation of the blocked window.
  if (modalBlocker) {
    switch (e.message) {
      case kMsgClose:
      case kMsgKeyDown:
      case kMsgKeyUp:
      case kMsgChar:
      case kMsgSysKeyDown:
      case kMsgSysKeyUp:
        BringToFrontOrFlash(modalBlocker);
        return;
      case kMsgActivate:
        if (e.active) BringToFrontOrFlash(modalBlocker);
        break;
      case kMsgImeStartComposition:
      case kMsgImeEndComposition:
      case kMsgImeComposition:
        return;
      default: break;
    }
  }
  switch (e.message) {
    case kMsgSize:
      OnResize(e.width, e.height);
      break;
    case kMsgMove:
      HideTooltip();
      break;
    case kMsgActivate:
      if (!e.active) HideTooltip();
      if (onActivate) onActivate(e.active);
      break;
    case kMsgSetFocus:
      if (!focused_ && savedFocus_ && ContainsElement(savedFocus_) &&
          savedFocus_->IsEnabledInTree() && savedFocus_->IsVisibleInTree()) {
        SetFocus(savedFocus_);
      }
      savedFocus_ = nullptr;
      RequestRepaint(nullptr);
      break;
    case kMsgKillFocus:
      HideTooltip();
      altPending_ = false;
      suppressedKey_ = 0;
      if (focused_) {
        savedFocus_ = focused_;
        Element* f = focused_;
        focused_ = nullptr;
        f->SetFocused(false);
      }
      UpdateImeAssociation();
      break;
    case kMsgImeStartComposition:
      imeEndPending_ = false;
      PositionImeWindows();
      break;
    case kMsgImeEndComposition:
      if (auto* client = dynamic_cast<TextInputClient*>(focused_);
          client && client->HasComposition()) {
        imeEndPending_ = true;
      }
      break;
    case kMsgImeComposition:
      // Without an editor in focus, committed text is typed like keys.
      if (e.hasResult || e.hasComposition) imeEndPending_ = false;
      if (!HandleImeComposition(e) && e.hasResult) {
        for (const char16_t unit : e.result) {
          if (unit != 0) HandleChar(KeyEvent{0, static_cast<uint16_t>(unit), 0, false});
          if (alive.expired()) return;
        }
      }
      break;
    case kMsgClose:
      HideTooltip();
      if (!onClose || onClose()) {
        OnDestroy();
        native_.reset();
      }
      break;
    case kMsgPaint:
      RequestRepaint(nullptr);
      break;
    case kMsgSettingChange:
      if (onSettingsChanged) onSettingsChanged();
      if (root_) root_->Invalidate(kDirtyAll);
      RequestRepaint(nullptr);
      break;
    case kMsgDpiChanged:
      HideTooltip();
      if (forcedDpiScale_ > 0) break;
      dpiScale_ = std::max(e.dpi, 96.0f) / 96.0f;
      if (renderer_) renderer_->SetDpi(dpiScale_ * 96.0f);
      if (root_) root_->Invalidate(kDirtyAll);
      Relayout();
      RequestRepaint(nullptr);
      break;
    case kMsgKeyDown:
    case kMsgSysKeyDown:
      HandleKeyDown(KeyEvent{e.key, 0, e.modifiers, e.repeat}, false);
      break;
    case kMsgKeyUp:
    case kMsgSysKeyUp:
      HandleKeyUp(KeyEvent{e.key, 0, e.modifiers, false});
      break;
    case kMsgChar:
      HandleChar(KeyEvent{0, e.character, e.modifiers, false});
      break;
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
    case kMsgMButtonDown:
    case kMsgMButtonUp:
    case kMsgMouseWheel:
    case kMsgMouseHWheel:
      if (FollowCaptionMove(e)) break;
      RoutePointer(e.message, e.pixels, e.wheelNotches, e.precise, e.timeMs);
      break;
    case kMsgGesture:
      RoutePinch(e);
      break;
    case kMsgFileDragOver:
    case kMsgFileDragLeave:
    case kMsgFileDrop: {
      std::vector<std::filesystem::path> paths(e.paths.begin(), e.paths.end());
      const DropEffect effect = ExternalFileDrag(e.message, paths, e.pixels, e.modifiers);
      if (e.effect) *e.effect = effect;
      break;
    }
    case kMsgCaptureChanged:
      EndCaptionMove();
      HideTooltip();
      if (drag_.IsActive()) {
        SetCounter("test_drag_capture_lost", 1);
        CancelDrag();
      }
      if (captured_) {
        Element* c = captured_;
        captured_ = nullptr;
        c->OnPointerCaptureLost();
      }
      break;
    case kMsgMouseLeave:
      pointerInside_ = false;
      HideTooltip();
      if (hovered_) {
        Element* h = hovered_;
        hovered_ = nullptr;
        PointerEvent leave;
        h->OnPointerLeave(leave);
        h->SetHovered(false);
      }
      break;
    default:
      break;
  }
  if (UiTestMode() && !alive.expired() && IsThreadWindow(this)) {
    RaiseCounter("host_message_max_ms_" + std::to_string(e.message),
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
}

// --- Pointer --------------------------------------------------------------------------------------

void Window::BeginCaptionMove(Point pixels) {
  if (!native_) return;
  const Point screen = native_->ClientToScreen(pixels);
  if (native_->BeginSystemMove(screen, 1)) return;
  // A maximized window fills its screen; dragging it would uncover nothing useful.
  const NativePlacement start = native_->GetPlacement();
  if (start.maximized) return;
  captionMove_ = {true, screen, start};
  native_->CapturePointer(true);
}

bool Window::FollowCaptionMove(const NativeEvent& e) {
  if (!captionMove_.active) return false;
  if (!native_) {
    captionMove_.active = false;
    return false;
  }
  const uint32_t message = e.message;
  // Screen positions, not client ones: the client origin moves with the window.
  const Point screen = e.hasScreen ? e.screen : native_->ClientToScreen(e.pixels);
  NativePlacement p = captionMove_.start;
  p.x += static_cast<int32_t>(std::lround(screen.x - captionMove_.startScreen.x));
  p.y += static_cast<int32_t>(std::lround(screen.y - captionMove_.startScreen.y));
  if (message == kMsgMouseMove || message == kMsgLButtonUp) {
    const NativePlacement now = native_->GetPlacement();
    if (now.x != p.x || now.y != p.y) native_->SetPlacement(p);
  }
  if (message == kMsgLButtonUp) EndCaptionMove();
  // Every other pointer message belongs to the move while the button is held.
  return true;
}

void Window::EndCaptionMove() {
  if (!captionMove_.active) return;
  captionMove_.active = false;
  if (native_) native_->CapturePointer(false);
}

void Window::RoutePointer(uint32_t message, Point pixels, float notches, bool precise,
                          uint64_t timeMs) {
  ValidateTargets();
  PointerEvent ev;
  ev.modifiers = CurrentModifiers();
  const Point dips = PixelsToDips(pixels);
  pointerPosition_ = dips;
  pointerModifiers_ = ev.modifiers;
  pointerInside_ = true;
  const Point position = WindowToContent(dips);
  ev.position = position;
  if (message == kMsgMouseWheel || message == kMsgMouseHWheel) {
    const bool whole = std::fabs(notches - std::round(notches)) < 1e-6f;
    ev.precise = precise || !whole;
    if (message == kMsgMouseWheel) {
      ev.wheelDelta[0] = notches;
      if (ev.precise) ev.pixelDelta[0] = notches * 48;
    } else {
      ev.wheelDelta[1] = -notches;
      if (ev.precise) ev.pixelDelta[1] = -notches * 48;
    }
  }
  const bool press = message == kMsgLButtonDown || message == kMsgLButtonDblClk ||
                     message == kMsgRButtonDown || message == kMsgMButtonDown ||
                     message == kMsgMButtonDblClk;
  if (press) {
    if (focusVisible_) {
      focusVisible_ = false;
      if (root_) root_->Invalidate(kDirtyPaint);
    }
    HideTooltip();
  }
  Element* target = captured_ ? captured_ : (root_ ? root_->HitTest(position) : nullptr);
  if (caption_ && target == caption_.get() && caption_->PartAt(position) == CaptionPart::None) {
    if (message == kMsgLButtonDown) {
      BeginCaptionMove(pixels);
      return;
    }
    // A double click on the caption maximizes the window, or gives it its size back.
    if (message == kMsgLButtonDblClk && native_) {
      native_->SetMaximized(!native_->GetPlacement().maximized);
      return;
    }
  }
  if (message == kMsgMouseMove) {
    if (UiTestMode()) {
      SetCounter("test_drag_active", drag_.IsActive() ? 1 : 0);
      const Rect b = target ? target->bounds : Rect{};
      SetCounter("test_pointer_target_x", b.x);
      SetCounter("test_pointer_target_y", b.y);
      SetCounter("test_pointer_target_width", b.width);
      SetCounter("test_pointer_target_height", b.height);
    }
    if (target != hovered_) {
      if (Element* old = hovered_) {
        hovered_ = nullptr;
        PointerEvent leave = ev;
        leave.local = old->ToLocal(position);
        old->OnPointerLeave(leave);
        old->SetHovered(false);
      }
      hovered_ = target;
      if (target) {
        target->SetHovered(true);
        PointerEvent enter = ev;
        enter.local = target->ToLocal(position);
        target->OnPointerEnter(enter);
      }
    }
    UpdateCursor();
    if (root_) {
      TooltipInfo tip = TooltipAt(root_.get(), hovered_, position);
      if (!tip.text.empty()) ScheduleTooltip(std::move(tip.text), position, false, tip.kind);
      else HideTooltip();
    }
  }
  if (drag_.IsActive()) {
    drag_.ForgetTargetOutside(root_.get());
    if (message == kMsgMouseMove) {
      const Size client = ClientSizeDips();
      const bool inside = dips.x >= 0 && dips.y >= 0 && dips.x < client.width && dips.y < client.height;
      if (inside || drag_.Payload().paths.empty()) {
        drag_.Update(root_.get(), position, CurrentModifiers());
        RequestRepaint(nullptr);
      } else {
        // Leaving the window with files: the drag becomes a file drag of the system.
        SetCounter("test_drag_promoted", 1);
        const std::vector<std::filesystem::path> paths = drag_.Payload().paths;
        const bool internal = drag_.Payload().internal;
        drag_.Cancel(root_.get());
        SetCounter("test_drag_active", 0);
        ReleaseCapture();
        RequestRepaint(nullptr);
        // Files dropped back on this window while it drags them out count as its own.
        const std::weak_ptr<bool> alive = alive_;
        fileDragSource_ = internal;
        BeginFileDrag(paths);
        if (alive.expired()) return;
        fileDragSource_ = false;
      }
      return;
    }
    if (message == kMsgLButtonUp) {
      const std::vector<std::filesystem::path> paths = drag_.Payload().paths;
      const bool internal = drag_.Payload().internal;
      bool elsewhere = false;
      const bool taken = drag_.Drop(root_.get(), position, CurrentModifiers(), &elsewhere);
      if (!elsewhere) {
        SetCounter("test_drag_active", 0);
        if (!taken && !internal && !paths.empty() && onFileDrop) {
          if (!onFileDragFeedback || onFileDragFeedback(paths, position) != 0) {
            onFileDrop(paths, position);
          }
        }
        if (onFileDragFeedback) onFileDragFeedback({}, {0, 0});
        ReleaseCapture();
        RequestRepaint(nullptr);
      }
      return;
    }
  }
  if (!target) return;
  auto offerUp = [&](auto&& slot) -> Element* {
    for (Element* e = target; e; e = e->Parent()) {
      ev.local = e->ToLocal(position);
      if (slot(e)) return e;
    }
    return nullptr;
  };
  switch (message) {
    case kMsgMouseMove:
      offerUp([&](Element* e) { return e->OnPointerMove(ev); });
      break;
    case kMsgLButtonDown: {
      const auto dbl = CurrentBackend().DoubleClickTimeMs();
      if (lastDoubleClickTime_ != 0 && timeMs >= lastDoubleClickTime_ &&
          timeMs - lastDoubleClickTime_ <= dbl &&
          std::fabs(position.x - lastDoubleClickPosition_.x) <= 4 &&
          std::fabs(position.y - lastDoubleClickPosition_.y) <= 4) {
        lastDoubleClickTime_ = 0;
        DeliverPress(target, ev, 1);
        if (IsThreadWindow(this) && ContainsElement(target)) {
          PointerEvent triple = ev;
          triple.button = 1;
          triple.clickCount = 3;
          triple.local = target->ToLocal(position);
          target->OnDoubleClick(triple);
        }
      } else {
        lastDoubleClickTime_ = 0;
        DeliverPress(target, ev, 1);
      }
      break;
    }
    case kMsgRButtonDown:
    case kMsgMButtonDown:
      DeliverPress(target, ev, message == kMsgRButtonDown ? 2 : 3);
      break;
    case kMsgLButtonUp:
    case kMsgMButtonUp:
      ev.button = message == kMsgLButtonUp ? 1 : 3;
      offerUp([&](Element* e) { return e->OnPointerUp(ev); });
      ReleaseCapture();
      break;
    case kMsgRButtonUp: {
      ev.button = 2;
      offerUp([&](Element* e) { return e->OnPointerUp(ev); });
      ReleaseCapture();
      Element* hit = root_ ? root_->HitTest(position) : nullptr;
      for (Element* e = hit; e; e = e->Parent()) {
        if (e->OnContextMenu(position)) break;
      }
      break;
    }
    case kMsgLButtonDblClk:
    case kMsgMButtonDblClk: {
      ev.button = message == kMsgLButtonDblClk ? 1 : 3;
      ev.clickCount = 2;
      ev.local = target->ToLocal(position);
      if (message == kMsgLButtonDblClk) {
        lastDoubleClickTime_ = timeMs == 0 ? 1 : timeMs;
        lastDoubleClickPosition_ = position;
      }
      const uint64_t sequence = popupMenuSequence_;
      const bool handled = target->OnDoubleClick(ev);
      if (popupMenuSequence_ != sequence) ReleaseCapture();
      else if (handled) captured_ = target;
      break;
    }
    case kMsgMouseWheel:
    case kMsgMouseHWheel:
      offerUp([&](Element* e) { return e->OnPointerWheel(ev); });
      break;
    default:
      break;
  }
}

void Window::DeliverPress(Element* target, PointerEvent& ev, int32_t button) {
  ev.button = button;
  Element* focusBefore = focused_;
  const uint64_t sequence = popupMenuSequence_;
  Element* handler = nullptr;
  for (Element* e = target; e; e = e->Parent()) {
    ev.local = e->ToLocal(ev.position);
    if (e->OnPointerDown(ev)) {
      handler = e;
      break;
    }
  }
  if (popupMenuSequence_ != sequence) {
    // A menu opened and consumed the release.
    ReleaseCapture();
    return;
  }
  if (forwardedPointerDepth_ <= 0) {
    Element* holder = handler ? handler : target;
    if (ContainsElement(holder)) {
      captured_ = holder;
      if (native_ && !syntheticInput_) native_->CapturePointer(true);
    }
  }
  if (button == 1 && focused_ == focusBefore) {
    for (Element* e = handler ? handler : target; e; e = e->Parent()) {
      if (e->focusable && ContainsElement(e)) {
        SetFocus(e);
        break;
      }
    }
  }
}

void Window::RoutePinch(const NativeEvent& e) {
  if (e.pinchBegin) {
    lastPinchScale_ = e.pinchScale;
    return;
  }
  if (e.pinchScale == 0) {
    lastPinchScale_ = 0;
    return;
  }
  if (lastPinchScale_ == 0) return;
  const float ratio = e.pinchScale / lastPinchScale_;
  lastPinchScale_ = e.pinchScale;
  if (!(ratio > 0) || std::fabs(ratio - 1) <= 0.000001f) return;
  PointerEvent ev;
  ev.modifiers = CurrentModifiers() | kModCtrl;
  ev.position = PixelsToDips(e.pixels);
  ev.precise = true;
  ev.pinch = true;
  ev.pinchScale = ratio;
  ev.pinchCentre = ev.position;
  ev.wheelDelta[0] = (ratio - 1) * 8;
  ev.pixelDelta[0] = (ratio - 1) * 100;
  Element* target = captured_ ? captured_ : (root_ ? root_->HitTest(ev.position) : nullptr);
  for (Element* x = target; x; x = x->Parent()) {
    ev.local = x->ToLocal(ev.position);
    if (x->OnPointerWheel(ev)) break;
  }
}

bool Window::CancelPointerCapture() {
  ValidateTargets();
  if (!captured_) return false;
  Element* c = captured_;
  ReleaseCapture();
  const bool result = c->OnPointerCaptureLost();
  RequestRepaint(nullptr);
  return result;
}

// --- Files from other programs --------------------------------------------------------------

DropEffect Window::ExternalFileDrag(uint32_t message, const std::vector<std::filesystem::path>& paths,
                                    Point pixels, KeyMod keys) {
  const Point point = PixelsToDips(pixels);
  if (message == kMsgFileDragLeave) {
    drag_.Cancel(root_.get());
    if (onFileDragFeedback) onFileDragFeedback({}, {0, 0});
    externalDragPaths_.clear();
    RequestRepaint(nullptr);
    return 0;
  }
  if (!paths.empty()) externalDragPaths_ = paths;
  // Files this window dragged out itself count as internal: never handed to the drop handler.
  const bool internal = fileDragSource_;
  if (!drag_.IsActive()) {
    drag_.Begin(DragPayload{"files", nullptr, externalDragPaths_, internal}, {}, {0, 0});
  }
  if (message == kMsgFileDragOver) {
    DropEffect effect = drag_.Update(root_.get(), point, keys);
    if (effect == 0 && !internal) effect = FileDragEffect(externalDragPaths_, point);
    RequestRepaint(nullptr);
    return effect;
  }
  bool elsewhere = false;
  bool taken = drag_.Drop(root_.get(), point, keys, &elsewhere);
  DropEffect handlerEffect = 0;
  if (!elsewhere && !taken && !internal) {
    handlerEffect = FileDragEffect(externalDragPaths_, point);
    if (handlerEffect != 0 && onFileDrop && !externalDragPaths_.empty()) {
      onFileDrop(externalDragPaths_, point);
      taken = true;
    }
  }
  if (onFileDragFeedback) onFileDragFeedback({}, {0, 0});
  externalDragPaths_.clear();
  RequestRepaint(nullptr);
  if (!taken) return 0;
  return handlerEffect == 2 || handlerEffect == 3 ? handlerEffect : 1;
}

// --- Keys -----------------------------------------------------------------------------------------

bool Window::OfferKeyDownToRoot(KeyEvent& event) {
  if (!root_) return false;
  if (root_->OnKeyDown(event)) return true;
  if (content_ && content_ != root_ && !OnFocusPath(content_.get(), focused_)) {
    return content_->OnKeyDown(event);
  }
  return false;
}

bool Window::OfferKeyUpToRoot(KeyEvent& event) {
  if (!root_) return false;
  if (root_->OnKeyUp(event)) return true;
  if (content_ && content_ != root_ && content_.get() != focused_) return content_->OnKeyUp(event);
  return false;
}

bool Window::OfferCharToRoot(KeyEvent& event) {
  if (!root_) return false;
  if (root_->OnChar(event)) return true;
  if (content_ && content_ != root_ && content_.get() != focused_) return content_->OnChar(event);
  return false;
}

void Window::HandleKeyDown(KeyEvent event, bool fromTest) {
  ValidateTargets();
  const bool ctrl = event.modifiers & kModCtrl;
  const bool alt = event.modifiers & kModAlt;
  if (suppressedKey_ != 0 && suppressedKey_ == event.key && !ctrl && !alt) return;
  if (!IsModifierKeyCode(event.key) && (ctrl || alt)) suppressedKey_ = event.key;
  if (IsModifierKeyCode(event.key) && fromTest) OnModifiersChanged(event.modifiers);
  if (!fromTest && MenuBarUsable()) {
    if (event.key == kVkMenu && !ctrl) {
      if (!event.repeat) altPending_ = true;
    } else if (event.key == kVkF10 && !(event.modifiers & kModShift) && !event.repeat) {
      altPending_ = false;
      // The content and the application's key handler may claim F10 before the menu bar does.
      if (OfferKeyDownToRoot(event) || (onUnhandledKey && onUnhandledKey(event, true))) return;
      const std::shared_ptr<MenuBar> bar = menuBar_;
      if (bar->focused) {
        bar->Close();
      } else {
        bar->FocusBar();
      }
      return;
    } else {
      altPending_ = false;
      // Alt with a letter or digit (not AltGr, which comes with Ctrl) opens a menu by mnemonic.
      if (alt && !ctrl && event.key != kVkSpace && event.key != kVkMenu) {
        const std::shared_ptr<MenuBar> bar = menuBar_;
        const bool letterOrDigit = (event.key >= '0' && event.key <= '9') ||
                                   (event.key >= 'A' && event.key <= 'Z');
        if (letterOrDigit && bar->OpenByMnemonic(static_cast<char16_t>(event.key))) return;
      }
    }
  }
  if (event.key == kVkEscape) {
    if (drag_.IsActive()) {
      CancelDrag();
      return;
    }
    if (CancelPointerCapture()) return;
  }
  if (IsNavigationKey(event.key) && !focusVisible_) {
    focusVisible_ = true;
    if (root_) root_->Invalidate(kDirtyPaint);
  }
  if (!fromTest && !tooltipFromKeyboard_) HideTooltip();
  bool handled = false;
  const bool textKey = IsTextEntryKey(focused_, event);
  // a. Escape goes to a modal layer that does not hold the focus first.
  if (event.key == kVkEscape && event.modifiers == 0 && root_) {
    Element* top = TopFocusScope(root_.get());
    if (top && !OnFocusPath(top, focused_)) {
      for (Element* e = top; e && e != root_.get() && !handled; e = e->Parent()) {
        handled = e->OnKeyDown(event);
      }
      if (!handled) handled = OfferKeyDownToRoot(event);
    }
  }
  // b. Space that is not text goes to the root first.
  if (!handled && event.key == kVkSpace && event.modifiers == 0 && !textKey) {
    handled = OfferKeyDownToRoot(event);
  }
  bool stop = false;
  if (!handled && focused_) {
    handled = focused_->OnKeyDown(event);
    if (!handled && textKey) stop = event.key != kVkEscape;
  }
  if (!handled && !stop) {
    for (Element* e = focused_ ? focused_->Parent() : nullptr; e && e != root_.get() && !handled;
         e = e->Parent()) {
      handled = e->OnKeyDown(event);
    }
    // The root has already heard the key when it holds the focus itself.
    if (!handled && focused_ != root_.get()) handled = OfferKeyDownToRoot(event);
    if (textKey) stop = true;
  }
  if (!handled && !stop) {
    const bool menuKey = (event.key == kVkF10 && event.modifiers == kModShift) ||
                         (event.key == kVkApps && event.modifiers == 0);
    if (menuKey && focused_) {
      const Point p = focused_->ClickablePoint();
      for (Element* e = focused_; e && !handled; e = e->Parent()) handled = e->OnContextMenu(p);
    }
    if (!handled && onUnhandledKey) handled = onUnhandledKey(event, true);
    if (!handled) handled = HandleUnclaimedKey(event);
  }
  if (IsModifierKeyCode(event.key) && !fromTest) {
    OnModifiersChanged(event.modifiers);
    UpdateCursor();
  }
}

void Window::HandleKeyUp(KeyEvent event) {
  ValidateTargets();
  if (suppressedKey_ == event.key) suppressedKey_ = 0;
  if (event.key == kVkMenu && altPending_) {
    altPending_ = false;
    // Alt pressed and released alone toggles the menu bar's keyboard mode.
    if (MenuBarUsable()) {
      const std::shared_ptr<MenuBar> bar = menuBar_;
      if (bar->focused) {
        bar->Close();
      } else {
        bar->FocusBar();
      }
    }
    OnModifiersChanged(event.modifiers);
    UpdateCursor();
    return;
  }
  bool handled = focused_ && focused_->OnKeyUp(event);
  const bool textKey = IsTextEntryKey(focused_, event);
  if (!handled && !textKey) handled = OfferKeyUpToRoot(event);
  if (!handled && !textKey && onUnhandledKey) onUnhandledKey(event, false);
  if (IsModifierKeyCode(event.key)) {
    OnModifiersChanged(event.modifiers);
    UpdateCursor();
  }
}

void Window::HandleChar(KeyEvent event) {
  if (!focused_ || (!focused_->OnChar(event) && !IsTextEntryKey(focused_, event))) {
    OfferCharToRoot(event);
  }
}

bool Window::HandleUnclaimedKey(const KeyEvent& event) {
  if (event.key == kVkTab && !(event.modifiers & kModCtrl)) {
    return MoveFocus((event.modifiers & kModShift) != 0);
  }
  if (event.key == kVkEscape && tooltipShown_) {
    HideTooltip();
    return true;
  }
  return false;
}

bool Window::MoveFocus(bool backward) {
  if (inLayout_ || !root_) return false;
  if (root_->dirty & (kDirtyMeasure | kDirtyArrange)) {
    std::shared_ptr<Element> root = root_;
    Relayout();
    if (root != root_) return false;
  }
  Element* next = NextTabStop(root_.get(), focused_, backward);
  if (!next) return false;
  focusVisible_ = true;
  root_->Invalidate(kDirtyPaint);
  SetFocus(next);
  for (Element* e = focused_; e; e = e->Parent()) {
    if (!e->tooltipText.empty()) {
      const Rect b = focused_->bounds;
      ScheduleTooltip(e->tooltipText, {b.x + b.width / 2, b.y + b.height}, true, e->tooltipKind);
      return true;
    }
  }
  HideTooltip();
  return true;
}

void Window::OnModifiersChanged(KeyMod modifiers) {
  pointerModifiers_ = modifiers;
  bool changed = false;
  if (captured_) changed |= captured_->OnCaptureTick(pointerPosition_, modifiers);
  if (drag_.IsActive()) {
    const DropEffect before = drag_.Effect();
    changed |= drag_.Update(root_.get(), drag_.Position(), modifiers) != before;
  }
  if (changed) RequestRepaint(nullptr);
}

void Window::UpdateCursor() {
  if (!native_) return;
  Element* e = captured_ ? captured_ : (root_ ? root_->HitTest(WindowToContent(pointerPosition_)) : nullptr);
  int32_t kind = 0;
  const Point at = WindowToContent(pointerPosition_);
  for (; e && kind == 0; e = e->Parent()) {
    kind = e->GetCursorWithModifiers(at, pointerModifiers_);
  }
  native_->SetCursor(kind == 0 ? kCursorArrow : kind, dpiScale_);
}

}  // namespace crl::ui
