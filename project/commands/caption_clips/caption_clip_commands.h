#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/sequences/transcript_rules.h"
#include "project/titles/title_animation.h"
#include "project/undo/command.h"

// Caption clips (a transcript clip drawn in a project caption style while on screen) and the
// Captions effect on a host clip: adding, pointing at sources, restyling and converting them.
// Every factory answers no command when its arguments already show that nothing can be done.
namespace rhv::project::commands {

// Where AddCaptionClip puts the caption clip and in which style.
struct CaptionClipPlacement {
  std::uint64_t trackId = 0;  // a video track
  bool newTrack = false;      // append a new video track instead
  std::uint64_t styleId = 0;  // a project caption style, 0 for none
  // When present, added to the project as a new style and used instead of styleId.
  std::optional<CaptionStyle> style;
};

// A clip that gets or keeps a Captions effect: effectId 0 asks for a new one; keepSource leaves
// the effect's source track as it is.
struct CaptionEffectTarget {
  std::uint64_t clipId = 0;
  std::uint64_t effectId = 0;
  bool keepSource = false;

  friend bool operator==(const CaptionEffectTarget&, const CaptionEffectTarget&) = default;
};

using AppliedCaptionTargets = std::shared_ptr<std::vector<CaptionEffectTarget>>;

// The transcript clip a caption clip draws; null for any other clip, or when the sequence does
// not hold a transcript clip of that id.
const Clip* CaptionClipTranscript(const Sequence& sequence, const Clip& clip);
// The clip for change, or null when its track is missing or locked.
Clip* MutableClipOnUnlockedTrack(Sequence& sequence, std::uint64_t clipId);

// A caption clip over the transcript clip's frames, cut at the end of the sequence's picture and
// sound. The new clip's id is written to `createdId` on the first apply.
std::unique_ptr<crl::Command<Project>> AddCaptionClip(std::uint64_t sequenceId,
                                                      std::uint64_t transcriptClipId,
                                                      CaptionClipPlacement placement,
                                                      std::shared_ptr<std::uint64_t> createdId);

// Gives every target a Captions effect in the style and rules, reading the source track unless
// the target keeps its own. All targets are checked before any is changed; one bad target
// refuses them all. The targets as applied, with the ids of new effects, go to `applied`.
std::unique_ptr<crl::Command<Project>> ApplyCaptionEffects(
    std::uint64_t sequenceId, std::vector<CaptionEffectTarget> targets, std::uint64_t sourceTrackId,
    CaptionStyle style, TranscriptRules rules, AppliedCaptionTargets applied);

std::unique_ptr<crl::Command<Project>> SetCaptionClipSource(std::uint64_t sequenceId,
                                                            std::uint64_t captionClipId,
                                                            std::uint64_t transcriptClipId);
std::unique_ptr<crl::Command<Project>> SetCaptionClipStyle(std::uint64_t sequenceId,
                                                           std::uint64_t captionClipId,
                                                           std::uint64_t styleId);
// Track 0 clears the source.
std::unique_ptr<crl::Command<Project>> SetCaptionEffectSource(std::uint64_t sequenceId,
                                                              std::uint64_t clipId,
                                                              std::uint64_t effectId,
                                                              std::uint64_t trackId);
// Media 0 clears the font file; any other must be a font file of the project.
std::unique_ptr<crl::Command<Project>> SetCaptionEffectFontMedia(std::uint64_t sequenceId,
                                                                 std::uint64_t clipId,
                                                                 std::uint64_t effectId,
                                                                 std::uint64_t mediaId);
// The "Animation" parameter of any effect that has one. A Marquee, which captions cannot show,
// is stored as no animation.
std::unique_ptr<crl::Command<Project>> SetEffectAnimationValue(std::uint64_t sequenceId,
                                                               std::uint64_t clipId,
                                                               std::uint64_t effectId,
                                                               TitleAnimation animation);

inline constexpr std::size_t kMaxEffectTextLength = 1024;

// A text parameter of any effect, found by name (retired names included). "Font" may not be
// emptied.
std::unique_ptr<crl::Command<Project>> SetEffectText(std::uint64_t sequenceId, std::uint64_t clipId,
                                                     std::uint64_t effectId,
                                                     std::u16string parameterName,
                                                     std::u16string text);

// Replaces the caption clip by one title clip per caption line it shows, on its own track.
std::unique_ptr<crl::Command<Project>> ConvertCaptionClipToTitles(std::uint64_t sequenceId,
                                                                  std::uint64_t captionClipId);

}  // namespace rhv::project::commands
