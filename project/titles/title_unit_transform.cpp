#include "project/titles/title_unit_transform.h"

#include "project/titles/title_math.h"

namespace rhv::project {

double EaseTitleProgress(TitleEase ease, double x) {
  switch (ease) {
    case TitleEase::OutCubic: {
      const double k = 1 - x;
      return 1 - k * k * k;
    }
    case TitleEase::OutBack: {
      const double k = x - 1;
      return 1 + 2.70158 * (k * k * k) + 1.70158 * (k * k);
    }
    case TitleEase::InOutCubic: {
      if (x < 0.5) {
        return 4 * x * x * x;
      }
      const double k = 2 - 2 * x;
      return 1 - k * k * k / 2;
    }
    case TitleEase::Linear:
    default:
      return x;
  }
}

TitleUnitTransform MotionUnitTransform(const TitleMotion& motion, double x) {
  const double k = 1 - x;
  TitleUnitTransform transform;
  transform.offsetX = motion.offsetX * k;
  transform.offsetY = motion.offsetY * k;
  transform.rotation = motion.rotation * k;
  transform.skewX = motion.skewX * k;
  transform.skewY = motion.skewY * k;
  transform.colorMix = motion.colorMix * k;
  transform.scaleX = 1 + (motion.scaleX - 1) * k;
  transform.scaleY = 1 + (motion.scaleY - 1) * k;
  transform.opacity = 1 + (motion.opacity - 1) * k;
  if (transform.colorMix > 0) {
    transform.color = motion.color;
  }
  return transform;
}

void ComposeUnitTransform(TitleUnitTransform& base, const TitleUnitTransform& top) {
  base.offsetX += top.offsetX;
  base.offsetY += top.offsetY;
  base.rotation += top.rotation;
  base.skewX += top.skewX;
  base.skewY += top.skewY;
  base.scaleX *= top.scaleX;
  base.scaleY *= top.scaleY;
  base.opacity *= top.opacity;

  const double below = title_detail::ClampToUnit(base.colorMix);
  const double above = title_detail::ClampToUnit(top.colorMix);
  if (above <= 0) {
    return;
  }
  const double mix = 1 - (1 - below) * (1 - above);
  if (mix <= 0) {
    return;
  }
  const double topWeight = above / mix;
  const double baseWeight = (1 - above) * below / mix;
  auto blend = [&](float a, float b) {
    return static_cast<float>(static_cast<double>(b) * topWeight +
                              static_cast<double>(a) * baseWeight);
  };
  base.color = crl::Color{blend(base.color.r, top.color.r), blend(base.color.g, top.color.g),
                          blend(base.color.b, top.color.b), blend(base.color.a, top.color.a)};
  base.colorMix = mix;
}

}  // namespace rhv::project
