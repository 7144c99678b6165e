#include "ui/controls/bars/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

void ProgressBar::SetValue(float fraction) {
  fraction = std::isnan(fraction) ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (fraction == value) return;
  const bool rising = fraction > value;
  value = fraction;
  if (rising) {
    shown.SetDuration(CurrentStyle().motionNormal);
    shown.SetTarget(fraction);
    if (shown.running) StartAnimating();
  } else {
    shown.Snap(fraction);
  }
  Invalidate(kDirtyPaint);
}

void ProgressBar::SetFillColorRole(int32_t token) {
  if (token == fillColorToken) return;
  fillColorToken = token;
  Invalidate(kDirtyPaint);
}

void ProgressBar::SetIndeterminate(bool on) {
  if (on == indeterminate) return;
  indeterminate = on;
  phase = 0;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void ProgressBar::UpdateAnimation() {
  if (indeterminate && IsVisibleInTree() && MotionEnabled()) StartAnimating();
  else if (!shown.running) StopAnimating();
}

bool ProgressBar::Advance(double seconds) {
  bool moving = false;
  if (shown.running) {
    moving = shown.Advance(seconds);
    Invalidate(kDirtyPaint);
  }
  if (indeterminate && IsVisibleInTree() && MotionEnabled()) {
    phase += static_cast<float>(seconds / 1.2);
    phase -= std::floor(phase);
    if (phase == 0) phase = 1;
    Invalidate(kDirtyPaint);
    moving = true;
  }
  return moving;
}

Size ProgressBar::OnMeasure(const SizeConstraints& c) {
  const float width = c.maxWidth >= kUnbounded ? 100.0f : c.maxWidth;
  const float height = std::min(4 * UiScale(), c.maxHeight);
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void ProgressBar::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool usable = IsEnabledInTree();
  const float radius = std::min(2 * UiScale(), bounds.height / 2);
  ChromeParams track;
  track.bounds = bounds;
  track.state = usable ? 0 : kChromeDisabled;
  track.fill = usable ? s.dialogDivider : s.sliderTrack;
  track.borderColor = Color{0, 0, 0, 0};
  track.cornerRadius = radius;
  painter.Paint(renderer, kChromeProgressTrack, track);
  ChromeParams fill = track;
  fill.fill = usable ? ResolveColorToken(fillColorToken, s.accent) : s.textFaint;
  if (!indeterminate) {
    fill.bounds.width = ShownValue() * bounds.width;
    painter.Paint(renderer, kChromeProgressFill, fill);
    return;
  }
  if (!Registered() && MotionEnabled() && IsVisibleInTree()) StartAnimating();
  const float p = MotionEnabled() ? phase : 0.5f;
  const float k = 0.33f * bounds.width;
  const float start = std::max((bounds.width + k) * p + bounds.x - k, bounds.x);
  const float end = std::min((bounds.width + k) * p + bounds.x, bounds.x + bounds.width);
  if (end <= start) return;
  fill.bounds = {start, bounds.y, end - start, bounds.height};
  fill.state |= 0x80;
  painter.Paint(renderer, kChromeProgressFill, fill);
}

}  // namespace crl::ui
