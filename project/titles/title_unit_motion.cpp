#include "project/titles/title_unit_motion.h"

#include <algorithm>

#include "project/titles/title_math.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_unit_presets.h"

namespace rhv::project {

namespace {

// EvaluateUnitTransforms once the text is known to hold unitCount units.
std::vector<TitleUnitTransform> TransformsForTimes(size_t unitCount, const TitleUnitTimes& times,
                                                   const TitleMotion& motion, int64_t t) {
  if (unitCount == 0 || unitCount != times.size()) {
    return {};
  }
  const bool stillBeforeTurn = motion.preState == TitlePreState::Neutral;
  const bool anyInPlay = std::any_of(times.begin(), times.end(), [&](const auto& time) {
    return t < time.second && (t >= time.first || !stillBeforeTurn);
  });
  if (!anyInPlay) {
    return {};
  }
  std::vector<TitleUnitTransform> transforms(unitCount);
  for (size_t i = 0; i < unitCount; ++i) {
    const auto [start, end] = times[i];
    if (t < start && stillBeforeTurn) {
      continue;
    }
    double x;
    if (t <= start) {
      x = 0;
    } else if (t >= end) {
      x = 1;
    } else {
      x = title_detail::TickDistance(start, t) / title_detail::TickDistance(start, end);
    }
    const double y = EaseTitleProgress(motion.ease, x);
    transforms[i] = motion.preset != TitleAnimationType::Still
                        ? PresetUnitTransform(motion.preset, y, i)
                        : MotionUnitTransform(motion, y);
  }
  return transforms;
}

}  // namespace

std::vector<TitleUnitTransform> EvaluateUnitTransforms(std::u16string_view text, TitleUnit unit,
                                                       const TitleUnitTimes& times,
                                                       const TitleMotion& motion, int64_t t) {
  if (text.empty() || times.empty() ||
      (motion.preset == TitleAnimationType::Still && !TitleMotionIsActive(motion))) {
    return {};
  }
  return TransformsForTimes(SplitTitleUnits(text, unit).size(), times, motion, t);
}

std::vector<TitleUnitTransform> EvaluateTitleUnitMotion(std::u16string_view text,
                                                        const TitleAnimation& animation, int64_t t,
                                                        int64_t clipLength) {
  if (text.empty() || !animation.MovesUnits()) {
    return {};
  }
  TitleMotion motion = animation.motion;
  motion.preset = animation.preset;
  const auto [begin, end] = TitleAnimationRange(animation, clipLength);
  const size_t unitCount = SplitTitleUnits(text, animation.unit).size();
  const TitleUnitTimes times = animation.timing == TitleTiming::Marks && !animation.marks.empty()
                                   ? MarkUnitTimes(unitCount, motion, animation.marks, begin, end)
                                   : StaggerUnitTimes(unitCount, motion, begin, end);
  return TransformsForTimes(unitCount, times, motion, t);
}

}  // namespace rhv::project
