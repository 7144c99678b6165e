#include "speech/planners/sequence_transcript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"
#include "speech/planners/tests/analysed_sound.h"

namespace rhv::project {
namespace {

using project::testing::Frames;
using project::testing::kFps25;
using project::testing::kSecond;
using project::testing::TimelineProject;

std::int64_t Tenths(std::int64_t tenths) {
  return tenths * kSecond / 10;
}

// The interview's picture and sound over 0-10 s on V1 and A1, and a transcript clip on T1 over
// the same stretch whose lines are given in tenths of a second (one word a line).
struct Cutting : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t t1 = 0;
  std::uint64_t words = 0;

  Cutting() {
    project.MutableSequence(sequenceId)->MutableTrack(videoTrackId)->RemoveClip(clipId);
    clipId = Place(videoTrackId, ClipKind::Video, 0, 250);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 250);
    t1 = AddTrack(TrackKind::Transcript);
    words = Place(t1, ClipKind::Transcript, 0, 250);
  }

  void Lines(std::uint64_t clip, std::vector<std::pair<std::int64_t, std::int64_t>> spans) {
    Modify(clip, [&](Clip& c) {
      c.transcript.words.clear();
      c.transcript.breakTicks.clear();
      int n = 0;
      for (const auto& [from, to] : spans) {
        c.transcript.words.push_back({Tenths(from), Tenths(to), u"w" + std::u16string(1, u'0' + n++)});
        c.transcript.breakTicks.push_back(Tenths(from));
      }
    });
    // Lines shorter than a second would be stretched to one; these tests time lines exactly.
    project.MutableSequence(sequenceId)->Detach().readingRules = [] {
      TranscriptRules rules;
      rules.minDuration = 1;
      return rules;
    }();
  }

  SequenceTranscript Collect(commands::AudioEnvelopeSource* levels = nullptr) {
    return CollectSequenceTranscriptLines(Seq(), {}, levels);
  }
};

using Entries = std::vector<std::tuple<SequenceTranscriptKind, std::int64_t, std::int64_t>>;

Entries Kinds(const SequenceTranscript& transcript) {
  Entries entries;
  for (const SequenceTranscriptEntry& e : transcript.entries)
    entries.emplace_back(e.kind, e.start, e.end);
  return entries;
}

constexpr auto kSpeech = SequenceTranscriptKind::Speech;
constexpr auto kGap = SequenceTranscriptKind::Gap;
constexpr auto kUnknown = SequenceTranscriptKind::Unrecognized;

TEST(SequenceTranscriptTest, LinesGapsAndUnrecognizedStretches) {
  Cutting d;
  // A pause of 0.2 s (too short), one of 0.3 s (a gap), then the transcript clip ends at 9 s.
  d.Lines(d.words, {{0, 20}, {22, 40}, {43, 60}});
  d.Modify(d.words, [](Clip& c) {
    c.sourceOut = Tenths(90);
    c.UpdateTimelineDuration(kFps25);
  });
  const SequenceTranscript transcript = d.Collect();
  EXPECT_EQ(Kinds(transcript), (Entries{{kSpeech, 0, Tenths(20)},
                                        {kSpeech, Tenths(22), Tenths(40)},
                                        {kGap, Tenths(40), Tenths(43)},
                                        {kSpeech, Tenths(43), Tenths(60)},
                                        {kGap, Tenths(60), Tenths(90)},
                                        {kUnknown, Tenths(90), Tenths(100)}}));
  EXPECT_EQ(transcript.speechCount, 3u);
  EXPECT_EQ(transcript.gapCount, 2u);
  EXPECT_EQ(transcript.unrecognizedCount, 1u);
  EXPECT_TRUE(transcript.complete);
  EXPECT_EQ(transcript.entries[0].audioClipId, d.sound);
  EXPECT_EQ(transcript.entries[0].text, u"w0");
  EXPECT_EQ(transcript.entries[0].transcriptClipId, d.words);
  EXPECT_EQ(transcript.duration, Tenths(100));
}

TEST(SequenceTranscriptTest, APauseHalfOutsideTheTranscriptIsAGapForItsCoveredPart) {
  Cutting d;
  d.Lines(d.words, {{0, 20}});
  d.Modify(d.words, [](Clip& c) {
    c.sourceOut = Tenths(22);
    c.UpdateTimelineDuration(kFps25);
  });
  const std::uint64_t later = d.Place(d.t1, ClipKind::Transcript, 60, 190, 0, 60);
  d.Lines(later, {{24, 40}});  // source 2.4 s is 2.4 s on the timeline (the clip starts at 60 frames)
  EXPECT_EQ(Kinds(d.Collect()), (Entries{{kSpeech, 0, Tenths(20)},
                                         {kGap, Tenths(20), Tenths(22)},
                                         {kSpeech, Tenths(24), Tenths(40)},
                                         {kGap, Tenths(40), Tenths(100)}}))
      << "the 0.1 s piece outside both clips is dropped";
}

TEST(SequenceTranscriptTest, OverlappingLinesOfTwoClipsAndClipsWithoutWords) {
  Cutting d;
  d.Lines(d.words, {{0, 30}});
  const std::uint64_t t2 = d.AddTrack(TrackKind::Transcript);
  const std::uint64_t other = d.Place(t2, ClipKind::Transcript, 0, 250);
  d.Lines(other, {{20, 50}});
  EXPECT_EQ(Kinds(d.Collect()), (Entries{{kSpeech, 0, Tenths(30)},
                                         {kSpeech, Tenths(30), Tenths(50)},
                                         {kGap, Tenths(50), Tenths(100)}}))
      << "a later line starts where the earlier ends";
  // Lines of 2.0-2.5 s and 2.5-2.8 s lie wholly under the first clip's 0-3 s line: both go,
  // the second too, though it starts where the emptied one ended.
  d.Lines(other, {{20, 25}, {25, 28}});
  const SequenceTranscript transcript = d.Collect();
  EXPECT_EQ(Kinds(transcript), (Entries{{kSpeech, 0, Tenths(30)}, {kGap, Tenths(30), Tenths(100)}}));
  EXPECT_FALSE(transcript.complete) << "two transcript tracks hold clips";

  Cutting empty;
  EXPECT_EQ(Kinds(empty.Collect()), (Entries{{kUnknown, 0, Tenths(100)}}))
      << "transcript clips without words cover nothing";
}

TEST(SequenceTranscriptTest, AReversedClipPutsItsLinesBackInOrder) {
  Cutting d;
  d.Lines(d.words, {{0, 20}, {50, 60}});
  d.Modify(d.words, [](Clip& c) { c.speed.reverse = true; });
  const SequenceTranscript transcript = d.Collect();
  ASSERT_GE(transcript.entries.size(), 2u);
  EXPECT_EQ(Kinds(transcript)[1], std::tuple(kSpeech, Tenths(40), Tenths(50)));
  EXPECT_EQ(transcript.entries.back().start, Tenths(80));
}

TEST(SequenceTranscriptTest, LayoutsTheListCannotShowInFull) {
  Cutting d;
  d.Place(d.AddTrack(TrackKind::Video), ClipKind::Video, 0, 10);
  d.Place(d.AddTrack(TrackKind::Audio), ClipKind::Audio, 0, 10);
  const SequenceTranscript transcript = d.Collect();
  EXPECT_FALSE(transcript.complete);
  EXPECT_EQ(transcript.clipsNotShown, 2u);
  Cutting titled;
  titled.Place(titled.videoTrackId, ClipKind::Title, 250, 10);
  EXPECT_FALSE(IsSingleSourceLayout(titled.Seq()));
  EXPECT_TRUE(IsSingleSourceLayout(Cutting().Seq()));
}

TEST(SequenceTranscriptTest, GapsMeasuredQuiet) {
  Cutting d;
  // The spoken pauses: silence over 2-3 s of the sound's source.
  d.Lines(d.words, {{0, 21}, {29, 40}});
  commands::testing::TestEnvelopes envelopes;
  envelopes.Set(d.avMediaId, commands::testing::SpokenPauses());
  const SequenceTranscript transcript = d.Collect(&envelopes);
  ASSERT_EQ(transcript.entries[1].kind, kGap);
  EXPECT_TRUE(transcript.entries[1].quiet);
  EXPECT_EQ(transcript.quietGapTotal, Tenths(8));
  EXPECT_FALSE(transcript.entries.back().quiet) << "the stretch after 4 s holds speech";
  EXPECT_FALSE(d.Collect().entries[1].quiet) << "no level source, no quiet gap";
}

TEST(SequenceTranscriptTest, TheOutlineNestsGroupsAndHidesCollapsedOnes) {
  Cutting d;
  d.Lines(d.words, {{0, 10}, {10, 20}, {20, 30}, {40, 50}});
  Sequence& sequence = *d.project.MutableSequence(d.sequenceId);
  sequence.MutableTranscriptGroups() = {{1, u"outer", 5, false, 0, Tenths(30)},
                                        {2, u"inner", 0, false, Tenths(10), Tenths(20)},
                                        {3, u"empty", 0, false, Tenths(60), Tenths(60)}};
  const SequenceTranscript transcript = d.Collect();
  const auto summary = [](const std::vector<TranscriptOutlineRow>& rows) {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint64_t>> out;
    for (const TranscriptOutlineRow& row : rows)
      out.emplace_back(row.kind, row.depth, row.kind == 1 ? row.groupId : row.entryIndex);
    return out;
  };
  const std::vector<TranscriptOutlineRow> all = BuildTranscriptOutline(transcript, d.Seq(), false);
  EXPECT_EQ(summary(all), (std::vector<std::tuple<std::int32_t, std::int32_t, std::uint64_t>>{
                              {1, 0, 1}, {0, 1, 0}, {1, 1, 2}, {0, 2, 1}, {0, 1, 2}, {0, 0, 3},
                              {0, 0, 4}, {0, 0, 5}}))
      << "a group is closed before an entry that starts at its end";
  EXPECT_EQ(all[0].entryCount, 3u);
  EXPECT_EQ(all[0].nestedGroupCount, 1u);
  sequence.MutableTranscriptGroups()[0].collapsed = true;
  EXPECT_EQ(summary(BuildVisibleTranscriptOutline(transcript, d.Seq())),
            (std::vector<std::tuple<std::int32_t, std::int32_t, std::uint64_t>>{
                {1, 0, 1}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}}));
  EXPECT_EQ(BuildTranscriptOutline(transcript, d.Seq(), false).size(), all.size())
      << "the automation outline lists everything";
  EXPECT_EQ(TranscriptEntryRanges(transcript, {1, 0, 99, 3}),
            (std::vector<commands::LineRange>{{0, Tenths(20)}, {Tenths(30), Tenths(40)}}));
  EXPECT_EQ(TranscriptEntryKindName(kGap), "gap");
  EXPECT_EQ(TranscriptEntryKindName(static_cast<SequenceTranscriptKind>(9)), "speech");
}

}  // namespace
}  // namespace rhv::project
