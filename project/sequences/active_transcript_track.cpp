#include "project/sequences/sequence.h"

namespace rhv::project {

const Track* FindActiveTranscriptTrack(const Sequence& sequence) {
  const std::vector<Track>& transcripts = sequence.TracksOfKind(TrackKind::Transcript);
  const std::uint64_t chosen = sequence->captions.sourceTrack;
  if (chosen != 0) {
    for (const Track& track : transcripts) {
      // A chosen track that is switched off shows no captions; it does not fall back to
      // another transcript.
      if (track->id == chosen) return track->enabled ? &track : nullptr;
    }
  }
  for (const Track& track : transcripts) {
    if (track->enabled) return &track;
  }
  return nullptr;
}

const Clip* FindTranscriptClipAt(const Sequence& sequence, std::int64_t tick) {
  if (!sequence->captions.enabled) return nullptr;
  const Track* track = FindActiveTranscriptTrack(sequence);
  if (!track) return nullptr;
  const Clip* clip = track->ClipAtTime(tick);
  if (!clip || clip->kind != ClipKind::Transcript || !clip->enabled) return nullptr;
  return clip;
}

}  // namespace rhv::project
