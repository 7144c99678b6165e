#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/colors/color.h"
#include "platform/time/rational.h"
#include "platform/time/saturating_ticks.h"
#include "project/animation/blend_mode.h"
#include "project/animation/crop.h"
#include "project/animation/curve.h"
#include "project/animation/motion.h"
#include "project/clips/clip_kind.h"
#include "project/clips/speed.h"
#include "project/clips/transcript.h"
#include "project/records/effect.h"
#include "project/records/graphic_definition.h"
#include "project/records/mask.h"
#include "project/titles/title_text.h"

namespace rhv::project {

// The first generated-picture effect type.
inline constexpr EffectType kFirstBackdropEffectType{46};

// What the handle operations answer when the media's length is unknown: callers treat the
// handle as unlimited and skip their clamp.
inline constexpr std::int64_t kNoHandle = std::numeric_limits<std::int64_t>::min();

struct ClipBackdrop {
  EffectType type = kFirstBackdropEffectType;
  std::vector<EffectParam> params;
};

struct ClipParticle {
  std::vector<EffectParam> params;
};

struct ClipCaption {
  std::uint64_t transcriptClip = 0;
  std::uint64_t style = 0;  // caption style id, 0 for none
};

// The loop of an animated image, in source ticks.
struct ClipAnimatedImage {
  std::int64_t cycleStart = 0;
  std::int64_t cycleDuration = 0;  // 0 or less: not looped
  std::int32_t playCount = 0;      // 0 or less: loops forever
  bool pingPong = false;           // every second loop plays backwards
};

struct ClipOpacity {
  Curve opacity{100.0};  // percent
  BlendMode blendMode = BlendMode::Normal;
};

struct ClipAudio {
  Curve gainDb;
  Curve pan;
  // Gain of channel i, 0 to 1; channels past the end have gain 1. At most 64 entries, never
  // ending with a 1.
  std::vector<double> channelLevels;
};

// The source ranges of the two pieces of a cut, the earlier piece on the timeline first.
struct SplitSourceRange {
  std::int64_t firstIn = 0;
  std::int64_t firstOut = 0;
  std::int64_t secondIn = 0;
  std::int64_t secondOut = 0;

  friend bool operator==(const SplitSourceRange&, const SplitSourceRange&) = default;
};

// One item on a track. A value held through shared handles: a shared clip is copied before it
// changes. Positions and lengths are ticks; keyframe times of everything the clip holds are
// clip-local (0 is the clip's first tick on the timeline). A frame rate passed in is the
// sequence's; a rate with a zero part means there is no frame grid.
struct Clip {
  std::uint64_t id = 0;
  ClipKind kind = ClipKind::Video;
  std::uint64_t sourceId = 0;  // media item, or sequence for nested and some audio clips
  std::int32_t streamIndex = 0;
  std::int64_t nestedSourceDuration = 0;  // the nested sequence's length when made; 0 unknown
  TitleText title;
  Transcript transcript;
  GraphicInstance graphic;
  ClipBackdrop backdrop;
  ClipParticle particle;
  ClipCaption caption;
  crl::Color blankColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::int64_t sourceIn = 0;
  std::int64_t sourceOut = 0;  // exclusive
  std::int64_t timelineStart = 0;
  std::int64_t timelineDuration = 0;
  Speed speed;
  ClipAnimatedImage animatedImage;
  bool freezeFrame = false;
  std::int64_t freezeSourceTick = 0;
  std::uint64_t linkGroupId = 0;
  std::uint64_t groupId = 0;
  bool nestedAudioOnTrack = false;
  bool graphicAudioOnTrack = false;
  std::string graphicCueId;
  std::uint64_t graphicHostId = 0;
  bool enabled = true;
  bool showBeats = false;
  std::u16string name;
  std::int32_t labelColor = 0;
  Motion motion;
  ClipOpacity opacity;
  Crop crop;
  ClipAudio audio;
  std::vector<Effect> effects;
  std::vector<Mask> masks;  // at most 32
  std::uint64_t alphaMaskId = 0;
  std::int64_t fadeIn = 0;
  std::int64_t fadeOut = 0;
  std::int64_t fadeInOffset = 0;   // part of the fade-in ramp before the clip's start
  std::int64_t fadeOutBeyond = 0;  // part of the fade-out ramp after the clip's end

  // A reversed clip shows its source backwards, except a looped animated image, whose cycles
  // run forwards whatever the direction.
  bool PlaysBackwards() const { return speed.reverse && animatedImage.cycleDuration <= 0; }

  // Speed conversions of lengths: no frame snapping, no clamping; a rate with a zero part
  // returns the input.
  std::int64_t SourceDurationOf(std::int64_t timelineTicks) const;
  std::int64_t TimelineDurationOf(std::int64_t sourceTicks) const;

  // The timeline length of a source length: rounded up to whole frames of the rate, at least
  // one frame; audio clips, and rates without a frame grid, keep tick precision (at least 1).
  std::int64_t SnappedTimelineDuration(std::int64_t sourceLength, crl::Rational frameRate) const;
  std::int64_t ComputeTimelineDuration(crl::Rational frameRate) const;
  // To be called after every change of the source range or the speed.
  void UpdateTimelineDuration(crl::Rational frameRate);
  void ClampFades();

  // The source tick shown or heard at a sequence position; positions outside the clip give
  // its first or last shown tick.
  std::int64_t SourceTimeAt(std::int64_t timelineTick) const;
  // Source positions are edges here: in a reversed clip sourceOut maps to timelineStart.
  std::int64_t TimelineTimeOfSource(std::int64_t sourceTick) const;
  std::pair<std::int64_t, std::int64_t> TimelineRangeOfSource(std::int64_t a, std::int64_t b) const;

  // Spare source material before the first and after the last shown frame, in timeline
  // ticks; kNoHandle where the media's duration is not known.
  std::int64_t HeadHandle(std::int64_t mediaDuration) const;
  std::int64_t TailHandle(std::int64_t mediaDuration) const;

  SplitSourceRange SplitSourceRanges(std::int64_t timelineOffset) const;
  // Takes the part of the uncut clip's fades that falls on [pieceStart, pieceEnd), clip-local
  // ticks of the uncut clip.
  void InheritFades(const Clip& uncut, std::int64_t pieceStart, std::int64_t pieceEnd);
  // Fade-in times fade-out gain at a clip-local tick, 0 to 1.
  double FadeGainAt(std::int64_t clipTick) const;
  // The gain a waveform is drawn with when it follows the clip's volume: the volume curve (dB)
  // at the clip-local tick times the fades of the given lengths, which hold their end values
  // before the clip's start and after its end.
  static float DisplayGainAt(const Clip& clip, std::int64_t clipTick, const Curve& volume,
                             std::int64_t fadeIn, std::int64_t fadeOut);

  // Moves one end of the source range so that the clip lasts exactly the wanted length; when no
  // source length gives it exactly, the source length is the wanted length converted by the
  // speed, and the clip lasts what that gives (for a picture clip, whole frames, so possibly
  // longer than wanted). keepHead keeps the first shown frame, also for reversed clips. False,
  // with nothing changed, when no source range gives a positive length.
  bool SetTimelineDuration(std::int64_t wanted, bool keepHead, crl::Rational frameRate);
  // The same, but where no source length gives the length exactly the clip takes the longest
  // length within it: for a piece of a cut clip, which must not reach into the piece beside it.
  bool SetTimelineDurationWithin(std::int64_t longest, bool keepHead, crl::Rational frameRate);
  // Shortens the clip at its tail, in timeline terms, until it fits.
  bool FitWithinDuration(std::int64_t longest, crl::Rational frameRate);
  // The source length whose snapped length is exactly the wanted one; 0 when there is none.
  std::int64_t SourceLengthForDuration(std::int64_t wanted, crl::Rational frameRate) const;
  // The longest source length up to upper whose snapped length is at most the given one.
  std::int64_t LargestSourceLengthWithin(std::int64_t timelineLength, std::int64_t upper,
                                         crl::Rational frameRate) const;

  // Stretches every keyframe time by timelineDuration ÷ previousLength.
  void RetimeAnimation(std::int64_t previousLength);
  // Moves every keyframe time by the offset. A title's enabled animation has its span written
  // out for the clip length (timelineDuration when absent), even for a zero offset.
  void ShiftAnimation(std::int64_t offset, std::optional<std::int64_t> clipLength = std::nullopt);
  // Every animatable curve of the clip, in a fixed order, whether or not its kind uses it.
  void VisitCurves(const std::function<void(Curve&)>& visit);

  // True for a transcript clip whose words are those of the other clip, an audio clip sharing
  // its non-zero link group.
  bool IsTranscriptOf(const Clip& other) const;

  Effect* FindEffect(std::uint64_t effectId);
  const Effect* FindEffect(std::uint64_t effectId) const;
  Mask* FindMask(std::uint64_t maskId);
  const Mask* FindMask(std::uint64_t maskId) const;
};

// Where the clip ends on the timeline. A clip from a file may sit so late that start + duration
// passes the tick range; its end is pinned to the last tick so that ordering and overlap tests
// stay sound.
inline std::int64_t ClipEnd(const Clip& clip) {
  return crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration);
}

}  // namespace rhv::project
