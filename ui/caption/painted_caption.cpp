#include "ui/caption/painted_caption.h"

#include <algorithm>
#include <utility>

#include "ui/render/chrome_painter.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

bool Inside(const Rect& r, Point p) {
  return r.width > 0 && r.height > 0 && p.x >= r.x && p.x < r.x + r.width && p.y >= r.y &&
         p.y < r.y + r.height;
}

// The painted colours of a caption in its current state.
struct CaptionColours {
  Color fill, text;
};

CaptionColours ColoursFor(bool active, const CaptionSpec& spec) {
  const Style& s = CurrentStyle();
  if (CurrentChromePainterName() == "default") {
    return {active ? s.surface : s.chromeSurface, active ? s.text : s.textSecondary};
  }
  const Color fill = active ? s.accent : s.inactiveCaption;
  if (spec.plainCaption) return {fill, s.text};
  return {fill, active ? s.textOnAccent : s.inactiveCaptionText};
}

}  // namespace

CaptionPart CaptionPartFromHitTest(int32_t hitCode, bool maximized) {
  switch (hitCode) {
    case kHitSysMenu:
      return CaptionPart::WindowMenu;
    case kHitMinButton:
      return CaptionPart::Minimize;
    case kHitMaxButton:
      return maximized ? CaptionPart::Restore : CaptionPart::Maximize;
    case kHitClose:
      return CaptionPart::Close;
    default:
      return CaptionPart::None;
  }
}

PaintedCaption::PaintedCaption(std::function<bool()> isActive, std::function<bool()> isMaximized,
                               std::function<std::u16string()> title,
                               std::function<void(CaptionPart)> onAction)
    : isActive_(std::move(isActive)),
      isMaximized_(std::move(isMaximized)),
      title_(std::move(title)),
      onAction_(std::move(onAction)) {
  accessibleName = u"Window caption";
}

CaptionLayout PaintedCaption::Layout() const {
  const Style& s = CurrentStyle();
  return LayoutCaptionButtons(bounds, s.titleBarHeight, s.captionButtonWidth,
                              CurrentChromePainter().GetCaptionSpec());
}

CaptionPart PaintedCaption::PartAt(Point p) const {
  const CaptionLayout l = Layout();
  if (Inside(l.closeButton, p)) return CaptionPart::Close;
  if (Inside(l.maximizeButton, p))
    return IsMaximized() ? CaptionPart::Restore : CaptionPart::Maximize;
  if (Inside(l.minimizeButton, p)) return CaptionPart::Minimize;
  if (Inside(l.menuButton, p)) return CaptionPart::WindowMenu;
  return CaptionPart::None;
}

std::vector<PaintedCaption::Button> PaintedCaption::CaptionButtons() const {
  const CaptionSpec spec = CurrentChromePainter().GetCaptionSpec();
  const CaptionLayout l = Layout();
  const bool maximized = IsMaximized();
  std::vector<Button> buttons;
  if (spec.menuButton) buttons.push_back({CaptionPart::WindowMenu, l.menuButton, u"Window menu"});
  if (spec.minimizeButton)
    buttons.push_back({CaptionPart::Minimize, l.minimizeButton, u"Minimize"});
  if (spec.maximizeButton) {
    buttons.push_back(maximized ? Button{CaptionPart::Restore, l.maximizeButton, u"Restore"}
                                : Button{CaptionPart::Maximize, l.maximizeButton, u"Maximize"});
  }
  if (spec.closeAtLeft || spec.closeAtRight) {
    buttons.push_back({CaptionPart::Close, l.closeButton, u"Close"});
  }
  return buttons;
}

void PaintedCaption::SetHotPart(CaptionPart part) {
  if (part == hotPart_) return;
  hotPart_ = part;
  Invalidate(kDirtyPaint);
}

void PaintedCaption::SetHotAndPressed(CaptionPart part) {
  if (part == hotPart_ && part == pressedPart_) return;
  hotPart_ = pressedPart_ = part;
  Invalidate(kDirtyPaint);
}

CaptionPart PaintedCaption::EndPress(CaptionPart part) {
  const CaptionPart old = pressedPart_;
  hotPart_ = part;
  pressedPart_ = CaptionPart::None;
  Invalidate(kDirtyPaint);
  return old == part ? old : CaptionPart::None;
}

uint64_t PaintedCaption::AccessibleItemCount() const {
  return CaptionButtons().size();
}

std::u16string PaintedCaption::AccessibleItemName(uint64_t index) const {
  const auto buttons = CaptionButtons();
  return index < buttons.size() ? buttons[index].name : std::u16string();
}

Rect PaintedCaption::AccessibleItemRect(uint64_t index) const {
  const auto buttons = CaptionButtons();
  return index < buttons.size() ? buttons[index].rect : Rect{};
}

void PaintedCaption::InvokeAccessibleItem(uint64_t index) {
  const auto buttons = CaptionButtons();
  if (index < buttons.size() && onAction_) onAction_(buttons[index].part);
}

bool PaintedCaption::OnPointerLeave(PointerEvent&) {
  SetHotPart(CaptionPart::None);
  return false;
}

bool PaintedCaption::OnPointerMove(PointerEvent& e) {
  SetHotPart(PartAt(e.position));
  return pressedPart_ != CaptionPart::None;
}

bool PaintedCaption::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  const CaptionPart part = PartAt(e.position);
  if (part == CaptionPart::None) return false;
  SetHotAndPressed(part);
  pressed = true;
  return true;
}

bool PaintedCaption::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || pressedPart_ == CaptionPart::None) return false;
  const CaptionPart under = PartAt(e.position);
  pressed = false;
  // The action runs last: it may close the window and with it this element.
  const CaptionPart chosen = EndPress(under);
  if (chosen != CaptionPart::None && onAction_) {
    auto action = onAction_;
    action(chosen);
  }
  return true;
}

bool PaintedCaption::OnPointerCaptureLost() {
  const bool any = hotPart_ != CaptionPart::None || pressedPart_ != CaptionPart::None || pressed;
  hotPart_ = pressedPart_ = CaptionPart::None;
  pressed = false;
  if (any) Invalidate(kDirtyPaint);
  return any;
}

Size PaintedCaption::OnMeasure(const SizeConstraints& c) {
  const float height = std::max(std::min(c.maxHeight, CurrentStyle().titleBarHeight), c.minHeight);
  return {std::max(c.maxWidth, c.minWidth), height};
}

void PaintedCaption::OnPaint(Renderer& r) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const CaptionSpec spec = painter.GetCaptionSpec();
  const bool active = IsActive();
  const CaptionLayout l = Layout();
  const CaptionColours colours = ColoursFor(active, spec);
  const uint16_t activeFlag = active ? kChromeWindowActive : 0;

  ChromeSurface back;
  back.bounds = l.caption;
  back.state = activeFlag;
  back.fill = colours.fill;
  back.borderColor = s.border;
  back.borderWidth = s.borderWidth;
  painter.PaintSurface(r, kChromeCaptionBar, back);

  for (const Button& b : CaptionButtons()) {
    if (!(b.rect.width > 0) || !(b.rect.height > 0)) continue;
    uint8_t part = kChromeCaptionClose;
    switch (b.part) {
      case CaptionPart::WindowMenu:
        part = kChromeCaptionMenu;
        break;
      case CaptionPart::Minimize:
        part = kChromeCaptionMinimize;
        break;
      case CaptionPart::Maximize:
        part = kChromeCaptionMaximize;
        break;
      case CaptionPart::Restore:
        part = kChromeCaptionRestore;
        break;
      default:
        break;
    }
    ChromeSurface face;
    face.bounds = b.rect;
    face.state = activeFlag;
    if (hotPart_ == b.part) face.state |= kChromeHovered;
    if (pressedPart_ == b.part) face.state |= kChromePressed;
    face.fill = colours.fill;
    face.borderColor = colours.text;
    face.borderWidth = s.borderWidth;
    painter.PaintSurface(r, part, face);
  }

  const std::u16string title = title_ ? title_() : std::u16string();
  const Rect titleRect = CaptionTitleRect(l, spec, title);
  if (!(titleRect.width > 0) || !(titleRect.height > 0)) return;
  ChromeSurface titleBack;
  titleBack.bounds = titleRect;
  titleBack.state = activeFlag;
  titleBack.fill = spec.plainCaption ? s.surface : colours.fill;
  painter.PaintSurface(r, kChromeCaptionTitle, titleBack);
  r.DrawText(title, titleRect, colours.text, s.fontSize, true, spec.centreTitle ? 1 : 0, 1, true, 0,
             false, true);
}

HostedWindowRoot::HostedWindowRoot(std::shared_ptr<Element> caption,
                                   std::shared_ptr<Element> menuBar,
                                   std::shared_ptr<Element> content)
    : caption_(std::move(caption)), menuBar_(std::move(menuBar)), content_(std::move(content)) {
  for (const auto* child : {&caption_, &menuBar_, &content_}) {
    if (*child) AddChild(*child);
  }
}

Size HostedWindowRoot::OnMeasure(const SizeConstraints& c) {
  const Insets frame = CurrentChromePainter().WindowFrameInsets();
  const float a = std::max(c.maxWidth - frame.left - frame.right, 0.0f);
  float b = std::max(c.maxHeight - frame.top - frame.bottom, 0.0f);
  Size cap, bar, body;
  if (caption_) {
    cap = caption_->Measure({0, a, 0, b});
    b = std::max(b - cap.height, 0.0f);
  }
  if (menuBar_) bar = menuBar_->Measure({0, a, 0, b});
  if (content_) body = content_->Measure({0, a, 0, std::max(b - CurrentStyle().barHeight, 0.0f)});
  const float width = frame.left + frame.right + std::max({cap.width, bar.width, body.width});
  const float height = cap.height + bar.height + body.height + frame.top + frame.bottom;
  return {std::max(std::min(width, c.maxWidth), c.minWidth),
          std::max(std::min(height, c.maxHeight), c.minHeight)};
}

void HostedWindowRoot::OnArrange(const Rect& r) {
  const Insets frame = CurrentChromePainter().WindowFrameInsets();
  const Rect inner{r.x + frame.left, r.y + frame.top,
                   std::max(r.width - frame.left - frame.right, 0.0f),
                   std::max(r.height - frame.top - frame.bottom, 0.0f)};
  const Style& s = CurrentStyle();
  float y = inner.y;
  float left = inner.height;
  if (caption_) {
    const float h = std::max(std::min(s.titleBarHeight, left), 0.0f);
    caption_->Arrange({inner.x, y, inner.width, h});
    y += h;
    left -= h;
  }
  if (menuBar_) {
    const float rowHeight = s.menuBarHeight > 0 ? s.menuBarHeight : s.barHeight;
    const float h = std::max(std::min(rowHeight, left), 0.0f);
    menuBar_->Arrange({inner.x, y, inner.width, h});
    y += h;
    left -= h;
  }
  if (content_) content_->Arrange({inner.x, y, inner.width, std::max(left, 0.0f)});
}

void HostedWindowRoot::OnPaint(Renderer& r) {
  const Style& s = CurrentStyle();
  if (DecorationActive() && !HighContrastActive()) {
    r.DrawDecoration(bounds, ActiveDecorationId(), 0);
  } else {
    r.FillRect(bounds, s.background);
  }
  const Insets frame = CurrentChromePainter().WindowFrameInsets();
  if (frame == Insets{}) return;
  ChromeSurface f;
  f.bounds = bounds;
  f.state = kChromeWindowActive;
  f.fill = s.background;
  f.borderColor = s.border;
  f.borderWidth = s.borderWidth;
  CurrentChromePainter().PaintSurface(r, kChromeWindowFrame, f);
}

}  // namespace crl::ui
