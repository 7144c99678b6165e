#include "project/transcripts/caption_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::project {
namespace {

// A forward transcript clip at speed 1: source [sourceIn, sourceIn + length) plays at
// [start, start + length).
Clip TranscriptClip(std::int64_t start, std::int64_t length, std::int64_t sourceIn = 0) {
  Clip clip;
  clip.id = 7;
  clip.kind = ClipKind::Transcript;
  clip.sourceIn = sourceIn;
  clip.sourceOut = sourceIn + length;
  clip.timelineStart = start;
  clip.timelineDuration = length;
  return clip;
}

TranscriptLayout Layout(std::vector<TranscriptWord> words, std::vector<TranscriptLine> lines) {
  return TranscriptLayout{std::move(words), std::move(lines)};
}

TEST(CaptionLines, TheLineOnScreen) {
  const TranscriptLayout layout =
      Layout({{100, 150, u"one"}, {150, 200, u"two"}, {200, 250, u""}, {200, 260, u"three"}},
             {{0, 2, 100, 200}, {2, 3, 200, 300}, {3, 9, 200, 300}});
  Clip disabled = TranscriptClip(1000, 1000);
  disabled.enabled = false;
  Clip video = TranscriptClip(1000, 1000);
  video.kind = ClipKind::Video;
  const struct {
    const char* name;
    Clip clip;
    std::int64_t tick;
    bool found;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::int64_t timelineStart = 0;
    std::int64_t timelineEnd = 0;
    std::u16string text = u"";
  } cases[] = {
      {"first line", TranscriptClip(1000, 1000), 1120, true, 0, 2, 1100, 1200, u"one two"},
      {"a line without text is passed over", TranscriptClip(1000, 1000), 1250, true, 3, 4, 1200,
       1300, u"three"},
      {"between the clip start and the first line", TranscriptClip(1000, 1000), 1050, false},
      {"a line that starts before the clip shows from the clip start",
       TranscriptClip(1000, 1000, 150), 1000, true, 0, 2, 1000, 1050, u"one two"},
      {"disabled clip", disabled, 1120, false},
      {"not a transcript clip", video, 1120, false},
  };
  for (const auto& c : cases) {
    const ActiveCaptionLine line = CaptionCueAt(c.clip, layout, c.tick);
    EXPECT_EQ(line.found, c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(line.firstWord, c.first) << c.name;
    EXPECT_EQ(line.endWord, c.end) << c.name;
    EXPECT_EQ(line.timelineStart, c.timelineStart) << c.name;
    EXPECT_EQ(line.timelineEnd, c.timelineEnd) << c.name;
    EXPECT_EQ(line.text, c.text) << c.name;
  }
}

TEST(CaptionLines, LiveWordsAreOrderedAndJudgedUsable) {
  const Clip clip = TranscriptClip(1000, 1000);
  // Overlapping words end where the next begins; times count from the line start.
  const LiveCaptionLine overlapping = CaptionCueWords(
      clip, Layout({{100, 180, u"one"}, {150, 200, u"two", 1.0f, true}}, {{0, 2, 100, 200}}), 1100);
  EXPECT_EQ(overlapping.clipId, 7u);
  EXPECT_EQ(overlapping.timelineStart, 1100);
  ASSERT_EQ(overlapping.words.size(), 2u);
  EXPECT_EQ(overlapping.words[0], (LiveCaptionWord{u"one", 100, 180, 0, 50, false}));
  EXPECT_EQ(overlapping.words[1], (LiveCaptionWord{u"two", 150, 200, 50, 100, true}));
  EXPECT_TRUE(overlapping.timingUsable);
  EXPECT_TRUE(overlapping.anyInterpolated);

  const struct {
    const char* name;
    std::vector<TranscriptWord> words;
    bool reversed;
    bool usable;
  } cases[] = {
      {"distinct starts", {{100, 150, u"a"}, {150, 200, u"b"}}, false, true},
      {"one shared start", {{100, 150, u"a"}, {100, 200, u"b"}}, false, false},
      {"a single timed word", {{100, 150, u"a"}}, false, true},
      {"a single word without length", {{100, 100, u"a"}}, false, false},
      {"an empty word makes the units differ",
       {{100, 150, u"a"}, {150, 160, u""}, {160, 200, u"b"}},
       false,
       false},
      {"a reversed clip", {{100, 150, u"a"}, {150, 200, u"b"}}, true, false},
  };
  for (const auto& c : cases) {
    Clip played = clip;
    played.speed.reverse = c.reversed;
    const LiveCaptionLine line = CaptionCueWords(
        played, Layout(c.words, {{0, c.words.size(), 100, 200}}), c.reversed ? 1850 : 1150);
    ASSERT_FALSE(line.words.empty()) << c.name;
    EXPECT_EQ(line.timingUsable, c.usable) << c.name;
  }
}

TEST(CaptionLines, AReversedClipKeepsItsMappedTimesUnordered) {
  Clip clip = TranscriptClip(1000, 1000);
  clip.speed.reverse = true;
  // Source 100..200 plays at 1800..1900, the later word first.
  const LiveCaptionLine line = CaptionCueWords(
      clip, Layout({{100, 150, u"one"}, {150, 200, u"two"}}, {{0, 2, 100, 200}}), 1850);
  ASSERT_EQ(line.words.size(), 2u);
  EXPECT_EQ(line.timelineStart, 1800);
  EXPECT_EQ(line.words[0].start, 50);
  EXPECT_EQ(line.words[1].start, 0);
  EXPECT_FALSE(line.timingUsable);
}

LiveCaptionLine TimedLine(std::int64_t length,
                          const std::vector<std::pair<std::int64_t, std::int64_t>>& times) {
  LiveCaptionLine line;
  line.timelineStart = 500;
  line.timelineEnd = 500 + length;
  line.timingUsable = true;
  for (const auto& [start, end] : times)
    line.words.push_back({u"w", 0, 0, start, end, false});
  return line;
}

TEST(CaptionLines, SpreadingWordsToAMinimumLength) {
  const struct {
    const char* name;
    std::int64_t length;
    std::vector<std::pair<std::int64_t, std::int64_t>> in;
    std::int64_t minimum;
    bool room;
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
  } cases[] = {
      {"no room: an even split",
       30,
       {{0, 5}, {5, 6}, {6, 30}},
       12,
       false,
       {{0, 10}, {10, 20}, {20, 30}}},
      {"short words widened",
       30,
       {{0, 3}, {3, 20}, {20, 30}},
       10,
       true,
       {{0, 10}, {10, 20}, {20, 30}}},
      {"long enough words kept",
       30,
       {{0, 12}, {15, 20}, {22, 30}},
       5,
       true,
       {{0, 12}, {15, 20}, {22, 30}}},
      {"no minimum", 30, {{0, 3}}, 0, true, {{0, 3}}},
      {"no words", 30, {}, 10, true, {}},
      {"a line without length", 0, {{0, 0}}, 10, false, {{0, 0}}},
  };
  for (const auto& c : cases) {
    LiveCaptionLine line = TimedLine(c.length, c.in);
    EXPECT_EQ(SpreadCaptionWordTimes(line, c.minimum), c.room) << c.name;
    ASSERT_EQ(line.words.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(line.words[i].start, c.out[i].first) << c.name << " " << i;
      EXPECT_EQ(line.words[i].end, c.out[i].second) << c.name << " " << i;
    }
  }
}

TEST(CaptionLines, WhichWordIsSpoken) {
  const LiveCaptionLine line = TimedLine(40, {{0, 10}, {10, 20}, {25, 30}, {30, 40}});
  using P = CaptionWordPhase;
  const struct {
    std::int64_t tick;
    CaptionWordAt at;
    std::vector<P> phases;
  } cases[] = {
      {-1, {-1, 0}, {P::Coming, P::Coming, P::Coming, P::Coming}},
      {0, {0, 0}, {P::Spoken, P::Coming, P::Coming, P::Coming}},
      {12, {1, 1}, {P::Said, P::Spoken, P::Coming, P::Coming}},
      // Between the second and third words nothing is spoken.
      {22, {-1, 2}, {P::Said, P::Said, P::Coming, P::Coming}},
      {39, {3, 3}, {P::Said, P::Said, P::Said, P::Spoken}},
      {40, {-1, 4}, {P::Said, P::Said, P::Said, P::Said}},
  };
  for (const auto& c : cases) {
    const CaptionWordAt at = FindCaptionWordAt(line, c.tick);
    EXPECT_EQ(at, c.at) << c.tick;
    for (std::size_t i = 0; i < c.phases.size(); ++i)
      EXPECT_EQ(CaptionWordState(at, i), c.phases[i]) << c.tick << " word " << i;
  }
  LiveCaptionLine unusable = line;
  unusable.timingUsable = false;
  EXPECT_EQ(FindCaptionWordAt(unusable, 12), (CaptionWordAt{-1, 0}));
}

TEST(CaptionLines, TheSequencesActiveTranscriptAtATick) {
  Sequence sequence;
  sequence.Detach().captions.enabled = true;
  Clip clip = TranscriptClip(0, crl::kTicksPerSecond * 4);
  clip.transcript.words = {{0, crl::kTicksPerSecond, u"Hello"},
                           {crl::kTicksPerSecond, 2 * crl::kTicksPerSecond, u"there"}};
  ASSERT_TRUE(sequence.AddTranscriptTrack(3, u"Transcript 1").InsertClip(clip));
  const LiveCaptionLine line = CaptionLineAtTime(sequence, crl::kTicksPerSecond / 2);
  EXPECT_EQ(line.clipId, 7u);
  ASSERT_EQ(line.words.size(), 2u);
  EXPECT_EQ(line.words[1].text, u"there");
  EXPECT_TRUE(line.timingUsable);
  EXPECT_TRUE(CaptionLineAtTime(sequence, 3 * crl::kTicksPerSecond).words.empty());
  sequence.Detach().captions.enabled = false;
  EXPECT_EQ(CaptionLineAtTime(sequence, crl::kTicksPerSecond / 2), LiveCaptionLine());
}

}  // namespace
}  // namespace rhv::project
