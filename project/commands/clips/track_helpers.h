#pragma once

#include <cstdint>

#include "project/model/project.h"

// Tracks that edits create or choose when the track they need may not exist yet.
namespace rhv::project::commands {

// Appends a track of the kind with a fresh id, named "V", "A" or "Transcript " followed by the
// new count of its kind, and lets the sequence choose its active tracks again. Null for a kind
// that is not video, audio or transcript. The pointer is valid until the sequence's tracks change.
Track* AppendTrack(Project& project, Sequence& sequence, TrackKind kind);

// AppendTrack, then the new track moves to the position inside its group when 0 <= position <
// the count before; any other position leaves it last.
Track* AddTrackAt(Project& project, Sequence& sequence, TrackKind kind, std::int32_t position);

// The audio track that takes the sound of a nested or linked clip: the preferred one when it is
// an unlocked audio track, else the first unlocked audio track, else a new "A1" when the sequence
// has no audio track at all; null when every audio track is locked.
Track* FindAudioTargetTrack(Project& project, Sequence& sequence, std::uint64_t preferredTrackId);

}  // namespace rhv::project::commands
