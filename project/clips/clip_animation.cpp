#include <numeric>

#include "platform/time/tick_math.h"
#include "project/clips/clip.h"
#include "platform/time/saturating_ticks.h"
#include "project/titles/title_timing.h"

namespace rhv::project {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

namespace {

void VisitGradient(Gradient& gradient, const std::function<void(Curve&)>& visit) {
  for (Curve* curve :
       {&gradient.angle, &gradient.centerX, &gradient.centerY, &gradient.scale, &gradient.aspect}) {
    visit(*curve);
  }
  for (GradientColorStop& stop : gradient.colorStops) {
    for (Curve* curve : {&stop.offset, &stop.red, &stop.green, &stop.blue, &stop.midpoint}) {
      visit(*curve);
    }
  }
  for (GradientOpacityStop& stop : gradient.opacityStops) {
    for (Curve* curve : {&stop.offset, &stop.alpha, &stop.midpoint})
      visit(*curve);
  }
}

void VisitParams(std::vector<EffectParam>& params, const std::function<void(Curve&)>& visit) {
  for (EffectParam& param : params) {
    // References, texts and animations hold no curve.
    if (param.kind == EffectParamKind::Reference || param.kind == EffectParamKind::Text ||
        param.kind == EffectParamKind::Animation) {
      continue;
    }
    visit(param.value);
    VisitGradient(param.gradient, visit);
  }
}

void VisitMask(Mask& mask, const std::function<void(Curve&)>& visit) {
  for (Curve* curve : {&mask.feather, &mask.expand, &mask.opacity, &mask.threshold}) {
    visit(*curve);
  }
  for (auto& [name, curve] : mask.optionCurves)
    visit(curve);
  for (MaskContour& contour : mask.contours) {
    for (Curve* curve : {&contour.x, &contour.y, &contour.width, &contour.height, &contour.rotation,
                         &contour.brushSize, &contour.opacity, &contour.blur}) {
      visit(*curve);
    }
    for (auto& [name, curve] : contour.optionCurves)
      visit(curve);
    for (MaskPoint& point : contour.points) {
      for (Curve* curve : {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY}) {
        visit(*curve);
      }
    }
  }
}

// The first with the id; a linear search, as lists of effects and masks are short.
template <typename Items>
auto FindById(Items& items, std::uint64_t id) -> decltype(&items.front()) {
  for (auto& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

void Clip::VisitCurves(const std::function<void(Curve&)>& visit) {
  for (Curve* curve : {&motion.positionX, &motion.positionY, &motion.scale, &motion.scaleWidth,
                       &motion.rotation, &motion.anchorX, &motion.anchorY}) {
    visit(*curve);
  }
  UvTransform& uv = motion.uv;
  for (Curve* curve : {&uv.offsetU, &uv.offsetV, &uv.velocityU, &uv.velocityV, &uv.tileU, &uv.tileV,
                       &uv.rotation}) {
    visit(*curve);
  }
  visit(opacity.opacity);
  for (Curve* curve : {&crop.left, &crop.top, &crop.right, &crop.bottom})
    visit(*curve);
  visit(audio.gainDb);
  visit(audio.pan);
  for (Mask& mask : masks)
    VisitMask(mask, visit);
  for (Effect& effect : effects)
    VisitParams(effect.params, visit);
  VisitParams(backdrop.params, visit);
  VisitParams(particle.params, visit);
}

void Clip::RetimeAnimation(std::int64_t previousLength) {
  const std::int64_t current = timelineDuration;
  if (previousLength <= 0 || current <= 0 || previousLength == current) return;
  // Reduced first, so keys keep their relative places with the smallest factors.
  const std::int64_t divisor = std::gcd(current, previousLength);
  const std::int64_t numerator = current / divisor;
  const std::int64_t denominator = previousLength / divisor;
  VisitCurves([&](Curve& curve) { curve.RetimeKeys(numerator, denominator); });
  motion.RetimeSpatialKeys(numerator, denominator);
  TitleAnimation& animation = title.animation;
  if (kind == ClipKind::Title && animation.enabled) {
    const auto map = [&](std::int64_t value) {
      return crl::MulDiv128(value, numerator, denominator);
    };
    animation.begin = map(animation.begin);
    animation.end = map(animation.end);
    animation.entranceDuration = map(animation.entranceDuration);
    for (std::int64_t& mark : animation.marks)
      mark = map(mark);
  }
}

void Clip::ShiftAnimation(std::int64_t offset, std::optional<std::int64_t> clipLength) {
  if (offset != 0) {
    VisitCurves([offset](Curve& curve) { curve.ShiftKeys(offset); });
    motion.ShiftSpatialKeys(offset);
  }
  TitleAnimation& animation = title.animation;
  if (kind == ClipKind::Title && animation.enabled) {
    // The span is written out, so it no longer follows the clip's length.
    const auto [spanBegin, spanEnd] =
        TitleAnimationRange(animation, clipLength.value_or(timelineDuration));
    animation.begin = SaturatingAdd(spanBegin, offset);
    animation.end = SaturatingAdd(spanEnd, offset);
    animation.entranceDuration = SaturatingSub(spanEnd, spanBegin);
    for (std::int64_t& mark : animation.marks)
      mark = SaturatingAdd(mark, offset);
  }
}

Effect* Clip::FindEffect(std::uint64_t effectId) {
  return FindById(effects, effectId);
}

const Effect* Clip::FindEffect(std::uint64_t effectId) const {
  return FindById(effects, effectId);
}

Mask* Clip::FindMask(std::uint64_t maskId) {
  return FindById(masks, maskId);
}

const Mask* Clip::FindMask(std::uint64_t maskId) const {
  return FindById(masks, maskId);
}

}  // namespace rhv::project
