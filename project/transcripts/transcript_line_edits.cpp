#include "project/transcripts/transcript_line_edits.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "project/transcripts/transcript_document.h"
#include "project/transcripts/transcript_retyping.h"

namespace rhv::project {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

constexpr std::int64_t kEarliestLineStart = -4611686018427387904;  // -2^62
constexpr std::int64_t kLatestLineStart = 4611686018427387903;     // 2^62 - 1

std::int64_t LineWordLength(std::int64_t minLength) {
  return minLength < 1 ? kMinTranscriptLineLength : minLength;
}

// The line at the index when it holds words of the layout.
const TranscriptLine* EditableLine(const TranscriptLayout& layout, std::uint64_t index) {
  if (index >= layout.lines.size()) return nullptr;
  const TranscriptLine& line = layout.lines[index];
  if (line.wordBegin >= line.wordEnd || line.wordEnd > layout.words.size()) return nullptr;
  return &line;
}

void StoreEditedWords(Transcript& transcript, std::vector<TranscriptWord> words) {
  NormalizeWordTimes(words);
  transcript.words = std::move(words);
  SortTranscriptBreaks(transcript);
  transcript.NormalizeCueStyleOverrides();
}

}  // namespace

bool DeleteTranscriptLine(Transcript& transcript, std::uint64_t index,
                          const TranscriptRules& rules) {
  TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  const TranscriptLine* found = EditableLine(layout, index);
  if (found == nullptr) return false;
  const TranscriptLine line = *found;
  const std::int64_t firstWordStart = layout.words[line.wordBegin].sourceStart;
  const std::int64_t from = std::min(line.start, firstWordStart);
  layout.words.erase(layout.words.begin() + static_cast<std::ptrdiff_t>(line.wordBegin),
                     layout.words.begin() + static_cast<std::ptrdiff_t>(line.wordEnd));
  std::erase_if(transcript.breakTicks,
                [&](std::int64_t tick) { return tick >= from && tick < line.end; });
  std::erase_if(transcript.cueStyleOverrides, [&](const TranscriptCueStyleOverride& entry) {
    return entry.sourceStart == line.start || entry.sourceStart == firstWordStart;
  });
  StoreEditedWords(transcript, std::move(layout.words));
  return true;
}

bool MoveTranscriptLine(Transcript& transcript, std::uint64_t index, std::int64_t start,
                        const TranscriptRules& rules) {
  TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  const TranscriptLine* found = EditableLine(layout, index);
  if (found == nullptr || found->end <= found->start) return false;
  const TranscriptLine line = *found;
  const std::int64_t length = line.end - line.start;
  const std::int64_t lower = index > 0 ? layout.lines[index - 1].end : kEarliestLineStart;
  const std::int64_t upper = index + 1 < layout.lines.size()
                                 ? SaturatingSub(layout.lines[index + 1].start, length)
                                 : kLatestLineStart;
  start = std::max(std::min(start, std::max(lower, upper)), lower);
  const std::int64_t firstWordStart = layout.words[line.wordBegin].sourceStart;
  const std::int64_t diff = SaturatingSub(start, firstWordStart);
  if (diff == 0) return true;
  for (std::uint64_t i = line.wordBegin; i < line.wordEnd; ++i) {
    TranscriptWord& word = layout.words[i];
    word.sourceStart = SaturatingAdd(word.sourceStart, diff);
    word.sourceEnd = SaturatingAdd(word.sourceEnd, diff);
  }
  const auto follows = [&](std::int64_t tick) {
    return tick == firstWordStart || tick == line.start;
  };
  for (std::int64_t& tick : transcript.breakTicks) {
    if (follows(tick)) tick = SaturatingAdd(tick, diff);
  }
  for (TranscriptCueStyleOverride& entry : transcript.cueStyleOverrides) {
    if (follows(entry.sourceStart)) entry.sourceStart = SaturatingAdd(entry.sourceStart, diff);
  }
  StoreEditedWords(transcript, std::move(layout.words));
  return true;
}

bool RetimeTranscriptLine(Transcript& transcript, const TranscriptRules& rules, std::uint64_t index,
                          std::int64_t start, std::int64_t end, std::int64_t minLength) {
  if (start >= end) return false;
  TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  const TranscriptLine* found = EditableLine(layout, index);
  if (found == nullptr) return false;
  const TranscriptLine line = *found;
  const std::int64_t min = LineWordLength(minLength);
  std::vector<TranscriptWord>& words = layout.words;
  // Old starts in word order, which is start order: the first word of a start speaks for it.
  std::map<std::int64_t, std::size_t> firstWordAt;
  std::vector<std::int64_t> oldStarts;
  oldStarts.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    oldStarts.push_back(words[i].sourceStart);
    firstWordAt.emplace(words[i].sourceStart, i);
  }
  std::map<std::int64_t, std::uint64_t> oldLineStartWord;
  for (const TranscriptLine& each : layout.lines)
    oldLineStartWord.emplace(each.start, each.wordBegin);

  TranscriptWord& firstWord = words[line.wordBegin];
  TranscriptWord& lastWord = words[line.wordEnd - 1];
  firstWord.sourceStart = start;
  lastWord.sourceEnd = end;
  if (line.wordEnd - line.wordBegin > 1) {
    firstWord.sourceEnd = std::max(firstWord.sourceEnd, SaturatingAdd(start, min));
    lastWord.sourceStart = std::min(lastWord.sourceStart, std::max(SaturatingSub(end, min), start));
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

  for (std::int64_t& tick : transcript.breakTicks) {
    const auto word = firstWordAt.find(tick);
    if (word != firstWordAt.end()) tick = words[word->second].sourceStart;
  }
  SortTranscriptBreaks(transcript);
  if (!transcript.cueStyleOverrides.empty()) {
    const std::vector<TranscriptLine> newLines =
        SegmentTranscriptWords(words, transcript.breakTicks, rules);
    std::map<std::uint64_t, std::int64_t> newLineStartOfWord;
    for (const TranscriptLine& each : newLines)
      newLineStartOfWord.emplace(each.wordBegin, each.start);
    for (TranscriptCueStyleOverride& entry : transcript.cueStyleOverrides) {
      if (const auto lineStart = oldLineStartWord.find(entry.sourceStart);
          lineStart != oldLineStartWord.end()) {
        const auto moved = newLineStartOfWord.find(lineStart->second);
        if (moved != newLineStartOfWord.end()) entry.sourceStart = moved->second;
      } else if (const auto word = firstWordAt.find(entry.sourceStart); word != firstWordAt.end()) {
        entry.sourceStart = words[word->second].sourceStart;
      }
    }
    transcript.NormalizeCueStyleOverrides();
  }
  if (words != transcript.words) transcript.words = std::move(words);
  return true;
}

bool ReplaceTranscriptLayoutLineText(Transcript& transcript, const TranscriptLayout& layout,
                                     std::uint64_t index, std::u16string_view text,
                                     std::int64_t minLength, std::int64_t emptyStart,
                                     std::int64_t emptyEnd) {
  const std::int64_t min = LineWordLength(minLength);
  std::vector<TranscriptWord> words;
  if (layout.lines.empty()) {
    if (index != 0) return false;
    words = RetimeTokensOverWords({}, TokenizeRetypedText(text, {}), min, emptyStart,
                                  std::max(emptyStart, emptyEnd));
  } else {
    if (index >= layout.lines.size()) return false;
    const TranscriptLine& line = layout.lines[index];
    const auto begin = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(line.wordBegin, layout.words.size()));
    const auto end = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(line.wordEnd, layout.words.size()));
    const std::vector<TranscriptWord> lineWords(layout.words.begin() + begin,
                                                layout.words.begin() + end);
    const std::vector<TranscriptWord> retyped = RetimeTokensOverWords(
        lineWords, TokenizeRetypedText(text, lineWords), min, line.start, line.end);
    words.assign(layout.words.begin(), layout.words.begin() + begin);
    words.insert(words.end(), retyped.begin(), retyped.end());
    words.insert(words.end(), layout.words.begin() + end, layout.words.end());
    NormalizeWordTimes(words);
  }
  if (words != transcript.words) transcript.words = std::move(words);
  return true;
}

bool ReplaceTranscriptLineText(Transcript& transcript, const TranscriptRules& rules,
                               std::uint64_t index, std::u16string_view text,
                               std::int64_t minLength, std::int64_t emptyStart,
                               std::int64_t emptyEnd) {
  const TranscriptLayout layout = BuildTranscriptLines(transcript, rules);
  return ReplaceTranscriptLayoutLineText(transcript, layout, index, text, minLength, emptyStart,
                                         emptyEnd);
}

}  // namespace rhv::project
