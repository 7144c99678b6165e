#include "catalog/aperture_moves/aperture_moves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "catalog/effects/make_effect.h"
#include "platform/curves/easing.h"
#include "platform/time/rational.h"

namespace rhv::project {
namespace {

constexpr EffectType kApertureEffectType{123};
constexpr std::int64_t kThreeQuarterSecond = crl::kTicksPerSecond * 3 / 4;
constexpr std::int64_t kHalfSecond = crl::kTicksPerSecond / 2;
constexpr std::int64_t kTwoFifthsSecond = crl::kTicksPerSecond * 2 / 5;

struct MoveRow {
  std::string_view id;
  std::u16string_view name;
  std::u16string_view description;
  int shape;
  double from;
  double to;
  bool tail;
  std::int64_t duration;
  double aspect;
  std::int32_t easing;
};

constexpr std::array<MoveRow, kApertureMoveCount> kMoves{{
    {"cinema_bars_in", u"Cinema Bars In", u"Closes the full frame to a widescreen letterbox.", 0,
     0.0, 100.0, false, kThreeQuarterSecond, 2.39, 2},
    {"cinema_bars_out", u"Cinema Bars Out", u"Opens a widescreen letterbox back to the full frame.",
     0, 100.0, 0.0, true, kThreeQuarterSecond, 2.39, 3},
    {"academy_frame_in", u"Academy Frame In", u"Closes the full frame to an academy pillarbox.", 1,
     0.0, 100.0, false, kThreeQuarterSecond, 1.375, 2},
    {"academy_frame_out", u"Academy Frame Out",
     u"Opens an academy pillarbox back to the full frame.", 1, 100.0, 0.0, true,
     kThreeQuarterSecond, 1.375, 3},
    {"slit_open_wide", u"Slit Open Wide",
     u"Opens the picture sideways out of a vertical center line.", 2, 0.0, 100.0, false,
     kHalfSecond, 2.39, 2},
    {"slit_open_tall", u"Slit Open Tall",
     u"Opens the picture up and down out of a horizontal center line.", 3, 0.0, 100.0, false,
     kHalfSecond, 2.39, 2},
    {"slit_close_wide", u"Slit Close Wide",
     u"Collapses the picture sideways into a vertical center line.", 2, 100.0, 0.0, true,
     kTwoFifthsSecond, 2.39, 3},
    {"slit_close_tall", u"Slit Close Tall",
     u"Collapses the picture into a horizontal center line, the way a tube set does when it is "
     u"switched off.",
     3, 100.0, 0.0, true, kTwoFifthsSecond, 2.39, 3},
}};

// What a value outside the table answers: a head move to 100 with no duration of its own.
constexpr MoveRow kUnknownMove{{}, u"Aperture Move", {}, 0, 0.0, 100.0, false, 0, 2.39, 2};

const MoveRow& RowOf(ApertureMove move) {
  const auto value = static_cast<std::int32_t>(move);
  if (value < 0 || static_cast<std::size_t>(value) >= kMoves.size()) return kUnknownMove;
  return kMoves[static_cast<std::size_t>(value)];
}

// The parameter of exactly that name: the retired-name aliases of the general lookup would
// let "Softness" stand for another parameter here.
EffectParam* FindExact(Effect& effect, std::u16string_view name) {
  for (EffectParam& param : effect.params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

// Not-a-number falls to the minimum, so a bad setting never reaches the document.
double ClampToLimits(const EffectParam& param, double value) {
  return value > param.minimum ? std::min(value, param.maximum) : param.minimum;
}

void SetConstant(Effect& effect, std::u16string_view name, double value) {
  if (EffectParam* param = FindExact(effect, name))
    param->value = Curve(ClampToLimits(*param, value));
}

}  // namespace

std::span<const ApertureMove> ApertureMoves() {
  static const std::array<ApertureMove, kApertureMoveCount> moves = [] {
    std::array<ApertureMove, kApertureMoveCount> list{};
    for (std::size_t i = 0; i < list.size(); ++i)
      list[i] = static_cast<ApertureMove>(static_cast<std::int32_t>(i));
    return list;
  }();
  return moves;
}

std::string_view ApertureMoveId(ApertureMove move) {
  return RowOf(move).id;
}

std::u16string_view ApertureMoveName(ApertureMove move) {
  return RowOf(move).name;
}

std::u16string_view ApertureMoveDescription(ApertureMove move) {
  return RowOf(move).description;
}

bool ParseApertureMoveId(std::string_view text, int* out) {
  if (text.empty()) return false;
  for (ApertureMove move : ApertureMoves()) {
    if (ApertureMoveId(move) == text) {
      if (out != nullptr) *out = static_cast<int>(move);
      return true;
    }
  }
  return false;
}

double ApertureMoveStartAmount(ApertureMove move) {
  return RowOf(move).from;
}

double ApertureMoveEndAmount(ApertureMove move) {
  return RowOf(move).to;
}

bool ApertureMoveEndsAtClipEnd(ApertureMove move) {
  return RowOf(move).tail;
}

ApertureMoveSettings DefaultApertureMoveSettings(ApertureMove move) {
  const MoveRow& row = RowOf(move);
  ApertureMoveSettings settings;
  settings.duration = row.duration;
  settings.aspect = row.aspect;
  settings.softness = 0.0;
  settings.center = 50.0;
  settings.easing = row.easing;
  settings.bars = false;
  return settings;
}

Effect MakeApertureMoveEffect(ApertureMove move, const ApertureMoveSettings& settings,
                              std::int64_t clipDuration, std::uint64_t effectId) {
  const MoveRow& row = RowOf(move);
  Effect effect = MakeEffect(kApertureEffectType, effectId);
  SetConstant(effect, u"Shape", row.shape);
  SetConstant(effect, u"Softness", settings.softness);
  SetConstant(effect, u"Bars", settings.bars ? 1.0 : 0.0);
  if (row.shape == 0 || row.shape == 1) {
    SetConstant(effect, u"Aspect", settings.aspect);
  } else {
    SetConstant(effect, u"Center", settings.center);
  }

  EffectParam* amount = FindExact(effect, u"Amount");
  if (amount == nullptr) return effect;
  if (clipDuration <= 0) {
    amount->value = Curve(ClampToLimits(*amount, row.to));
    return effect;
  }

  std::int64_t span = settings.duration >= 1 ? settings.duration : row.duration;
  if (span < 1) span = kThreeQuarterSecond;
  span = std::min(span, clipDuration);
  const bool eased = settings.easing != 0;
  const int keyCount = eased ? 7 : 2;
  const int divisor = eased ? 6 : 1;
  const std::int64_t offset = row.tail ? clipDuration - span : 0;
  const auto easing = static_cast<crl::platform::Easing>(settings.easing);

  // The fresh effect's Amount has no keys, so the keys below are all it will hold.
  for (int i = 0; i < keyCount; ++i) {
    const double u = static_cast<double>(i) / divisor;
    const double easedU = crl::platform::ApplyEasing(u, easing);
    const double value = ClampToLimits(*amount, row.from + (row.to - row.from) * easedU);
    // The last key takes the span itself: a span beyond double precision would otherwise
    // round past the clip's end.
    const std::int64_t at = i == keyCount - 1 ? span : std::llround(static_cast<double>(span) * u);
    amount->value.SetKeyValue(at + offset, value, Interpolation::Linear);
  }
  return effect;
}

}  // namespace rhv::project
