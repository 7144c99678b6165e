#include "ui/dialogs/modal_dialog.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/basic/control_style.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kWorkTab = 9, kWorkEnter = 13, kWorkEscape = 27, kWorkSpace = 32;

}  // namespace

ModalDialog::ModalDialog() {
  visible = false;
  focusable = true;
  focusScope = true;
}

bool ModalDialog::ActionUsable(int32_t which) const {
  if (which == 1) return !firstActionLabel.empty() && firstAction;
  if (which == 2) return !secondActionLabel.empty() && secondAction;
  return false;
}

void ModalDialog::Open(std::u16string titleText, std::u16string messageText) {
  title = std::move(titleText);
  message = std::move(messageText);
  status.clear();
  progress = 0;
  qrModules.clear();
  qrSize = 0;
  focusedButton = firstAction ? 1 : 0;
  OpenOverlay(*this, open);
  AnimateVisibility();
  Focus();
}

void ModalDialog::SetActions(std::u16string firstLabel, std::function<void()> first,
                             std::u16string secondLabel, std::function<void()> second) {
  firstActionLabel = std::move(firstLabel);
  firstAction = std::move(first);
  secondActionLabel = std::move(secondLabel);
  secondAction = std::move(second);
  focusedButton = ActionUsable(1) ? 1 : 0;
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetQrCode(std::vector<uint8_t> modules, int32_t size) {
  if (size > 0 && modules.size() == static_cast<size_t>(size) * static_cast<size_t>(size)) {
    qrModules = std::move(modules);
    qrSize = size;
  } else {
    qrModules.clear();
    qrSize = 0;
  }
  Invalidate(kDirtyAll);
}

void ModalDialog::SetWide(bool on) {
  if (on == wide) return;
  wide = on;
  Invalidate(kDirtyAll);
}

void ModalDialog::SetHint(std::u16string text) {
  hint = std::move(text);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetMessage(std::u16string text) {
  if (text == message) return;
  message = std::move(text);
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void ModalDialog::SetProgress(float fraction, std::u16string statusText) {
  fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  const bool textChanged = !statusText.empty() && statusText != status;
  if (fraction == progress && !textChanged) return;
  progress = fraction;
  if (!statusText.empty()) status = std::move(statusText);
  Invalidate(kDirtyPaint);
}

void ModalDialog::SetProgressHidden(bool on) {
  if (on == progressHidden) return;
  progressHidden = on;
  Invalidate(kDirtyAll);
}

void ModalDialog::AnimateVisibility() {
  if (animate && open && visible && MotionEnabled()) StartAnimating();
  else StopAnimating();
}

void ModalDialog::Close() {
  if (!CloseOverlay(*this, open)) return;
  closePressed = false;
}

void ModalDialog::CloseAndReport() {
  const auto self = weak_from_this().lock();
  Close();
  if (onClose) {
    auto callback = onClose;
    callback();
  }
}

void ModalDialog::RunAction(int32_t which) {
  const auto& action = which == 1 ? firstAction : secondAction;
  if (!action) return;
  const auto self = weak_from_this().lock();
  auto callback = action;
  callback();
}

Element* ModalDialog::HitTest(Point point) {
  return open && visible && RectContains(bounds, point) ? this : nullptr;
}

bool ModalDialog::OnPointerMove(PointerEvent& e) {
  closeHovered = RectContains(closeRect, e.position);
  hoveredAction = !firstActionLabel.empty() && RectContains(firstActionRect, e.position)    ? 1
                  : !secondActionLabel.empty() && RectContains(secondActionRect, e.position) ? 2
                                                                                             : 0;
  Invalidate(kDirtyPaint);
  return true;
}

bool ModalDialog::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return true;
  closePressed = RectContains(closeRect, e.position);
  pressedAction = !firstActionLabel.empty() && RectContains(firstActionRect, e.position)    ? 1
                  : !secondActionLabel.empty() && RectContains(secondActionRect, e.position) ? 2
                                                                                             : 0;
  Invalidate(kDirtyPaint);
  return true;
}

bool ModalDialog::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return true;
  const bool close = closePressed;
  const int32_t action = pressedAction;
  closePressed = false;
  pressedAction = 0;
  Invalidate(kDirtyPaint);
  if (close && RectContains(closeRect, e.position)) {
    CloseAndReport();
  } else if (action != 0 && RectContains(action == 1 ? firstActionRect : secondActionRect, e.position)) {
    RunAction(action);
  }
  return true;
}

bool ModalDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kWorkEscape) {
    CloseAndReport();
  } else if (e.key == kWorkTab) {
    std::vector<int32_t> order;
    if (ActionUsable(1)) order.push_back(1);
    if (ActionUsable(2)) order.push_back(2);
    order.push_back(0);
    const auto at = std::find(order.begin(), order.end(), focusedButton);
    const auto n = static_cast<int64_t>(order.size());
    const int64_t i = at == order.end() ? 0 : at - order.begin();
    const int64_t next = (e.modifiers & kModShift) ? (i + n - 1) % n : (i + 1) % n;
    focusedButton = order[static_cast<size_t>(next)];
    Invalidate(kDirtyPaint);
  } else if (e.key == kWorkEnter || e.key == kWorkSpace) {
    if ((focusedButton == 1 || focusedButton == 2) && ActionUsable(focusedButton)) RunAction(focusedButton);
    else CloseAndReport();
  }
  return true;
}

Size ModalDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void ModalDialog::OnArrange(const Rect& r) {
  float h = 260;
  if (wide) {
    const float line = MeasureLineHeight(CurrentStyle().fontSize, false, kTextInterface, false);
    const auto lines = static_cast<float>(1 + std::count(message.begin(), message.end(), u'\n'));
    h = std::min(std::clamp(std::max(line, 18.0f) * lines + 108, 260.0f, 420.0f),
                 std::max(r.height - 48, 160.0f));
  }
  if (qrSize > 0) h = std::min(std::max(h, 520.0f), std::max(r.height - 32, 260.0f));
  const float w = std::min(r.width - 48, wide || qrSize > 0 ? 620.0f : 440.0f);
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
  closeRect = {cardRect.x + w - 108, cardRect.y + h - 44, 92, 30};
  secondActionRect = {closeRect.x - 116, closeRect.y, 104, 30};
  const float firstWidth = wide ? 132 : 92;
  firstActionRect = {secondActionRect.x - firstWidth - 12, closeRect.y, firstWidth, 30};
}

float ModalDialog::ContentOffset(float* side) const {
  const ChromePainter& painter = CurrentChromePainter();
  if (!painter.ClassicLook()) {
    *side = 0;
    return 48;
  }
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  *side = chrome.side;
  return chrome.side + chrome.caption + CurrentStyle().spaceM;
}

Rect ModalDialog::QrRect() const {
  if (qrSize <= 0) return {};
  float side = 0;
  const float top = cardRect.y + ContentOffset(&side);
  const float module = std::max(std::floor(std::min(cardRect.width - 80, 220.0f) /
                                           static_cast<float>(qrSize + 8)),
                                1.0f);
  const float extent = static_cast<float>(qrSize + 8) * module;
  // Whole units, so that neighbouring modules meet without anti-aliased seams a reader trips on.
  return {std::round(cardRect.x + (cardRect.width - extent) / 2), std::round(top), extent, extent};
}

void ModalDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void ModalDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  PaintDialogCardHeading(renderer, cardRect, title,
                         {cardRect.x + 20, cardRect.y + 16, cardRect.width - 40, 28}, false);
  float b = 0;
  const float c = ContentOffset(&b);
  float top = cardRect.y + c;
  if (qrSize > 0) {
    const Rect square = QrRect();
    const float module = square.width / static_cast<float>(qrSize + 8);
    renderer.FillRect(square, s.white);
    for (int32_t row = 0; row < qrSize; ++row) {
      for (int32_t column = 0; column < qrSize; ++column) {
        if (!qrModules[static_cast<size_t>(row * qrSize + column)]) continue;
        renderer.FillRect({square.x + static_cast<float>(column + 4) * module,
                           square.y + static_cast<float>(row + 4) * module, module, module},
                          s.black);
      }
    }
    top = square.y + square.height + s.spaceM;
  }
  const bool messageOnly = wide || qrSize > 0 || progressHidden;
  const float messageHeight = messageOnly ? cardRect.y + cardRect.height - top - 56 : 72;
  renderer.DrawText(message, {cardRect.x + 20 + b, top, cardRect.width - 40 - 2 * b, messageHeight},
                    s.textSecondary, s.fontSize, false, kAlignLeading, kAlignTop, false,
                    kTextInterface, false, true);
  if (!messageOnly) {
    const float u = cardRect.x + 20 + b, t = cardRect.width - 40 - 2 * b, o = cardRect.y + c + 84;
    ChromeParams track;
    track.bounds = {u, o, t, 8};
    track.fill = s.dialogDivider;
    painter.Paint(renderer, kChromeProgressTrack, track);
    ChromeParams fill;
    fill.bounds = {u, o, std::max(progress, 0.02f) * t, 8};
    fill.fill = s.accent;
    painter.Paint(renderer, kChromeProgressFill, fill);
    renderer.DrawText(status.empty() ? u"Working..." : status, {u, o + 14, t, 22}, s.textMuted,
                      s.smallFontSize, false, kAlignLeading, kAlignMiddle, true, kTextInterface,
                      false, !status.empty());
    if (!hint.empty()) {
      renderer.DrawText(hint, {u, o + 42, t, 36}, s.textMuted, s.smallFontSize, false,
                        kAlignLeading, kAlignTop, false, kTextInterface, false, false);
    }
  }
  const auto button = [&](const Rect& rect, const std::u16string& label, bool hot, bool down) {
    ChromeParams face;
    face.bounds = rect;
    if (hot) face.state |= kChromeHovered;
    if (down) face.state |= kChromePressed;
    face.elevation = down ? 0 : 1;
    face.fill = down ? s.accentHover : hot ? s.hoverFill : s.chromeSurface;
    face.borderColor = s.border;
    face.borderWidth = s.borderWidth;
    face.cornerRadius = s.radiusMedium;
    painter.Paint(renderer, down ? kChromeButtonDown : kChromeButton, face);
    renderer.DrawText(label, rect, s.text, s.fontSize, true, kAlignCentre, kAlignMiddle, true,
                      kTextInterface, false, false);
  };
  button(closeRect, closeLabel, closeHovered, closePressed);
  if (!firstActionLabel.empty()) {
    button(firstActionRect, firstActionLabel, hoveredAction == 1, pressedAction == 1);
  }
  if (!secondActionLabel.empty()) {
    button(secondActionRect, secondActionLabel, hoveredAction == 2, pressedAction == 2);
  }
  if (ShowsFocusCue()) {
    const Rect focus = focusedButton == 1 && !firstActionLabel.empty()    ? firstActionRect
                       : focusedButton == 2 && !secondActionLabel.empty() ? secondActionRect
                                                                          : closeRect;
    PaintFocusBorder(renderer,
                     {focus.x - s.spaceXS, focus.y - s.spaceXS, focus.width + 2 * s.spaceXS,
                      focus.height + 2 * s.spaceXS},
                     s.spaceXS + s.radiusMedium);
  }
}

}  // namespace crl::ui
