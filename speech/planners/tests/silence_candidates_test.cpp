#include "speech/planners/silence_candidates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/clips/testing/clip_builders.h"
#include "speech/planners/tests/analysed_sound.h"

namespace rhv::project::commands {
namespace {

using project::testing::FrameClip;
using project::testing::Frames;
using project::testing::kFps25;
using project::testing::kSecond;

std::int64_t Seconds(double seconds) {
  return static_cast<std::int64_t>(seconds * static_cast<double>(kSecond));
}

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

Spans SpansOf(const std::vector<AutoEditRange>& ranges) {
  Spans spans;
  for (const AutoEditRange& r : ranges)
    spans.emplace_back(r.start, r.end);
  return spans;
}

TEST(SilenceCandidatesTest, SourceIntervalsBecomeFrameAlignedRangesInsideTheClip) {
  const Clip forward = FrameClip(1, ClipKind::Audio, 0, 100);  // source 0-4 s at 0
  Clip reversed = forward;
  reversed.speed.reverse = true;
  Clip later = forward;
  later.timelineStart = Frames(50);
  later.sourceIn = Frames(25);
  later.sourceOut = Frames(75);
  later.UpdateTimelineDuration(kFps25);
  struct Case {
    const char* name;
    const Clip& clip;
    double from;
    double to;
    AutoEditRangeKind kind;
    crl::Rational rate;
    Spans expected;
  };
  const Case cases[] = {
      {"a pause starts on the frame before", forward, 0.05, 0.30, AutoEditRangeKind::Silence, kFps25,
       {{Frames(1), Frames(7)}}},
      {"a word starts on the frame after", forward, 0.05, 0.30, AutoEditRangeKind::Filler, kFps25,
       {{Frames(2), Frames(7)}}},
      {"a reversed clip mirrors the interval", reversed, 1.0, 2.0, AutoEditRangeKind::Filler, kFps25,
       {{Frames(50), Frames(75)}}},
      {"past the source out, up to the clip's end", later, 2.0, 9.0, AutoEditRangeKind::Silence, kFps25,
       {{Frames(75), Frames(100)}}},
      {"wholly outside the source", later, 0.1, 0.9, AutoEditRangeKind::Silence, kFps25, {}},
      {"within one frame: nothing", forward, 0.05, 0.07, AutoEditRangeKind::Filler, kFps25, {}},
      {"no frame grid: a pause's ends both round down to 0", forward, 0.05, 0.30,
       AutoEditRangeKind::Silence, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    std::vector<AutoEditRange> ranges;
    AddAutoEditCandidate(c.clip, Seconds(c.from), Seconds(c.to), c.kind, u"w", c.rate, ranges);
    EXPECT_EQ(SpansOf(ranges), c.expected) << c.name;
  }
}

// Words each 0.2 s long, a gap of `gap` after each, from 0.
Clip SpokenWords(std::vector<std::u16string> texts, double gap, TranscriptOrigin origin) {
  Clip clip = FrameClip(2, ClipKind::Transcript, 0, 250);
  clip.transcript.origin = origin;
  double at = 0.0;
  for (const std::u16string& text : texts) {
    clip.transcript.words.push_back({Seconds(at), Seconds(at + 0.2), text});
    at += 0.2 + gap;
  }
  return clip;
}

struct WordOutcome {
  Spans spans;
  std::vector<std::u16string> texts;
  std::int64_t lowConfidence = 0;
  std::int64_t tight = 0;
};

WordOutcome FindWords(const Clip& transcript, const AutoEditSettings& settings) {
  const Clip audio = FrameClip(1, ClipKind::Audio, 0, 250);
  // An envelope that fails its checks leaves every cut at the word's own edge.
  const crl::audio::FeatureTrack noEnvelope;
  AutoEditPlan plan;
  std::vector<AutoEditRange> ranges;
  DetectWordRanges(audio, transcript, noEnvelope, settings, plan, ranges, kFps25);
  WordOutcome outcome{SpansOf(ranges), {}, plan.lowConfidenceWords, plan.tightWords};
  for (const AutoEditRange& r : ranges) outcome.texts.push_back(r.text);
  return outcome;
}

AutoEditSettings Removing(bool fillers, bool repeats, std::vector<std::u16string> phrases) {
  AutoEditSettings settings;
  settings.removeFillers = fillers;
  settings.removeRepeats = repeats;
  settings.fillerPhrases = std::move(phrases);
  return settings;
}

TEST(SilenceCandidatesTest, FillerPhrasesOfTheLinkedTranscript) {
  const Clip words = SpokenWords({u"So", u"um,", u"you", u"know", u"it"}, 0.2, TranscriptOrigin::Imported);
  const WordOutcome found = FindWords(words, Removing(true, false, {u"um", u"you", u"you know"}));
  EXPECT_EQ(found.spans, (Spans{{Frames(10), Frames(15)}, {Frames(20), Frames(35)}}));
  EXPECT_EQ(found.texts, (std::vector<std::u16string>{u"um,", u"you know"}));
  EXPECT_EQ(found.tight, 0);
}

TEST(SilenceCandidatesTest, RecognizedWordsOfLowConfidenceStay) {
  for (const TranscriptOrigin origin : {TranscriptOrigin::Whisper, TranscriptOrigin::Imported}) {
    Clip words = SpokenWords({u"So", u"um", u"yes"}, 0.2, origin);
    words.transcript.words[1].confidence = 0.30f;
    const WordOutcome found = FindWords(words, Removing(true, false, {u"um"}));
    const bool counts = origin == TranscriptOrigin::Whisper;
    EXPECT_EQ(found.spans.size(), counts ? 0u : 1u);
    EXPECT_EQ(found.lowConfidence, counts ? 1 : 0);
  }
}

TEST(SilenceCandidatesTest, AFillerTouchingItsNeighbourIsCutAndCounted) {
  const Clip words = SpokenWords({u"So", u"um", u"yes"}, 0.0, TranscriptOrigin::Manual);
  const WordOutcome found = FindWords(words, Removing(true, false, {u"um"}));
  EXPECT_EQ(found.spans, (Spans{{Frames(5), Frames(10)}}));
  EXPECT_EQ(found.tight, 1);
}

TEST(SilenceCandidatesTest, RepeatedWordsLoseAllButTheirLast) {
  const WordOutcome close =
      FindWords(SpokenWords({u"I", u"I", u"I", u"think"}, 0.3, TranscriptOrigin::Manual), Removing(false, true, {}));
  EXPECT_EQ(close.spans, (Spans{{0, Frames(17)}}));
  EXPECT_EQ(close.texts, std::vector<std::u16string>{u"I I"});
  Clip apart = SpokenWords({u"I", u"I", u"I", u"think"}, 0.3, TranscriptOrigin::Manual);
  apart.transcript.words[2].sourceStart = apart.transcript.words[1].sourceEnd + Seconds(0.5);
  apart.transcript.words[2].sourceEnd = apart.transcript.words[2].sourceStart + Seconds(0.2);
  apart.transcript.words[3].sourceStart = apart.transcript.words[2].sourceEnd + Seconds(0.1);
  apart.transcript.words[3].sourceEnd = apart.transcript.words[3].sourceStart + Seconds(0.2);
  const WordOutcome gapped = FindWords(apart, Removing(false, true, {}));
  EXPECT_EQ(gapped.texts, std::vector<std::u16string>{u"I"}) << "a gap of exactly 0.5 s ends the run";
}

TEST(SilenceCandidatesTest, PausesOfAClipFromItsAnalysis) {
  const crl::audio::FeatureTrack& envelope = testing::SpokenPauses().features;
  AutoEditSettings settings;  // level detection, the defaults
  // Source 0-4.5 s: the pause at 2-3 s is cut, the one at 4-4.3 s is too short.
  const Clip clip = FrameClip(1, ClipKind::Audio, 0, 112);
  std::vector<AutoEditRange> ranges;
  bool allSilent = true;
  DetectSilenceRanges(clip, envelope, nullptr, settings, ranges, kFps25, allSilent);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start, Frames(52)) << "0.10 s into the pause, rounded down to a frame";
  EXPECT_GE(ranges[0].end, Frames(71));
  EXPECT_LE(ranges[0].end, Frames(72));
  EXPECT_FALSE(allSilent);

  // Source 9.2-11.8 s lies in silence from end to end.
  Clip quiet = FrameClip(1, ClipKind::Audio, 0, 65);
  quiet.sourceIn = Seconds(9.2);
  quiet.sourceOut = Seconds(11.8);
  std::vector<AutoEditRange> tail;
  bool tailSilent = true;
  DetectSilenceRanges(quiet, envelope, nullptr, settings, tail, kFps25, tailSilent);
  EXPECT_TRUE(tailSilent);

  // Speech detection listens to the voice track instead, with the same padding.
  settings.detection = SilenceDetection::Speech;
  std::vector<AutoEditRange> spoken;
  bool spokenSilent = true;
  DetectSilenceRanges(clip, envelope, &testing::SpokenPauses().voice, settings, spoken, kFps25,
                      spokenSilent);
  ASSERT_FALSE(spoken.empty());
  EXPECT_GE(spoken[0].start, Frames(50));
  EXPECT_LE(spoken[0].end, Frames(75));
}

TEST(SilenceCandidatesTest, CutsSnapToTheQuietestFrameWithinBounds) {
  const crl::audio::FeatureTrack& envelope = testing::SpokenPauses().features;
  const std::int64_t snapped = SnapCutToQuietFrame(envelope, Seconds(1.95), 0.25, 0, Seconds(10));
  EXPECT_GT(snapped, Seconds(2.0)) << "into the pause after 2 s";
  EXPECT_LE(snapped, Seconds(2.2));
  EXPECT_EQ(SnapCutToQuietFrame(envelope, Seconds(1.95), 0.25, 0, Seconds(1.99)), Seconds(1.99));
  EXPECT_EQ(SnapCutToQuietFrame(envelope, Seconds(1.95), 0.25, Seconds(2.5), Seconds(3)), Seconds(2.5));
  EXPECT_EQ(SnapCutToQuietFrame(crl::audio::FeatureTrack{}, 1234, 0.25, 0, 5000), 1234);
  EXPECT_EQ(JoinWordTexts({{0, 1, u"a"}, {1, 2, u"b"}, {2, 3, u"c"}}, 1, 9), u"b c");
}

}  // namespace
}  // namespace rhv::project::commands
