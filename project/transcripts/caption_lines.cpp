#include "project/transcripts/caption_lines.h"

#include <algorithm>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/titles/title_text_units.h"

namespace rhv::project {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

bool TimesSaySomething(const std::vector<LiveCaptionWord>& words) {
  if (words.size() == 1) return words[0].sourceStart < words[0].sourceEnd;
  return std::any_of(words.begin(), words.end(), [&](const LiveCaptionWord& word) {
    return word.sourceStart != words[0].sourceStart;
  });
}

}  // namespace

ActiveCaptionLine CaptionCueAt(const Clip& clip, const TranscriptLayout& layout,
                                    std::int64_t tick) {
  ActiveCaptionLine active;
  if (clip.kind != ClipKind::Transcript || !clip.enabled) return active;
  const std::int64_t clipEnd = ClipEnd(clip);
  for (const TranscriptLine& line : layout.lines) {
    const auto [mappedStart, mappedEnd] = clip.TimelineRangeOfSource(line.start, line.end);
    const std::int64_t start = std::max(mappedStart, clip.timelineStart);
    const std::int64_t end = std::min(mappedEnd, clipEnd);
    if (start >= end || tick < start || tick >= end) continue;
    std::u16string text = JoinTranscriptWords(layout.words, line);
    if (text.empty()) continue;
    active.found = true;
    active.firstWord = line.wordBegin;
    active.endWord = std::min<std::uint64_t>(line.wordEnd, layout.words.size());
    active.sourceStart = line.start;
    active.sourceEnd = line.end;
    active.timelineStart = start;
    active.timelineEnd = end;
    active.text = std::move(text);
    return active;
  }
  return active;
}

LiveCaptionLine CaptionCueWords(const Clip& clip, const TranscriptLayout& layout,
                                     std::int64_t tick) {
  LiveCaptionLine live;
  const ActiveCaptionLine active = CaptionCueAt(clip, layout, tick);
  if (!active.found) return live;
  live.clipId = clip.id;
  live.sourceStart = active.sourceStart;
  live.sourceEnd = active.sourceEnd;
  live.timelineStart = active.timelineStart;
  live.timelineEnd = active.timelineEnd;
  const std::int64_t length = SaturatingSub(live.timelineEnd, live.timelineStart);
  std::u16string joined;
  for (std::uint64_t i = active.firstWord; i < active.endWord; ++i) {
    const TranscriptWord& word = layout.words[i];
    const auto [mappedStart, mappedEnd] =
        clip.TimelineRangeOfSource(word.sourceStart, word.sourceEnd);
    LiveCaptionWord liveWord;
    liveWord.text = word.text;
    liveWord.sourceStart = word.sourceStart;
    liveWord.sourceEnd = word.sourceEnd;
    liveWord.start =
        std::clamp<std::int64_t>(SaturatingSub(mappedStart, live.timelineStart), 0, length);
    liveWord.end =
        std::min(std::max(SaturatingSub(mappedEnd, live.timelineStart), liveWord.start), length);
    liveWord.interpolated = word.timeInterpolated;
    live.anyInterpolated = live.anyInterpolated || word.timeInterpolated;
    if (!joined.empty()) joined += u' ';
    joined += word.text;
    live.words.push_back(std::move(liveWord));
  }
  const bool reversed = clip.speed.reverse;
  if (!reversed) OrderCaptionWordTimes(live.words);
  const std::size_t units = SplitTitleUnits(joined, TitleUnit::Word).size();
  live.timingUsable = !reversed && !live.words.empty() && units == live.words.size() &&
                      TimesSaySomething(live.words);
  return live;
}

LiveCaptionLine CaptionLineAtTime(const Sequence& sequence, std::int64_t tick) {
  const Clip* clip = FindTranscriptClipAt(sequence, tick);
  if (clip == nullptr) return {};
  const TranscriptRules rules = EffectiveTranscriptRules(sequence, clip->transcript);
  return CaptionCueWords(*clip, BuildTranscriptLines(clip->transcript, rules), tick);
}

void OrderCaptionWordTimes(std::vector<LiveCaptionWord>& words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    words[i].start = std::max(words[i].start, words[i - 1].start);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + 1 < words.size()) words[i].end = std::min(words[i].end, words[i + 1].start);
    words[i].end = std::max(words[i].end, words[i].start);
  }
}

bool SpreadCaptionWordTimes(LiveCaptionLine& line, std::int64_t minLength) {
  std::vector<LiveCaptionWord>& words = line.words;
  if (words.empty() || minLength <= 0) return true;
  const std::int64_t length = SaturatingSub(line.timelineEnd, line.timelineStart);
  if (length <= 0) return false;
  const auto n = static_cast<std::int64_t>(words.size());
  if (length / minLength < n) {
    for (std::int64_t i = 0; i < n; ++i) {
      // length * (i + 1) may exceed 64 bits for a long line of many words.
      words[i].start = static_cast<std::int64_t>(static_cast<__int128>(length) * i / n);
      words[i].end = static_cast<std::int64_t>(static_cast<__int128>(length) * (i + 1) / n);
    }
    return false;
  }
  // There is room for n minimum lengths, so every bound below lies within 0..length.
  std::int64_t before = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    LiveCaptionWord& word = words[i];
    word.start = std::min(length - minLength * (n - i), std::max(word.start, before));
    word.end = std::min(length - minLength * (n - i - 1),
                        std::max(word.end, SaturatingAdd(word.start, minLength)));
    before = word.end;
  }
  return true;
}

CaptionWordAt FindCaptionWordAt(const LiveCaptionLine& line, std::int64_t tick) {
  if (!line.timingUsable || line.words.empty()) return {};
  const auto after =
      std::upper_bound(line.words.begin(), line.words.end(), tick,
                       [](std::int64_t t, const LiveCaptionWord& word) { return t < word.start; });
  const auto count = static_cast<std::uint64_t>(after - line.words.begin());
  if (count == 0) return {};
  if (tick < line.words[count - 1].end) return {static_cast<std::int64_t>(count - 1), count - 1};
  return {-1, count};
}

CaptionWordPhase CaptionWordState(CaptionWordAt at, std::uint64_t index) {
  if (index < at.count) return CaptionWordPhase::Said;
  if (at.active >= 0 && index == static_cast<std::uint64_t>(at.active))
    return CaptionWordPhase::Spoken;
  return CaptionWordPhase::Coming;
}

}  // namespace rhv::project
