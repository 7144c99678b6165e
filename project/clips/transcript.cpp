#include "project/clips/transcript.h"

#include <algorithm>

#include "project/clips/clip.h"

namespace rhv::project {
namespace {

std::vector<TranscriptCueStyleOverride>::const_iterator LowerOverride(
    const std::vector<TranscriptCueStyleOverride>& list, std::int64_t key) {
  return std::lower_bound(
      list.begin(), list.end(), key,
      [](const TranscriptCueStyleOverride& entry, std::int64_t t) { return entry.sourceStart < t; });
}

}  // namespace

void NormalizeWordTimes(std::vector<TranscriptWord>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) words[i].sourceStart = std::max(words[i].sourceStart, words[i - 1].sourceStart);
    words[i].sourceEnd = std::max(words[i].sourceEnd, words[i].sourceStart);
  }
}

void SortTranscriptBreaks(Transcript& transcript) {
  std::vector<std::int64_t>& breaks = transcript.breakTicks;
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
}

void Transcript::NormalizeCueStyleOverrides() {
  std::erase_if(cueStyleOverrides,
                [](const TranscriptCueStyleOverride& entry) { return entry.IsEmpty(); });
  std::stable_sort(cueStyleOverrides.begin(), cueStyleOverrides.end(),
                   [](const TranscriptCueStyleOverride& a, const TranscriptCueStyleOverride& b) {
                     return a.sourceStart < b.sourceStart;
                   });
  cueStyleOverrides.erase(
      std::unique(cueStyleOverrides.begin(), cueStyleOverrides.end(),
                  [](const TranscriptCueStyleOverride& a, const TranscriptCueStyleOverride& b) {
                    return a.sourceStart == b.sourceStart;
                  }),
      cueStyleOverrides.end());
}

void Transcript::SetCueStyleOverride(const TranscriptCueStyleOverride& entry) {
  const auto at = cueStyleOverrides.begin() +
                  (LowerOverride(cueStyleOverrides, entry.sourceStart) - cueStyleOverrides.cbegin());
  const bool sameKey = at != cueStyleOverrides.end() && at->sourceStart == entry.sourceStart;
  if (entry.IsEmpty()) {
    if (sameKey) cueStyleOverrides.erase(at);
  } else if (sameKey) {
    *at = entry;
  } else {
    cueStyleOverrides.insert(at, entry);
  }
}

const TranscriptCueStyleOverride* Transcript::FindCueStyleOverride(std::int64_t sourceStart) const {
  const auto found = LowerOverride(cueStyleOverrides, sourceStart);
  return found != cueStyleOverrides.end() && found->sourceStart == sourceStart ? &*found : nullptr;
}

std::vector<std::int64_t> Transcript::BreaksWithWordStart(std::size_t index) const {
  std::vector<std::int64_t> breaks = breakTicks;
  if (index == 0 || index >= words.size()) return breaks;
  const std::int64_t start = words[index].sourceStart;
  if (std::find(breaks.begin(), breaks.end(), start) == breaks.end()) {
    breaks.push_back(start);
    std::sort(breaks.begin(), breaks.end());
  }
  return breaks;
}

std::vector<std::int64_t> Transcript::BreaksWithoutCueStart(std::size_t index) const {
  std::vector<std::int64_t> breaks = breakTicks;
  if (breaks.empty() || index >= words.size()) return breaks;
  const std::int64_t start = words[index].sourceStart;
  // The latest break at or before the word, wherever the (possibly unsorted) list holds it.
  const std::int64_t* latest = nullptr;
  for (const std::int64_t& tick : breaks) {
    if (tick <= start && (latest == nullptr || tick > *latest)) latest = &tick;
  }
  if (latest == nullptr) return breaks;
  std::erase(breaks, std::int64_t{*latest});
  return breaks;
}

bool Clip::IsTranscriptOf(const Clip& other) const {
  return kind == ClipKind::Transcript && other.kind == ClipKind::Audio && linkGroupId != 0 &&
         linkGroupId == other.linkGroupId;
}

}  // namespace rhv::project
