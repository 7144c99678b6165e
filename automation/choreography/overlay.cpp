#include <algorithm>
#include <cmath>
#include <numbers>

#include "automation/choreography/player.h"
#include "automation/choreography/ticks.h"
#include "ui/core/element.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"

namespace crl::ui::choreo {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
constexpr float kPointerSize = 24;
constexpr std::string_view kPointerIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#ffffff" )"
    R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M4.037 4.688a.495.495 )"
    R"(0 0 1 .651-.651l16 6.5a.5.5 0 0 1-.063.947l-6.124 1.58a2 2 0 0 0-1.438 1.435l-1.579 6.126a.5.5 )"
    R"(0 0 1-.947.063z"/></svg>)";

Matrix3x2 Translation(double x, double y) {
  return Matrix3x2{1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
}
Matrix3x2 Rotation(double degrees) {
  const auto c = static_cast<float>(std::cos(degrees * kDegrees));
  const auto s = static_cast<float>(std::sin(degrees * kDegrees));
  return Matrix3x2{c, s, -s, c, 0, 0};
}
Matrix3x2 Scaling(double x, double y) {
  return Matrix3x2{static_cast<float>(x), 0, 0, static_cast<float>(y), 0, 0};
}
Matrix3x2 Then(const Matrix3x2& first, const Matrix3x2& second) {
  return Multiply(first, second);
}

float Clamp01(double value) {
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

Rect Inset(const Rect& rect, float by) {
  return Rect{rect.x + by, rect.y + by, rect.width - 2 * by, rect.height - 2 * by};
}

Rect RevealClip(const Rect& e, RevealEdge edge, float v) {
  switch (edge) {
    case RevealEdge::Left:
      return {e.x, e.y, v * e.width, e.height};
    case RevealEdge::Right:
      return {e.x + (1 - v) * e.width, e.y, v * e.width, e.height};
    case RevealEdge::Top:
      return {e.x, e.y, e.width, v * e.height};
    case RevealEdge::Bottom:
      return {e.x, e.y + (1 - v) * e.height, e.width, v * e.height};
    case RevealEdge::Center:
      return {e.x + (e.width - v * e.width) / 2, e.y + (e.height - v * e.height) / 2, v * e.width,
              v * e.height};
  }
  return e;
}

}  // namespace

Rect TransformedBounds(const Matrix3x2& transform, const Rect& rect) {
  const Point corners[4] = {
      transform.Apply({rect.x, rect.y}), transform.Apply({rect.Right(), rect.y}),
      transform.Apply({rect.x, rect.Bottom()}), transform.Apply({rect.Right(), rect.Bottom()})};
  float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (const Point& p : corners) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

std::pair<Matrix3x2, float> TransformAt(const PlanTarget& target, const Rect& reference,
                                        const PlayerHooks& hooks, std::int64_t tick) {
  const auto value = [&](Channel channel) { return target.Track(channel).ValueAt(tick); };
  double x = value(Channel::X);
  double y = value(Channel::Y);
  const double s = value(Channel::Scale);
  const double scaleX = value(Channel::ScaleX);
  const double scaleY = value(Channel::ScaleY);
  const double rotation = value(Channel::Rotation);
  const double skewX = value(Channel::SkewX);
  const double skewY = value(Channel::SkewY);
  const double vx = target.Track(Channel::X).VelocityAt(tick);
  const double vy = target.Track(Channel::Y).VelocityAt(tick);
  const double speed = std::sqrt(vx * vx + vy * vy);
  const double speedReference = target.speedReference > 0 ? target.speedReference : 1200;

  if (target.arc > 0) {
    const Segment* sx = target.Track(Channel::X).SegmentAt(tick);
    if (sx != nullptr && tick < sx->end && sx->end - sx->start >= 1) {
      const double dx = sx->to - sx->from;
      const Segment* sy = target.Track(Channel::Y).SegmentAt(tick);
      const double dy = sy != nullptr && sy->start == sx->start ? sy->to - sy->from : 0;
      const double length = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(dy) < std::fabs(dx) && length > 0) {
        const double h = sx->Progress(tick);
        y += -target.arc * length * 4 * h * (1 - h);
      }
    }
  }
  const double k = 1 + target.stretch * std::clamp(speed / speedReference, 0.0, 1.0);
  const double theta = speed > 0 ? std::atan2(vy, vx) / kDegrees : 0;
  const double lean = std::clamp(vx / speedReference, -1.0, 1.0) * target.lean;
  const double px = reference.x + value(Channel::AnchorX) * reference.width;
  const double py = reference.y + value(Channel::AnchorY) * reference.height;

  Matrix3x2 m = Translation(-px, -py);
  if (rotation != 0) m = Then(m, Rotation(rotation));
  if (s * scaleX != 1 || s * scaleY != 1) m = Then(m, Scaling(s * scaleX, s * scaleY));
  if (skewX != 0 || lean != 0 || skewY != 0) {
    m = Then(m, Matrix3x2{1, static_cast<float>(std::tan(skewY * kDegrees)),
                          static_cast<float>(std::tan((skewX + lean) * kDegrees)), 1, 0, 0});
  }
  if (k != 1) {
    m = Then(Then(Then(m, Rotation(-theta)), Scaling(k, 1 / k)), Rotation(theta));
  }
  m = Then(m, Translation(px + x, py + y));

  if (target.keepInView && target.viewMode == 1 && hooks.viewport && HasArea(reference)) {
    const Rect v = hooks.viewport();
    if (HasArea(v)) {
      const double j = std::clamp(std::fabs(s - 1) / 0.22, 0.0, 1.0);
      const auto inset = static_cast<float>(j * std::min(0.25 * std::min(v.width, v.height), 22.0));
      const Rect allowed = Inset(v, inset);
      Rect b = TransformedBounds(m, reference);
      if (HasArea(b)) {
        const double p = std::min({1.0, static_cast<double>(allowed.width) / b.width,
                                   static_cast<double>(allowed.height) / b.height});
        const double cx = b.x + b.width / 2;
        const double cy = b.y + b.height / 2;
        m = Then(m, Then(Then(Translation(-cx, -cy), Scaling(p, p)), Translation(cx, cy)));
        b = TransformedBounds(m, reference);
        const float nx =
            std::clamp(b.x, allowed.x, std::max(allowed.x, allowed.x + allowed.width - b.width));
        const float ny =
            std::clamp(b.y, allowed.y, std::max(allowed.y, allowed.y + allowed.height - b.height));
        m = Then(m, Translation(nx - b.x, ny - b.y));
      }
    }
  }
  return {m, static_cast<float>(speed)};
}

TargetSample Player::Sample(std::int32_t index, std::int64_t tick) const {
  if (index < 0 || static_cast<std::size_t>(index) >= plan_.targets.size()) return {};
  const PlanTarget& target = plan_.targets[static_cast<std::size_t>(index)];
  const Rect reference = ReferenceOf(target);
  TargetSample sample;
  const auto [transform, speed] = TransformAt(target, reference, hooks_, tick);
  sample.transform = transform;
  sample.speed = speed;
  sample.opacity = Clamp01(target.Track(Channel::Opacity).ValueAt(tick));
  sample.reveal = Clamp01(target.Track(Channel::Reveal).ValueAt(tick));
  sample.revealEdge = target.revealEdge;
  sample.glow = Clamp01(target.Track(Channel::Glow).ValueAt(tick));
  sample.shadow = Clamp01(target.Track(Channel::Shadow).ValueAt(tick));
  const auto delay = static_cast<std::int64_t>(
      std::round(target.trailDelay * static_cast<double>(kTicksPerSecond)));
  sample.trailTransform =
      delay < 1 ? transform
                : TransformAt(target, reference, hooks_, tick - delay < 1 ? 0 : tick - delay).first;
  return sample;
}

bool Player::MapPointToLifted(Point& point) const {
  if (!loaded_) return false;
  for (std::size_t i = plan_.targets.size(); i-- > 0;) {
    const PlanTarget& target = plan_.targets[i];
    if (target.kind != TargetKind::Element || !target.lifted) continue;
    const std::shared_ptr<Element> element = target.element.lock();
    if (!element || !HasArea(element->bounds)) continue;
    Matrix3x2 inverse;
    if (!Invert(Sample(static_cast<std::int32_t>(i), position_).transform, inverse)) continue;
    const Point local = inverse.Apply(point);
    if (RectContains(element->bounds, local)) {
      point = local;
      return true;
    }
  }
  return false;
}

void FillSoftShadow(Renderer& renderer, const Rect& rect, float radius, const Color& color,
                    float strength, float drop) {
  if (strength <= 0.001f) return;
  for (int n = 24; n >= 1; --n) {
    const float c = n * 0.5f;
    const float alpha =
        static_cast<float>(std::exp(-std::pow(c / 12.0, 2) / 0.405)) * strength * color.a;
    if (alpha <= 0.002f) continue;
    renderer.FillRoundedRect(
        Rect{rect.x - c, rect.y - c + 12 * drop, rect.width + 2 * c, rect.height + 2 * c},
        radius + c, WithAlpha(color, alpha));
  }
}

void Player::PaintOverlay(Renderer& renderer) const {
  if (!loaded_) return;
  const Style& style = CurrentStyle();
  const float radius = style.radiusMedium;
  const Rect viewport = Viewport();
  for (const PlanTarget& target : plan_.targets) {
    if (target.kind != TargetKind::Scrim) continue;
    const float a = Clamp01(target.Track(Channel::Opacity).ValueAt(position_));
    if (a > 0.002f && HasArea(viewport)) {
      renderer.FillRect(viewport, WithAlpha(style.modalScrim, style.modalScrim.a * a));
    }
  }
  for (std::size_t i = 0; i < plan_.targets.size(); ++i) {
    const PlanTarget& target = plan_.targets[i];
    if (target.kind != TargetKind::Element || !target.lifted) continue;
    const std::shared_ptr<Element> element = target.element.lock();
    if (!element || !HasArea(element->bounds)) continue;
    const Rect e = element->bounds;
    const TargetSample s = Sample(static_cast<std::int32_t>(i), position_);
    if (s.shadow > 0.002f || s.glow > 0.002f) {
      renderer.PushTransform(s.trailTransform);
      if (s.shadow > 0.002f)
        FillSoftShadow(renderer, e, radius, style.shadow, s.opacity * s.shadow, 0.35f);
      if (s.glow > 0.002f) FillSoftShadow(renderer, e, radius, style.accent, s.opacity * s.glow, 0);
      renderer.PopTransform();
    }
    element->lifted = false;
    renderer.PushTransform(s.transform);
    renderer.PushOpacity(s.opacity);
    renderer.FillRoundedRect(e, radius, style.surface);
    renderer.PushClip(Inset(e, 0.45f * radius));
    if (s.reveal < 0.999f) {
      renderer.PushClip(RevealClip(e, s.revealEdge, s.reveal));
      element->PaintElement(renderer);
      renderer.PopClip();
    } else {
      element->PaintElement(renderer);
    }
    renderer.PopClip();
    const Rect outline = Inset(e, 1);
    const float outlineAlpha =
        style.accent.a * s.opacity * std::clamp(0.55f + 0.45f * s.glow, 0.0f, 1.0f);
    if (outlineAlpha > 0.004f) {
      renderer.DrawRoundedRect(outline, radius, WithAlpha(style.accent, outlineAlpha), 2);
    }
    if (s.opacity > 0.01f) {
      renderer.DrawAnimatedFocusRing(outline, radius,
                                     WithAlpha(style.accent, style.accent.a * s.opacity * 0.85f),
                                     WithAlpha(style.accent, style.accent.a * s.opacity * 0.12f),
                                     static_cast<float>(TicksToSeconds(position_) * 0.35), 2);
    }
    renderer.PopOpacity();
    renderer.PopTransform();
    element->lifted = true;
  }
  for (const PlanTarget& target : plan_.targets) {
    if (target.kind != TargetKind::Pointer) continue;
    const float m = Clamp01(target.Track(Channel::Opacity).ValueAt(position_));
    if (m <= 0.002f) continue;
    const auto x = static_cast<float>(target.Track(Channel::X).ValueAt(position_));
    const auto y = static_cast<float>(target.Track(Channel::Y).ValueAt(position_));
    const float w = kPointerSize *
                    std::max(static_cast<float>(target.Track(Channel::Scale).ValueAt(position_) *
                                                target.Track(Channel::ScaleX).ValueAt(position_)),
                             0.1f);
    renderer.FillRoundedRect(Rect{x - 2, y + 2, w, w}, w / 2,
                             WithAlpha(style.shadow, style.shadow.a * 0.7f * m));
    renderer.DrawIcon(kPointerIcon, Rect{x, y, w, w}, WithAlpha(style.text, m));
  }
}

}  // namespace crl::ui::choreo
