#include "platform/curves/easing.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace crl::platform {
namespace {

// Like std::clamp, but NaN gives the lower bound: every curve then answers a finite value for
// a NaN time or parameter instead of spreading NaN through an animation.
double ClampOrLow(double value, double low, double high) {
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

double ClampUnit(double value) {
  return ClampOrLow(value, 0.0, 1.0);
}

struct EasingNames {
  Easing easing;
  std::string_view file;
  std::u16string_view display;
};

// In the order ParseEasing tries them.
constexpr EasingNames kEasingNames[] = {
    {Easing::Linear, "linear", u"Linear"},
    {Easing::Smooth, "smooth", u"Smooth"},
    {Easing::EaseOut, "ease-out", u"Ease Out"},
    {Easing::EaseIn, "ease-in", u"Ease In"},
    {Easing::Anticipate, "anticipate", u"Anticipate"},
    {Easing::Overshoot, "overshoot", u"Overshoot"},
};

const EasingNames& NamesOf(Easing easing) {
  for (const auto& names : kEasingNames) {
    if (names.easing == easing) return names;
  }
  return kEasingNames[1];  // unknown numbers are Smooth
}

bool IsDash(char c) {
  return c == '-' || c == '_';
}

bool SameEasingName(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != name[i] && !(IsDash(text[i]) && IsDash(name[i]))) return false;
  }
  return true;
}

// The polynomial coefficients of one coordinate of the curve, for s in [0, 1].
struct BezierAxis {
  double a;
  double b;
  double c;

  static BezierAxis Through(double p1, double p2) {
    const double c = 3.0 * p1;
    const double b = 3.0 * (p2 - p1) - c;
    return BezierAxis{1.0 - c - b, b, c};
  }
  double At(double s) const { return ((a * s + b) * s + c) * s; }
  double SlopeAt(double s) const { return (3.0 * a * s + 2.0 * b) * s + c; }
};

BezierAxis XAxis(const CubicBezierEasing& curve) {
  return BezierAxis::Through(ClampUnit(curve.x1), ClampUnit(curve.x2));
}

BezierAxis YAxis(const CubicBezierEasing& curve) {
  return BezierAxis::Through(curve.y1, curve.y2);
}

constexpr double kTwoPi = 6.283185307179586;

enum class Regime { Under, Critical, Over };

// A spring's motion for one start: x(t) = to + displacement, with the constants of its regime.
struct SpringMotion {
  double omega;
  double zeta;
  Regime regime;
  double x0;
  double u;
  double omegaD = 0;  // under-damped: the damped frequency
  double k = 0;       // over-damped: the two rates r1 < r2 < 0 and their weights
  double r1 = 0;
  double r2 = 0;
  double c1 = 0;
  double c2 = 0;
};

SpringMotion MotionOf(const Spring& spring, double from, double to, double velocity) {
  // The bounds are the single-precision values, as the settings that hold them store floats.
  const double response = ClampOrLow(spring.response, static_cast<double>(0.02f), 10.0);
  const double zeta = ClampOrLow(spring.dampingRatio, static_cast<double>(0.1f), 5.0);
  SpringMotion m{kTwoPi / response, zeta, Regime::Critical, from - to, velocity};
  if (zeta < 0.9999) {
    m.regime = Regime::Under;
    m.omegaD = m.omega * std::sqrt(1.0 - zeta * zeta);
  } else if (zeta > 1.0001) {
    m.regime = Regime::Over;
    m.k = m.omega * std::sqrt(zeta * zeta - 1.0);
    m.r1 = -zeta * m.omega - m.k;
    m.r2 = -zeta * m.omega + m.k;
    m.c2 = (m.u - m.r1 * m.x0) / (m.r2 - m.r1);
    m.c1 = m.x0 - m.c2;
  }
  return m;
}

double Displacement(const SpringMotion& m, double t) {
  switch (m.regime) {
    case Regime::Under: {
      const double zw = m.zeta * m.omega;
      const double b = (zw * m.x0 + m.u) / m.omegaD;
      // Once the decay has run out the phase may have overflowed; cos(inf) is no answer.
      const double decay = std::exp(-zw * t);
      if (decay == 0.0) return 0.0;
      return decay * (m.x0 * std::cos(m.omegaD * t) + b * std::sin(m.omegaD * t));
    }
    case Regime::Critical: {
      // Likewise the linear term may have overflowed; 0 * inf is no answer either.
      const double decay = std::exp(-m.omega * t);
      return decay == 0.0 ? 0.0 : decay * (m.x0 + (m.omega * m.x0 + m.u) * t);
    }
    case Regime::Over:
      return m.c1 * std::exp(m.r1 * t) + m.c2 * std::exp(m.r2 * t);
  }
  return 0;
}

double DisplacementRate(const SpringMotion& m, double t) {
  switch (m.regime) {
    case Regime::Under: {
      const double zw = m.zeta * m.omega;
      const double b = (zw * m.x0 + m.u) / m.omegaD;
      const double decay = std::exp(-zw * t);
      if (decay == 0.0) return 0.0;
      return decay * (std::cos(m.omegaD * t) * (b * m.omegaD - m.x0 * zw) -
                      std::sin(m.omegaD * t) * (m.x0 * m.omegaD + b * zw));
    }
    case Regime::Critical: {
      const double k = m.omega * m.x0 + m.u;
      const double decay = std::exp(-m.omega * t);
      return decay == 0.0 ? 0.0 : decay * (k - (k * t + m.x0) * m.omega);
    }
    case Regime::Over:
      return m.c1 * m.r1 * std::exp(m.r1 * t) + m.c2 * m.r2 * std::exp(m.r2 * t);
  }
  return 0;
}

}  // namespace

double ApplyEasing(double progress, Easing easing) {
  const double p = ClampUnit(progress);
  // The ends are exact for every curve: the rounded constants would otherwise leave Overshoot
  // 2e-16 off at the start and Anticipate 2e-16 short at the end.
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  switch (easing) {
    case Easing::Linear:
      return p;
    case Easing::EaseOut: {
      const double r = 1.0 - p;
      return 1.0 - r * r * r;
    }
    case Easing::EaseIn:
      return p * p * p;
    case Easing::Anticipate:
      return p * p * (2.70158 * p - 1.70158);
    case Easing::Overshoot: {
      const double q = p - 1.0;
      return 1.0 + q * q * (2.70158 * q + 1.70158);
    }
    default:
      return p * p * (3.0 - 2.0 * p);
  }
}

double EasingSlope(double progress, Easing easing) {
  if (!(progress > 0.0 && progress < 1.0)) return 0.0;
  const double p = progress;
  switch (easing) {
    case Easing::Linear:
      return 1.0;
    case Easing::EaseOut:
      return 3.0 * (1.0 - p) * (1.0 - p);
    case Easing::EaseIn:
      return 3.0 * p * p;
    case Easing::Anticipate:
      return 8.10474 * p * p - 3.40316 * p;
    case Easing::Overshoot: {
      const double q = p - 1.0;
      return 8.10474 * q * q + 3.40316 * q;
    }
    default:
      return 6.0 * p * (1.0 - p);
  }
}

Easing ParseEasing(std::optional<std::string_view> text, bool* found) {
  if (found) *found = false;
  if (!text) return Easing::Smooth;
  for (const auto& names : kEasingNames) {
    if (SameEasingName(*text, names.file)) {
      if (found) *found = true;
      return names.easing;
    }
  }
  return Easing::Smooth;
}

std::string_view EasingName(Easing easing) {
  return NamesOf(easing).file;
}

std::u16string_view EasingDisplayName(Easing easing) {
  return NamesOf(easing).display;
}

double CubicBezierEasing::Evaluate(double progress) const {
  if (!(progress > 0.0)) return 0.0;
  if (progress >= 1.0) return 1.0;
  const BezierAxis x = XAxis(*this);
  const BezierAxis y = YAxis(*this);
  return y.At(SolveCubicBezierX(x.a, x.b, x.c, progress));
}

double CubicBezierEasing::Slope(double progress) const {
  if (!(progress > 0.0 && progress < 1.0)) return 0.0;
  const BezierAxis x = XAxis(*this);
  const BezierAxis y = YAxis(*this);
  const double s = SolveCubicBezierX(x.a, x.b, x.c, progress);
  const double dx = x.SlopeAt(s);
  const double dy = y.SlopeAt(s);
  if (std::fabs(dx) < 1e-6) return dy >= 0.0 ? 1e6 : -1e6;
  return dy / dx;
}

double SolveCubicBezierX(double ax, double bx, double cx, double x) {
  // Starting inside [0, 1] keeps the answer there for any x, NaN included.
  const double start = ClampUnit(x);
  double s = start;
  for (int step = 0; step < 8; ++step) {
    const double f = ((ax * s + bx) * s + cx) * s - x;
    if (std::fabs(f) < 1e-7) return s;
    const double d = (3.0 * ax * s + 2.0 * bx) * s + cx;
    if (std::fabs(d) < 1e-6) break;
    s = ClampUnit(s - f / d);
  }
  // Bisection restarts from the original guess, not from where Newton's method wandered.
  double lo = 0.0;
  double hi = 1.0;
  s = start;
  for (int step = 0; step < 32; ++step) {
    const double v = ((ax * s + bx) * s + cx) * s;
    if (std::fabs(v - x) < 1e-7) break;
    if (v < x) {
      lo = s;
    } else {
      hi = s;
    }
    s = (lo + hi) * 0.5;
  }
  return s;
}

double SpringValue(const Spring& spring, double time, double from, double to, double velocity) {
  if (!(time > 0.0)) return from;  // NaN counts as the start
  if (from - to == 0.0 && velocity == 0.0) return to;
  if (std::isinf(time)) return to;  // the oscillating terms have no limit, their envelope does
  return to + Displacement(MotionOf(spring, from, to, velocity), time);
}

double SpringVelocity(const Spring& spring, double time, double from, double to, double velocity) {
  if (!(time > 0.0)) return velocity;
  if (from - to == 0.0 && velocity == 0.0) return 0.0;
  if (std::isinf(time)) return 0.0;
  return DisplacementRate(MotionOf(spring, from, to, velocity), time);
}

double SpringSettleTime(const Spring& spring, double from, double to, double velocity,
                        double tolerance) {
  const double margin = (tolerance > 0.0 ? tolerance : 1e-6) * 0.95;
  const SpringMotion m = MotionOf(spring, from, to, velocity);
  if (m.x0 == 0.0 && m.u == 0.0) return 0.0;

  // The motion stays inside (amplitude + linear * t) * e^(-rate * t).
  double amplitude = 0;
  double rate = 0;
  double linear = 0;
  switch (m.regime) {
    case Regime::Under: {
      const double b = (m.zeta * m.omega * m.x0 + m.u) / m.omegaD;
      amplitude = std::sqrt(m.x0 * m.x0 + b * b);
      rate = m.zeta * m.omega;
      break;
    }
    case Regime::Critical:
      amplitude = std::fabs(m.x0);
      rate = m.omega;
      linear = std::fabs(m.omega * m.x0 + m.u);
      break;
    case Regime::Over:
      amplitude = std::fabs(m.x0 - m.c2) + std::fabs(m.c2);
      rate = -m.r2;
      break;
  }
  if (amplitude <= margin && linear == 0.0) return 0.0;

  double t = std::log(std::max(margin, amplitude) / margin) / rate;
  if (linear > 0.0) {
    if (amplitude <= margin) {
      // Starting at or inside the margin with some speed (say, kicked at the target), the
      // envelope first grows. The fixed-point step below would fall to 0 from t = 0, so start
      // at the envelope's peak instead; if even the peak stays inside, it is settled already.
      t = std::max(0.0, 1.0 / rate - amplitude / linear);
      if ((amplitude + linear * t) * std::exp(-rate * t) <= margin) return 0.0;
    }
    for (int step = 0; step < 24; ++step) {
      const double next = std::log((linear * t + amplitude) / margin) / rate;
      if (next <= 0.0) return 0.0;
      const bool converged = std::fabs(next - t) < 1e-6;
      t = next;
      if (converged) break;
    }
  }
  return ClampOrLow(t, 0.0, 10.0);
}

}  // namespace crl::platform
