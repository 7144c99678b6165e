#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "project/commands/testing/edit_check.h"
#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

// Measurements the test decides per clip; a clip it has no answer for fails. Held until
// released when the test wants the run to stay busy.
struct BalanceScript {
  std::mutex mutex;
  std::map<std::uint64_t, media::AutoBalanceAnalysis> answers;
  std::vector<std::int64_t> sourceTimes;
  std::atomic<bool> held{false};

  AutoBalanceQueue::Analysis Analysis() {
    return [this](const AutoBalanceRequest& request, const std::atomic<bool>& cancel) {
      while (held.load() && !cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard lock(mutex);
      sourceTimes.push_back(request.sourceTime);
      media::AutoBalanceAnalysis outcome;
      if (cancel.load()) {
        outcome.canceled = true;
        return outcome;
      }
      const auto found = answers.find(request.clipId);
      if (found != answers.end()) outcome = found->second;
      return outcome;
    };
  }
  void Answer(std::uint64_t clipId, float temperature, float tint, float exposure,
              float contrast) {
    media::AutoBalanceAnalysis outcome;
    outcome.temperature = temperature;
    outcome.tint = tint;
    outcome.exposure = exposure;
    outcome.contrast = contrast;
    outcome.ok = true;
    std::lock_guard lock(mutex);
    answers[clipId] = outcome;
  }
};

// Three video clips of one file; the context balances them with the script's answers.
struct BalanceFixture {
  project::testing::SmallProject document;
  BalanceScript script;
  EditorContext context{nullptr};
  std::vector<std::uint64_t> clips;

  BalanceFixture() {
    clips = {document.clipId, document.AddClip(document.videoTrackId, 100, 100),
             document.AddClip(document.videoTrackId, 200, 100)};
    const char16_t* names[] = {u"Beach", u"Pier", u"Dunes"};
    for (std::size_t i = 0; i < clips.size(); ++i)
      document.project.MutableSequence(document.sequenceId)->MutableClip(clips[i])->name = names[i];
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    context.SetAutoBalanceAnalysis(script.Analysis());
  }
  std::vector<AutoBalanceRequest> Requests(const std::vector<std::uint64_t>& ids) const {
    std::vector<AutoBalanceRequest> requests;
    for (const std::uint64_t id : ids) {
      AutoBalanceRequest request;
      request.sequenceId = document.sequenceId;
      request.clipId = id;
      request.label = context.Project().FindSequence(document.sequenceId)->FindClip(id)->name;
      requests.push_back(request);
    }
    return requests;
  }
  // Drains once per "frame" until the run has ended.
  void DrainToEnd() {
    for (int i = 0; i < 20000 && context.IsAutoBalanceRunning(); ++i) {
      context.DrainAutoBalanceResults();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(context.IsAutoBalanceRunning());
  }
};

TEST(EditorAutoBalanceRunTest, ARunIsWrittenInOneStepWithItsReport) {
  struct Case {
    const char* name;
    std::vector<std::size_t> answered;  // clips (by index) the script balances
    std::size_t submitted;
    std::u16string status;
    std::int32_t applied;
    bool alert;
  };
  const Case cases[] = {
      {"one clip", {0}, 1,
       u"Auto Balance set Beach: Temperature 12.3, Tint -4.0, Exposure 0.50, Contrast 7.2.", 1,
       true},
      {"three clips", {0, 1, 2}, 3, u"Auto Balance set 3 clips.", 3, true},
      {"three clips, one failing", {0, 2}, 3,
       u"Auto Balance set 2 clips. Pier: The frame could not be balanced.", 2, true},
      {"nothing balanced", {}, 1, u"Beach: The frame could not be balanced.", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceFixture f;
    for (const std::size_t index : c.answered) f.script.Answer(f.clips[index], 12.345f, -4.0f, 0.5f, 7.2f);
    const std::vector<std::uint64_t> ids(f.clips.begin(), f.clips.begin() + static_cast<std::ptrdiff_t>(c.submitted));
    ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests(ids)));
    f.DrainToEnd();
    const AutoBalanceRunState& run = f.context.AutoBalanceRun();
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.stale);
    EXPECT_EQ(run.applied, c.applied);
    EXPECT_EQ(run.lastStatus, c.status);
    EXPECT_EQ(f.context.Status(), c.status);
    EXPECT_EQ(f.context.StatusLine().lastAlert, c.status);
    EXPECT_TRUE(run.pending.empty());
    EXPECT_EQ(f.context.History().Count(), c.applied > 0 ? 1u : 0u);
    if (c.applied > 0) {
      EXPECT_EQ(f.context.History().Commands().back()->Label(),
                c.applied == 1 ? u"Auto Balance" : u"Auto Balance " + std::u16string(1, u'0' + c.applied) + u" Clips");
      EXPECT_EQ(run.appliedEntries.size(), static_cast<std::size_t>(c.applied));
    }
  }
}

TEST(EditorAutoBalanceRunTest, ValuesTheGradeAlreadyHoldsChangeNothing) {
  BalanceFixture f;
  f.script.Answer(f.clips[0], 10.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests({f.clips[0]})));
  f.DrainToEnd();
  ASSERT_EQ(f.context.AutoBalanceRun().applied, 1);
  ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests({f.clips[0]})));
  f.DrainToEnd();
  EXPECT_TRUE(f.context.AutoBalanceRun().nothingChanged);
  EXPECT_EQ(f.context.Status(), u"Auto Balance found nothing to change.");
  EXPECT_EQ(f.context.History().Count(), 1u);
}

// A cancel, or another project, makes the whole run write nothing, even clips that finished.
TEST(EditorAutoBalanceRunTest, AStaleRunWritesNothing) {
  {
    SCOPED_TRACE("canceled");
    BalanceFixture f;
    for (const std::uint64_t id : f.clips) f.script.Answer(id, 1.0f, 1.0f, 0.1f, 1.0f);
    f.script.held = true;
    ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests(f.clips)));
    f.context.CancelAutoBalance();
    f.DrainToEnd();
    EXPECT_TRUE(f.context.AutoBalanceRun().stale);
    EXPECT_EQ(f.context.Status(), u"Auto Balance canceled. Nothing was changed.");
    EXPECT_EQ(f.context.History().Count(), 0u);
  }
  {
    SCOPED_TRACE("the project replaced, then a run of the new one");
    BalanceFixture f;
    for (const std::uint64_t id : f.clips) f.script.Answer(id, 1.0f, 1.0f, 0.1f, 1.0f);
    f.script.held = true;
    ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests(f.clips)));
    f.context.ReplaceProject(f.document.project);
    // The run is over for the context at once; the queue stays busy until its worker has seen
    // the cancel, and a run counts as running while its queue is busy.
    EXPECT_TRUE(crl::platform::test_sync::Eventually(
        [&] { return !f.context.IsAutoBalanceRunning(); }));
    f.script.held = false;
    EXPECT_EQ(f.context.History().Count(), 0u) << "the old project's results are not written";
    // The old run's late results, never drained, must not spoil the new project's run.
    ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests({f.clips[1]})));
    f.DrainToEnd();
    EXPECT_FALSE(f.context.AutoBalanceRun().stale);
    EXPECT_EQ(f.context.AutoBalanceRun().applied, 1);
  }
}

TEST(EditorAutoBalanceRunTest, KeysLandAtThePlayheadOfTheActiveSequence) {
  BalanceFixture f;
  f.script.Answer(f.clips[1], 20.0f, 0.0f, 0.0f, 0.0f);
  f.context.SetPlayhead(Frames(150));
  ASSERT_TRUE(f.context.SubmitAutoBalance(f.Requests({f.clips[1]})));
  f.context.SetPlayhead(Frames(10));
  f.DrainToEnd();
  EXPECT_EQ(f.context.AutoBalanceRun().time, Frames(150)) << "the time the run started";
  EXPECT_EQ(f.context.AutoBalanceRun().sequenceId, f.document.sequenceId);
}

// The real analysis on a fixture clip: a run that is written, one canceled while it reads, and
// one outlived by a project replacement.
TEST(EditorAutoBalanceRealTest, RunsEndWrittenCanceledOrOutlived) {
  project::testing::SmallProject document;
  const media::MediaProbeResult probe = media::ProbeMedia(
      crl::platform::WidenText(media::testing::Fixture("h264_576p.mp4").string()));
  ASSERT_EQ(probe.error, "");
  const std::uint64_t mediaId = document.project.AddMedia(probe.item, 0).id;
  const project::Clip clip = project::testing::FrameClip(document.project.NextId(),
                                                         project::ClipKind::Video, 300, 25, mediaId);
  ASSERT_TRUE(document.project.MutableSequence(document.sequenceId)
                  ->MutableTrack(document.videoTrackId)->InsertClip(clip));
  document.project.SetModified(false);
  EditorContext context{nullptr};
  context.ReplaceProject(document.project);
  const auto requests = [&](std::size_t count) {
    AutoBalanceRequest request;
    request.sequenceId = document.sequenceId;
    request.clipId = clip.id;
    request.label = u"Fixture";
    request.media = *context.Project().FindMedia(mediaId);
    request.sourceTime = clip.sourceIn + Frames(5);
    return std::vector<AutoBalanceRequest>(count, request);
  };
  const auto drainToEnd = [&] {
    for (int i = 0; i < 60000 && context.IsAutoBalanceRunning(); ++i) {
      context.DrainAutoBalanceResults();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(context.IsAutoBalanceRunning());
  };

  ASSERT_TRUE(context.SubmitAutoBalance(requests(1)));
  drainToEnd();
  EXPECT_EQ(context.AutoBalanceRun().failures, 0) << std::string(
      context.AutoBalanceRun().firstFailure.begin(), context.AutoBalanceRun().firstFailure.end());
  EXPECT_EQ(context.AutoBalanceRun().applied, 1);
  EXPECT_EQ(context.History().Count(), 1u);
  EXPECT_TRUE(context.Status().starts_with(u"Auto Balance set Fixture: Temperature "));

  ASSERT_TRUE(context.SubmitAutoBalance(requests(3)));
  context.CancelAutoBalance();
  drainToEnd();
  EXPECT_TRUE(context.AutoBalanceRun().stale);
  EXPECT_EQ(context.History().Count(), 1u) << "a canceled run writes nothing";

  ASSERT_TRUE(context.SubmitAutoBalance(requests(3)));
  context.ReplaceProject(document.project);
  // The analysis under way stops at its next check, not at once: the queue stays busy until then.
  for (int i = 0; i < 60000 && context.AutoBalance().IsBusy(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(context.IsAutoBalanceRunning());
  context.DrainAutoBalanceResults();
  EXPECT_EQ(context.History().Count(), 0u) << "nothing reaches the next project";
}

using BalanceSession = testing::ContextSession<BalanceFixture>;

// Submits the clips and drains until the run has ended; applied when the run wrote its clips.
std::function<std::int32_t()> BalanceRun(BalanceSession& f, std::vector<std::uint64_t> ids,
                                         bool cancel = false) {
  return [&f, ids = std::move(ids), cancel] {
    f.script.held = cancel;
    if (!f.context.SubmitAutoBalance(f.Requests(ids))) return crl::kCommandRefused;
    if (cancel) f.context.CancelAutoBalance();
    f.DrainToEnd();
    return f.context.AutoBalanceRun().applied > 0 ? crl::kCommandApplied : crl::kCommandRefused;
  };
}

// The Temperature of the clip's grade at its first frame; 0 without a grade.
double BalanceTemperature(const BalanceSession& f, std::size_t index) {
  const project::Clip* clip =
      f.context.Project().FindSequence(f.document.sequenceId)->FindClip(f.clips[index]);
  for (const project::Effect& effect : clip->effects) {
    if (const project::EffectParam* param = effect.FindParam(u"Temperature"))
      return param->value.ValueAt(0);
  }
  return 0.0;
}

const project::testing::EditCase<BalanceSession> kBalanceEdits[] = {
    {"two clips in one step",
     [](auto& f) {
       f.script.Answer(f.clips[0], 12.5f, 1.0f, 0.25f, 3.0f);
       f.script.Answer(f.clips[2], -6.0f, 1.0f, 0.25f, 3.0f);
       return f.Run(BalanceRun(f, {f.clips[0], f.clips[2]}));
     },
     project::testing::Applies{
         [](const auto& f) {
           return std::vector<double>{BalanceTemperature(f, 0), BalanceTemperature(f, 1),
                                      BalanceTemperature(f, 2)};
         },
         std::vector<double>{12.5, 0.0, -6.0}},
     [](const auto& f) {
       EXPECT_EQ(f.context.Status(), u"Auto Balance set 2 clips.");
     }},
    {"a track locked under the run",
     [](auto& f) {
       f.script.Answer(f.clips[0], 12.5f, 1.0f, 0.25f, 3.0f);
       f.context.MutableProject().MutableSequence(f.document.sequenceId)
           ->MutableTrack(f.document.videoTrackId)->Detach().locked = true;
       return f.Run(BalanceRun(f, {f.clips[0]}));
     },
     project::testing::Refuses{u"Auto Balance found nothing to change."}},
    {"canceled",
     [](auto& f) {
       f.script.Answer(f.clips[0], 12.5f, 1.0f, 0.25f, 3.0f);
       return f.Run(BalanceRun(f, {f.clips[0], f.clips[1]}, true));
     },
     project::testing::Refuses{u"Auto Balance canceled. Nothing was changed."}},
};

TEST(EditorAutoBalanceRunTest, Edits) {
  project::testing::CheckEdits(kBalanceEdits);
}

// A media item whose stabilize analysis is running or waiting to run.
struct StabilizeFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t media = 0;

  explicit StabilizeFixture(std::int32_t state, std::u16string name = u"beach.mov") {
    project::MediaItem* item = document.project.MutableMedia(document.mediaId);
    item->stabilizationStatus = state;
    item->name = std::move(name);
    media = document.mediaId;
    context.ReplaceProject(document.project);
  }
  const project::MediaItem& Item() const { return *context.Project().FindMedia(media); }
};

TEST(EditorStabilizeStopTest, OnlyARunningAnalysisStops) {
  struct Case {
    std::int32_t state;
    bool stops;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
    SCOPED_TRACE(c.state);
    StabilizeFixture f(c.state);
    const std::uint64_t edits = f.context.Counters().directEdits;
    EXPECT_EQ(f.context.StopStabilizeAnalysis(f.media), c.stops);
    EXPECT_EQ(f.context.IsStabilizeAnalysisStopped(f.Item()), c.stops);
    if (c.stops) {
      EXPECT_EQ(f.Item().stabilizationStatus, 4);
      EXPECT_EQ(f.Item().stabilizationMessage,
                u"Analysis stopped. Choose Start Stabilize Analysis in the Project panel.");
      EXPECT_EQ(f.context.Status(), u"Stopped analyzing beach.mov");
      EXPECT_TRUE(f.context.StatusLine().localized);
      EXPECT_EQ(f.context.History().Count(), 0u) << "outside the history";
    } else {
      EXPECT_EQ(f.Item().stabilizationStatus, c.state);
      EXPECT_EQ(f.context.Counters().directEdits, edits);
    }
  }
  StabilizeFixture unnamed(1, u"");
  ASSERT_TRUE(unnamed.context.StopStabilizeAnalysis(unnamed.media));
  EXPECT_EQ(unnamed.context.Status(), u"Stopped analyzing the source");
  EXPECT_FALSE(unnamed.context.StopStabilizeAnalysis(999));
}

TEST(EditorStabilizeStopTest, AStopLapsesOnRelinkAndIsCleared) {
  StabilizeFixture f(1);
  ASSERT_TRUE(f.context.StopStabilizeAnalysis(f.media));
  // Restarted and stopped again from another path: one entry, with the latest path.
  f.context.MutableProject().MutableMedia(f.media)->stabilizationStatus = 2;
  f.context.MutableProject().MutableMedia(f.media)->path = u"/footage/moved.mov";
  ASSERT_TRUE(f.context.StopStabilizeAnalysis(f.media));
  ASSERT_EQ(f.context.StoppedStabilizeAnalyses().size(), 1u);
  EXPECT_EQ(f.context.StoppedStabilizeAnalyses()[0].path, u"/footage/moved.mov");
  EXPECT_TRUE(f.context.IsStabilizeAnalysisStopped(f.Item()));

  f.context.MutableProject().MutableMedia(f.media)->path = u"/footage/relinked.mov";
  EXPECT_FALSE(f.context.IsStabilizeAnalysisStopped(f.Item())) << "a relink ends the stop";

  f.context.ClearStabilizeAnalysisStop(f.media);
  EXPECT_TRUE(f.context.StoppedStabilizeAnalyses().empty());
  EXPECT_EQ(f.Item().stabilizationStatus, 0);
  EXPECT_EQ(f.Item().stabilizationMessage, u"");

  ASSERT_TRUE(f.context.StopStabilizeAnalysis(f.media) == false) << "state 0 now";
  f.context.MutableProject().MutableMedia(f.media)->stabilizationStatus = 1;
  ASSERT_TRUE(f.context.StopStabilizeAnalysis(f.media));
  f.context.ReplaceProject(f.document.project);
  EXPECT_TRUE(f.context.StoppedStabilizeAnalyses().empty()) << "stops belong to their project";
}

TEST(EditorGalleryRetryTest, ARetryAsksForEveryGalleryAgain) {
  EditorContext context{nullptr};
  int lookEvents = 0;
  const EditorContext::Subscription heard =
      context.Subscribe(EditorEvent::LookGalleryChanged, [&] { ++lookEvents; });
  context.BeginBackdropPreviews(7);
  context.CompleteBackdropPreviews(7, {GalleryPreview{1, nullptr}}, 0, GalleryProblem{2, u"x"},
                                   u"Some previews failed");
  context.BeginLookPreviews(9);
  context.CompleteLookPreviews(9, {GalleryPreview{3, nullptr}}, u"broken", true);
  lookEvents = 0;

  struct Case {
    const char* name;
    std::function<void()> retry;
    std::function<GalleryPreviews&()> gallery;
    bool revised;
  };
  const Case cases[] = {
      {"backdrops", [&] { context.RetryBackdropPreviews(); }, [&]() -> GalleryPreviews& { return context.BackdropPreviews(); }, true},
      {"packages", [&] { context.RetryPackagePreviews(); }, [&]() -> GalleryPreviews& { return context.PackagePreviews(); }, true},
      {"looks", [&] { context.RetryLookPreviews(); }, [&]() -> GalleryPreviews& { return context.LookPreviews(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GalleryPreviews before = c.gallery();
    c.retry();
    const GalleryPreviews& after = c.gallery();
    EXPECT_EQ(after.requestCount, before.requestCount + 1);
    EXPECT_EQ(after.requestId, 0u);
    EXPECT_EQ(after.state, 1);
    EXPECT_TRUE(after.message.empty());
    EXPECT_EQ(after.revision, before.revision + (c.revised ? 1 : 0));
  }
  EXPECT_EQ(context.BackdropPreviews().previews.size(), 1u) << "old previews show until new ones";
  EXPECT_TRUE(context.LookPreviews().previews.empty());
  EXPECT_EQ(lookEvents, 1);
}

}  // namespace
}  // namespace rhv::app
