#include "engine/previews/timeline_preview_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/previews/tests/timeline_preview_queue_testing.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"

namespace rhv::media {
namespace {

using namespace std::chrono_literals;
using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;
using State = TimelinePreviewSegmentState;

// The render lane's side of the tests: requests are recorded, and a test ends the job when it
// likes, writing the file the way a real lane would.
struct LaneScript {
  std::mutex mutex;
  bool busy = false;
  bool refuse = false;
  int cancels = 0;
  std::vector<PreviewRenderRequest> submitted;
  std::vector<PreviewRenderResult> results;

  void Finish(bool success, std::string error = {}) {
    std::lock_guard lock(mutex);
    PreviewRenderResult result;
    result.success = success;
    result.outputPath = submitted.back().outputPath;
    result.error = std::move(error);
    if (success) std::ofstream(result.outputPath) << std::string(1000, 'x');
    results.push_back(std::move(result));
    busy = false;
  }
};

class QueueTestLane : public PreviewRenderLane {
 public:
  explicit QueueTestLane(std::shared_ptr<LaneScript> script) : script_(std::move(script)) {}
  bool Submit(PreviewRenderRequest request) override {
    std::lock_guard lock(script_->mutex);
    if (script_->busy || script_->refuse) return false;
    script_->busy = true;
    script_->submitted.push_back(std::move(request));
    return true;
  }
  bool IsBusy() const override {
    std::lock_guard lock(script_->mutex);
    return script_->busy;
  }
  void Cancel() override {
    std::lock_guard lock(script_->mutex);
    ++script_->cancels;
  }
  double Progress() const override { return 0.5; }
  std::vector<PreviewRenderResult> TakeResults() override {
    std::lock_guard lock(script_->mutex);
    return std::exchange(script_->results, {});
  }

 private:
  std::shared_ptr<LaneScript> script_;
};

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  TimelinePreviewQueue::Clock Function() {
    return [this] { return now; };
  }
};

class TimelinePreviewQueueTest : public ::testing::Test {
 protected:
  TimelinePreviewQueueTest() {
    // Three clips of 100 frames, the middle one played backwards: only it needs a preview. The
    // ten-second step cuts the last clip at frame 250.
    doc_.AddClip(doc_.videoTrackId, 100, 100);
    doc_.AddClip(doc_.videoTrackId, 200, 100);
    media_ = folder_.path() / "a.mov";
    std::ofstream(media_) << "source";
    auto& project = doc_.project;
    project.MutableMedia(doc_.mediaId)->path = media_.u16string();
    auto* sequence = project.MutableSequence(doc_.sequenceId);
    const auto& clips = *(*sequence->FindTrack(doc_.videoTrackId))->clips;
    middle_ = clips[1]->id;
    sequence->MutableClip(middle_)->speed.reverse = true;
  }

  std::unique_ptr<TimelinePreviewQueue> Make(TimelinePreviewQueue::Analyzer analyze = {}) {
    TimelinePreviewQueue::Setup setup;
    setup.lane = std::make_unique<QueueTestLane>(lane_);
    setup.clock = clock_.Function();
    setup.analyze = std::move(analyze);
    setup.idlePoll = 1ms;
    auto queue = std::make_unique<TimelinePreviewQueue>(std::move(setup));
    queue->Configure(folder_.path() / "timeline-previews", 0);
    return queue;
  }

  std::shared_ptr<const rhv::project::Project> Snapshot() const {
    return std::make_shared<const rhv::project::Project>(doc_.project);
  }

  // Ticks until the condition holds; false after five seconds.
  static bool TickUntil(TimelinePreviewQueue& queue, const std::function<bool()>& done) {
    return testing::TickQueueUntil(queue, done, 5s);
  }

  static std::string States(const TimelinePreviewQueue& queue) {
    return testing::QueuePlanStates(queue);
  }

  // Posts the document and waits for its plan.
  void Plan(TimelinePreviewQueue& queue, std::uint64_t revision = 1) {
    queue.Update(Snapshot(), doc_.sequenceId, 1, revision);
    ASSERT_TRUE(TickUntil(queue, [&] { return !queue.Status().analyzing; }));
  }

  std::size_t Submitted() {
    std::lock_guard lock(lane_->mutex);
    return lane_->submitted.size();
  }

  crl::platform::testing::TempFolder folder_;
  rhv::project::testing::SmallProject doc_;
  std::filesystem::path media_;
  std::uint64_t middle_ = 0;
  std::shared_ptr<LaneScript> lane_ = std::make_shared<LaneScript>();
  ManualClock clock_;
};

TEST_F(TimelinePreviewQueueTest, RendersTheRecommendedSegmentAndPublishesItsFile) {
  auto queue = Make();
  Plan(*queue);
  EXPECT_EQ(States(*queue), "0100");
  EXPECT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  EXPECT_EQ(States(*queue), "0200");
  ASSERT_EQ(Submitted(), 1u);
  const PreviewRenderRequest request = lane_->submitted[0];
  const PlaybackPreviewSegment segment = queue->Plan().segments[1];
  EXPECT_EQ(request.outputPath, queue->Store().PathForKey(SegmentKey(segment)));
  EXPECT_EQ(request.videoCodec, 1);
  EXPECT_EQ(request.keyFrameDistance, 1);
  EXPECT_EQ(request.profile, 4);
  EXPECT_EQ(request.container, 3);
  EXPECT_EQ(request.audioCodec, 0);
  EXPECT_FALSE(request.audioMixing);
  EXPECT_EQ(request.videoBitRate, 60000000);
  EXPECT_EQ(request.rangeStart, Frames(100));
  EXPECT_EQ(request.rangeEnd, Frames(200));
  EXPECT_EQ(request.width, 1920);
  EXPECT_TRUE(request.leaveOutGeneratedClips);
  EXPECT_TRUE(request.hardwareEncodeAllowed);
  EXPECT_FALSE(request.hardwareEncodeRequired);
  EXPECT_TRUE(queue->Status().rendering);
  EXPECT_EQ(queue->RenderRange(0, Frames(300), 0, false),
            TimelinePreviewBuildResult::AlreadyRunning);

  lane_->Finish(true);
  queue->Tick();
  EXPECT_EQ(States(*queue), "0300");
  const auto map = queue->Map();
  ASSERT_NE(map->Find(Frames(150)), nullptr);
  EXPECT_EQ(map->Find(Frames(150))->path, request.outputPath.u16string());
  const TimelinePreviewStatus status = queue->Status();
  EXPECT_EQ(status.completed, 1u);
  EXPECT_EQ(status.total, 1u);
  EXPECT_FALSE(status.rendering);
  EXPECT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::UpToDate);
  // The worker lists the new file.
  ASSERT_TRUE(TickUntil(*queue, [&] { return queue->FolderUsage().second == 1; }));
  EXPECT_EQ(queue->FolderUsage().first, 1000u);
}

TEST_F(TimelinePreviewQueueTest, FailedAndRefusedRendersSayWhy) {
  auto queue = Make();
  Plan(*queue);
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  lane_->Finish(false);
  queue->Tick();
  EXPECT_EQ(States(*queue), "0400");
  EXPECT_EQ(queue->Plan().segments[1].errorText, u"The playback preview could not be rendered.");
  EXPECT_EQ(queue->Status().error, u"The playback preview could not be rendered.");

  // A failed segment is tried again; the lane refusing it fails it with its own text.
  lane_->refuse = true;
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  EXPECT_EQ(States(*queue), "0400");
  EXPECT_EQ(queue->Status().error, u"The playback preview render lane is busy.");
  lane_->refuse = false;
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  lane_->Finish(false, "The encoder ran out of disk space.");
  queue->Tick();
  EXPECT_EQ(queue->Plan().segments[1].errorText, u"The encoder ran out of disk space.");
}

TEST_F(TimelinePreviewQueueTest, ARangeWaitingForItsPlanStartsWhenThePlanArrives) {
  auto queue = Make();
  queue->Update(Snapshot(), doc_.sequenceId, 1, 1);
  EXPECT_EQ(queue->RenderRange(0, Frames(50), 0, true),
            TimelinePreviewBuildResult::PendingAnalysis);
  // A second request replaces the first.
  EXPECT_EQ(queue->RenderRange(Frames(100), Frames(200), Frames(150), true),
            TimelinePreviewBuildResult::PendingAnalysis);
  EXPECT_TRUE(queue->Status().buildPending);
  ASSERT_TRUE(TickUntil(*queue, [&] { return Submitted() == 1; }));
  EXPECT_EQ(States(*queue), "0200");
  EXPECT_TRUE(queue->Status().automatic);
  EXPECT_TRUE(queue->CancelAutomaticRendering());
  EXPECT_FALSE(queue->CancelRendering()) << "already canceling";
  EXPECT_EQ(States(*queue), "0100");
  EXPECT_TRUE(queue->Status().canceling);
  lane_->Finish(true);
  queue->Tick();
  EXPECT_EQ(States(*queue), "0100") << "a canceled batch's result leaves the segment";
  EXPECT_TRUE(queue->Status().lastCanceled);
}

TEST_F(TimelinePreviewQueueTest, RenderSizeAndEncodingChooseTheCodec) {
  struct Case {
    std::int32_t width, height, encoding;
    std::int32_t codec;
    bool hardwareAllowed, hardwareRequired;
  };
  const Case cases[] = {{1920, 1080, 0, 1, true, false},
                        {1920, 1080, 1, 1, true, true},
                        {1920, 1080, 2, 5, false, false},
                        {1919, 1080, 0, 5, true, false}};
  for (const Case& c : cases) {
    lane_->submitted.clear();
    auto queue = Make();
    queue->SetPreviewSize(c.width, c.height);
    queue->SetRenderOptions({false, true, c.encoding});
    Plan(*queue);
    ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
    ASSERT_EQ(Submitted(), 1u);
    const PreviewRenderRequest& request = lane_->submitted[0];
    EXPECT_EQ(request.videoCodec, c.codec) << c.width << " " << c.encoding;
    EXPECT_EQ(request.keyFrameDistance, c.codec == 1 ? 1 : 0);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.hardwareEncodeAllowed, c.hardwareAllowed);
    EXPECT_EQ(request.hardwareEncodeRequired, c.hardwareRequired);
    lane_->Finish(false);
    queue->Tick();
  }
}

TEST_F(TimelinePreviewQueueTest, SettingTheSameOptionsAgainChangesNothing) {
  auto queue = Make();
  Plan(*queue);
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  const std::uint64_t counter = queue->ChangeCounter();
  const int cancels = lane_->cancels;
  queue->SetRenderOptions({});
  queue->SetPreviewSize(-5, -5);  // 0 × 0, as it was
  queue->SetGraphicsBaked(false);
  EXPECT_EQ(queue->ChangeCounter(), counter);
  EXPECT_EQ(lane_->cancels, cancels);
  queue->SetRenderOptions({false, true, 7});
  EXPECT_EQ(lane_->cancels, cancels + 1) << "encoding 7 is stored as 2, a change";
}

// An exception leaving the worker would end the editor: the plan comes back empty with a
// message, and the worker goes on with the next request.
TEST_F(TimelinePreviewQueueTest, AnAnalysisThatThrowsIsReportedAndTheWorkerGoesOn) {
  std::atomic<int> calls{0};
  auto queue = Make([&](const rhv::project::Project& project, std::uint64_t sequenceId,
                        const TimelinePreviewAnalysisOptions& options) {
    if (calls.fetch_add(1) == 0) throw std::runtime_error("broken");
    return BuildTimelinePreviewMap(project, sequenceId, options);
  });
  Plan(*queue);
  EXPECT_TRUE(queue->Plan().segments.empty());
  EXPECT_EQ(queue->Status().error, u"The playback preview plan could not be made.");
  Plan(*queue, 2);
  EXPECT_EQ(States(*queue), "0100");
}

// A render that hangs must not hold Clear Caches for good.
TEST_F(TimelinePreviewQueueTest, ClearFilesGivesUpWaitingForAHungLaneWhenCanceled) {
  auto queue = Make();
  Plan(*queue);
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  const std::filesystem::path kept = queue->Store().PathForKey({7, 7});
  std::ofstream(kept) << "kept";
  const int cancels = lane_->cancels;
  queue->SuspendForClear();
  EXPECT_EQ(lane_->cancels, cancels + 1);
  std::atomic<int> asked{0};
  std::uint64_t deleted = 1;
  std::thread clearing([&] { deleted = queue->ClearFiles([&] { return ++asked > 3; }); });
  clearing.join();
  EXPECT_EQ(deleted, 0u);
  EXPECT_TRUE(std::filesystem::exists(kept)) << "nothing is deleted after a canceled wait";

  // A lane that ends its job while the clear waits lets it go on.
  std::atomic<bool> waiting{false};
  std::thread second([&] {
    deleted = queue->ClearFiles([&] {
      waiting = true;
      return false;
    });
  });
  while (!waiting) std::this_thread::yield();
  lane_->Finish(true);
  second.join();
  EXPECT_EQ(deleted, 1004u);
  EXPECT_FALSE(std::filesystem::exists(kept));
  queue->ResumeAfterClear();
  queue->Tick();
  EXPECT_EQ(States(*queue), "0100");
  EXPECT_FALSE(queue->Status().canceling);
}

// After SuspendForClear the plan the worker was making is void.
TEST_F(TimelinePreviewQueueTest, APlanMadeBeforeTheCachesWereClearedIsIgnored) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  auto queue = Make([&](const rhv::project::Project& project, std::uint64_t sequenceId,
                        const TimelinePreviewAnalysisOptions&) {
    std::unique_lock lock(mutex);
    started = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return BuildTimelinePreviewMap(project, sequenceId, {});
  });
  queue->Update(Snapshot(), doc_.sequenceId, 1, 1);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });
  }
  queue->SuspendForClear();
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_EQ(queue->ClearFiles({}), 0u);
  // The worker has nothing left to hand over; a stale result would show as a plan.
  for (int i = 0; i < 20; ++i) queue->Tick();
  EXPECT_TRUE(queue->Plan().segments.empty());
  queue->ResumeAfterClear();
}

TEST_F(TimelinePreviewQueueTest, ARecheckNoticesAChangedSourceFile) {
  std::atomic<int> calls{0};
  auto queue = Make([&](const rhv::project::Project& project, std::uint64_t sequenceId,
                        const TimelinePreviewAnalysisOptions& options) {
    ++calls;
    return BuildTimelinePreviewMap(project, sequenceId, options);
  });
  Plan(*queue);
  ASSERT_EQ(calls.load(), 1);
  ASSERT_EQ(queue->RenderRange(0, Frames(300), 0, false), TimelinePreviewBuildResult::Queued);
  lane_->Finish(true);
  queue->Tick();
  ASSERT_NE(queue->Map()->FindReady(Frames(150)), nullptr);
  std::ofstream(media_, std::ios::app) << "grown";
  // Two seconds after the plan came (one source file), the same document is rechecked.
  clock_.now += 2s;
  queue->Update(Snapshot(), doc_.sequenceId, 1, 1);
  ASSERT_TRUE(TickUntil(*queue, [&] { return calls.load() == 2 && !queue->Status().analyzing; }));
  // The file changed, so the keys changed: the old preview no longer matches.
  ASSERT_TRUE(TickUntil(*queue, [&] { return States(*queue) == "0100"; }));
}

TEST(TimelinePreviewBudget, EstimatesSelectionAndOrder) {
  EXPECT_EQ(EstimatePreviewBytes(0, 0, 0), 0u);
  EXPECT_EQ(EstimatePreviewBytes(-5, 0, 0), 0u);
  EXPECT_EQ(EstimatePreviewBytes(kSecond, 0, 0), 7500000u);  // 60 Mbit/s
  EXPECT_EQ(EstimatePreviewBytes(kSecond, 1000, 2 * kSecond), 500u);
  EXPECT_EQ(EstimatePreviewBytes(3, 1, 2), 2u);  // rounded up
  EXPECT_EQ(EstimatePreviewBytes(std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::uint64_t>::max(), 1),
            std::numeric_limits<std::uint64_t>::max());

  // Ten-second segments at 60 Mbit/s are 75 MB each.
  std::vector<PlaybackPreviewSegment> segments(4);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    segments[i].start = static_cast<std::int64_t>(i) * 10 * kSecond;
    segments[i].end = segments[i].start + 10 * kSecond;
  }
  struct Case {
    std::uint64_t inUse, budget;
    std::vector<std::size_t> selected;
    std::uint64_t omitted;
  };
  const Case cases[] = {
      {0, 0, {2, 0, 9}, 0},
      {0, 1000, {2}, 2},  // with nothing in use the first always fits
      {75000000, 160000000, {2}, 2},
      {75000000, 225000000, {2, 0}, 1},
      {75000000, 75000000, {}, 3},
  };
  for (const Case& c : cases) {
    const BudgetSelection selection = SelectWithinBudget({2, 0, 9}, segments, c.inUse, c.budget, 0, 0);
    std::vector<std::size_t> expected = c.selected;
    if (c.budget == 0) expected = {2, 0};
    EXPECT_EQ(selection.selected, expected) << c.budget;
    EXPECT_EQ(selection.omitted, c.budget == 0 ? 1u : c.omitted) << c.budget;
  }

  // Outward from the focus, timeline order between equals.
  std::vector<std::size_t> order{0, 1, 2, 3};
  const std::int64_t focus = 25 * kSecond;  // inside segment 2, 5 s from 1 and 3
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return CloserToFocus(segments[a], segments[b], focus);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 1, 3, 0}));
}

}  // namespace
}  // namespace rhv::media
