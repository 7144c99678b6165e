#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;

// Holds every analysis until opened (or until the queue cancels it), so a test sees the queue
// mid-run.
struct AnalysesGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;

  AutoBalanceQueue::Analysis Analysis() {
    return [this](const AutoBalanceRequest&, const std::atomic<bool>& cancel) {
      std::unique_lock lock(mutex);
      ++entered;
      changed.notify_all();
      // The queue's cancel is a bare flag with nothing to wake this wait, so it is polled.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!open && !cancel.load() && std::chrono::steady_clock::now() < deadline)
        changed.wait_for(lock, std::chrono::milliseconds(2));
      media::AutoBalanceAnalysis outcome;
      outcome.canceled = cancel.load();
      return outcome;
    };
  }
  void WaitEntered(int count) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered >= count; }));
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  void Close() {
    std::lock_guard lock(mutex);
    open = false;
  }
};

// The run flag stays until the results are taken; only the queue's own state is waited for.
void WaitIdle(EditorContext& context) {
  for (int i = 0; i < 4000 && context.AutoBalance().IsBusy(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<AutoBalanceRequest> Requests(const std::vector<std::u16string>& labels) {
  std::vector<AutoBalanceRequest> requests;
  std::uint64_t clip = 100;
  for (const std::u16string& label : labels) {
    AutoBalanceRequest request;
    request.clipId = clip++;
    request.label = label;
    requests.push_back(request);
  }
  return requests;
}

struct AnalysesFixture : ::testing::Test {
  project::testing::SmallProject document;
  AnalysesGate gate;
  EditorContext context{nullptr};

  AnalysesFixture() {
    context.ReplaceProject(document.project);
    context.SetAutoBalanceAnalysis(gate.Analysis());
  }
};

TEST_F(AnalysesFixture, AutoBalanceRunReportsItsClipsAndEndsWhenDrained) {
  EXPECT_FALSE(context.IsAutoBalanceRunning());
  EXPECT_EQ(context.AutoBalanceStatusText(), u"");
  EXPECT_EQ(context.AutoBalanceProgress(), 0.0F);
  EXPECT_TRUE(context.TakeAutoBalanceResults().empty());

  ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"Beach", u"", u"Pier"})));
  gate.WaitEntered(1);
  EXPECT_TRUE(context.IsAutoBalanceRunning());
  EXPECT_EQ(context.AutoBalanceStatusText(), u"Auto Balance: reading Beach (1 of 3)");
  // A second batch waits for this one to finish.
  EXPECT_FALSE(context.SubmitAutoBalance(Requests({u"Other"})));

  gate.Open();
  WaitIdle(context);
  EXPECT_EQ(context.AutoBalanceProgress(), 1.0F);
  EXPECT_EQ(context.AutoBalanceStatusText(), u"Auto Balance: reading the frame (3 of 3)");
  EXPECT_TRUE(context.IsAutoBalanceRunning());  // until the collector has the results
  const std::vector<AutoBalanceResult> results = context.TakeAutoBalanceResults();
  ASSERT_EQ(results.size(), 3U);
  for (const AutoBalanceResult& result : results) EXPECT_FALSE(result.canceled);
  EXPECT_FALSE(context.IsAutoBalanceRunning());

  gate.Close();
  ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"Solo"})));
  gate.WaitEntered(4);
  EXPECT_EQ(context.AutoBalanceStatusText(), u"Auto Balance: reading Solo");
  gate.Open();
  WaitIdle(context);
}

TEST_F(AnalysesFixture, CancelAnswersTheWaitingClipsAndStopsTheCurrentOne) {
  ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"A", u"B", u"C"})));
  gate.WaitEntered(1);
  context.CancelAutoBalance();
  WaitIdle(context);
  context.DrainAutoBalanceResults();
  EXPECT_TRUE(context.AutoBalanceRun().stale);
  EXPECT_TRUE(context.AutoBalanceRun().finished);
  EXPECT_FALSE(context.IsAutoBalanceRunning());
}

TEST_F(AnalysesFixture, ResultsOfAReplacedProjectNeverComeBack) {
  ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"A", u"B"})));
  gate.WaitEntered(1);
  context.ReplaceProject(document.project);
  WaitIdle(context);
  EXPECT_TRUE(context.TakeAutoBalanceResults().empty());
  EXPECT_FALSE(context.IsAutoBalanceRunning());
  // The queue takes the new project's batch.
  gate.Open();
  ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"New"})));
  WaitIdle(context);
  EXPECT_EQ(context.TakeAutoBalanceResults().size(), 1U);
}

TEST(EditorAnalysesLifetime, DestroyingTheContextStopsARunningAnalysis) {
  AnalysesGate gate;
  {
    EditorContext context{nullptr};
    context.SetAutoBalanceAnalysis(gate.Analysis());
    ASSERT_TRUE(context.SubmitAutoBalance(Requests({u"A", u"B"})));
    gate.WaitEntered(1);
  }
  EXPECT_EQ(gate.entered, 1);
}

TEST_F(AnalysesFixture, AutoBalanceNamesAndRefusesClips) {
  project::MediaItem picture;
  picture.name = u"beach.mov";
  picture.videoStreams = 1;
  project::MediaItem offline = picture;
  offline.offline = true;
  project::MediaItem sound;
  sound.name = u"voice.wav";
  const std::uint64_t pictureId = document.project.AddMedia(picture, 0).id;
  const std::uint64_t offlineId = document.project.AddMedia(offline, 0).id;
  const std::uint64_t soundId = document.project.AddMedia(sound, 0).id;
  context.ReplaceProject(document.project);

  struct Case {
    ClipKind kind;
    std::uint64_t media;
    std::u16string name;
    std::u16string label;
    std::u16string reason;
  };
  const std::vector<Case> cases = {
      {ClipKind::Video, pictureId, u"", u"beach.mov", u""},
      {ClipKind::Video, pictureId, u"Wide", u"Wide", u""},
      {ClipKind::Video, offlineId, u"", u"beach.mov", u"The media is offline. Relink it first."},
      {ClipKind::Video, soundId, u"", u"voice.wav", u"This clip has no picture to balance."},
      {ClipKind::Video, 999999, u"", u"Clip", u"This clip has no picture to balance."},
      {ClipKind::Title, 0, u"", u"Clip", u"This clip has no picture to balance."},
  };
  for (const Case& c : cases) {
    project::Clip clip;
    clip.kind = c.kind;
    clip.sourceId = c.media;
    clip.name = c.name;
    SCOPED_TRACE(testing::PrintToString(c.label));
    EXPECT_EQ(AutoBalanceClipLabel(clip, context.Project().FindMedia(c.media)), c.label);
    EXPECT_EQ(context.AutoBalanceUnavailableReason(clip), c.reason);
  }
}

TEST(EditorAnalysesFormat, FixedDecimalsAndDenoiseShares) {
  EXPECT_EQ(FormatFixed(1.25, 1), u"1.2");
  EXPECT_EQ(FormatFixed(-0.5, 2), u"-0.50");
  EXPECT_EQ(FormatFixed(3.0, 0), u"3");
  EXPECT_EQ(FormatFixed(1e300, 2).size(), 31U);  // cut to the buffer, never past it

  struct Share {
    float overall;
    std::size_t index;
    bool current;
    float expected;
  };
  // Four clips at 0.6: the second is done, the third is being measured, the last waits.
  for (const Share& s : {Share{0.6F, 0, false, 1.0F}, Share{0.6F, 1, false, 1.0F},
                         Share{0.6F, 2, true, 0.4F}, Share{0.6F, 3, false, -1.0F},
                         Share{0.0F, 0, true, 0.0F}, Share{1.0F, 3, true, 1.0F}}) {
    EXPECT_NEAR(DenoiseClipShare(s.overall, 4, s.index, s.current), s.expected, 1e-5F);
  }
}

TEST_F(AnalysesFixture, DenoiseJobBelongsToItsSequenceAndProject) {
  EXPECT_FALSE(context.DenoiseProgressForClip(document.clipId).has_value());
  const std::u16string before = context.Status();
  context.CancelDenoise();
  EXPECT_EQ(context.Status(), before);

  auto job = std::make_shared<media::DenoiseAnalysisJob>();
  context.AdoptDenoiseJob(job, {document.clipId, 77});
  EXPECT_EQ(context.DenoiseProgressForClip(77), std::optional<float>(-1.0F));
  EXPECT_FALSE(context.DenoiseProgressForClip(78).has_value());
  context.CancelDenoise();
  EXPECT_EQ(context.Status(), u"Canceling De-noise...");

  context.ReplaceProject(document.project);
  EXPECT_FALSE(context.DenoiseProgressForClip(77).has_value());
  context.ReleaseDenoiseJob();
  EXPECT_FALSE(context.IsDenoiseRunning());
  EXPECT_EQ(context.DenoiseRun().job, nullptr);
}

TEST_F(AnalysesFixture, ClipsHaveDenoiseOnlyWhenEveryAudioClipCarriesAnEnabledOne) {
  project::Effect denoise;
  denoise.id = 1;
  denoise.type = project::EffectType{71};
  project::Effect off = denoise;
  off.enabled = false;
  project::Effect gain = denoise;
  gain.type = project::EffectType{42};
  auto audioClip = [&](std::int64_t start, std::vector<project::Effect> effects) {
    project::Clip clip = project::testing::FrameClip(document.project.NextId(), ClipKind::Audio,
                                                    start, 10, document.mediaId);
    clip.effects = std::move(effects);
    EXPECT_TRUE(document.project.MutableSequence(document.sequenceId)
                    ->MutableTrack(document.audioTrackId)
                    ->InsertClip(clip));
    return clip.id;
  };
  const std::uint64_t on = audioClip(0, {gain, denoise});
  const std::uint64_t disabled = audioClip(20, {off});
  const std::uint64_t plain = audioClip(40, {gain});
  const std::uint64_t second = audioClip(60, {denoise});
  context.ReplaceProject(document.project);

  EXPECT_TRUE(context.ClipsHaveDenoise({on}));
  EXPECT_TRUE(context.ClipsHaveDenoise({on, second}));
  EXPECT_FALSE(context.ClipsHaveDenoise({on, disabled}));
  EXPECT_FALSE(context.ClipsHaveDenoise({plain}));
  EXPECT_FALSE(context.ClipsHaveDenoise({document.clipId}));  // a picture without audio
  EXPECT_FALSE(context.ClipsHaveDenoise({}));
}

TEST_F(AnalysesFixture, AnalysisFailureTexts) {
  project::MediaItem lost;
  lost.offline = true;
  const std::uint64_t lostId = document.project.AddMedia(lost, 0).id;
  context.ReplaceProject(document.project);
  context.SetAnalysisFailure(document.mediaId, 1, true, u"Bad packet");
  context.SetAnalysisFailure(document.mediaId, 2, true, u"");
  context.SetAnalysisFailure(document.mediaId, 3, false, u"Old failure");
  context.SetAnalysisFailure(lostId, 1, true, u"Bad packet");

  EXPECT_EQ(context.AnalysisFailureText(document.mediaId, 1), u"Bad packet");
  EXPECT_EQ(context.AnalysisFailureText(document.mediaId, 2),
            u"The audio decoder could not complete analysis.");
  EXPECT_EQ(context.AnalysisFailureText(document.mediaId, 3), u"");
  EXPECT_EQ(context.AnalysisFailureText(document.mediaId, 4), u"");
  EXPECT_EQ(context.AnalysisFailureText(lostId, 1),
            u"The source file is offline. Relink the clip, then retry analysis.");
}

}  // namespace
}  // namespace rhv::app
