#include "engine/previews/export_preview_lane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/previews/tests/timeline_preview_queue_testing.h"
#include "engine/previews/timeline_preview_queue.h"
#include "engine/queue/program_frame_queue.h"
#include "engine/render/program_plan_renderer.h"
#include "gpu/device/graphics_device.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"

// The render lane that exports preview segments: how a preview request becomes an export
// request, the lane's one-job rule and cancel, and whole previews rendered from FFmpeg-made
// clips, read back with ffprobe and played by the program frame queue.
namespace rhv::media {
namespace {

using namespace std::chrono_literals;
using rhv::project::ClipKind;
using rhv::project::testing::Frames;

// Three 10-frame clips of one FFmpeg-made file on a 320 x 240, 25 fps sequence; the middle one
// plays backwards, which is what makes its stretch worth a preview file. A title lies over it.
struct LaneDocument {
  rhv::project::Project project;
  std::uint64_t sequenceId = 0;
  std::uint64_t titleId = 0;

  LaneDocument() {
    const std::uint64_t pictureId = rhv::project::testing::AddVideoMedia(
        project, testing::Fixture("h264_240p.mp4").u16string(), 320, 240, {25, 1}, Frames(10));
    sequenceId = project
                     .AddSequence(u"Previews", {25, 1}, 320, 240, 48000,
                                  rhv::project::SequenceKind::Timeline, 0)
                     ->id;
    const std::uint64_t track = rhv::project::testing::VideoTrackOf(project, sequenceId);
    for (std::int64_t start : {0, 10, 20}) {
      rhv::project::Clip clip =
          rhv::project::testing::FrameClip(project.NextId(), ClipKind::Video, start, 10, pictureId);
      clip.motion.Reset(320, 240);
      clip.speed.reverse = start == 10;
      EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(track)->InsertClip(clip));
    }
    auto* sequence = project.MutableSequence(sequenceId);
    sequence->AddVideoTrack(project.NextId(), u"Titles");
    rhv::project::Track& titles =
        sequence->MutableTracksOfKind(rhv::project::TrackKind::Video).back();
    const rhv::project::Clip title =
        rhv::project::testing::FrameClip(project.NextId(), ClipKind::Title, 10, 10);
    titleId = title.id;
    EXPECT_TRUE(titles.InsertClip(title));
  }
};

// What ffprobe reads of a preview file's video stream.
struct PreviewReadBack {
  std::map<std::string, std::string> stream;
  int packets = 0;
  int keyPackets = 0;
};

PreviewReadBack ReadBackPreview(const std::filesystem::path& path) {
  const auto probe = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
       "stream=codec_name,profile,width,height,nb_read_frames:format=duration:packet=flags", "-of",
       "compact", path.string()});
  PreviewReadBack back;
  std::istringstream lines(probe.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream parts(line);
    std::string kind;
    std::string part;
    std::getline(parts, kind, '|');
    std::map<std::string, std::string> fields;
    while (std::getline(parts, part, '|')) {
      const std::size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    if (kind == "packet") {
      ++back.packets;
      if (fields["flags"].find('K') != std::string::npos) ++back.keyPackets;
    } else if (kind == "stream" || kind == "format") {
      back.stream.insert(fields.begin(), fields.end());
    }
  }
  return back;
}

PreviewRenderRequest SegmentRequest(const LaneDocument& document,
                                    const std::filesystem::path& output) {
  PreviewRenderRequest request;
  request.project = std::make_shared<const rhv::project::Project>(document.project);
  request.sequenceId = document.sequenceId;
  request.outputPath = output;
  request.profile = 4;
  request.keyFrameDistance = 1;
  request.width = 320;
  request.height = 240;
  request.frameRate = {25, 1};
  request.rangeStart = Frames(10);
  request.rangeEnd = Frames(20);
  request.color.matrix = rhv::project::ColorMatrix::Bt709;
  request.color.range = rhv::project::ColorRange::Limited;
  request.color.transfer = rhv::project::ColorTransfer::Bt1886;
  request.color.primaries = rhv::project::ColorPrimaries::Bt709;
  request.leaveOutGeneratedClips = true;
  return request;
}

TEST(PreviewExportRequestTest, CarriesTheQueuesSettingsAndLeavesOutLiveGraphics) {
  const LaneDocument document;
  PreviewRenderRequest request = SegmentRequest(document, "/previews/a.mkv");
  request.hardwareDecode = false;
  request.hardwareEncodeRequired = true;
  rhv::exporting::ExportRequest out;
  std::string error;
  ASSERT_TRUE(MakePreviewExportRequest(request, &out, &error)) << error;
  const rhv::exporting::RenderSettings& s = out.settings;
  EXPECT_EQ(s.videoCodec, 1);
  EXPECT_EQ(s.audioCodec, 0);
  EXPECT_FALSE(s.exportAudio);
  EXPECT_EQ(s.container, 3);
  EXPECT_EQ(s.videoBitRate, 60000000);
  EXPECT_EQ(s.rateControl, 0);
  EXPECT_EQ(s.profile, 4);
  EXPECT_EQ(s.keyFrameDistance, 1);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  EXPECT_EQ(s.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(s.outputColor, (ColorDescription{3, 1, 2, 2, 0}));
  EXPECT_EQ(s.workingBitDepth, 8);
  EXPECT_EQ(out.sequenceId, document.sequenceId);
  EXPECT_EQ(out.outputPath, u"/previews/a.mkv");
  EXPECT_EQ(out.rangeStart, Frames(10));
  EXPECT_EQ(out.rangeEnd, Frames(20));
  EXPECT_FALSE(out.allowHardwareDecoding);
  EXPECT_TRUE(out.allowHardwareEncoder);
  EXPECT_TRUE(out.requireHardwareEncoder);
  // The title is gone from the export's copy alone; the video clips stay.
  const rhv::project::Sequence& exported = *out.project.FindSequence(document.sequenceId);
  EXPECT_EQ(exported.FindClip(document.titleId), nullptr);
  EXPECT_EQ(exported.TracksOfKind(rhv::project::TrackKind::Video).front()->clips->size(), 3u);
  EXPECT_NE(document.project.FindSequence(document.sequenceId)->FindClip(document.titleId),
            nullptr);

  // Baked graphics keep the title; lossless previews never use a hardware encoder.
  request.leaveOutGeneratedClips = false;
  request.videoCodec = 5;
  request.profile = 0;
  request.keyFrameDistance = 0;
  request.hardwareEncodeAllowed = false;
  request.hardwareEncodeRequired = false;
  ASSERT_TRUE(MakePreviewExportRequest(request, &out, &error)) << error;
  EXPECT_EQ(out.settings.videoCodec, 5);
  EXPECT_EQ(out.settings.encoderPerformance, 1);
  EXPECT_FALSE(out.allowHardwareEncoder);
  EXPECT_NE(out.project.FindSequence(document.sequenceId)->FindClip(document.titleId), nullptr);
}

// A job runner that holds the job until the test lets it go or the lane cancels it.
struct HeldJobs {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  std::vector<rhv::exporting::ExportRequest> requests;

  rhv::exporting::ExportQueue::JobRunner Runner() {
    return [this](rhv::exporting::ExportRequest request, rhv::exporting::ExportQueue& queue) {
      std::unique_lock lock(mutex);
      ++started;
      requests.push_back(request);
      changed.notify_all();
      // Cancel only sets the queue's flag, which nothing signals: it is polled.
      while (!release && !queue.CancelRequested())
        changed.wait_for(lock, 1ms);
      rhv::exporting::ExportJobCompleted done;
      done.canceled = queue.CancelRequested();
      done.success = !done.canceled;
      done.outputPath = request.outputPath;
      if (done.canceled) done.errorText = "Export canceled.";
      return done;
    };
  }
};

// Results come only after the job ended; takes them within ten seconds.
std::vector<PreviewRenderResult> WaitForResults(PreviewRenderLane& lane) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<PreviewRenderResult> results = lane.TakeResults();
    if (!results.empty()) return results;
    std::this_thread::sleep_for(1ms);
  }
  return {};
}

TEST(ExportPreviewRenderLaneTest, RunsOneJobAtATimeAndCancelsIt) {
  const LaneDocument document;
  HeldJobs jobs;
  ExportPreviewRenderLane lane(jobs.Runner());
  PreviewRenderRequest request = SegmentRequest(document, "/previews/a.mkv");

  // Incomplete requests start nothing.
  PreviewRenderRequest noSequence = request;
  noSequence.sequenceId = 0;
  PreviewRenderRequest noPath = request;
  noPath.outputPath.clear();
  PreviewRenderRequest noProject = request;
  noProject.project.reset();
  for (const PreviewRenderRequest* refused : {&noSequence, &noPath, &noProject}) {
    EXPECT_FALSE(lane.Submit(*refused));
  }
  EXPECT_FALSE(lane.IsBusy());

  ASSERT_TRUE(lane.Submit(request));
  EXPECT_TRUE(lane.IsBusy());
  EXPECT_FALSE(lane.Submit(request));  // no backlog
  {
    std::unique_lock lock(jobs.mutex);
    ASSERT_TRUE(jobs.changed.wait_for(lock, 10s, [&] { return jobs.started == 1; }));
  }
  lane.Cancel();
  std::vector<PreviewRenderResult> results = WaitForResults(lane);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].canceled);
  EXPECT_FALSE(results[0].success);
  EXPECT_EQ(results[0].outputPath, std::filesystem::path("/previews/a.mkv"));
  EXPECT_FALSE(lane.IsBusy());

  // The next job runs to its end.
  {
    std::lock_guard lock(jobs.mutex);
    jobs.release = true;
  }
  ASSERT_TRUE(lane.Submit(request));
  results = WaitForResults(lane);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].success);
  std::lock_guard lock(jobs.mutex);
  EXPECT_EQ(jobs.started, 2);
}

TEST(ExportPreviewRenderLaneTest, SettingsTheExportRefusesFailTheJobWithTheReason) {
  const LaneDocument document;
  HeldJobs jobs;
  ExportPreviewRenderLane lane(jobs.Runner());
  PreviewRenderRequest request = SegmentRequest(document, "/previews/a.mkv");
  request.videoCodec = 99;
  ASSERT_TRUE(lane.Submit(request));
  EXPECT_FALSE(lane.IsBusy());
  const std::vector<PreviewRenderResult> results = lane.TakeResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].success);
  EXPECT_FALSE(results[0].canceled);
  EXPECT_FALSE(results[0].error.empty());
  std::lock_guard lock(jobs.mutex);
  EXPECT_EQ(jobs.started, 0);
}

TEST(ExportPreviewRenderLaneTest, ARunnerThatThrowsFailsItsJobAndTheLaneGoesOn) {
  const LaneDocument document;
  ExportPreviewRenderLane lane(
      [](rhv::exporting::ExportRequest,
         rhv::exporting::ExportQueue&) -> rhv::exporting::ExportJobCompleted {
        throw std::runtime_error("The encoder vanished.");
      });
  const PreviewRenderRequest request = SegmentRequest(document, "/previews/a.mkv");
  for (int job = 0; job < 2; ++job) {
    SCOPED_TRACE(job);
    ASSERT_TRUE(lane.Submit(request));
    const std::vector<PreviewRenderResult> results = WaitForResults(lane);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
    EXPECT_EQ(results[0].error, "The encoder vanished.");
    EXPECT_EQ(results[0].outputPath, std::filesystem::path("/previews/a.mkv"));
  }
}

// The preview queue with its own export lane, on the real export job and a software device.
class PreviewRenderEndToEndTest : public ::testing::Test {
 protected:
  PreviewRenderEndToEndTest()
      : device_(crl::ui::GraphicsDevice::Create(true, false, 0)), folder_("rhv-preview-lane") {}

  // Rendering runs the real export, slow under the sanitizers.
  static bool TickUntil(TimelinePreviewQueue& queue, const std::function<bool()>& done) {
    return testing::TickQueueUntil(queue, done, 60s);
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  crl::platform::testing::TempFolder folder_;
  LaneDocument document_;
};

TEST_F(PreviewRenderEndToEndTest, ASegmentRendersToAnAllIntraFileThatPlaybackPlays) {
  ASSERT_TRUE(device_);
  struct Case {
    std::int32_t encoding;
    const char* codec;
  };
  for (const Case c : {Case{0, "h264"}, Case{2, "ffv1"}}) {
    SCOPED_TRACE(c.codec);
    TimelinePreviewQueue queue;
    queue.SetGraphicsDevice(device_, nullptr);
    TimelinePreviewRenderOptions options;
    options.encoding = c.encoding;
    options.hardwareDecode = false;
    options.renderEverywhere = true;  // so small a sequence would play live
    queue.SetRenderOptions(options);
    queue.Configure(folder_.path() / ("previews-" + std::string(c.codec)), 0);
    auto snapshot = std::make_shared<const rhv::project::Project>(document_.project);
    queue.Update(snapshot, document_.sequenceId, 1, 1);
    ASSERT_TRUE(TickUntil(queue, [&] { return !queue.Status().analyzing; }));
    ASSERT_EQ(testing::QueuePlanStates(queue), "111");
    ASSERT_EQ(queue.RenderRange(Frames(10), Frames(20), Frames(15), false),
              TimelinePreviewBuildResult::Queued);
    ASSERT_TRUE(TickUntil(queue, [&] { return !queue.Status().rendering; }));
    ASSERT_EQ(testing::QueuePlanStates(queue), "131")
        << std::string(queue.Status().error.begin(), queue.Status().error.end());

    const PlaybackPreviewSegment& segment = queue.Plan().segments[1];
    const std::filesystem::path file(segment.path);
    EXPECT_EQ(file, queue.Store().PathForKey(SegmentKey(segment)));
    PreviewReadBack back = ReadBackPreview(file);
    EXPECT_EQ(back.stream["codec_name"], c.codec);
    EXPECT_EQ(back.stream["width"], "320");
    EXPECT_EQ(back.stream["height"], "240");
    EXPECT_EQ(back.stream["nb_read_frames"], "10");
    EXPECT_EQ(back.packets, 10);
    if (c.encoding == 0) {
      EXPECT_EQ(back.keyPackets, 10);  // every frame a key frame: playback starts anywhere
      EXPECT_EQ(back.stream["profile"], "High");
    }
    EXPECT_NEAR(std::stod(back.stream["duration"]), 0.4, 0.045);

    // Playback takes the stretch from the file, drawn at the sequence's size.
    engine::ProgramFrameQueue::Setup setup;
    setup.renderer = &engine::ProgramPlanRenderer::Make;
    engine::ProgramFrameQueue frames(std::move(setup));
    frames.SetGraphicsDevice(device_, nullptr, 1);
    engine::ProgramFrameOptions frameOptions;
    frameOptions.playbackPreviews = queue.Map();
    const auto played = frames.WaitForResult(
        frames.Request(snapshot, document_.sequenceId, Frames(15), 1, frameOptions), nullptr);
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->fromPlaybackPreview);
    ASSERT_TRUE(played->picture);
    EXPECT_EQ(played->picture->width, 320);
    EXPECT_EQ(played->picture->height, 240);
    // Outside the rendered stretch the sequence is composed as usual.
    const auto composed = frames.WaitForResult(
        frames.Request(snapshot, document_.sequenceId, Frames(5), 1, frameOptions), nullptr);
    ASSERT_TRUE(composed);
    EXPECT_FALSE(composed->fromPlaybackPreview);
  }
}

}  // namespace
}  // namespace rhv::media
