#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "project/records/effect.h"

namespace rhv::project {

// A framing animation made of one keyed "Aperture" effect. Stored by number in commands and
// scripts; the text id is what tools and the browser use.
enum class ApertureMove : std::int32_t {
  CinemaBarsIn = 0,
  CinemaBarsOut = 1,
  AcademyFrameIn = 2,
  AcademyFrameOut = 3,
  SlitOpenWide = 4,
  SlitOpenTall = 5,
  SlitCloseWide = 6,
  SlitCloseTall = 7,
};

inline constexpr std::size_t kApertureMoveCount = 8;

struct ApertureMoveSettings {
  std::int64_t duration = 0;  // ticks; 0 or less: the move's default
  double aspect = 2.39;       // of the framed picture; bar and pillarbox shapes
  double softness = 0.0;
  double center = 50.0;     // percent; slit shapes
  std::int32_t easing = 2;  // crl::platform::Easing number; 0 (linear) keys only both ends
  bool bars = false;
};

// The eight moves in value order. Built once; any thread.
std::span<const ApertureMove> ApertureMoves();

// Empty for values that are not a move.
std::string_view ApertureMoveId(ApertureMove move);
// "Aperture Move" for values that are not a move. English, translated by the caller.
std::u16string_view ApertureMoveName(ApertureMove move);
// Empty for values that are not a move.
std::u16string_view ApertureMoveDescription(ApertureMove move);

// Exact, case-sensitive match of a text id. The first match goes to out when out is not null.
bool ParseApertureMoveId(std::string_view text, int* out);

// The "Amount" the move starts from and ends at: 0 (full frame) or 100 (fully framed).
double ApertureMoveStartAmount(ApertureMove move);
double ApertureMoveEndAmount(ApertureMove move);
// Tail moves finish on the clip's last tick; head moves start on its first.
bool ApertureMoveEndsAtClipEnd(ApertureMove move);

// The move's own duration, aspect and easing; softness 0, center 50, bars off.
ApertureMoveSettings DefaultApertureMoveSettings(ApertureMove move);

// A new enabled "Aperture" effect with the id, its settings written as constants and its
// "Amount" keyed over the move's span of a clip of the given length (clip-local ticks). A clip
// without length gets the end amount as a constant. Values are kept within the parameters'
// limits.
Effect MakeApertureMoveEffect(ApertureMove move, const ApertureMoveSettings& settings,
                              std::int64_t clipDuration, std::uint64_t effectId);

}  // namespace rhv::project
