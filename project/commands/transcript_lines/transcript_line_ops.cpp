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

std::int64_t MinLength(std::int64_t minLength) {
  return minLength < 1 ? kMinTranscriptLineLength : minLength;
}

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

bool ReplaceTranscriptLineText(Transcript& transcript, const TranscriptRules& rules,
                               std::uint64_t index, const std::u16string& text,
                               std::int64_t minLength) {
  TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  if (index >= layout.lines.size()) return false;
  const TranscriptLine& line = layout.lines[index];
  const std::int64_t end = std::max(line.end, SaturatingAdd(line.start, MinLength(minLength)));
  // One word over the line's span, then shared out by token length as every typed text is.
  std::vector<TranscriptWord> typed =
      NormalizeTranscriptWords({TranscriptWord{line.start, end, text, 1.0f, true}});
  std::erase_if(typed, [](const TranscriptWord& w) { return w.text.empty(); });
  std::vector<TranscriptWord>& words = layout.words;
  const auto first = words.begin() + static_cast<std::ptrdiff_t>(line.wordBegin);
  const auto last = words.begin() + static_cast<std::ptrdiff_t>(line.wordEnd);
  const bool sameTexts =
      std::equal(first, last, typed.begin(), typed.end(),
                 [](const TranscriptWord& a, const TranscriptWord& b) { return a.text == b.text; });
  if (sameTexts) return true;
  words.erase(first, last);
  words.insert(words.begin() + static_cast<std::ptrdiff_t>(line.wordBegin), typed.begin(),
               typed.end());
  NormalizeWordTimes(words);
  transcript.words = std::move(words);
  return true;
}

bool RetimeTranscriptLine(Transcript& transcript, const TranscriptRules& rules, std::uint64_t index,
                          std::int64_t start, std::int64_t end, std::int64_t minLength) {
  if (start >= end) return false;
  TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  if (index >= layout.lines.size()) return false;
  const TranscriptLine line = layout.lines[index];
  std::vector<TranscriptWord>& words = layout.words;
  if (line.wordBegin >= line.wordEnd || line.wordEnd > words.size()) return false;
  const std::int64_t min = MinLength(minLength);
  std::vector<std::int64_t> oldStarts;
  oldStarts.reserve(words.size());
  for (const TranscriptWord& w : words)
    oldStarts.push_back(w.sourceStart);

  TranscriptWord& firstWord = words[line.wordBegin];
  TranscriptWord& lastWord = words[line.wordEnd - 1];
  firstWord.sourceStart = start;
  lastWord.sourceEnd = end;
  if (line.wordEnd - line.wordBegin > 1) {
    firstWord.sourceEnd = std::max(firstWord.sourceEnd, SaturatingAdd(start, min));
    lastWord.sourceStart = std::min(lastWord.sourceStart, std::max(SaturatingSub(end, min), start));
  } else {
    firstWord.sourceEnd = end;
  }
  if (line.wordBegin > 0) {
    TranscriptWord& previous = words[line.wordBegin - 1];
    previous.sourceEnd = std::min(previous.sourceEnd, start);
  }
  if (line.wordEnd < words.size()) {
    TranscriptWord& next = words[line.wordEnd];
    next.sourceStart = std::max(next.sourceStart, end);
  }
  NormalizeWordTimes(words);

  // A break or cue style keyed to a word's start moves with it; the first word that moved from
  // a start wins.
  std::map<std::int64_t, std::int64_t> moved;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].sourceStart != oldStarts[i]) moved.emplace(oldStarts[i], words[i].sourceStart);
  }
  for (std::int64_t& tick : transcript.breakTicks) {
    const auto found = moved.find(tick);
    if (found != moved.end()) tick = found->second;
  }
  const std::int64_t oldLineStart = oldStarts[line.wordBegin];
  for (TranscriptCueStyleOverride& entry : transcript.cueStyleOverrides) {
    if (entry.sourceStart == oldLineStart) entry.sourceStart = start;
  }
  std::stable_sort(transcript.cueStyleOverrides.begin(), transcript.cueStyleOverrides.end(),
                   [](const TranscriptCueStyleOverride& a, const TranscriptCueStyleOverride& b) {
                     return a.sourceStart < b.sourceStart;
                   });
  transcript.words = std::move(words);
  SortTranscriptBreaks(transcript);
  return true;
}

}  // namespace rhv::project::commands
