#include <gtest/gtest.h>

#include <limits>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::Describe;
using testing::FrameClip;
using testing::kFrame;
using testing::MakeSequence;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(SequenceTimingTest, DurationLeavesTranscriptsOut) {
  Sequence sequence = MakeSequence();
  EXPECT_EQ(sequence.Duration(), 6 * kFrame);    // V1 ends at frame 6; A1 at 5
  EXPECT_EQ(sequence.ContentEnd(), 8 * kFrame);  // T1 ends at frame 8
  EXPECT_EQ(Sequence().Duration(), 0);
  EXPECT_EQ(Sequence().ContentEnd(), 0);

  Sequence onlyTranscript;
  onlyTranscript.AddTranscriptTrack(1, u"T1").InsertClip(FrameClip(2, ClipKind::Transcript, 3, 1));
  EXPECT_EQ(onlyTranscript.Duration(), 0);
  EXPECT_EQ(onlyTranscript.ContentEnd(), 4 * kFrame);
}

TEST(SequenceTimingTest, DurationSaturatesAtTheEndOfTheTickRange) {
  // A file can hand in a start and length whose sum passes the 64-bit range.
  Sequence sequence = MakeSequence();
  Clip far = FrameClip(50, ClipKind::Audio, 0, 1);
  far.timelineStart = kMax - 10;
  far.timelineDuration = 100;
  sequence.MutableTrack(4)->AppendClip(far);
  EXPECT_EQ(sequence.Duration(), kMax);
  EXPECT_EQ(sequence.ContentEnd(), kMax);
}

TEST(SequenceTimingTest, AdjacentEditPoint) {
  Sequence sequence = MakeSequence();
  // Edit points (frames): V1 0 2 4 6, V2 1 3, T1 0 8, A1 0 5.
  const struct {
    const char* name;
    std::int64_t tick;
    bool forward;
    bool targetedOnly;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"forward from the start", 0, true, false, 1 * kFrame},
      {"forward inside a clip", 2 * kFrame + 1, true, false, 3 * kFrame},
      {"forward reaches the transcript end", 6 * kFrame, true, false, 8 * kFrame},
      {"forward past everything", 8 * kFrame, true, false, std::nullopt},
      {"backward", 5 * kFrame + 1, false, false, 5 * kFrame},
      {"backward from an edit", 4 * kFrame, false, false, 3 * kFrame},
      {"backward near the start stops at 0", 1, false, false, 0},
      {"backward from 0 finds nothing", 0, false, false, std::nullopt},
      {"backward from a negative tick", -5, false, false, std::nullopt},
      {"backward far beyond the end", kMax, false, false, 8 * kFrame},
      {"forward from the smallest tick", kMin, true, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sequence.AdjacentEditPoint(c.tick, c.forward, c.targetedOnly), c.expected) << c.name;
  }
}

TEST(SequenceTimingTest, AdjacentEditPointCanSkipUntargetedTracks) {
  Sequence sequence = MakeSequence();
  for (std::uint64_t id : {2, 3})
    sequence.MutableTrack(id)->Detach().targeted = false;
  EXPECT_EQ(sequence.AdjacentEditPoint(0, true, true), 2 * kFrame);
  EXPECT_EQ(sequence.AdjacentEditPoint(6 * kFrame, true, true), std::nullopt);
  EXPECT_EQ(sequence.AdjacentEditPoint(6 * kFrame, true, false), 8 * kFrame);
  // No targeted track answers: stepping back from inside still stops at the start.
  for (std::uint64_t id : {1, 4})
    sequence.MutableTrack(id)->Detach().targeted = false;
  EXPECT_EQ(sequence.AdjacentEditPoint(3 * kFrame, false, true), 0);
  EXPECT_EQ(sequence.AdjacentEditPoint(3 * kFrame, true, true), std::nullopt);
}

TEST(SequenceTimingTest, AdjacentEditPointNearTheEndOfTheTickRange) {
  Sequence sequence;
  Clip far = FrameClip(2, ClipKind::Audio, 0, 1);
  far.timelineStart = kMax - 10;
  far.timelineDuration = 100;
  sequence.AddAudioTrack(1, u"A1").AppendClip(far);
  EXPECT_EQ(sequence.AdjacentEditPoint(0, true, false), kMax - 10);
  EXPECT_EQ(sequence.AdjacentEditPoint(kMax - 10, true, false), kMax);
  EXPECT_EQ(sequence.AdjacentEditPoint(kMax, false, false), kMax - 10);
}

TEST(SequenceTimingTest, SetPlayhead) {
  const struct {
    const char* name;
    crl::Rational rate;
    std::int64_t tick;
    std::int64_t expected;
  } cases[] = {
      {"frame start stays", {25, 1}, 3 * kFrame, 3 * kFrame},
      {"inside a frame goes to its start", {25, 1}, 3 * kFrame + kFrame - 1, 3 * kFrame},
      {"never below 0", {25, 1}, -1, 0},
      {"smallest tick", {25, 1}, kMin, 0},
      {"zero numerator", {0, 1}, 5 * kFrame, 0},
      {"zero denominator", {25, 0}, 5 * kFrame, 0},
      {"negative rate has no frames", {-25, 1}, 5 * kFrame, 0},
      {"negative parts", {-25, -1}, 3 * kFrame + 7, 0},
      // The rounded frame is 23092363636 ticks; frame 12 starts at 12 × 254016000000 ÷ 11.
      {"11 fps from the exact rate", {11, 1}, 12 * 23092363636 + 5, 277108363636},
      {"29.97", {30000, 1001}, 8475667200 * 100 + 3, 8475667200 * 100},
      // den × 254016000000 passes 64 bits; the frame start comes from the 128-bit product.
      {"huge denominator", {13, 36310202}, 2 * 709490174710153846 + 1, 1418980349420307692},
      {"frame longer than the tick range", {1, kMax}, kMax - 1, 0},
      {"frames shorter than a tick", {kMax, 1}, 12345, 0},
      {"last tick", {25, 1}, kMax, kMax / kFrame * kFrame},
  };
  for (const auto& c : cases) {
    Sequence sequence = MakeSequence();
    sequence.Detach().settings.frameRate = c.rate;
    sequence.SetPlayhead(c.tick);
    EXPECT_EQ(sequence->playhead, c.expected) << c.name;
  }
}

TEST(SequenceTimingTest, SetPlayheadChangesOnlyThePlayhead) {
  Sequence sequence = MakeSequence();
  const Sequence before = sequence;
  sequence.SetPlayhead(2 * kFrame + 9);
  Sequence expected = before;
  expected.Detach().playhead = 2 * kFrame;
  EXPECT_EQ(Describe(sequence), Describe(expected));
  EXPECT_EQ(before->playhead, 0);
}

}  // namespace
}  // namespace rhv::project
