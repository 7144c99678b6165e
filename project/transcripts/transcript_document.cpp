#include "project/transcripts/transcript_document.h"

#include <algorithm>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project {
namespace {

bool IsTokenSeparator(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

}  // namespace

void InsertTranscriptLineWords(Transcript& transcript, std::int64_t start, std::int64_t end,
                               const std::u16string& text, std::int64_t minLength) {
  if (minLength < 1) minLength = kMinTranscriptLineLength;
  end = std::max(end, crl::ticks::SaturatingAdd(start, minLength));
  std::vector<TranscriptWord> words = NormalizeTranscriptWords(transcript.words);
  const bool hadWords = !words.empty();
  const auto at = std::find_if(words.begin(), words.end(),
                               [start](const TranscriptWord& w) { return w.sourceStart >= start; });
  const auto inserted = words.insert(at, TranscriptWord{start, end, text, 1.0f, false});
  if (hadWords) transcript.breakTicks.push_back(start);
  if (inserted + 1 != words.end()) transcript.breakTicks.push_back((inserted + 1)->sourceStart);
  SortTranscriptBreaks(transcript);
  NormalizeWordTimes(words);
  transcript.words = std::move(words);
}

void SplitClipTranscript(Clip& first, Clip& second) {
  if (first.kind != ClipKind::Transcript || second.kind != ClipKind::Transcript) return;
  const std::int64_t cut = std::max(first.sourceIn, second.sourceIn);
  const bool secondEarlier = second.sourceIn < first.sourceIn;
  const Transcript whole = first.transcript;
  Transcript earlier = (secondEarlier ? second : first).transcript;
  Transcript later = (secondEarlier ? first : second).transcript;
  for (Transcript* part : {&earlier, &later}) {
    part->words.clear();
    part->breakTicks.clear();
    part->cueStyleOverrides.clear();
  }
  for (const TranscriptWord& word : whole.words)
    (word.sourceStart < cut ? earlier : later).words.push_back(word);
  for (const std::int64_t tick : whole.breakTicks) {
    if (tick != cut) (tick < cut ? earlier : later).breakTicks.push_back(tick);
  }
  for (const TranscriptCueStyleOverride& entry : whole.cueStyleOverrides)
    (entry.sourceStart < cut ? earlier : later).cueStyleOverrides.push_back(entry);
  (secondEarlier ? second : first).transcript = std::move(earlier);
  (secondEarlier ? first : second).transcript = std::move(later);
}

std::size_t TranscriptWordIndexAt(const std::vector<TranscriptWord>& words, std::int64_t tick) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (tick < words[i].sourceEnd) return i;
    if (i + 1 < words.size() && tick < words[i + 1].sourceStart) return i + 1;
  }
  return words.empty() ? 0 : words.size() - 1;
}

std::size_t CountWords(std::u16string_view text, std::size_t caret) {
  const std::size_t limit = std::min(caret, text.size());
  std::size_t words = 0;
  std::size_t ended = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsTokenSeparator(text[i])) continue;
    const bool lastOfWord = i + 1 == text.size() || IsTokenSeparator(text[i + 1]);
    if (!lastOfWord) continue;
    ++words;
    if (i + 1 <= limit) ++ended;
  }
  return words == 0 ? 0 : std::min(ended, words - 1);
}

bool HasUserEditedTranscript(const Sequence& sequence, std::uint64_t clipId) {
  const Clip* clip = sequence.FindClip(clipId);
  if (clip == nullptr || clip->linkGroupId == 0 || clip->kind != ClipKind::Audio) return false;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* other = sequence.FindClip(id);
    if (other != nullptr && other->kind == ClipKind::Transcript &&
        other->linkGroupId == clip->linkGroupId && other->transcript.userEdited) {
      return true;
    }
  }
  return false;
}

}  // namespace rhv::project
