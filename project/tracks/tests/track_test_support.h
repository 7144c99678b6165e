#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "project/clips/testing/timeline_units.h"
#include "project/clips/testing/transition_builders.h"
#include "project/tracks/track.h"

namespace rhv::project::testing {

// A clip whose source range gives exactly its timeline length at speed 1.
inline Clip MakeClip(std::uint64_t id, std::int64_t start, std::int64_t length,
                     ClipKind kind = ClipKind::Video) {
  Clip clip;
  clip.id = id;
  clip.kind = kind;
  clip.sourceId = 100;
  clip.sourceIn = 0;
  clip.sourceOut = length;
  clip.timelineStart = start;
  clip.timelineDuration = length;
  return clip;
}

// A video clip placed and sized in frames.
inline Clip VideoClip(std::uint64_t id, std::int64_t startFrames, std::int64_t lengthFrames) {
  return MakeClip(id, Frames(startFrames), Frames(lengthFrames));
}

// An audio clip in ticks.
inline Clip AudioClip(std::uint64_t id, std::int64_t start, std::int64_t length) {
  return MakeClip(id, start, length, ClipKind::Audio);
}

struct ClipState {
  std::uint64_t id = 0;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::int64_t sourceIn = 0;
  std::int64_t sourceOut = 0;
  std::int64_t fadeIn = 0;
  std::int64_t fadeOut = 0;
  std::int64_t fadeInOffset = 0;
  std::int64_t fadeOutBeyond = 0;

  friend bool operator==(const ClipState&, const ClipState&) = default;
};

struct TransitionState {
  std::uint64_t id = 0;
  std::int32_t type = 0;
  std::int64_t cutPoint = 0;
  std::int64_t duration = 0;
  TransitionAlignment alignment = TransitionAlignment::Centered;
  std::uint64_t outgoingClipId = 0;
  std::uint64_t incomingClipId = 0;

  friend bool operator==(const TransitionState&, const TransitionState&) = default;
};

// Everything a snapshot shows of a track, copied out so it can be compared later.
struct TrackState {
  std::uint64_t id = 0;
  std::u16string name;
  std::vector<bool> flags;
  float height = 0.0f;
  std::vector<ClipState> clips;
  std::vector<std::pair<std::uint64_t, std::int32_t>> index;
  std::vector<TransitionState> transitions;

  friend bool operator==(const TrackState&, const TrackState&) = default;
};

inline ClipState StateOf(const Clip& c) {
  return {c.id,     c.timelineStart, c.timelineDuration, c.sourceIn,     c.sourceOut,
          c.fadeIn, c.fadeOut,       c.fadeInOffset,     c.fadeOutBeyond};
}

inline TransitionState StateOf(const Transition& t) {
  return {t.id, t.type, t.cutPoint, t.duration, t.alignment, t.outgoingClipId, t.incomingClipId};
}

inline TrackState Capture(const Track& track) {
  TrackState state;
  state.id = track->id;
  state.name = track->name;
  state.flags = {track->enabled, track->locked,   track->syncLocked,     track->muted,
                 track->soloed,  track->targeted, track->showSceneColors};
  state.height = track->height;
  for (const ClipHandle& clip : *track->clips) {
    state.clips.push_back(StateOf(*clip));
    const auto found = track->clipIndex->find(clip->id);
    state.index.emplace_back(clip->id, found == track->clipIndex->end() ? -1 : found->second);
  }
  for (const Transition& t : *track->transitions)
    state.transitions.push_back(StateOf(t));
  return state;
}

// Starts and lengths of the clips in order, for compact expectations.
inline std::vector<std::pair<std::int64_t, std::int64_t>> Spans(const Track& track) {
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (const ClipHandle& clip : *track->clips) {
    spans.emplace_back(clip->timelineStart, clip->timelineStart + clip->timelineDuration);
  }
  return spans;
}

inline std::vector<std::uint64_t> Ids(const Track& track) {
  std::vector<std::uint64_t> ids;
  for (const ClipHandle& clip : *track->clips)
    ids.push_back(clip->id);
  return ids;
}

inline std::ostream& operator<<(std::ostream& out, const TrackState& state) {
  out << "track " << state.id << " clips:";
  for (const ClipState& c : state.clips)
    out << " [" << c.id << " " << c.start << "+" << c.duration << "]";
  out << " transitions:";
  for (const TransitionState& t : state.transitions)
    out << " [" << t.id << " @" << t.cutPoint << " " << t.duration << "]";
  return out;
}

}  // namespace rhv::project::testing
