#include "ui/views/toast/toast.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/colors/color.h"
#include "platform/language/translate.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr float kSweepSpeed = 160;  // DIP per second of animation time
constexpr float kSweepBand = 72;
constexpr float kStripHeight = 5;
constexpr float kStripLift = 2;
constexpr float kStripInset = 8;
constexpr float kSweepOpacity = 0.92f;
// The highlight's gradient is drawn as slices rising from clear to the accent.
constexpr int kSweepSlices = 12;

}  // namespace

Toast::Toast() {
  automationId = u"Toast";
  visible = false;
  focusable = false;
  backgroundToken = style_token::surface;
  cornerRadiusToken = style_token::radiusLarge;
  surfaceStyle = 3;
  SetPaddingRoles(style_token::spaceL, style_token::spaceM);
}

Toast::~Toast() = default;

void Toast::Show(std::u16string text) {
  message_ = std::move(text);
  elapsed_ = 0;
  phase_ = 0;
  active_ = true;
  SetVisible(true);
  accessibleName = message_;
  UpdateOpacity();
  StartAnimating();
  Announce(platform::Translate(message_));
  Invalidate(kDirtyMeasure | kDirtyArrange | kDirtyPaint);
}

void Toast::Hide() {
  if (!active_ && !visible) return;
  active_ = false;
  elapsed_ = 0;
  SetVisible(false);
  StopAnimating();
  Invalidate(kDirtyMeasure | kDirtyArrange | kDirtyPaint);
}

void Toast::UpdateOpacity() {
  if (!MotionEnabled()) {
    opacity = 1;
  } else if (elapsed_ < kFadeInSeconds) {
    opacity = static_cast<float>(elapsed_ / kFadeInSeconds);
  } else if (elapsed_ > kLifeSeconds - kFadeOutSeconds) {
    opacity = static_cast<float>(std::max((kLifeSeconds - elapsed_) / kFadeOutSeconds, 0.0));
  } else {
    opacity = 1;
  }
}

bool Toast::Advance(double seconds) {
  if (!active_) return false;
  elapsed_ += seconds;
  if (elapsed_ >= kLifeSeconds) {
    Hide();
    return false;
  }
  if (MotionEnabled()) phase_ += static_cast<float>(seconds);
  UpdateOpacity();
  Invalidate(kDirtyPaint);
  return true;
}

bool Toast::OnPointerDown(PointerEvent&) {
  if (!active_) return false;
  Hide();
  return true;
}

Size Toast::OnMeasure(const SizeConstraints& c) {
  const Style& st = CurrentStyle();
  const auto p = Padding();
  const float horizontal = p[0] + p[2];
  const float vertical = p[1] + p[3];
  const float available = c.maxWidth;
  const Size text = MeasureTextCached(message_, st.fontSize, false,
                                      std::max(available - horizontal, 0.0f), kTextInterface, true,
                                      false);
  float width = std::min(std::max(std::min(text.width + horizontal, available), st.controlHeight),
                         available);
  width = std::max(width, c.minWidth);
  float height = std::min(std::max(text.height + vertical, st.controlHeight), c.maxHeight);
  height = std::max(height, c.minHeight);
  return {width, height};
}

void Toast::OnPaint(Renderer& r) {
  if (message_.empty()) return;
  const Style& st = CurrentStyle();
  const auto p = Padding();
  const Rect inner{bounds.x + p[0], bounds.y + p[1], std::max(bounds.width - p[0] - p[2], 0.0f),
                   std::max(bounds.height - p[1] - p[3], 0.0f)};
  r.DrawText(message_, inner, st.text, st.fontSize, false, kAlignCentre, kAlignMiddle, true,
             kTextInterface, false, false);
}

void Toast::PaintBackground(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect b = bounds;
  const float radius = st.radiusLarge;
  r.FillRoundedRect(b, radius, st.surface);
  r.DrawAnimatedFocusRing(b, radius, st.accent, st.accentHover, phase_, 2 * s);
  const float inset = std::max(kStripInset * s, radius);
  const Rect strip{b.x + inset, b.y + b.height - kStripHeight * s - kStripLift * s,
                   std::max(b.width - 2 * inset, 0.0f), kStripHeight * s};
  if (!(strip.width > 0) || !(strip.height > 0)) return;
  const float band = kSweepBand * s;
  const float period = strip.width + band;
  const float travelled = kSweepSpeed * s * phase_;
  const float x = strip.x + (travelled - std::floor(travelled / period) * period);
  r.PushClip(strip);
  for (int k = 0; k < kSweepSlices; ++k) {
    const float left = x - band + band * static_cast<float>(k) / kSweepSlices;
    const float alpha = kSweepOpacity * static_cast<float>(k + 1) / kSweepSlices;
    r.FillRect({left, strip.y, band / kSweepSlices, strip.height}, WithAlpha(st.accent, alpha));
  }
  r.PopClip();
}

}  // namespace crl::ui
