#include "project/commands/transcript_lines/transcript_line_ops.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "project/sequences/effective_transcript_rules.h"

namespace rhv::project::commands {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

std::uint64_t Distance(std::int64_t a, std::int64_t b) {
  return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
               : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

}  // namespace

std::optional<NearestTranscriptLine> FindNearestTranscriptLine(const Sequence& sequence,
                                                               const Transcript& transcript,
                                                               std::int64_t time) {
  NearestTranscriptLine found;
  found.layout = BuildTranscriptLines(transcript, EffectiveTranscriptRules(sequence, transcript));
  const std::vector<TranscriptLine>& lines = found.layout.lines;
  if (lines.empty()) return std::nullopt;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (Distance(lines[i].start, time) < Distance(lines[found.index].start, time)) found.index = i;
  }
  return found;
}

}  // namespace rhv::project::commands
