#include "project/titles/title_box_animation.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/time/rational.h"
#include "project/titles/title_math.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_timing.h"
#include "project/titles/title_unit_transform.h"

namespace rhv::project {

namespace {

// The bounce-out curve (k = 7.5625): falls onto 1 with three shrinking rebounds.
double BounceOut(double p) {
  constexpr double k = 7.5625;
  if (p < 0.36363636363636365) {
    return k * p * p;
  }
  if (p < 0.7272727272727273) {
    const double d = p - 0.5454545454545454;
    return k * d * d + 0.75;
  }
  if (p < 0.9090909090909091) {
    const double d = p - 0.8181818181818182;
    return k * d * d + 0.9375;
  }
  const double d = p - 0.9545454545454546;
  return k * d * d + 0.984375;
}

// The average number of characters in the word units of the text, at least 1.
double AverageWordLength(std::u16string_view text) {
  const size_t words = SplitTitleUnits(text, TitleUnit::Word).size();
  if (words == 0) {
    return 1;
  }
  const size_t characters = SplitTitleUnits(text, TitleUnit::Character).size();
  return std::max(1.0, static_cast<double>(characters) / static_cast<double>(words));
}

// The share of a full pass that one step of the cadence covers, or none for smooth travel.
std::optional<double> MarqueeStep(std::u16string_view text, MarqueeCadence cadence, double extent,
                                  double advance) {
  const bool usableAdvance = extent > 0 && std::isfinite(advance) && advance > 0;
  switch (cadence) {
    case MarqueeCadence::Character:
      if (usableAdvance) {
        return advance / extent;
      }
      return std::nullopt;
    case MarqueeCadence::Word:
      if (usableAdvance) {
        return AverageWordLength(text) * advance / extent;
      }
      return std::nullopt;
    case MarqueeCadence::Sentence:
      return std::nullopt;
    case MarqueeCadence::Pixel:
    default:
      if (extent > 1) {
        return 1 / extent;
      }
      return std::nullopt;
  }
}

}  // namespace

TitleBoxTransform EvaluateBoxAnimation(const TitleAnimation& animation, int64_t t,
                                       int64_t clipLength) {
  if (!animation.enabled || !TitleAnimationIsBoxAnimation(animation.preset)) {
    return {};
  }
  if (TitleAnimationIsMarquee(animation.preset)) {
    return EvaluateMarquee(u"", animation, t, clipLength, 0, 0, 0.0);
  }
  const auto [begin, end] = TitleAnimationRange(animation, clipLength);
  if (t >= end) {
    return {};
  }
  const double p =
      t <= begin ? 0
                 : title_detail::TickDistance(begin, t) / title_detail::TickDistance(begin, end);
  if (p >= 1) {
    return {};
  }
  TitleBoxTransform box;
  switch (animation.preset) {
    case TitleAnimationType::Pop:
      box.scale = 0.55 + 0.45 * EaseTitleProgress(TitleEase::OutBack, p);
      box.opacity = std::min(4 * p, 1.0);
      break;
    case TitleAnimationType::Bounce: {
      const double bounce = BounceOut(p);
      box.scale = 0.92 + 0.08 * bounce;
      box.opacity = std::min(3 * p, 1.0);
      box.offsetY = 0.14 * (1 - bounce);
      break;
    }
    case TitleAnimationType::SlideUp: {
      const double s = EaseTitleProgress(TitleEase::OutCubic, p);
      box.opacity = s;
      box.offsetY = 0.14 * (1 - s);
      break;
    }
    default:
      break;
  }
  return box;
}

TitleBoxTransform EvaluateMarquee(std::u16string_view text, const TitleAnimation& animation,
                                  int64_t t, int64_t clipLength, int32_t horizontalExtent,
                                  int32_t verticalExtent, double advance) {
  TitleBoxTransform box;
  if (!animation.enabled || !TitleAnimationIsMarquee(animation.preset)) {
    return box;
  }
  const TitleMarquee& marquee = animation.marquee;
  box.rotation = std::isfinite(marquee.rotation) ? marquee.rotation : 0;
  const double speed = std::isfinite(marquee.speed) ? std::clamp(marquee.speed, 0.01, 4.0) : 0.2;
  const double pause =
      std::isfinite(marquee.pauseSeconds) ? std::clamp(marquee.pauseSeconds, 0.0, 60.0) : 0;

  // The title keeps travelling to the last tick of the span and never jumps back at its end.
  const auto [begin, end] = TitleAnimationRange(animation, clipLength);
  const int64_t clamped = std::clamp(t, begin, end - 1);
  const double seconds =
      title_detail::TickDistance(begin, clamped) / static_cast<double>(crl::kTicksPerSecond);
  const double pass = 1 / speed;
  const double cycle = pass + pause;
  double q = std::fmod(seconds, cycle);
  if (q < 0) {
    q += cycle;
  }
  double travel = q >= pass ? 1 : q / pass;

  const bool vertical =
      marquee.direction == MarqueeDirection::Up || marquee.direction == MarqueeDirection::Down;
  const double extent = vertical ? verticalExtent : horizontalExtent;
  const std::optional<double> step = MarqueeStep(text, marquee.cadence, extent, advance);
  if (step && travel < 1) {
    const double size = std::clamp(*step, 0.000001, 1.0);
    travel = std::floor(travel / size + 0.000000001) * size;
  }

  switch (marquee.direction) {
    case MarqueeDirection::Right:
      box.offsetX = travel;
      break;
    case MarqueeDirection::Up:
      box.offsetY = -travel;
      break;
    case MarqueeDirection::Down:
      box.offsetY = travel;
      break;
    case MarqueeDirection::Left:
    default:
      box.offsetX = -travel;
      break;
  }
  return box;
}

}  // namespace rhv::project
