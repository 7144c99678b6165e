#include "project/sequences/effective_transcript_rules.h"

#include <cstdint>

namespace rhv::project {
namespace {

constexpr std::int32_t kDenseCharsPerLine = 16;
constexpr double kDenseCharsPerSecond = 8.0;

bool IsDenseScript(char16_t unit) {
  return (unit >= 0x3040 && unit <= 0x30FF)      // hiragana and katakana
         || (unit >= 0x3400 && unit <= 0x9FFF)   // CJK ideographs
         || (unit >= 0xAC00 && unit <= 0xD7AF);  // Hangul syllables
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

std::vector<std::u16string_view> WordTexts(const std::vector<TranscriptWord>& words) {
  std::vector<std::u16string_view> texts;
  texts.reserve(words.size());
  for (const TranscriptWord& word : words)
    texts.emplace_back(word.text);
  return texts;
}

}  // namespace

TranscriptRules DefaultTranscriptRulesForWords(const std::vector<std::u16string_view>& wordTexts) {
  std::uint64_t characters = 0;
  std::uint64_t dense = 0;
  for (const std::u16string_view text : wordTexts) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A surrogate pair is one character, and never one of the dense scripts (all of which
      // lie in the basic plane).
      if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) continue;
      ++characters;
      if (IsDenseScript(text[i])) ++dense;
    }
  }
  TranscriptRules rules;
  // Words without a single character say nothing about the script.
  if (characters > 0 && dense * 2 >= characters) {
    rules.charsPerLine = kDenseCharsPerLine;
    rules.charsPerSecond = kDenseCharsPerSecond;
  }
  return rules;
}

TranscriptRules DefaultTranscriptRulesForWords(const std::vector<TranscriptWord>& words) {
  return DefaultTranscriptRulesForWords(WordTexts(words));
}

TranscriptRules EffectiveTranscriptRules(const Sequence& sequence, const Transcript& transcript) {
  if (sequence->readingRules) return *sequence->readingRules;
  return DefaultTranscriptRulesForWords(transcript.words);
}

TranscriptRules SequenceTranscriptRules(const Sequence& sequence) {
  if (sequence->readingRules) return *sequence->readingRules;
  if (const Track* track = FindActiveTranscriptTrack(sequence)) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->kind == ClipKind::Transcript && clip->enabled && !clip->transcript.words.empty())
        return DefaultTranscriptRulesForWords(clip->transcript.words);
    }
  }
  return TranscriptRules{};
}

}  // namespace rhv::project
