#include "catalog/kinetic_moves/kinetic_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "platform/curves/easing.h"

namespace rhv::project {
namespace {

constexpr KineticMoveRow kMoveRows[] = {
    {KineticMove::PunchIn, "punch_in", u"Punch In",
     u"Scales up quickly at the start and holds there", 14, 0, 2, 22},
    {KineticMove::SlowZoomIn, "slow_zoom_in", u"Slow Zoom In",
     u"Pushes in gently across the whole clip", 12, 0, 0, 100},
    {KineticMove::SlowZoomOut, "slow_zoom_out", u"Slow Zoom Out",
     u"Pulls back gently across the whole clip", 12, 0, 0, 100},
    {KineticMove::Drift, "drift", u"Drift",
     u"Travels slowly in one direction, the still-photo move", 14, 0, 0, 100},
    {KineticMove::SlideIn, "slide_in", u"Slide In", u"Enters from one edge and settles into place",
     100, 180, 5, 28},
    {KineticMove::SlideOut, "slide_out", u"Slide Out", u"Leaves toward one edge at the end", 100, 0,
     3, 28},
    {KineticMove::Pop, "pop", u"Pop", u"Scales past its mark and settles back", 10, 0, 1, 30},
    {KineticMove::Float, "float", u"Float",
     u"Drifts and scales together, slowly, under other content", 8, 20, 1, 100},
};

constexpr KineticMove kMoves[] = {
    KineticMove::PunchIn, KineticMove::SlowZoomIn, KineticMove::SlowZoomOut, KineticMove::Drift,
    KineticMove::SlideIn, KineticMove::SlideOut,   KineticMove::Pop,         KineticMove::Float,
};

constexpr std::int32_t kLinear = static_cast<std::int32_t>(crl::platform::Easing::Linear);
constexpr std::int32_t kSmooth = static_cast<std::int32_t>(crl::platform::Easing::Smooth);
constexpr std::int32_t kOvershoot = static_cast<std::int32_t>(crl::platform::Easing::Overshoot);
constexpr double kRadiansPerDegree = 0.0174532925199433;

const KineticMoveRow* RowOf(KineticMove move) {
  const auto index = static_cast<std::uint32_t>(move);
  return index < std::size(kMoveRows) ? &kMoveRows[index] : nullptr;
}

// Rounds to the nearest tick; values past the tick range pin to its ends (and NaN to 0), so
// extreme durations from a file give extreme keys rather than undefined conversions.
std::int64_t RoundToTicks(double ticks) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63 as a double
  if (!(ticks == ticks)) return 0;
  if (ticks >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (ticks <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return std::llround(ticks);
}

std::int64_t AddTicks(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::int64_t SubtractTicks(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return difference;
}

double FiniteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

EffectParam* ParamNamed(std::vector<EffectParam>& params, std::u16string_view name) {
  for (EffectParam& param : params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

}  // namespace

std::span<const KineticMove> KineticMoves() {
  return kMoves;
}

std::span<const KineticMoveRow> KineticMoveRows() {
  return kMoveRows;
}

std::string_view KineticMoveId(KineticMove move) {
  const KineticMoveRow* row = RowOf(move);
  return row != nullptr ? row->id : std::string_view{};
}

std::u16string_view KineticMoveName(KineticMove move) {
  const KineticMoveRow* row = RowOf(move);
  return row != nullptr ? row->name : std::u16string_view{u"Kinetic Move"};
}

std::u16string_view KineticMoveDescription(KineticMove move) {
  const KineticMoveRow* row = RowOf(move);
  return row != nullptr ? row->description : std::u16string_view{};
}

bool ParseKineticMoveId(std::string_view id, KineticMove* move) {
  for (const KineticMoveRow& row : kMoveRows) {
    if (row.id.size() == id.size() && row.id == id) {
      if (move != nullptr) *move = row.move;
      return true;
    }
  }
  return false;
}

std::optional<KineticMove> FindKineticMoveByName(std::u16string_view name) {
  for (const KineticMoveRow& row : kMoveRows) {
    if (row.name == name) return row.move;
  }
  return std::nullopt;
}

KineticAnimationParams DefaultKineticAnimationParams(KineticMove move) {
  KineticAnimationParams params;
  if (const KineticMoveRow* row = RowOf(move)) {
    params.amount = row->amount;
    params.angle = row->angle;
    params.easing = row->easing;
    params.durationPercent = row->durationPercent;
  }
  return params;
}

bool KineticMoveEndsAtClipEnd(KineticMove move) {
  return move == KineticMove::SlowZoomOut || move == KineticMove::SlideOut;
}

void AnimateCurveEased(Curve* curve, std::int64_t start, std::int64_t length, double from,
                       double to, std::int32_t easing) {
  if (curve == nullptr) return;
  if (length <= 0) {
    curve->SetConstant(to);
    return;
  }
  const int count = easing == kLinear ? 2 : 7;
  const auto ease = static_cast<crl::platform::Easing>(easing);
  for (int i = 0; i < count; ++i) {
    const double f = static_cast<double>(i) / static_cast<double>(count - 1);
    const std::int64_t tick = AddTicks(start, RoundToTicks(static_cast<double>(length) * f));
    const double value = from + (to - from) * crl::platform::ApplyEasing(f, ease);
    curve->SetKeyValue(tick, value, Interpolation::Linear);
  }
}

std::vector<EffectParam> KineticMoveTransformParams(KineticMove move,
                                                    const KineticAnimationParams& params,
                                                    std::int64_t clipDuration, double frameWidth,
                                                    double frameHeight) {
  std::vector<EffectParam> transform = MakeEffect(ToEffectType(0), 0).params;
  EffectParam* positionX = ParamNamed(transform, u"Position X");
  EffectParam* positionY = ParamNamed(transform, u"Position Y");
  EffectParam* scale = ParamNamed(transform, u"Scale");
  if (positionX == nullptr || positionY == nullptr || scale == nullptr) return transform;

  // Non-finite settings from a script fall back to a still move rather than NaN keys.
  const double a = std::max(FiniteOr(params.amount, 0.0), 0.0);
  const double theta = FiniteOr(params.angle, 0.0) * kRadiansPerDegree;
  const double percent = std::clamp(FiniteOr(params.durationPercent, 100.0), 1.0, 100.0);
  const std::int64_t m = RoundToTicks(static_cast<double>(clipDuration) * percent * 0.01);
  const double dx = a * std::cos(theta) * 0.01 * frameWidth;
  const double dy = a * -std::sin(theta) * 0.01 * frameHeight;
  const std::int64_t d = clipDuration;
  const std::int32_t e = params.easing;
  Curve& x = positionX->value;
  Curve& y = positionY->value;
  Curve& s = scale->value;

  switch (move) {
    case KineticMove::PunchIn:
      AnimateCurveEased(&s, 0, m, 100.0, 100.0 + a, e);
      break;
    case KineticMove::SlowZoomIn:
      AnimateCurveEased(&s, 0, d, 100.0, 100.0 + a, e);
      break;
    case KineticMove::SlowZoomOut:
      AnimateCurveEased(&s, 0, d, 100.0 + a, 100.0, e);
      break;
    case KineticMove::Drift:
      s.SetConstant(100.0 + a);
      AnimateCurveEased(&x, 0, d, -dx / 2.0, dx / 2.0, e);
      AnimateCurveEased(&y, 0, d, -dy / 2.0, dy / 2.0, e);
      break;
    case KineticMove::SlideIn:
      AnimateCurveEased(&x, 0, m, dx, 0.0, e);
      AnimateCurveEased(&y, 0, m, dy, 0.0, e);
      break;
    case KineticMove::SlideOut: {
      const std::int64_t begin = SubtractTicks(d, m);
      AnimateCurveEased(&x, begin, m, 0.0, dx, e);
      AnimateCurveEased(&y, begin, m, 0.0, dy, e);
      break;
    }
    case KineticMove::Pop:
      AnimateCurveEased(&s, 0, m, 100.0, 100.0 + a, kOvershoot);
      break;
    case KineticMove::Float:
      s.SetConstant(100.0 + a);
      AnimateCurveEased(&x, 0, d, -dx / 2.0, dx / 2.0, kSmooth);
      AnimateCurveEased(&y, 0, d, -dy / 2.0, dy / 2.0, kSmooth);
      break;
  }
  return transform;
}

}  // namespace rhv::project
