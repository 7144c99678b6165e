#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "export/queue/export_queue.h"
#include "platform/testing/test_sync.h"

namespace rhv::exporting {
namespace {

namespace sync = crl::platform::test_sync;

ExportRequest Runnable(std::u16string path = u"/exports/out.mp4") {
  ExportRequest request;
  request.sequenceId = 7;
  request.outputPath = std::move(path);
  return request;
}

// A runner that reports it started, waits for the test to let it go, and then answers with
// what the test decided, noting whether it saw the cancel flag.
struct ScriptedRunner {
  sync::Counter started;
  sync::Gate release;
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> succeed{true};
  std::atomic<bool> runUntilCanceled{false};

  ExportQueue::JobRunner Runner() {
    return [this](ExportRequest request, ExportQueue& queue) {
      started.Add();
      if (runUntilCanceled) {
        EXPECT_TRUE(sync::Eventually([&] { return queue.CancelRequested(); }));
      } else {
        EXPECT_TRUE(release.Wait());
      }
      ExportQueue::Completed result;
      result.outputPath = request.outputPath;
      result.canceled = queue.CancelRequested();
      sawCancel = result.canceled;
      result.success = succeed && !result.canceled;
      result.elapsedSeconds = 2.5;
      if (!result.success) result.errorText = "Export canceled.";
      return result;
    };
  }
};

TEST(ExportQueueTest, SubmitRefusesIncompleteRequestsAndBusyQueues) {
  ScriptedRunner script;
  ExportQueue queue(script.Runner());
  ExportRequest noSequence = Runnable();
  noSequence.sequenceId = 0;
  EXPECT_FALSE(queue.Submit(noSequence));
  EXPECT_FALSE(queue.Submit(Runnable(u"")));
  // Automation must not reach an FFmpeg protocol through the queue either.
  EXPECT_FALSE(queue.Submit(Runnable(u"pipe:1")));
  EXPECT_FALSE(queue.Submit(Runnable(u"tcp://host:9/a.mp4")));
  EXPECT_FALSE(queue.IsBusy());

  ASSERT_TRUE(queue.Submit(Runnable()));
  ASSERT_TRUE(script.started.WaitFor(1));
  EXPECT_TRUE(queue.IsBusy());
  queue.SetProgress(0.25);
  EXPECT_FALSE(queue.Submit(Runnable(u"/exports/second.mp4")));
  EXPECT_DOUBLE_EQ(queue.Progress(), 0.25);
  script.release.Open();
  queue.WaitIdle();
  const std::vector<ExportQueue::Completed> done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outputPath, u"/exports/out.mp4");
  EXPECT_TRUE(queue.TakeCompleted().empty());
  EXPECT_DOUBLE_EQ(queue.Progress(), 1.0);
  EXPECT_DOUBLE_EQ(queue.ElapsedSeconds(), 2.5);
  EXPECT_DOUBLE_EQ(queue.RemainingSeconds(), 0.0);
}

TEST(ExportQueueTest, CancelIsSeenByTheJobAndClearedByTheNextSubmit) {
  ScriptedRunner script;
  ExportQueue queue(script.Runner());
  ASSERT_TRUE(queue.Submit(Runnable()));
  queue.Cancel();  // before or after the worker takes it: the job's first check sees it
  queue.SetRemainingSeconds(9.0);
  script.release.Open();
  queue.WaitIdle();
  auto done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].canceled);
  EXPECT_DOUBLE_EQ(queue.Progress(), 0.0);
  EXPECT_DOUBLE_EQ(queue.RemainingSeconds(), 0.0);

  ASSERT_TRUE(queue.Submit(Runnable()));
  queue.WaitIdle();
  done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].canceled);
  EXPECT_TRUE(done[0].success);
}

TEST(ExportQueueTest, GovernorSeesTheQueueOnlyWhileAJobRuns) {
  ScriptedRunner script;
  media::MediaWorkGovernor governor([] { return std::uint64_t{0}; });
  ExportQueue queue(script.Runner());
  queue.SetWorkGovernor(&governor, media::MediaWorkKind::BackgroundExport);
  EXPECT_FALSE(governor.TopKind().has_value());
  ASSERT_TRUE(queue.Submit(Runnable()));
  ASSERT_TRUE(script.started.WaitFor(1));
  EXPECT_EQ(governor.TopKind(), media::MediaWorkKind::BackgroundExport);
  queue.SetWorkGovernor(&governor, media::MediaWorkKind::ForegroundExport);
  EXPECT_EQ(governor.TopKind(), media::MediaWorkKind::ForegroundExport);
  EXPECT_TRUE(governor.MayRun(media::MediaWorkKind::ForegroundExport));
  EXPECT_FALSE(governor.MayRun(media::MediaWorkKind::BackgroundExport));
  script.release.Open();
  queue.WaitIdle();
  EXPECT_FALSE(governor.TopKind().has_value());
}

TEST(ExportQueueTest, StatusPhasesAndPreviewFrames) {
  ScriptedRunner script;
  ExportQueue queue(script.Runner());
  ExportRequest twoPass = Runnable();
  twoPass.settings.rateControl = 1;
  ASSERT_TRUE(queue.Submit(twoPass));
  ASSERT_TRUE(script.started.WaitFor(1));
  ExportQueueStatus status = queue.Status();
  EXPECT_EQ(status.phaseIndex, 1);
  EXPECT_EQ(status.phaseCount, 2);
  EXPECT_TRUE(status.telemetry.jobActive);

  ExportPreviewFrame frame;
  frame.frameIndex = 3;
  queue.StorePreviewFrame(frame);  // previews are off: dropped
  EXPECT_EQ(queue.PreviewCounter(), 0u);
  EXPECT_FALSE(queue.TakePreviewFrame().present);
  queue.SetPreviewFramesEnabled(true);
  queue.StorePreviewFrame(frame);
  EXPECT_EQ(queue.PreviewCounter(), 1u);
  ExportPreviewFrame taken = queue.TakePreviewFrame();
  EXPECT_TRUE(taken.present);
  EXPECT_EQ(taken.frameIndex, 3);
  EXPECT_FALSE(queue.TakePreviewFrame().present);
  queue.StorePreviewFrame(frame);
  queue.SetPreviewFramesEnabled(false);  // drops the stored frame
  EXPECT_FALSE(queue.TakePreviewFrame().present);
  queue.UpdateStatus([](ExportQueueStatus& s) { s.stage = u"Analyzing Loudness"; });
  EXPECT_EQ(queue.Status().stage, u"Analyzing Loudness");
  script.release.Open();
  queue.WaitIdle();

  // The next submit starts from a clean status.
  ExportRequest sequence = twoPass;
  sequence.settings.exportAsSequence = true;
  ASSERT_TRUE(queue.Submit(sequence));
  status = queue.Status();
  EXPECT_EQ(status.phaseCount, 1);
  EXPECT_TRUE(status.stage.empty());
  EXPECT_EQ(queue.PreviewCounter(), 0u);
  queue.WaitIdle();
}

TEST(ExportQueueTest, DestroyingTheQueueCancelsAndWaitsForTheJob) {
  ScriptedRunner script;
  script.runUntilCanceled = true;
  {
    ExportQueue queue(script.Runner());
    ASSERT_TRUE(queue.Submit(Runnable()));
    ASSERT_TRUE(script.started.WaitFor(1));
  }
  EXPECT_TRUE(script.sawCancel);
  // A queue that never ran a job shuts down at once.
  ExportQueue idle(script.Runner());
}

}  // namespace
}  // namespace rhv::exporting
