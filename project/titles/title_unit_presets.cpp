#include "project/titles/title_unit_presets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "project/titles/color_from_argb.h"

namespace rhv::project {

namespace {

constexpr double kPi = std::numbers::pi;

// The sweet colours of CandyPop and ConfettiToss.
constexpr uint32_t kPalette[6] = {0xFFFF6FA5, 0xFFFFC24B, 0xFF6FE3C4,
                                  0xFF8FB8FF, 0xFFC79BFF, 0xFFFF9A76};

crl::Color PaletteColor(size_t index) {
  return ColorFromArgb(kPalette[index % 6]);
}

double Fract(double value) {
  return value - std::floor(value);
}

void SetScale(TitleUnitTransform& transform, double scale) {
  transform.scaleX = scale;
  transform.scaleY = scale;
}

// The pseudo-random scatter of ConfettiToss: a fixed function of the unit's index, so the
// same unit lands in the same place on every frame and machine.
double ConfettiHash(size_t index, double salt) {
  return Fract(std::sin(12.9898 * static_cast<double>(index) + salt) * 43758.5453);
}

}  // namespace

crl::Color HsvColor(double hue, double saturation, double value) {
  const double h = std::isfinite(hue) ? Fract(hue) : 0;
  const double sector = std::floor(h * 6);
  const double f = h * 6 - sector;
  const double p = value * (1 - saturation);
  const double q = value * (1 - saturation * f);
  const double t = value * (1 - saturation * (1 - f));
  auto rgb = [](double r, double g, double b) {
    return crl::Color{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f};
  };
  // Fract can round up to exactly 1 for tiny negative hues, which is sector 6, that is 0.
  switch (static_cast<int>(sector) % 6) {
    case 0:
      return rgb(value, t, p);
    case 1:
      return rgb(q, value, p);
    case 2:
      return rgb(p, value, t);
    case 3:
      return rgb(p, q, value);
    case 4:
      return rgb(t, p, value);
    default:
      return rgb(value, p, q);
  }
}

TitleUnitTransform PresetUnitTransform(TitleAnimationType preset, double x, size_t index) {
  const double e = 1 - x;
  const double f = 1 - e * e * e;
  const double sign = index % 2 == 1 ? -1.0 : 1.0;
  const double fadeIn = std::min(3.5 * x, 1.0);
  TitleUnitTransform u;
  u.opacity = fadeIn;
  switch (preset) {
    case TitleAnimationType::RevealByUnit:
      u.opacity = x;
      break;
    case TitleAnimationType::WordPop:
      SetScale(u, 0.3 + 0.7 * EaseTitleProgress(TitleEase::OutBack, x));
      break;
    case TitleAnimationType::WordWave:
      u.offsetY = 0.022 * e * std::sin(3 * kPi * x) + 0.085 * e;
      SetScale(u, 0.86 + 0.14 * f);
      break;
    case TitleAnimationType::WordTumble:
      u.rotation = 150 * sign * e;
      u.offsetY = -0.09 * e;
      SetScale(u, 0.45 + 0.55 * f);
      break;
    case TitleAnimationType::SkewSlide:
      u.offsetX = -0.14 * sign * e;
      u.skewX = 34 * sign * e;
      SetScale(u, 0.92 + 0.08 * f);
      break;
    case TitleAnimationType::ShearSnap: {
      // Snaps back in four steps instead of easing.
      const double s = 1 - 0.25 * std::floor(4 * x);
      u.skewX = 30 * sign * s;
      u.skewY = -8 * sign * s;
      u.scaleX = 1 + 0.1 * s;
      u.scaleY = 1 - 0.06 * s;
      break;
    }
    case TitleAnimationType::JellyMorph: {
      const double w = std::sin(3.5 * kPi * x);
      const double m = 0.62 + 0.38 * f;
      u.scaleX = (1 + 0.34 * w * e) * m;
      u.scaleY = (1 - 0.28 * w * e) * m;
      break;
    }
    case TitleAnimationType::CuteHop: {
      u.offsetY = -0.075 * e * std::abs(std::sin(2 * kPi * x));
      const double a = 0.16 * e * std::cos(2 * kPi * x);
      u.scaleX = 1 + a;
      u.scaleY = 1 - a;
      break;
    }
    case TitleAnimationType::Heartbeat:
      SetScale(u, 0.8 + 0.2 * f + 0.16 * e * std::sin(4 * kPi * x));
      break;
    case TitleAnimationType::RainbowMorph: {
      u.colorMix = e;
      u.color = HsvColor(0.11 * static_cast<double>(index) + 0.55 * x, 0.62, 1);
      const double a = std::sin(2 * kPi * x);
      const double l = 0.7 + 0.3 * f;
      u.scaleX = (1 + 0.18 * a * e) * l;
      u.scaleY = (1 - 0.12 * a * e) * l;
      break;
    }
    case TitleAnimationType::CandyPop:
      u.colorMix = e;
      u.color = PaletteColor(index);
      u.rotation = 9 * sign * e;
      SetScale(u, 0.24 + 0.76 * EaseTitleProgress(TitleEase::OutBack, x));
      break;
    case TitleAnimationType::ConfettiToss: {
      const double angle = 2 * kPi * ConfettiHash(index, 78.233);
      const double radius = 0.16 + 0.14 * ConfettiHash(index, 156.466);
      u.offsetX = std::cos(angle) * radius * e;
      u.offsetY = std::sin(angle) * radius * e;
      u.rotation = (ConfettiHash(index, 234.699) - 0.5) * 480 * e;
      u.colorMix = e;
      SetScale(u, 0.35 + 0.65 * f);
      // (5i + 2) mod 6, formed from i mod 6 so that it cannot wrap.
      u.color = PaletteColor(5 * (index % 6) + 2);
      break;
    }
    case TitleAnimationType::NeonPulse: {
      const double level = std::sin(9 * kPi * x) > 0 ? 1 : 0.34;
      u.opacity = (1 - (1 - level) * e) * fadeIn;
      u.colorMix = e;
      u.color = HsvColor(0.52 + 0.1 * std::sin(2 * kPi * x), 0.55, 1);
      SetScale(u, 0.94 + 0.06 * f);
      break;
    }
    default:
      break;
  }
  return u;
}

}  // namespace rhv::project
