#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/job/export_job_plan.h"
#include "export/mixdown/export_audio_mixer.h"
#include "platform/time/tick_math.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::testing::Frames;
constexpr std::int64_t kSecond = 254016000000;

// A 25 fps 1920 x 1080 sequence with a 100-frame clip of /footage/a.mov at its start.
struct PlanDocument : project::testing::SmallProject {
  ExportRequest Request() const {
    ExportRequest request;
    request.project = project;
    request.sequenceId = sequenceId;
    request.outputPath = u"/exports/out.mp4";
    request.settings.version = kRenderSettingsVersion;
    return request;
  }
};

TEST(ExportJobPlanTest, ResolvesRangeGeometryAndFrames) {
  PlanDocument doc;
  const std::int64_t duration = Frames(100);
  struct Case {
    const char* name;
    std::function<void(ExportRequest&)> change;
    std::string error;
    std::int64_t start = 0, end = 0, frames = 0;
    std::int32_t encodedWidth = 1920, encodedHeight = 1080;
  };
  const std::vector<Case> cases = {
      {"whole sequence", [](ExportRequest&) {}, "", 0, duration, 100},
      {"negative start", [](ExportRequest& r) { r.rangeStart = -5; r.rangeEnd = Frames(10); }, "",
       0, Frames(10), 10},
      {"end before start", [](ExportRequest& r) { r.rangeStart = Frames(10); r.rangeEnd = 3; }, "",
       Frames(10), duration, 90},
      {"start beyond the end", [](ExportRequest& r) { r.rangeStart = Frames(200); },
       "The selected export range is empty."},
      {"one tick", [](ExportRequest& r) { r.rangeStart = 0; r.rangeEnd = 1; }, "", 0, 1, 1},
      {"zero rate",
       [](ExportRequest& r) { r.settings.frameRate = {0, 0}; r.project.MutableSequence(r.sequenceId)->Detach().settings.frameRate = {0, 1}; },
       "The sequence frame range is empty."},
      {"odd width", [](ExportRequest& r) { r.settings.width = 1919; },
       "The export dimensions are not supported by the selected format."},
      {"odd width of a still",
       [](ExportRequest& r) { r.settings.width = 1919; r.settings.videoCodec = 19; }, "", 0,
       duration, 1, 1919, 1080},
      {"still as a sequence",
       [](ExportRequest& r) { r.settings.videoCodec = 19; r.settings.exportAsSequence = true; }, "",
       0, duration, 100},
      {"animated GIF",
       [](ExportRequest& r) {
         r.settings.videoCodec = kExportVideoGif;
         r.settings.container = kExportContainerGif;
       },
       "", 0, duration, 100},
      {"rotation -90", [](ExportRequest& r) { r.rotation = -90; }, "", 0, duration, 100, 1080,
       1920},
      {"rotation 45", [](ExportRequest& r) { r.rotation = 45; }, "", 0, duration, 100},
      {"rate override 50", [](ExportRequest& r) { r.settings.frameRate = {50, 1}; }, "", 0,
       duration, 200},
      {"audio only ignores odd size",
       [](ExportRequest& r) { r.settings.videoCodec = 0; r.settings.width = 7; }, "", 0, duration,
       100, 7, 1080},
      {"no sequence", [](ExportRequest& r) { r.sequenceId = 4242; },
       "The selected sequence has no duration to export."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request = doc.Request();
    c.change(request);
    ExportJobPlan plan;
    std::string error;
    const bool ok = ResolveExportJobPlan(request, &plan, &error);
    EXPECT_EQ(ok, c.error.empty());
    EXPECT_EQ(error, c.error);
    if (!ok) continue;
    EXPECT_EQ(plan.rangeStart, c.start);
    EXPECT_EQ(plan.rangeEnd, c.end);
    EXPECT_EQ(plan.frameCount, c.frames);
    EXPECT_EQ(plan.encodedWidth, c.encodedWidth);
    EXPECT_EQ(plan.encodedHeight, c.encodedHeight);
  }
}

TEST(ExportJobPlanTest, AudioFramesMatchTheMixerFromAStartBetweenSamples) {
  ExportJobPlan plan;
  plan.frameRate = {30000, 1001};
  plan.frameDuration = 8475525;  // 254016000000 × 1001 ÷ 30000, rounded
  // One tick past a sample boundary at 48 kHz: rounding the length alone loses a frame.
  plan.rangeStart = kSecond / 48000 * 7 + 2646001;
  plan.rangeEnd = plan.rangeStart + 10 * kSecond + 2646000;
  plan.rangeLength = plan.rangeEnd - plan.rangeStart;
  plan.frameCount = (plan.rangeLength + plan.frameDuration - 1) / plan.frameDuration;
  const std::int64_t total = ExportJobAudioFrames(plan, 48000);
  EXPECT_EQ(total, ExportAudioFrameCount(plan.rangeStart, plan.rangeEnd, 48000));
  EXPECT_EQ(total, 480000);
  // What the rounded length would have asked of the mixer: one frame more than it delivers.
  EXPECT_EQ(crl::MulDiv128(plan.rangeLength, 48000, kSecond), 480001);
  // The per-frame targets only grow and reach the total at the last frame.
  std::int64_t previous = 0;
  for (std::int64_t l = 0; l < plan.frameCount; ++l) {
    const std::int64_t due = ExportAudioFramesThrough(plan, l, 48000);
    EXPECT_GE(due, previous);
    previous = due;
  }
  EXPECT_EQ(previous, total);
  EXPECT_EQ(ExportAudioFramesThrough(plan, -1, 48000), 0);
  EXPECT_EQ(ExportJobAudioFrames(plan, 0), 0);
}

TEST(ExportJobPlanTest, KeyFramesAtCutsAndDistance) {
  PlanDocument doc;
  doc.AddClip(doc.videoTrackId, 100, 50);  // cut at frame 100
  doc.AddClip(doc.videoTrackId, 150, 10);  // cut at frame 150
  const project::Clip title = project::testing::FrameClip(doc.project.NextId(),
                                                          project::ClipKind::Title, 120, 5, 0);
  project::Sequence& sequence = *doc.project.MutableSequence(doc.sequenceId);
  const std::uint64_t upper = doc.project.NextId();
  sequence.AddVideoTrack(upper, u"V2");
  ASSERT_TRUE(sequence.MutableTrack(upper)->InsertClip(title));
  EXPECT_EQ(CutKeyFrames(doc.Seq(), 0, 0, {25, 1}), (std::set<std::int64_t>{100, 150}));
  EXPECT_EQ(CutKeyFrames(doc.Seq(), Frames(100), Frames(160), {25, 1}),
            (std::set<std::int64_t>{50}));
  EXPECT_EQ(CutKeyFrames(doc.Seq(), 0, 0, {50, 1}), (std::set<std::int64_t>{200, 300}));
  EXPECT_TRUE(CutKeyFrames(doc.Seq(), 0, 0, {0, 1}).empty());
  sequence.MutableTrack(doc.videoTrackId)->Detach().muted = true;
  EXPECT_TRUE(CutKeyFrames(doc.Seq(), 0, 0, {25, 1}).empty());

  RenderSettings settings;
  settings.keyFrameDistance = 48;
  const struct {
    double seconds;
    crl::Rational rate;
    std::int32_t distance;
  } rows[] = {{0.0, {24, 1}, 48},  {0.5, {24, 1}, 12},    {10000.0, {24, 1}, 10000},
              {0.5, {0, 0}, 0},    {0.001, {24, 1}, 1},   {1.0, {30000, 1001}, 30}};
  for (const auto& row : rows) {
    settings.keyFrameIntervalSeconds = row.seconds;
    EXPECT_EQ(ExportKeyFrameDistance(settings, row.rate), row.distance) << row.seconds;
  }
}

TEST(ExportJobPlanTest, SourceFilesOfTheRange) {
  PlanDocument doc;
  project::MediaItem item;
  item.path = u"/footage/A.mov";  // differs from a.mov only by case: another file here
  item.duration = Frames(1000);
  item.videoStreams = 1;
  const std::uint64_t upper = doc.project.AddMedia(item, 0).id;
  item.path = u"/footage/gone.mov";
  const std::uint64_t gone = doc.project.AddMedia(item, 0).id;
  doc.project.MutableMedia(gone)->offline = true;
  const auto add = [&](std::uint64_t track, std::uint64_t media, std::int64_t start) {
    const project::Clip clip = project::testing::FrameClip(doc.project.NextId(),
                                                           project::ClipKind::Video, start, 10, media);
    ASSERT_TRUE(doc.project.MutableSequence(doc.sequenceId)->MutableTrack(track)->InsertClip(clip));
  };
  add(doc.videoTrackId, upper, 100);
  add(doc.videoTrackId, gone, 110);
  add(doc.videoTrackId, doc.mediaId, 120);
  const ExportRequest request = doc.Request();
  EXPECT_EQ(CollectExportSourceFiles(request, doc.Seq(), 0, Frames(200), u"/logo.png"),
            (std::vector<std::u16string>{u"/footage/a.mov", u"/footage/A.mov", u"/logo.png"}));
  EXPECT_EQ(CollectExportSourceFiles(request, doc.Seq(), Frames(100), Frames(110), u""),
            (std::vector<std::u16string>{u"/footage/A.mov"}));
}

TEST(ExportJobPlanTest, RemainingTimeFromRecentProgress) {
  ExportRemainingTime eta;
  // First sample: no rate yet, the average speaks.
  EXPECT_DOUBLE_EQ(eta.Update(1, 10, 100, 1.0), 9.0);
  EXPECT_DOUBLE_EQ(eta.Update(1, 30, 100, 2.0), 70.0 / 20.0);
  // A new pass starts a new ring.
  EXPECT_DOUBLE_EQ(eta.Update(2, 60, 100, 4.0), 40.0 * 4.0 / 60.0);
  EXPECT_DOUBLE_EQ(eta.Update(2, 100, 100, 5.0), 0.0);
  ExportRemainingTime empty;
  EXPECT_DOUBLE_EQ(empty.Update(1, 0, 100, 3.0), 0.0);
}

}  // namespace
}  // namespace rhv::exporting
