#include "project/captions/effect_param_equality.h"

#include <cstddef>
#include <vector>

namespace rhv::project {
namespace {

bool ColorStopsEqual(const GradientColorStop& a, const GradientColorStop& b) {
  return a.id == b.id && a.offset == b.offset && a.red == b.red && a.green == b.green &&
         a.blue == b.blue && a.midpoint == b.midpoint && a.interpolation == b.interpolation;
}

bool OpacityStopsEqual(const GradientOpacityStop& a, const GradientOpacityStop& b) {
  return a.id == b.id && a.offset == b.offset && a.alpha == b.alpha && a.midpoint == b.midpoint &&
         a.interpolation == b.interpolation;
}

template <typename Stop, typename Equal>
bool StopListsEqual(const std::vector<Stop>& a, const std::vector<Stop>& b, Equal equal) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!equal(a[i], b[i])) return false;
  }
  return true;
}

bool EmptyProgram(const TitleAnimation& animation) {
  return animation.program == nullptr || animation.program->empty();
}

}  // namespace

bool GradientsEqual(const Gradient& a, const Gradient& b) {
  return a.shape == b.shape && a.repeat == b.repeat && a.space == b.space &&
         a.reverse == b.reverse && a.dither == b.dither && a.angle == b.angle &&
         a.centerX == b.centerX && a.centerY == b.centerY && a.scale == b.scale &&
         a.aspect == b.aspect && StopListsEqual(a.colorStops, b.colorStops, ColorStopsEqual) &&
         StopListsEqual(a.opacityStops, b.opacityStops, OpacityStopsEqual);
}

bool EffectParamAnimationsEqual(const std::shared_ptr<const TitleAnimation>& a,
                                const std::shared_ptr<const TitleAnimation>& b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const bool aHasProgram = a->program != nullptr;
  const bool bHasProgram = b->program != nullptr;
  if (aHasProgram == bHasProgram) return *a == *b;
  if (!EmptyProgram(*a) || !EmptyProgram(*b)) return false;
  // One side holds an empty program and the other none: compare the rest with the empty one
  // taken away.
  TitleAnimation withoutProgram = aHasProgram ? *a : *b;
  withoutProgram.program.reset();
  return withoutProgram == (aHasProgram ? *b : *a);
}

bool EffectParamsEqual(const EffectParam& a, const EffectParam& b) {
  return a.name == b.name && a.kind == b.kind && a.value == b.value && a.minimum == b.minimum &&
         a.maximum == b.maximum && a.defaultValue == b.defaultValue &&
         a.appliesToChoiceMask == b.appliesToChoiceMask && a.gating == b.gating &&
         a.step == b.step && a.percent == b.percent && a.degrees == b.degrees &&
         a.toggle == b.toggle && a.unit == b.unit && a.logarithmic == b.logarithmic &&
         a.hue == b.hue && a.options == b.options && GradientsEqual(a.gradient, b.gradient) &&
         a.reference == b.reference && a.referenceScope == b.referenceScope && a.text == b.text &&
         EffectParamAnimationsEqual(a.animation, b.animation);
}

}  // namespace rhv::project
