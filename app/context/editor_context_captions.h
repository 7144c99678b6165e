#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/transcripts/caption_lines.h"

namespace rhv::app {

// The Captions effect whose transcript cue timing the caption editor works on, and where the
// playhead stood in its clip when it was chosen.
struct CaptionEditTarget {
  std::uint64_t clipId = 0;
  std::uint64_t effectId = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t sourceTrackId = 0;
  std::uint64_t generation = 0;
  std::int64_t offset = 0;
};

// The transcript line the chosen Captions effect shows at the playhead's place in its clip, and
// how the caption editor names that place: the captions clip and the time as a timecode.
struct TranscriptCueMatch {
  project::ActiveCaptionLine cue;
  std::u16string label;
};

// One bound audio clip as it was: everything that decides which sound a new run would hear.
struct TranscriptionSourceEntry {
  std::uint64_t clipId = 0;
  std::uint64_t mediaId = 0;
  std::int64_t sourceIn = 0;
  std::int64_t sourceOut = 0;
  std::int32_t streamIndex = 0;
  crl::Rational rate{1, 1};
  bool reverse = false;
  bool preservePitch = true;
  std::u16string mediaPath;
  std::u16string readPath;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::uint64_t fileSize = 0;
  std::int64_t writeStamp = 0;
  std::int64_t changeStamp = 0;
};

// Clips chosen for a transcription that is asked for later (a retry): the check that they are
// still the same material before the new run starts. Never changed once made.
struct TranscriptionTargetBinding {
  std::uint64_t generation = 0;
  std::uint64_t sequenceId = 0;
  std::vector<TranscriptionSourceEntry> sources;
  // The clips that were to show the captions, as they were.
  std::vector<project::Clip> targets;
};

// A retry waiting for the next frame to reopen the language card with its clips.
struct TranscriptionRetryRequest {
  bool pending = false;
  bool severalClips = false;
  std::vector<std::uint64_t> clipIds;
  std::shared_ptr<const TranscriptionTargetBinding> binding;
};

// Whether nothing that decides a clip's captions changed since the copy was taken: kind, source
// range, speed, place on the timeline and every effect with its parameters.
bool ClipMatchesCopy(const project::Clip& clip, const project::Clip& copy);

// The file a clip of the media is decoded from: the optimized copy once it is ready.
std::u16string TranscriptionReadPath(const project::MediaItem& media);

// Whether the host can take a Captions effect for the source clip's transcript: it has room
// for another generated effect (Captions and Music Visualization, at most four), or one of its
// Captions effects already reads that transcript's track.
bool CaptionTargetHasRoom(const project::Sequence& sequence, const project::Clip& host,
                          std::uint64_t sourceClipId);

}  // namespace rhv::app
