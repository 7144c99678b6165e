#include "project/transcripts/transcript_cues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing/int64_range.h"
#include "platform/time/tick_math.h"
#include "project/clips/testing/clip_builders.h"
#include "project/sequences/effective_transcript_rules.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::Frames;
using testing::kFps25;
using testing::kSecond;

using crl::platform::testing::kMax;

TEST(TranscriptCues, ReadingSpeed) {
  struct Case {
    std::int64_t chars;
    std::int64_t duration;
    bool expected;
  };
  const Case cases[] = {
      {0, 0, false},           {0, -5, false},         {1, 0, true},
      {20, kSecond, false},    {21, kSecond, true},    {40, 2 * kSecond, false},
      {41, 2 * kSecond, true}, {1, -kSecond, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExceedsReadingSpeed(c.chars, c.duration, TranscriptRules{}), c.expected)
        << c.chars << " chars over " << c.duration;
  }
  const std::vector<TranscriptWord> words{{0, kSecond, u"abcdefghij"}, {kSecond, kSecond, u"kl"}};
  EXPECT_FALSE(TranscriptLineReadsTooFast(words, {0, 1, 0, kSecond}, TranscriptRules{}));
  EXPECT_TRUE(TranscriptLineReadsTooFast(words, {0, 2, 0, kSecond / 2}, TranscriptRules{}))
      << "13 characters with the space in half a second";
  EXPECT_FALSE(TranscriptLineReadsTooFast(words, {1, 1, 0, 0}, TranscriptRules{}))
      << "a line without words";
}

TEST(TranscriptCues, LinesInARange) {
  const std::vector<TranscriptLine> lines{{0, 1, 0, 10}, {1, 2, 10, 20}, {2, 3, 25, 30}};
  struct Case {
    std::int64_t a;
    std::int64_t b;
    std::pair<std::size_t, std::size_t> expected;
  };
  const Case cases[] = {
      {0, 10, {0, 1}},  {9, 11, {0, 2}},  {10, 25, {1, 2}}, {20, 25, {2, 2}},
      {0, 100, {0, 3}}, {30, 40, {3, 3}}, {5, 5, {0, 0}},   {6, 2, {0, 0}},
      {-9, 0, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranscriptLinesInRange(lines, c.a, c.b), c.expected) << c.a << ".." << c.b;
  EXPECT_EQ(TranscriptLinesInRange({}, 0, 10), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(TranscriptCues, RangesSnapOutToFrameBoundaries) {
  const crl::Rational fps30{30, 1};
  const std::int64_t f30 = crl::FrameDuration(fps30);
  const crl::Rational ntsc{30000, 1001};
  struct Case {
    const char* name;
    TickInterval range;
    crl::Rational rate;
    TickInterval expected;
  };
  const Case cases[] = {
      {"a range inside one frame becomes the next frame", {f30 + 5, f30 + 9}, fps30,
       {2 * f30, 3 * f30}},
      {"boundaries stay", {f30, 3 * f30}, fps30, {f30, 3 * f30}},
      {"both ends move out", {1, 2 * f30 + 1}, fps30, {f30, 3 * f30}},
      {"negative times round toward the later boundary", {-f30 - 1, -1}, fps30, {-f30, 0}},
      {"an exact rate's frame starts", {1, 2}, ntsc,
       {crl::FrameStartTicks(1, ntsc), crl::FrameStartTicks(2, ntsc)}},
      {"an empty range", {5, 5}, fps30, {0, 0}},
      {"a backwards range", {9, 5}, fps30, {0, 0}},
      {"no frame grid", {0, 5}, {0, 1}, {0, 0}},
      {"a zero denominator", {0, 5}, {30, 0}, {0, 0}},
      {"an end past the last frame 64 bits hold", {0, kMax}, fps30, {0, 0}},
  };
  for (const Case& c : cases) {
    const TickInterval got = SnapRangeToFrames(c.range, c.rate);
    EXPECT_EQ(got, c.expected) << c.name << ": " << got.start << ".." << got.end;
  }
}

// A sequence with one transcript track holding transcript clips of one word per line.
struct CaptionedSequence {
  Sequence sequence;
  std::uint64_t trackId = 2;

  CaptionedSequence() {
    sequence.Detach().settings.frameRate = kFps25;
    sequence.AddTranscriptTrack(trackId, u"T1");
  }

  // A clip of `frames` frames at `startFrame`, its words each starting a line at `starts`
  // (source frames), one second long.
  Clip& Add(std::uint64_t id, std::int64_t startFrame, std::int64_t frames,
            std::vector<std::int64_t> starts) {
    Clip clip = FrameClip(id, ClipKind::Transcript, startFrame, frames);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::int64_t at = Frames(starts[i]);
      clip.transcript.words.push_back({at, at + kSecond, u"word" + std::u16string(1, u'0' + i)});
      clip.transcript.breakTicks.push_back(at);
    }
    EXPECT_TRUE(sequence.MutableTrack(trackId)->InsertClip(clip));
    return *sequence.MutableClip(id);
  }
};

std::vector<exporting::CaptionCue> Cues(std::initializer_list<exporting::CaptionCue> cues) {
  return cues;
}

TEST(TranscriptCues, SequenceCuesAreTheLinesThroughTheirClips) {
  CaptionedSequence s;
  s.Add(10, 0, 100, {0, 50});
  // Trimmed to start halfway into its first line's source, and later on the timeline.
  Clip& trimmed = s.Add(11, 200, 50, {0, 100, 300});
  trimmed.sourceIn = Frames(12);
  trimmed.sourceOut = Frames(62);
  const exporting::CaptionTrack cues = BuildSequenceCaptionCues(s.sequence, std::nullopt, {});
  EXPECT_EQ(cues.cues, Cues({{0, kSecond, u"word0"},
                             {Frames(50), Frames(75), u"word1"},
                             {Frames(200), Frames(213), u"word0"}}))
      << "cut to the clip; a line wholly outside its clip gives no cue";
}

TEST(TranscriptCues, AReversedClipPutsItsLinesBackInOrder) {
  CaptionedSequence s;
  Clip& clip = s.Add(10, 0, 100, {0, 50});
  clip.speed.reverse = true;
  const exporting::CaptionTrack cues = BuildSequenceCaptionCues(s.sequence, std::nullopt, {});
  EXPECT_EQ(cues.cues, Cues({{Frames(25), Frames(50), u"word1"}, {Frames(75), Frames(100), u"word0"}}));
}

TEST(TranscriptCues, OnlyEnabledTranscriptClipsOfAnEnabledTranscriptTrackGiveCues) {
  CaptionedSequence s;
  s.Add(10, 0, 100, {0});
  s.Add(11, 100, 100, {0});
  s.sequence.MutableClip(11)->enabled = false;
  EXPECT_EQ(BuildSequenceCaptionCues(s.sequence, s.trackId, {}).cues.size(), 1u);
  EXPECT_TRUE(BuildSequenceCaptionCues(s.sequence, 99, {}).cues.empty()) << "no such track";
  s.sequence.AddAudioTrack(3, u"A1");
  EXPECT_TRUE(BuildSequenceCaptionCues(s.sequence, 3, {}).cues.empty()) << "not a transcript track";
  s.sequence.MutableTrack(s.trackId)->Detach().enabled = false;
  EXPECT_TRUE(BuildSequenceCaptionCues(s.sequence, s.trackId, {}).cues.empty());
}

TEST(TranscriptCues, CueTextsAreWrappedUnderTheRulesInForce) {
  CaptionedSequence s;
  Clip& clip = s.Add(10, 0, 250, {});
  clip.transcript.words = {{0, 5 * kSecond, u"alpha beta gamma"}};
  TranscriptRules narrow;
  narrow.charsPerLine = 10;
  EXPECT_EQ(BuildSequenceCaptionCues(s.sequence, std::nullopt, narrow).cues.at(0).text,
            u"alpha\nbeta gamma");
  EXPECT_EQ(BuildSequenceCaptionCues(s.sequence, std::nullopt, {}).cues.at(0).text,
            u"alpha beta gamma");
  s.sequence.Detach().readingRules = narrow;
  EXPECT_EQ(BuildSequenceCaptionCues(s.sequence, std::nullopt, {}).cues.at(0).text,
            u"alpha\nbeta gamma")
      << "the sequence's own rules when none are given";
}

TEST(TranscriptCues, CuesAreSortedByStartThenEnd) {
  CaptionedSequence s;
  s.sequence.AddTranscriptTrack(3, u"T2");
  s.Add(10, 100, 100, {0});
  s.Add(11, 0, 100, {0, 25});
  const exporting::CaptionTrack cues = BuildSequenceCaptionCues(s.sequence, s.trackId, {});
  ASSERT_EQ(cues.cues.size(), 3u);
  EXPECT_EQ(cues.cues[0].start, 0);
  EXPECT_EQ(cues.cues[1].start, Frames(25));
  EXPECT_EQ(cues.cues[2].start, Frames(100));
}

TEST(TranscriptCues, MakeTitlesCountsWhatTheCuesWouldMeet) {
  CaptionedSequence s;
  Clip& transcript = s.Add(10, 0, 300, {0, 100, 200});
  Track& video = s.sequence.AddVideoTrack(5, u"V1");
  ASSERT_TRUE(video.InsertClip(FrameClip(20, ClipKind::Title, 0, 10)));
  ASSERT_TRUE(video.InsertClip(FrameClip(21, ClipKind::Title, 20, 10)));
  ASSERT_TRUE(video.InsertClip(FrameClip(22, ClipKind::Video, 110, 10)));
  ASSERT_TRUE(video.InsertClip(FrameClip(23, ClipKind::Title, 230, 10)));
  const Clip copy = transcript;
  EXPECT_EQ(CountCuesOverFootage(s.sequence, 5, copy), 1u) << "only the second cue meets video";
  EXPECT_EQ(CountTitlesUnderCues(s.sequence, 5, copy), 2u)
      << "the title at 230 lies past the third cue's second";
  EXPECT_EQ(CountCuesOverFootage(s.sequence, 0, copy), 0u);
  EXPECT_EQ(CountTitlesUnderCues(s.sequence, 77, copy), 0u);
  Clip notTranscript = copy;
  notTranscript.kind = ClipKind::Audio;
  EXPECT_EQ(CountTitlesUnderCues(s.sequence, 5, notTranscript), 0u);
}

TEST(TranscriptCues, SequenceRulesComeFromTheActiveTracksFirstClipWithWords) {
  CaptionedSequence s;
  s.Add(10, 0, 100, {});
  Clip& japanese = s.Add(11, 100, 100, {});
  japanese.transcript.words = {{0, kSecond, u"\u3053\u3093\u306B\u3061\u306F"}};
  EXPECT_EQ(SequenceTranscriptRules(s.sequence).charsPerLine, 16);
  s.sequence.MutableClip(11)->enabled = false;
  EXPECT_EQ(SequenceTranscriptRules(s.sequence), TranscriptRules{});
  TranscriptRules own;
  own.maxLines = 1;
  s.sequence.Detach().readingRules = own;
  EXPECT_EQ(SequenceTranscriptRules(s.sequence), own);
}

}  // namespace
}  // namespace rhv::project
