#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/animation/curve.h"
#include "project/records/effect.h"

namespace rhv::project {

// A preset camera move, applied to a picture clip as a keyed Transform effect. Values beyond
// the last move may come from files and scripts; they name nothing and move nothing.
enum class KineticMove : std::int32_t {
  PunchIn = 0,
  SlowZoomIn = 1,
  SlowZoomOut = 2,
  Drift = 3,
  SlideIn = 4,
  SlideOut = 5,
  Pop = 6,
  Float = 7,
};

inline constexpr int kKineticMoveCount = 8;

// The settings of one application of a move; a plain value.
struct KineticAnimationParams {
  double amount = 12.0;            // percent of scale for zooms, of the frame size for travel
  double angle = 0.0;              // direction of travel in degrees; 0 towards +x, 90 up
  std::int32_t easing = 1;         // crl::platform::Easing value
  double durationPercent = 100.0;  // share of the clip the short moves take; used as 1..100
  std::string soundId;
};

// One row of the move table.
struct KineticMoveRow {
  KineticMove move;
  std::string_view id;
  std::u16string_view name;  // interface text, shown translated
  std::u16string_view description;
  double amount;
  double angle;
  std::int32_t easing;
  double durationPercent;
};

// The eight moves in value order.
std::span<const KineticMove> KineticMoves();
// The table rows in value order, for lookups and the catalogue checks.
std::span<const KineticMoveRow> KineticMoveRows();

// Empty, "Kinetic Move" and empty for values beyond the table.
std::string_view KineticMoveId(KineticMove move);
std::u16string_view KineticMoveName(KineticMove move);
std::u16string_view KineticMoveDescription(KineticMove move);

// Exact comparison of length and bytes; letter case counts. The move is written only on a match.
bool ParseKineticMoveId(std::string_view id, KineticMove* move);
// The move whose untranslated name is exactly the text.
std::optional<KineticMove> FindKineticMoveByName(std::u16string_view name);

KineticAnimationParams DefaultKineticAnimationParams(KineticMove move);

// The moves whose sound belongs at the clip's end rather than its start.
bool KineticMoveEndsAtClipEnd(KineticMove move);

// Writes a ramp from `from` to `to` over [start, start + length] into the curve. Linear easing
// gives two keys; every other easing is approximated by six linear segments (seven keys), so
// the curve plays back the same in every renderer. A length that is not positive leaves an
// unkeyed curve at `to`.
void AnimateCurveEased(Curve* curve, std::int64_t start, std::int64_t length, double from,
                       double to, std::int32_t easing);

// The parameters of a new Transform effect keyed for the move over a clip of the duration, for
// a frame of the size (the caller passes at least 1 for each). Unknown moves leave the
// Transform at its defaults.
std::vector<EffectParam> KineticMoveTransformParams(KineticMove move,
                                                    const KineticAnimationParams& params,
                                                    std::int64_t clipDuration, double frameWidth,
                                                    double frameHeight);

}  // namespace rhv::project
