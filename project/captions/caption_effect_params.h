#pragma once

#include <cstdint>
#include <vector>

#include "project/records/caption_style.h"
#include "project/records/effect.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::project {

// The captions effect: draws the words of a transcript track of its own sequence.
inline constexpr EffectType kCaptionsEffectType{125};

// What a captions effect's parameters describe at one time.
struct CaptionStyleAndRules {
  CaptionStyle style;
  TranscriptRules rules;
};

// The captions effect's parameter list for a style and reading rules: "Source Track" (empty),
// then the style, then the rules, in a fixed order. Every default equals its value.
std::vector<EffectParam> DescribeCaptionStyleParameters(const CaptionStyle& style,
                                                        const TranscriptRules& rules);

// The same list with the defaults of the Broadcast preset and the default rules, so that
// resetting a parameter returns it to the preset look whatever style the effect was made with.
// The default list is built once and shared by every thread.
std::vector<EffectParam> CaptionEffectParameters(const CaptionStyle& style,
                                                 const TranscriptRules& rules);

// Reads the effect's parameters at the clip-local tick into a style and rules. Parameters that
// are missing, renamed or not finite leave the record defaults in place; values are clamped to
// each parameter's own range. Never fails; the style comes back normalised.
CaptionStyleAndRules CaptionStyleFromEffect(const Effect& effect, std::int64_t clipTick);

// Rebuilds a captions effect's parameters for a new style and rules. The source track is always
// kept, and so is every parameter the new style does not change (keys and settings included);
// a parameter the style changes becomes the style's constant. Parameters outside the list are
// dropped. Any other effect is left alone.
void ApplyCaptionStyle(Effect& effect, const CaptionStyle& style, const TranscriptRules& rules);

// The track a captions effect draws from; 0 for any other effect or when it names none.
std::uint64_t CaptionSourceTrack(const Effect& effect);

// Makes MakeEffect give the captions effect the list of CaptionEffectParameters for the
// Broadcast preset and the default rules. Calling it again is harmless; false when another
// builder already holds the type.
bool RegisterCaptionEffectDefaults();

}  // namespace rhv::project
