#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "project/clips/transcript.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"
#include "project/transcripts/transcript_lines.h"

// Line-level changes of a transcript document, in the clip's source ticks. Lines are those that
// BuildTranscriptLines lays out; they index the document's words split one token per word, so
// every change here first stores the words split that way.
namespace rhv::project::commands {

// The line whose source start lies nearest the time (the first of equals) under the rules in
// force for the transcript on the sequence; nothing when the transcript has no lines.
struct NearestTranscriptLine {
  TranscriptLayout layout;
  std::uint64_t index = 0;
};
std::optional<NearestTranscriptLine> FindNearestTranscriptLine(const Sequence& sequence,
                                                               const Transcript& transcript,
                                                               std::int64_t time);

}  // namespace rhv::project::commands
