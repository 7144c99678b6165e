#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "project/clips/clip.h"
#include "project/clips/testing/timeline_units.h"
#include "project/transcripts/transcript_document.h"
#include "project/transcripts/transcript_line_edits.h"
#include "project/transcripts/transcript_retyping.h"

namespace rhv::project {
namespace {

using testing::kSecond;

// The three rules every edit of a transcript keeps.
::testing::AssertionResult KeepsInvariants(const Transcript& t) {
  for (std::size_t i = 0; i < t.words.size(); ++i) {
    if (t.words[i].sourceEnd < t.words[i].sourceStart)
      return ::testing::AssertionFailure() << "word " << i << " ends before it starts";
    if (i > 0 && t.words[i].sourceStart < t.words[i - 1].sourceStart)
      return ::testing::AssertionFailure() << "word " << i << " starts before the one before it";
  }
  for (std::size_t i = 1; i < t.breakTicks.size(); ++i) {
    if (t.breakTicks[i] <= t.breakTicks[i - 1])
      return ::testing::AssertionFailure() << "breaks not ascending and unique at " << i;
  }
  for (std::size_t i = 0; i < t.cueStyleOverrides.size(); ++i) {
    if (t.cueStyleOverrides[i].IsEmpty())
      return ::testing::AssertionFailure() << "empty override " << i;
    if (i > 0 && t.cueStyleOverrides[i].sourceStart <= t.cueStyleOverrides[i - 1].sourceStart)
      return ::testing::AssertionFailure() << "overrides not ascending and unique at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(TranscriptInvariants, RandomEditSequencesKeepThem) {
  std::mt19937 random(1234);
  const auto pick = [&random](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  const std::u16string texts[] = {u"um", u"hello there", u"a", u"", u"  ", u"New York", u"ok."};
  const std::int64_t lengths[] = {0, 1, kMinTranscriptLineLength, kSecond / 3};
  for (int run = 0; run < 60; ++run) {
    Transcript t;
    TranscriptRules rules;
    rules.minDuration = pick(1, 2 * kSecond);
    rules.maxLines = static_cast<std::int32_t>(pick(1, 2));
    rules.charsPerLine = static_cast<std::int32_t>(pick(4, 20));
    for (int step = 0; step < 40; ++step) {
      const std::size_t lines = BuildTranscriptLines(t, rules).lines.size();
      const auto index = static_cast<std::uint64_t>(pick(0, static_cast<std::int64_t>(lines)));
      const std::int64_t a = pick(-2, 30) * kSecond / 4;
      const std::int64_t b = a + pick(-kSecond, 3 * kSecond);
      const std::u16string& text = texts[pick(0, 6)];
      const std::int64_t minLength = lengths[pick(0, 3)];
      switch (pick(0, 8)) {
        case 0:
          InsertTranscriptLineWords(t, a, b, text, minLength);
          break;
        case 1:
          DeleteTranscriptLine(t, index, rules);
          break;
        case 2:
          MoveTranscriptLine(t, index, a, rules);
          break;
        case 3:
          RetimeTranscriptLine(t, rules, index, a, b, minLength);
          break;
        case 4:
          ReplaceTranscriptLineText(t, rules, index, text + u" " + texts[pick(0, 6)], minLength,
                                    a, b);
          break;
        case 5:
          t.SetCueStyleOverride({.sourceStart = a, .preset = static_cast<std::uint8_t>(pick(0, 5))});
          break;
        case 6:
          if (!t.words.empty()) {
            const auto word = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(t.words.size()) - 1));
            t.breakTicks = pick(0, 1) == 0 ? t.BreaksWithWordStart(word) : t.BreaksWithoutCueStart(word);
          }
          break;
        case 7: {
          Clip left;
          left.kind = ClipKind::Transcript;
          left.transcript = t;
          Clip right = left;
          left.sourceOut = a;
          right.sourceIn = a;
          SplitClipTranscript(left, right);
          t = pick(0, 1) == 0 ? left.transcript : right.transcript;
          break;
        }
        default:
          t.words = ApplyTextToWords(t.words, text + u" " + texts[pick(0, 6)], minLength, a, b);
          break;
      }
      ASSERT_TRUE(KeepsInvariants(t)) << "run " << run << " step " << step;
    }
  }
}

}  // namespace
}  // namespace rhv::project
