#include "speech/planners/um_silence_planner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"
#include "speech/planners/tests/analysed_sound.h"

namespace rhv::project::commands {
namespace {

using project::testing::Frames;
using project::testing::kSecond;
using project::testing::TimelineProject;

// The interview's picture on V1 and its sound on A1 over source 0-4.5 s, linked, with a linked
// transcript clip on T1; the sound is the spoken pauses (a pause at 2-3 s, one at 4-4.3 s).
struct Interview : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t t1 = 0;
  std::uint64_t words = 0;
  testing::TestEnvelopes envelopes;

  Interview() {
    project.MutableSequence(sequenceId)->MutableTrack(videoTrackId)->RemoveClip(clipId);
    clipId = Place(videoTrackId, ClipKind::Video, 0, 112);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 112);
    t1 = AddTrack(TrackKind::Transcript);
    words = Place(t1, ClipKind::Transcript, 0, 112);
    for (const std::uint64_t id : {clipId, sound, words})
      Modify(id, [](Clip& c) { c.linkGroupId = 3; });
    envelopes.Set(avMediaId, testing::SpokenPauses());
  }

  AutoEditPlan Plan(const std::vector<std::uint64_t>& ids, const AutoEditSettings& settings) {
    return PlanUmSilenceRemoval(Seq(), project, ids, settings, envelopes);
  }
};

AutoEditSettings Only(bool silence, bool fillers, bool repeats) {
  AutoEditSettings settings;
  settings.removeSilence = silence;
  settings.removeFillers = fillers;
  settings.removeRepeats = repeats;
  return settings;
}

TEST(UmSilencePlannerTest, APauseOfTheSelectedSpeechIsPlanned) {
  Interview d;
  const AutoEditPlan plan = d.Plan({d.clipId}, Only(true, false, false));
  ASSERT_EQ(plan.status, AutoEditStatus::Ready);
  EXPECT_EQ(plan.targetClipIds, (std::vector<std::uint64_t>{d.clipId, d.sound, d.words}))
      << "the picture's linked sound and transcript come along";
  ASSERT_EQ(plan.ranges.size(), 1u);
  EXPECT_EQ(plan.ranges[0].start, Frames(52));
  EXPECT_EQ(plan.totalRemoved, plan.ranges[0].end - plan.ranges[0].start);
  EXPECT_EQ(plan.resultingDuration, Frames(112) - plan.totalRemoved);
  EXPECT_EQ(plan.mediaId, d.avMediaId);
  EXPECT_FALSE(plan.overlappingAudioKept);
}

TEST(UmSilencePlannerTest, StatusesBeforeAnyRangeIsFound) {
  struct Case {
    const char* name;
    std::function<AutoEditPlan(Interview&)> plan;
    AutoEditStatus status;
  };
  const Case cases[] = {
      {"no clip ids", [](Interview& d) { return d.Plan({}, AutoEditSettings{}); }, AutoEditStatus::NoSelection},
      {"ids of nothing", [](Interview& d) { return d.Plan({4242}, AutoEditSettings{}); },
       AutoEditStatus::NoSelection},
      {"a group on a locked track",
       [](Interview& d) {
         d.SetTrack(d.t1, [](Track::Data& t) { t.locked = true; });
         return d.Plan({d.sound}, AutoEditSettings{});
       },
       AutoEditStatus::Locked},
      {"no audio among the targets",
       [](Interview& d) {
         const std::uint64_t title = d.Place(d.AddTrack(TrackKind::Video), ClipKind::Title, 0, 10);
         return d.Plan({title}, AutoEditSettings{});
       },
       AutoEditStatus::NoAudio},
      {"nothing switched on", [](Interview& d) { return d.Plan({d.sound}, Only(false, false, false)); },
       AutoEditStatus::NothingToDo},
      {"an analysis still running",
       [](Interview& d) {
         d.envelopes = {};
         d.envelopes.SetPending(d.avMediaId, 1.5);
         return d.Plan({d.sound}, AutoEditSettings{});
       },
       AutoEditStatus::Analyzing},
      {"a failed analysis, even while another runs",
       [](Interview& d) {
         d.envelopes = {};
         d.envelopes.SetPending(d.avMediaId, 1.5);
         d.envelopes.SetError(d.avMediaId, u"broken");
         return d.Plan({d.sound}, AutoEditSettings{});
       },
       AutoEditStatus::NoAnalysis},
      {"speech detection while the voice analysis runs",
       [](Interview& d) {
         d.envelopes = {};
         d.envelopes.Set(d.avMediaId, testing::SpokenPauses(), false);
         d.envelopes.SetVoicePending(d.avMediaId);
         AutoEditSettings settings = Only(true, false, false);
         settings.detection = SilenceDetection::Speech;
         return d.Plan({d.sound}, settings);
       },
       AutoEditStatus::Analyzing},
      {"a clip silent from end to end",
       [](Interview& d) {
         d.Modify(d.sound, [](Clip& c) {
           c.sourceIn = 9 * kSecond + Frames(5);
           c.sourceOut = c.sourceIn + Frames(60);
           c.UpdateTimelineDuration(project::testing::kFps25);
         });
         return d.Plan({d.sound}, Only(true, false, false));
       },
       AutoEditStatus::AllSilent},
      {"words asked for without a transcript",
       [](Interview& d) { return d.Plan({d.sound}, Only(false, true, false)); },
       AutoEditStatus::NoTranscript},
  };
  for (const Case& c : cases) {
    Interview d;
    const AutoEditPlan plan = c.plan(d);
    EXPECT_EQ(plan.status, c.status) << c.name;
  }
  Interview locked;
  locked.SetTrack(locked.t1, [](Track::Data& t) { t.locked = true; });
  EXPECT_EQ(locked.Plan({locked.sound}, AutoEditSettings{}).lockedClips, 3);
  Interview pending;
  pending.envelopes = {};
  pending.envelopes.SetPending(pending.avMediaId, 1.5);
  EXPECT_EQ(pending.Plan({pending.sound}, AutoEditSettings{}).analysisSeconds, 1.5);
  const AutoEditPlan noWords = Interview().Plan({locked.sound}, Only(false, true, false));
  EXPECT_TRUE(noWords.transcriptUnavailable);
  EXPECT_EQ(noWords.resultingDuration, Frames(112));
}

TEST(UmSilencePlannerTest, KeepRangesAndTransitionsSpareTheirCandidates) {
  Interview d;
  const AutoEditPlan found = d.Plan({d.sound}, Only(true, false, false));
  ASSERT_EQ(found.ranges.size(), 1u);
  AutoEditSettings keeping = Only(true, false, false);
  keeping.keepRanges = {{found.ranges[0].end - 1, found.ranges[0].end + 100, AutoEditRangeKind::Silence, {}}};
  const AutoEditPlan kept = d.Plan({d.sound}, keeping);
  EXPECT_EQ(kept.status, AutoEditStatus::NothingFound) << "a one-tick overlap keeps it whole";
  EXPECT_EQ(kept.transitions, 0);

  // A cut at 2.4 s with a dissolve over it on the picture.
  Interview cut;
  cut.project.MutableSequence(cut.sequenceId)->MutableTrack(cut.videoTrackId)->RemoveClip(cut.clipId);
  cut.Place(cut.videoTrackId, ClipKind::Video, 0, 60);
  const std::uint64_t second = cut.Place(cut.videoTrackId, ClipKind::Video, 60, 52, 0, 60);
  cut.Modify(second, [](Clip& c) { c.linkGroupId = 3; });
  cut.AddTransition(cut.videoTrackId, 60, 0, 4);
  const AutoEditPlan crossed = cut.Plan({cut.sound}, Only(true, false, false));
  EXPECT_EQ(crossed.status, AutoEditStatus::NothingFound);
  EXPECT_EQ(crossed.transitions, 1);
}

TEST(UmSilencePlannerTest, SoundOnAnotherTrackKeepsAPauseWhereItSpeaks) {
  Interview d;
  // The same speech one second later on A2: where A1 pauses, A2 speaks, and the reverse.
  const std::uint64_t a2 = d.AddTrack(TrackKind::Audio);
  const std::uint64_t other = d.Place(a2, ClipKind::Audio, 0, 112, 0, 25);
  d.Modify(other, [](Clip& c) { c.linkGroupId = 3; });
  const AutoEditPlan plan = d.Plan({d.sound}, Only(true, false, false));
  EXPECT_EQ(plan.status, AutoEditStatus::NothingFound);
  EXPECT_TRUE(plan.overlappingAudioKept);
}

TEST(UmSilencePlannerTest, FillersOfTheLinkedTranscript) {
  Interview d;
  d.Modify(d.words, [](Clip& c) {
    c.transcript.origin = TranscriptOrigin::Imported;
    c.transcript.words = {{Frames(5), Frames(15), u"Well"},
                          {Frames(20), Frames(28), u"um"},
                          {Frames(33), Frames(45), u"yes"}};
  });
  AutoEditSettings settings = Only(false, true, false);
  settings.fillerPhrases = {u"um"};
  const AutoEditPlan plan = d.Plan({d.sound}, settings);
  ASSERT_EQ(plan.status, AutoEditStatus::Ready);
  ASSERT_EQ(plan.ranges.size(), 1u);
  EXPECT_EQ(plan.ranges[0].kind, AutoEditRangeKind::Filler);
  EXPECT_EQ(plan.ranges[0].text, u"um");
  EXPECT_GE(plan.ranges[0].start, Frames(15));
  EXPECT_LE(plan.ranges[0].end, Frames(33));
}

}  // namespace
}  // namespace rhv::project::commands
