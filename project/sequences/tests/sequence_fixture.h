#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/clips/testing/clip_builders.h"
#include "project/clips/testing/timeline_units.h"
#include "project/sequences/sequence.h"
#include "project/tracks/track.h"

namespace rhv::project::testing {

inline Marker MakeMarker(std::uint64_t id, std::int64_t time) {
  Marker marker;
  marker.id = id;
  marker.time = time;
  return marker;
}

inline TranscriptGroup MakeGroup(std::uint64_t id, std::u16string name) {
  TranscriptGroup group;
  group.id = id;
  group.name = std::move(name);
  return group;
}

// Track ids 1 to 4; clip ids from 10. Clips 10 (V1) and 30 (A1) are linked by 100; clips 11
// (V1) and 12 (V2) are grouped by 200.
//   V1 (1): 10 [0, 2)  11 [4, 6)          frames
//   V2 (2): 12 [1, 3)
//   T1 (3): 20 [0, 8)                     transcript, not counted in the duration
//   A1 (4): 30 [0, 5)
inline Sequence MakeSequence() {
  Sequence sequence;
  sequence.Detach().id = 1000;
  sequence.Detach().settings.name = u"Edit";
  Clip c10 = FrameClip(10, ClipKind::Video, 0, 2);
  c10.linkGroupId = 100;
  Clip c11 = FrameClip(11, ClipKind::Video, 4, 2);
  c11.groupId = 200;
  Clip c12 = FrameClip(12, ClipKind::Title, 1, 2);
  c12.groupId = 200;
  Clip c30 = FrameClip(30, ClipKind::Audio, 0, 5);
  c30.linkGroupId = 100;
  Track& v1 = sequence.AddVideoTrack(1, u"V1");
  v1.InsertClip(c10);
  v1.InsertClip(c11);
  sequence.AddVideoTrack(2, u"V2").InsertClip(c12);
  sequence.AddTranscriptTrack(3, u"T1").InsertClip(FrameClip(20, ClipKind::Transcript, 0, 8));
  sequence.AddAudioTrack(4, u"A1").InsertClip(c30);
  return sequence;
}

// Everything a snapshot shows of a sequence, as text, so that two states compare in one
// assertion and a failure says what moved.
inline std::string Describe(const Sequence& sequence) {
  const Sequence::Data& d = *sequence;
  std::ostringstream out;
  const auto& s = d.settings;
  out << "seq " << d.id << " name " << s.name.size() << " rate " << s.frameRate.num << '/'
      << s.frameRate.den << ' ' << s.width << 'x' << s.height << ' ' << s.sampleRate << ' '
      << s.channelCount << " kind " << static_cast<int>(d.kind) << " active "
      << d.activeTracks.video << ',' << d.activeTracks.transcript << ',' << d.activeTracks.audio
      << " captions " << d.captions.enabled << ',' << d.captions.sourceTrack << ','
      << d.captions.style << " rules " << d.readingRules.has_value() << " playhead " << d.playhead
      << " in " << d.inPoint << " out " << d.outPoint << " work " << d.workAreaIn << ','
      << d.workAreaOut << " selection";
  for (std::uint64_t id : d.selection)
    out << ' ' << id;
  out << "\nmarkers";
  for (const Marker& marker : *d.markers)
    out << ' ' << marker.id << '@' << marker.time;
  out << "\ngroups";
  for (const TranscriptGroup& group : *d.transcriptGroups) {
    out << ' ' << group.id << '@' << group.start << '-' << group.end;
  }
  for (const Track* track : sequence.Tracks()) {
    const Track::Data& t = **track;
    out << "\ntrack " << t.id << " kind " << static_cast<int>(t.kind) << " name " << t.name.size()
        << " flags " << t.enabled << t.locked << t.syncLocked << t.muted << t.soloed << t.targeted
        << " clips";
    for (const ClipHandle& clip : *t.clips) {
      out << " [" << clip->id << ' ' << static_cast<int>(clip->kind) << ' ' << clip->timelineStart
          << '+' << clip->timelineDuration << " g" << clip->groupId << " l" << clip->linkGroupId
          << " e" << clip->enabled << " n" << clip->name.size() << " fx" << clip->effects.size()
          << ']';
    }
    out << " transitions";
    for (const Transition& transition : *t.transitions) {
      out << " [" << transition.id << ' ' << transition.type << ' ' << transition.duration << ']';
    }
  }
  return out.str();
}

}  // namespace rhv::project::testing
