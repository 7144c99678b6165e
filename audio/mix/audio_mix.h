#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "project/animation/curve.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/records/transition.h"
#include "project/sequences/sequence.h"

namespace rhv::engine {

// How deep the mix follows sequences nested in sequences; deeper ones are left out of the mix.
inline constexpr int kMaxNestingDepth = 8;

// One piece of media audio placed on the mix's timeline, shaped by its clip.
struct AudioMixSource {
  project::MediaItem mediaItem;
  project::Clip clip;
  // Set when the piece is heard through a nested sequence: the outermost nesting clip, its
  // stored gain and its start, so a live drag of its gain applies on top of what is folded in.
  uint64_t containerId = 0;
  project::Curve containerBaseGain;
  int64_t containerTimeOffset = 0;
};

// What a sequence or a media item sounds like, flattened: a plain value that owns copies of
// everything it needs, whatever happens to the project afterwards.
struct AudioMix {
  int32_t sampleRate = 48000;
  int32_t channels = 2;
  int64_t duration = 0;
  std::vector<AudioMixSource> sources;
  std::vector<project::Transition> transitions;  // the audio crossfades
};

// A built-in sound that a video transition can carry as its cue.
struct GraphicSoundFacts {
  std::u16string name;
  int32_t sampleRate = 0;
  int64_t lengthFrames = 0;
  int64_t hitOffsetFrames = 0;  // the frame that lands on the transition's cut
};
using GraphicSoundLookup = std::function<std::optional<GraphicSoundFacts>(std::string_view)>;

// The heard tracks' audio clips, the sound cues of video transitions and the audio of nested
// sequences (at most 8 levels deep, never through a cycle), with the audio crossfades. With
// `originalMedia`, optimized media is not used. Cue sounds are found through `findSound`; without
// it no cue sounds.
// Whether a track of the sequence is heard: enabled, not muted, and soloed when any audio track
// of the sequence is (the audio tracks decide solo for the video tracks too).
bool AnyAudioTrackSoloed(const project::Sequence& sequence);
bool IsTrackHeard(const project::Track& track, bool anySolo);

AudioMix BuildSequenceMix(const project::Project& project, const project::Sequence& sequence,
                          bool originalMedia, const GraphicSoundLookup& findSound = {});
AudioMix BuildMediaItemMix(const project::MediaItem& item);

// Appends the pieces of `nested` that `container` shows, trimmed and mapped onto the outer
// timeline with the nesting clip's speed, reverse, gain, levels and fades folded in.
void FlattenNestedSequenceAudio(AudioMix& mix, const project::Project& project,
                                const project::Clip& container, const project::Sequence& nested,
                                bool originalMedia, std::unordered_set<uint64_t>& visited,
                                int depth, const GraphicSoundLookup& findSound);

// Mirrors the keys within [0, length]: a held value still changes at the right moment backwards.
void ReverseCurveKeys(project::Curve& curve, int64_t length);
void ReverseClipAudioCurves(project::Clip& clip, int64_t length);
// target(x) += other(x + offset) in dB; straight segments between the union of key times.
void AddGainCurve(project::Curve& target, const project::Curve& other, int64_t offset);

}  // namespace rhv::engine
