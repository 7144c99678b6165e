#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "project/clips/testing/clip_builders.h"
#include "project/clips/testing/timeline_units.h"
#include "project/clips/testing/transition_builders.h"
#include "project/model/project.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project::testing {

// A clip's place on its track, in ticks.
struct Span {
  std::int64_t start = 0;
  std::int64_t length = 0;

  friend bool operator==(const Span&, const Span&) = default;
  // In frames where both are whole frames, else in ticks.
  friend std::ostream& operator<<(std::ostream& out, const Span& span) {
    if (span.start % kFrame == 0 && span.length % kFrame == 0) {
      return out << "[frame " << span.start / kFrame << " +" << span.length / kFrame << "]";
    }
    return out << "[tick " << span.start << " +" << span.length << "]";
  }
};

// A transition as the tests read it: which one, where its cut is and how long it lasts.
struct PlacedTransition {
  std::uint64_t id = 0;
  std::int64_t cut = 0;
  std::int64_t duration = 0;
  std::int32_t type = 0;

  friend bool operator==(const PlacedTransition&, const PlacedTransition&) = default;
  friend std::ostream& operator<<(std::ostream& out, const PlacedTransition& t) {
    return out << "{transition " << t.id << " type " << t.type << " cut " << t.cut << " +"
               << t.duration << "}";
  }
};

// An effect of the type with the id and nothing else, as tests stack effects by hand.
inline Effect BareEffect(std::int32_t type, std::uint64_t id) {
  Effect effect;
  effect.type = static_cast<EffectType>(type);
  effect.id = id;
  return effect;
}

// A span counted in frames at 25 fps.
inline Span FrameSpan(std::int64_t startFrame, std::int64_t frames) {
  return {Frames(startFrame), Frames(frames)};
}

// The document most timeline edits start from: SmallProject's file, sequence and clip, plus a
// 40-second file with picture and two sound streams, and helpers that add tracks and clips by
// frames. Every helper leaves the document unmodified, as one just opened.
struct TimelineProject : SmallProject {
  std::uint64_t avMediaId = 0;

  TimelineProject() {
    MediaItem item;
    item.path = u"/footage/interview.mov";
    item.name = u"interview";
    item.duration = Frames(1000);
    item.videoStreams = 1;
    item.audioStreams = 2;
    item.channelCount = 2;
    avMediaId = project.AddMedia(item, 0).id;
    project.SetModified(false);
  }

  std::uint64_t AddTrack(TrackKind kind) {
    Sequence& sequence = *project.MutableSequence(sequenceId);
    const std::uint64_t id = project.NextId();
    const std::string number = std::to_string(sequence.TracksOfKind(kind).size() + 1);
    const std::u16string digits(number.begin(), number.end());
    if (kind == TrackKind::Audio) {
      sequence.AddAudioTrack(id, u"A" + digits);
    } else if (kind == TrackKind::Transcript) {
      sequence.AddTranscriptTrack(id, u"Transcript " + digits);
    } else {
      sequence.AddVideoTrack(id, u"V" + digits);
    }
    project.SetModified(false);
    return id;
  }

  // A clip of `frames` frames of the source from frame `sourceInFrame`, placed at `startFrame`.
  // The interview file serves when no source is given.
  std::uint64_t Place(std::uint64_t trackId, ClipKind kind, std::int64_t startFrame,
                      std::int64_t frames, std::uint64_t sourceId = 0,
                      std::int64_t sourceInFrame = 0) {
    Clip clip =
        FrameClip(project.NextId(), kind, startFrame, frames, sourceId != 0 ? sourceId : avMediaId);
    clip.sourceIn = Frames(sourceInFrame);
    clip.sourceOut = Frames(sourceInFrame + frames);
    clip.UpdateTimelineDuration(kFps25);
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));
    project.SetModified(false);
    return clip.id;
  }

  // Changes a clip in place, as a document read from a file would hold it.
  template <typename Change>
  void Modify(std::uint64_t clipId, Change change) {
    change(*project.MutableSequence(sequenceId)->MutableClip(clipId));
    project.SetModified(false);
  }

  // A transition placed at the cut of the track, between the clips that meet there.
  std::uint64_t AddTransition(std::uint64_t trackId, std::int64_t cutFrame, std::int32_t type,
                              std::int64_t frames,
                              TransitionAlignment alignment = TransitionAlignment::Centered) {
    const std::uint64_t id = project.NextId();
    EXPECT_TRUE(
        project.MutableSequence(sequenceId)
            ->MutableTrack(trackId)
            ->PlaceTransition(AtCut(Frames(cutFrame), type, Frames(frames), alignment, id)));
    project.SetModified(false);
    return id;
  }

  template <typename Change>
  void SetTrack(std::uint64_t trackId, Change change) {
    change(project.MutableSequence(sequenceId)->MutableTrack(trackId)->Detach());
    project.SetModified(false);
  }

  const Track& TrackById(std::uint64_t trackId) const { return *Seq().FindTrack(trackId); }
  // The track at the position of its group, or 0 when there is none.
  std::uint64_t TrackAt(TrackKind kind, std::size_t index) const {
    const std::vector<Track>& group = Seq().TracksOfKind(kind);
    return index < group.size() ? group[index]->id : 0;
  }
  // The clip at the position of the track, or an empty record (id 0) where there is none, so a
  // state function reads the same way before and after an edit.
  const Clip& ClipAt(std::uint64_t trackId, std::size_t index) const {
    static const Clip kNone = [] {
      Clip none;
      none.kind = static_cast<ClipKind>(-1);
      return none;
    }();
    const Track* track = Seq().FindTrack(trackId);
    if (track == nullptr || index >= (*track)->clips->size()) return kNone;
    return *(*(*track)->clips)[index];
  }
  const Clip& LastClipOf(std::uint64_t trackId) const {
    const Track* track = Seq().FindTrack(trackId);
    const std::size_t count = track == nullptr ? 0 : (*track)->clips->size();
    return ClipAt(trackId, count == 0 ? 0 : count - 1);
  }
  std::u16string NameAt(TrackKind kind, std::size_t index) const {
    const std::uint64_t id = TrackAt(kind, index);
    return id == 0 ? std::u16string() : TrackById(id)->name;
  }
  std::vector<Span> SpansAt(TrackKind kind, std::size_t index) const {
    const std::uint64_t id = TrackAt(kind, index);
    return id == 0 ? std::vector<Span>{} : Spans(id);
  }

  // Every clip of the track in order.
  std::vector<Span> Spans(std::uint64_t trackId) const {
    std::vector<Span> spans;
    for (const ClipHandle& clip : *TrackById(trackId)->clips)
      spans.push_back({clip->timelineStart, clip->timelineDuration});
    return spans;
  }
  std::vector<std::uint64_t> ClipIds(std::uint64_t trackId) const {
    std::vector<std::uint64_t> ids;
    for (const ClipHandle& clip : *TrackById(trackId)->clips)
      ids.push_back(clip->id);
    return ids;
  }
  std::vector<PlacedTransition> Transitions(std::uint64_t trackId) const {
    std::vector<PlacedTransition> placed;
    const Track* track = Seq().FindTrack(trackId);
    if (track == nullptr) return placed;
    for (const Transition& t : *(*track)->transitions)
      placed.push_back({t.id, t.cutPoint, t.duration, t.type});
    return placed;
  }
  Span SpanOf(std::uint64_t clipId) const {
    const Clip* clip = FindClip(clipId);
    return clip == nullptr ? Span{-1, -1} : Span{clip->timelineStart, clip->timelineDuration};
  }
  std::pair<std::int64_t, std::int64_t> SourceOf(std::uint64_t clipId) const {
    const Clip* clip = FindClip(clipId);
    return clip == nullptr ? std::pair<std::int64_t, std::int64_t>{-1, -1}
                           : std::pair{clip->sourceIn, clip->sourceOut};
  }
};

}  // namespace rhv::project::testing
