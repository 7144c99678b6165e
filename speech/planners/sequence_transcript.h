#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/commands/transcript_lines/transcript_cut.h"
#include "project/sequences/sequence.h"
#include "speech/planners/envelope_source.h"

// The transcript of a whole sequence, as text-based cutting lists it: the lines of every
// transcript clip in sequence time, with the stretches between them told apart as gaps (inside a
// transcript clip, without words) or unrecognized material (outside every transcript clip), and
// the outline of rows with the sequence's named groups.
namespace rhv::project {

struct SequenceTranscriptOptions {
  double minimumGap = 0.25;  // seconds; negative counts as 0
  float quietMarginDb = 26.0f;
};

enum class SequenceTranscriptKind : std::int32_t {
  Speech = 0,
  Gap = 1,
  Unrecognized = 2,
};

struct SequenceTranscriptEntry {
  SequenceTranscriptKind kind = SequenceTranscriptKind::Speech;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::u16string text;                // speech only
  std::uint64_t transcriptClipId = 0;  // speech only
  std::uint64_t audioClipId = 0;      // the sound clip under the start, or 0
  std::uint64_t wordBegin = 0;        // speech only, into the clip's normalised words
  std::uint64_t wordEnd = 0;
  bool quiet = false;        // a gap whose sound was measured as quiet
  bool approximate = false;  // some word's times were spread, not measured
};

struct SequenceTranscript {
  std::vector<SequenceTranscriptEntry> entries;  // by start
  std::int64_t duration = 0;
  bool complete = false;  // a single-source layout
  std::uint64_t clipsNotShown = 0;
  std::uint64_t speechCount = 0;
  std::uint64_t gapCount = 0;
  std::uint64_t unrecognizedCount = 0;
  std::int64_t quietGapTotal = 0;
};

struct TranscriptOutlineRow {
  std::int32_t kind = 0;  // 0 entry, 1 group header
  std::int32_t depth = 0;
  std::uint64_t groupId = 0;
  std::u16string name;
  std::int32_t color = 0;
  bool collapsed = false;
  std::uint64_t entryCount = 0;        // entries wholly inside the group
  std::uint64_t nestedGroupCount = 0;  // other groups wholly inside it
  std::uint64_t entryIndex = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const TranscriptOutlineRow&, const TranscriptOutlineRow&) = default;
};

// Without a level source no gap is quiet.
SequenceTranscript CollectSequenceTranscriptLines(const Sequence& sequence,
                                                  const SequenceTranscriptOptions& options,
                                                  commands::AudioEnvelopeSource* levels);

// Rows of the entries and the groups around them; with `honourCollapsed`, what a collapsed
// group holds is left out (its header stays).
std::vector<TranscriptOutlineRow> BuildTranscriptOutline(const SequenceTranscript& transcript,
                                                         const Sequence& sequence,
                                                         bool honourCollapsed);
std::vector<TranscriptOutlineRow> BuildVisibleTranscriptOutline(const SequenceTranscript& transcript,
                                                                const Sequence& sequence);

// The merged ranges of the named entries; indices past the entries are skipped.
std::vector<commands::LineRange> TranscriptEntryRanges(const SequenceTranscript& transcript,
                                                       const std::vector<std::uint64_t>& indices);

// "speech" (and any unknown kind), "gap", "unrecognized".
std::string_view TranscriptEntryKindName(SequenceTranscriptKind kind);

// The groups with start < end, by start, the longer first on equal starts.
std::vector<TranscriptGroup> SortedTranscriptGroups(const Sequence& sequence);

// The first clip of the sound tracks, in track and clip order, under the tick; null when none.
const Clip* AudioClipAt(const Sequence& sequence, std::int64_t tick);

// At most one video, one audio and one transcript track hold clips, a video and an audio track
// do, no title lies on the video track, and every clip of those two names the same media item.
bool IsSingleSourceLayout(const Sequence& sequence);

// Whether the sound under [a, b) stays below the sound's loud level minus the quiet margin.
bool IsQuietStretch(const Sequence& sequence, const SequenceTranscriptOptions& options,
                    commands::AudioEnvelopeSource* levels, std::int64_t a, std::int64_t b);

}  // namespace rhv::project
