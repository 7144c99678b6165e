#include "project/transcripts/transcript_line_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "project/clips/testing/timeline_units.h"
#include "project/transcripts/transcript_document.h"

namespace rhv::project {
namespace {

using testing::kSecond;

// Three lines, each starting at a break: "one two" over 0-2 s, "three" over 5-6 s and "four
// five" over 10-12 s; a cue style on the second line.
Transcript ThreeLines() {
  Transcript t;
  t.words = {{0, kSecond, u"one"},
             {kSecond, 2 * kSecond, u"two"},
             {5 * kSecond, 6 * kSecond, u"three"},
             {10 * kSecond, 11 * kSecond, u"four"},
             {11 * kSecond, 12 * kSecond, u"five"}};
  t.breakTicks = {0, 5 * kSecond, 10 * kSecond};
  t.cueStyleOverrides = {{.sourceStart = 5 * kSecond, .preset = 2}};
  return t;
}

using Span = std::tuple<std::u16string, std::int64_t, std::int64_t>;

struct Outcome {
  bool ok = true;
  std::vector<Span> words;
  std::vector<std::int64_t> breaks;
  std::vector<std::int64_t> styleKeys;
};

Outcome Read(bool ok, const Transcript& t) {
  Outcome out{ok, {}, t.breakTicks, {}};
  for (const TranscriptWord& w : t.words)
    out.words.emplace_back(w.text, w.sourceStart / (kSecond / 10), w.sourceEnd / (kSecond / 10));
  for (const TranscriptCueStyleOverride& o : t.cueStyleOverrides)
    out.styleKeys.push_back(o.sourceStart);
  return out;
}

void ExpectOutcome(const Outcome& got, const Outcome& expected, const char* name) {
  EXPECT_EQ(got.ok, expected.ok) << name;
  EXPECT_EQ(got.words, expected.words) << name;
  EXPECT_EQ(got.breaks, expected.breaks) << name;
  EXPECT_EQ(got.styleKeys, expected.styleKeys) << name;
}

struct Case {
  const char* name;
  std::function<bool(Transcript&)> edit;
  Outcome expected;  // word times in tenths of a second
};

TEST(TranscriptLineEdits, DeletingMovingAndRetimingLines) {
  const TranscriptRules rules;
  const std::int64_t s = kSecond;
  const Case cases[] = {
      {"deleting the last line takes its breaks and cue style",
       [&](Transcript& t) {
         t.cueStyleOverrides.push_back({.sourceStart = 10 * s, .bold = true, .hasItalic = true});
         return DeleteTranscriptLine(t, 2, rules);
       },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 50, 60}}, {0, 5 * s}, {5 * s}}},
      {"deleting the middle line",
       [&](Transcript& t) { return DeleteTranscriptLine(t, 1, rules); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"four", 100, 110}, {u"five", 110, 120}},
        {0, 10 * s}, {}}},
      {"moving a line later carries its break and cue style",
       [&](Transcript& t) { return MoveTranscriptLine(t, 1, 7 * s, rules); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 70, 80}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 7 * s, 10 * s}, {7 * s}}},
      {"moving a line past its neighbour stops where it would touch it",
       [&](Transcript& t) { return MoveTranscriptLine(t, 1, 30 * s, rules); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 90, 100}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 9 * s, 10 * s}, {9 * s}}},
      {"the first line may move before the media's start",
       [&](Transcript& t) { return MoveTranscriptLine(t, 0, -3 * s, rules); },
       {true, {{u"one", -30, -20}, {u"two", -20, -10}, {u"three", 50, 60}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {-3 * s, 5 * s, 10 * s}, {5 * s}}},
      {"moving a line where it is changes nothing",
       [&](Transcript& t) { return MoveTranscriptLine(t, 2, 10 * s, rules); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 50, 60}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 5 * s, 10 * s}, {5 * s}}},
      {"retiming a line moves its cue style and the break at its start",
       [&](Transcript& t) { return RetimeTranscriptLine(t, rules, 1, 4 * s, 8 * s, kMinTranscriptLineLength); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 40, 80}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 4 * s, 10 * s}, {4 * s}}},
      {"retiming into the neighbours makes them give way",
       [&](Transcript& t) { return RetimeTranscriptLine(t, rules, 1, 15 * s / 10, 105 * s / 10, kMinTranscriptLineLength); },
       {true, {{u"one", 0, 10}, {u"two", 10, 15}, {u"three", 15, 105}, {u"four", 105, 110},
               {u"five", 110, 120}},
        {0, 15 * s / 10, 105 * s / 10}, {15 * s / 10}}},
      {"a retimed span shorter than two words keeps the last word's start at its start",
       [&](Transcript& t) { return RetimeTranscriptLine(t, rules, 2, 10 * s, 10 * s + 1, kMinTranscriptLineLength); },
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 50, 60}, {u"four", 100, 110},
               {u"five", 100, 100}},
        {0, 5 * s, 10 * s}, {5 * s}}},
      {"retiming to an empty span", [&](Transcript& t) {
         return RetimeTranscriptLine(t, rules, 1, 5 * s, 5 * s, kMinTranscriptLineLength);
       },
       {false, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 50, 60}, {u"four", 100, 110},
                {u"five", 110, 120}},
        {0, 5 * s, 10 * s}, {5 * s}}},
  };
  for (const Case& c : cases) {
    Transcript t = ThreeLines();
    const bool ok = c.edit(t);
    ExpectOutcome(Read(ok, t), c.expected, c.name);
  }
}

TEST(TranscriptLineEdits, AnIndexPastTheLinesChangesNothing) {
  const TranscriptRules rules;
  const std::function<bool(Transcript&)> edits[] = {
      [&](Transcript& t) { return DeleteTranscriptLine(t, 3, rules); },
      [&](Transcript& t) { return MoveTranscriptLine(t, 3, 0, rules); },
      [&](Transcript& t) { return RetimeTranscriptLine(t, rules, 3, 0, kSecond, kMinTranscriptLineLength); },
      [&](Transcript& t) { return ReplaceTranscriptLineText(t, rules, 3, u"x", kMinTranscriptLineLength, 0, 0); },
  };
  for (const auto& edit : edits) {
    Transcript t = ThreeLines();
    EXPECT_FALSE(edit(t));
    EXPECT_EQ(t, ThreeLines());
  }
  Transcript empty;
  EXPECT_FALSE(ReplaceTranscriptLineText(empty, rules, 1, u"x", kMinTranscriptLineLength, 0, 0));
  EXPECT_FALSE(DeleteTranscriptLine(empty, 0, rules));
}

TEST(TranscriptLineEdits, RetypingALine) {
  const TranscriptRules rules;
  const std::int64_t s = kSecond;
  struct TextCase {
    const char* name;
    std::uint64_t index;
    std::u16string text;
    Outcome expected;
  };
  const TextCase cases[] = {
      {"a changed word takes the old one's times", 0, u"one too",
       {true, {{u"one", 0, 10}, {u"too", 10, 20}, {u"three", 50, 60}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 5 * s, 10 * s}, {5 * s}}},
      {"an empty text removes the line's words", 1, u"  ",
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"four", 100, 110}, {u"five", 110, 120}},
        {0, 5 * s, 10 * s}, {5 * s}}},
      {"the same text changes nothing", 2, u"four five",
       {true, {{u"one", 0, 10}, {u"two", 10, 20}, {u"three", 50, 60}, {u"four", 100, 110},
               {u"five", 110, 120}},
        {0, 5 * s, 10 * s}, {5 * s}}},
  };
  for (const TextCase& c : cases) {
    Transcript t = ThreeLines();
    const bool ok = ReplaceTranscriptLineText(t, rules, c.index, c.text, kMinTranscriptLineLength, 0, 0);
    ExpectOutcome(Read(ok, t), c.expected, c.name);
  }
  Transcript t = ThreeLines();
  ASSERT_TRUE(ReplaceTranscriptLineText(t, rules, 1, u"three", kMinTranscriptLineLength, 0, 0));
  EXPECT_EQ(t, ThreeLines()) << "unchanged words are not stored again";
}

}  // namespace
}  // namespace rhv::project
