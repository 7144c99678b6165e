#include "ui/controls/sliders/seek_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kSeekEscape = 27, kSeekEnd = 35, kSeekHome = 36, kSeekLeft = 37, kSeekUp = 38,
                  kSeekRight = 39, kSeekDown = 40;

}  // namespace

SeekBar::SeekBar() { focusable = true; }

void SeekBar::Report(float fraction) {
  if (!onSeek) return;
  const auto self = weak_from_this().lock();
  auto callback = onSeek;
  callback(fraction);
}

void SeekBar::ReportCommitted() {
  if (!onSeekCommitted) return;
  const auto self = weak_from_this().lock();
  auto callback = onSeekCommitted;
  callback(value);
}

void SeekBar::SetValue(float fraction, bool notify) {
  const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (clamped == value) return;
  value = clamped;
  Invalidate(kDirtyPaint);
  if (notify) Report(value);
}

void SeekBar::SetLabel(std::u16string label) {
  if (label == text) return;
  const bool sameLength = label.size() == text.size();
  text = std::move(label);
  Invalidate(sameLength ? kDirtyPaint : kDirtyMeasure);
}

Rect SeekBar::TrackRect() const {
  const Style& s = CurrentStyle();
  const Rect c = ContentRect();
  const float thickness = s.sliderTrackThickness * (dragging || hovered ? 2.0f : 1.5f);
  float reserved = 0;
  if (!text.empty()) {
    reserved = MeasureTextCached(std::u16string(text.size(), u'0'), s.smallFontSize, false,
                                 kUnbounded, kTextInterface, false, false)
                   .width +
               s.spaceM;
  }
  return {c.x, c.y + c.height / 2 - thickness / 2, std::max(c.width - reserved, 0.0f), thickness};
}

float SeekBar::FractionAt(float x) const {
  const Rect track = TrackRect();
  return (x - track.x) / std::max(track.width, 1.0f);
}

void SeekBar::Abandon() {
  ++interactionGeneration;
  dragging = false;
  Invalidate(kDirtyPaint);
}

void SeekBar::EndActionIfStale(const UserAction& action) {
  if (interactionGeneration != action.Number()) return;
  if (action.Current() && HasFocus()) return;
  Abandon();
}

AccessibleRange SeekBar::AccessibleRangeSnapshot() const {
  AccessibleRange r;
  r.value = value;
  r.minimum = 0;
  r.maximum = 1;
  r.smallChange = 0.02;
  r.largeChange = 0.1;
  r.valid = true;
  return r;
}

bool SeekBar::CanSetAccessibleRange() const {
  Element* root = const_cast<SeekBar*>(this)->RootOf();
  return IsElementInteractive(root, const_cast<SeekBar*>(this));
}

bool SeekBar::SetAccessibleRangeValue(double v) {
  if (!std::isfinite(v) || !CanSetAccessibleRange()) return false;
  const UserAction action(*this, interactionGeneration);
  Element* parent = Parent();
  const bool hadFocus = HasFocus();
  SetValue(static_cast<float>(std::clamp(v, 0.0, 1.0)), true);
  if (action.Current() && Parent() == parent && CanSetAccessibleRange() &&
      (!hadFocus || HasFocus())) {
    ReportCommitted();
  }
  return true;
}

bool SeekBar::OnPointerLeave(PointerEvent&) {
  if (hoverFraction >= 0) {
    hoverFraction = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool SeekBar::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree()) return false;
  const UserAction action(*this, interactionGeneration);
  if (!Focus() || !action.Current()) return false;
  dragging = true;
  Invalidate(kDirtyPaint);
  const float f = std::clamp(FractionAt(e.position.x), 0.0f, 1.0f);
  if (f != value) SetValue(f, true);
  else Report(f);
  EndActionIfStale(action);
  return true;
}

bool SeekBar::OnPointerMove(PointerEvent& e) {
  if (dragging) {
    const UserAction action(*this, interactionGeneration);
    SetValue(FractionAt(e.position.x), true);
    EndActionIfStale(action);
    return true;
  }
  const float hover = std::clamp(FractionAt(e.position.x), 0.0f, 1.0f);
  if (hover != hoverFraction) {
    hoverFraction = hover;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool SeekBar::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !dragging) return false;
  ++interactionGeneration;
  dragging = false;
  Invalidate(kDirtyPaint);
  ReportCommitted();
  return true;
}

bool SeekBar::StopDragging() {
  ++interactionGeneration;
  if (!dragging) return false;
  dragging = false;
  Invalidate(kDirtyPaint);
  return true;
}

bool SeekBar::OnPointerCaptureLost() { return StopDragging(); }

void SeekBar::OnBlur() {
  if (dragging) Abandon();
}

bool SeekBar::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == kSeekEscape) return dragging && StopDragging();
  const float step = (e.modifiers & kModCtrl) ? 0.005f : (e.modifiers & kModShift) ? 0.1f : 0.02f;
  float target;
  switch (e.key) {
    case kSeekEnd: target = 1; break;
    case kSeekHome: target = 0; break;
    case kSeekLeft:
    case kSeekDown: target = value - step; break;
    case kSeekRight:
    case kSeekUp: target = value + step; break;
    default: return false;
  }
  const UserAction action(*this, interactionGeneration);
  const bool hadFocus = HasFocus();
  SetValue(target, true);
  if (action.Current() && (!hadFocus || HasFocus())) ReportCommitted();
  return true;
}

int32_t SeekBar::GetCursor(Point, KeyMod) { return IsEnabledInTree() ? 2 : 0; }

Size SeekBar::OnMeasure(const SizeConstraints& c) {
  const float width = preferredSize.width > 0 ? preferredSize.width : 160 * UiScale();
  const float height = preferredSize.height > 0 ? preferredSize.height : CurrentStyle().controlHeight;
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void SeekBar::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const float scale = UiScale();
  const bool usable = IsEnabledInTree();
  const Rect track = TrackRect();
  ChromeParams part;
  part.bounds = track;
  part.cornerRadius = track.height / 2;
  part.state = usable ? 0 : kChromeDisabled;
  part.fill = usable ? s.dialogDivider : s.sliderTrack;
  part.borderColor = Color{0, 0, 0, 0};
  painter.Paint(renderer, kChromeProgressTrack, part);
  if (track.width * value > 0) {
    ChromeParams played = part;
    played.bounds.width = track.width * value;
    played.state = usable ? kChromeSelected : kChromeDisabled;
    played.fill = usable ? s.accent : s.textFaint;
    painter.Paint(renderer, kChromeProgressTrack, played);
  }
  if (usable && !dragging && hoverFraction >= 0 && hovered) {
    Color marker = s.text;
    marker.a = 0.55f;
    renderer.FillRect({track.x + hoverFraction * track.width - 0.5f * scale, track.y - 2 * scale,
                       scale, track.height + 4 * scale},
                      marker);
  }
  if (!text.empty()) {
    const Rect c = ContentRect();
    const float x = track.x + track.width + s.spaceM;
    renderer.DrawText(text, {x, c.y, std::max(c.x + c.width - x, 0.0f), c.height},
                      usable ? s.textSecondary : s.textDisabled, s.smallFontSize, false,
                      kAlignTrailing, kAlignMiddle, true, kTextInterface, false, true);
  }
  if (usable && ShowsFocusCue()) {
    PaintFocusBorder(renderer,
                     {bounds.x + 0.5f * scale, bounds.y + 0.5f * scale, bounds.width - scale,
                      bounds.height - scale},
                     s.radiusSmall);
  }
}

}  // namespace crl::ui
