#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "project/file/effects/mask_encoding.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"
#include "project/tracks/track.h"

namespace rhv::project {

// The kind a track array expects of its tracks: a legacy title track becomes a video track.
enum class ExpectedTrackKind : std::int32_t { Video = 0, Audio = 1, Title = 2, Transcript = 3 };

// One track with its clips and transitions. Reading checks that the record's kind matches the
// array it sits in; the clips are sorted by their start (stably) once all are read. `budget` is
// the document's budget of decoded mask data (one of the read's own when null).
crl::platform::Json WriteTrack(const Track& track);
bool ReadTrack(const crl::platform::Json& value, ExpectedTrackKind expected, Track* out,
               Project* project, std::string* message = nullptr, MaskDataBudget* budget = nullptr);

// A list of tracks as an array, and its reader: the member under `key` must be an array
// ("Sequence tracks must be arrays."); each element becomes a track of the expected kind.
crl::platform::Json WriteTrackList(const std::vector<Track>& tracks);
bool ReadTrackList(const crl::platform::Json& sequence, const char* key, ExpectedTrackKind expected,
                   std::vector<Track>* out, Project* project, std::string* message = nullptr,
                   MaskDataBudget* budget = nullptr);

// A sequence with its tracks, markers, transcript groups, caption settings, reading rules and
// selection. Structure is strict, values lenient: numbers out of range are clamped, records
// without ids get fresh ones from the project's counter. `legacyTitleTracks` (when given) is set
// when the record carried the older "titleTracks".
crl::platform::Json WriteSequence(const Sequence& sequence);
bool ReadSequence(const crl::platform::Json& value, Sequence* out, Project* project,
                  std::string* message = nullptr, bool* legacyTitleTracks = nullptr,
                  MaskDataBudget* budget = nullptr);

// The members of a sequence's own reading rules that differ from the defaults.
crl::platform::Json WriteReadingRules(const TranscriptRules& rules);

// Reading rules from their members, each missing or unusable one at its default, the lengths at
// least 1, the longest duration at least the shortest and the gap not negative.
TranscriptRules ReadReadingRules(const crl::platform::Json& value);

// Marks each nested clip of the sequence whose audio an audio clip of the same sequence already
// plays (linked to it, or overlapping it), so the nested clip leaves that audio to the track.
void MarkNestedAudioOnTrack(Sequence& sequence, const Project& project);

}  // namespace rhv::project
