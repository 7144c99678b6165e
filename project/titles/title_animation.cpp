#include "project/titles/title_animation.h"

#include <algorithm>
#include <utility>

namespace rhv::project {

TitleAnimation::TitleAnimation(const TitleAnimation& other)
    : enabled(other.enabled),
      preset(other.preset),
      unit(other.unit),
      entranceDuration(other.entranceDuration),
      begin(other.begin),
      end(other.end),
      timing(other.timing),
      marks(other.marks),
      motion(other.motion),
      marquee(other.marquee),
      program(other.program ? std::make_unique<TitleUnitProgram>(*other.program) : nullptr) {}

TitleAnimation& TitleAnimation::operator=(const TitleAnimation& other) {
  if (this != &other) {
    TitleAnimation copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool operator==(const TitleAnimation& a, const TitleAnimation& b) {
  const bool programsEqual =
      a.program && b.program ? *a.program == *b.program : !a.program && !b.program;
  return programsEqual && a.enabled == b.enabled && a.preset == b.preset && a.unit == b.unit &&
         a.entranceDuration == b.entranceDuration && a.begin == b.begin && a.end == b.end &&
         a.timing == b.timing && a.marks == b.marks && a.motion == b.motion &&
         a.marquee == b.marquee;
}

bool TitleAnimation::MovesUnits() const {
  if (!enabled) {
    return false;
  }
  return TitleAnimationIsPerUnit(preset) ||
         (preset == TitleAnimationType::Still && TitleMotionIsActive(motion));
}

bool TitleAnimation::HasActiveProgram() const {
  return enabled && program && TitleProgramHasEffect(*program);
}

bool TitleAnimationIsPerUnit(TitleAnimationType preset) {
  const auto value = static_cast<int32_t>(preset);
  return preset == TitleAnimationType::RevealByUnit ||
         (value >= static_cast<int32_t>(TitleAnimationType::WordPop) &&
          value <= static_cast<int32_t>(TitleAnimationType::NeonPulse));
}

bool TitleAnimationIsBoxAnimation(TitleAnimationType preset) {
  const auto value = static_cast<int32_t>(preset);
  return value >= static_cast<int32_t>(TitleAnimationType::Pop) &&
         value <= static_cast<int32_t>(TitleAnimationType::Marquee);
}

bool TitleAnimationIsMarquee(TitleAnimationType preset) {
  return preset == TitleAnimationType::Marquee;
}

bool TitleAnimationIsTypeOn(TitleAnimationType preset) {
  return preset == TitleAnimationType::TypeOn;
}

bool TitleMotionIsActive(const TitleMotion& motion) {
  // Written as "not equal to neutral" so that a NaN channel counts as moved.
  return !(motion.offsetX == 0) || !(motion.offsetY == 0) || !(motion.rotation == 0) ||
         !(motion.skewX == 0) || !(motion.skewY == 0) || !(motion.colorMix == 0) ||
         !(motion.scaleX == 1) || !(motion.scaleY == 1) || !(motion.opacity == 1);
}

bool TitleTreatmentIsNeutral(const TitleTreatment& treatment) {
  return !treatment.colorEnabled && treatment.opacity == 1 && treatment.scale == 1;
}

bool TitleUnitGroupIsActive(const TitleUnitGroup& group) {
  return !TitleTreatmentIsNeutral(group.treatment) || !group.segments.empty();
}

bool TitleProgramHasEffect(const TitleUnitProgram& groups) {
  return std::any_of(groups.begin(), groups.end(), TitleUnitGroupIsActive);
}

void ClearMarqueeTiming(TitleAnimationType newPreset, TitleAnimation& animation) {
  if (TitleAnimationIsMarquee(animation.preset) && !TitleAnimationIsMarquee(newPreset)) {
    animation.begin = 0;
    animation.end = 0;
    animation.entranceDuration = 0;
  }
}

}  // namespace rhv::project
