#include "export/job/export_job_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "export/captions/caption_track.h"
#include "export/job/export_job_plan.h"
#include "export/queue/export_queue.h"
#include "export/request/export_request.h"
#include "export/staging/export_staging_journal.h"
#include "export/telemetry/export_telemetry.h"
#include "gpu/device/graphics_device.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/child_process.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"
#include "platform/testing/test_sync.h"

// Whole exports through the export queue: FFmpeg-made clips on a sequence, rendered, mixed,
// encoded and published, then read back with ffprobe and ffmpeg.
namespace rhv::exporting {
namespace {

using crl::platform::testing::RunTool;
using project::ClipKind;
using project::testing::Frames;

// What the document's two picture clips show.
struct PictureSource {
  std::filesystem::path path;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Two 10-frame picture clips back to back (a cut at frame 10) over one second of tone, on a
// 320 x 240, 25 fps, 48 kHz sequence 20 frames long.
struct ExportRunDocument {
  project::Project project;
  std::uint64_t sequenceId = 0;

  explicit ExportRunDocument(const PictureSource& source) {
    project::MediaItem picture;
    picture.path = source.path.u16string();
    picture.width = source.width;
    picture.height = source.height;
    picture.frameRate = {25, 1};
    picture.videoStreams = 1;
    picture.duration = picture.videoDuration = Frames(10);
    const std::uint64_t pictureId = project.AddMedia(picture, 0).id;
    project::MediaItem tone;
    tone.path = media::testing::Fixture("audio.wav").u16string();
    tone.audioStreams = 1;
    tone.sampleRate = 48000;
    tone.duration = project::testing::kSecond;
    const std::uint64_t toneId = project.AddMedia(tone, 0).id;
    sequenceId = project
                     .AddSequence(u"Export", {25, 1}, 320, 240, 48000,
                                  project::SequenceKind::Timeline, 0)
                     ->id;
    Add(project::testing::VideoTrackOf(project, sequenceId), ClipKind::Video, pictureId, 0, 10);
    Add(project::testing::VideoTrackOf(project, sequenceId), ClipKind::Video, pictureId, 10, 10);
    Add(project::testing::AudioTrackOf(project, sequenceId), ClipKind::Audio, toneId, 0, 20);
  }

  void Add(std::uint64_t track, ClipKind kind, std::uint64_t source, std::int64_t start,
           std::int64_t frames) {
    project::Clip clip =
        project::testing::FrameClip(project.NextId(), kind, start, frames, source);
    clip.motion.Reset(320, 240);
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(track)->InsertClip(clip));
  }
};

// A clip of 320 x 240 at 25 fps drawn by `picture` (an FFmpeg filter chain after the lavfi
// colour source), coded losslessly and tagged BT.709 when `bt709` (else untagged, which a
// picture this small reads as BT.601); made once per process, outside every test's folder.
std::filesystem::path MakeRunClip(const std::string& name, const std::string& picture,
                                  double seconds, bool bt709) {
  static const crl::platform::testing::TempFolder folder("rhv-export-clips");
  const std::filesystem::path path = folder.path() / name;
  std::vector<std::string> arguments = {
      "-f", "lavfi", "-i",
      "color=black:size=320x240:rate=25:duration=" + std::to_string(seconds) + "," + picture,
      "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "10"};
  if (bt709) {
    for (const char* tag : {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                            "bt709"}) {
      arguments.push_back(tag);
    }
  }
  arguments.push_back(path.string());
  return media::testing::RunFfmpeg(arguments) ? path : std::filesystem::path();
}

// 50 frames, each a flat picture of luma 16 + 4 × its number.
const std::filesystem::path& CountingClip(bool bt709) {
  static const std::string picture = "format=yuv420p,geq=lum='16+4*N':cb=128:cr=128";
  static const std::filesystem::path untagged =
      MakeRunClip("counting.mp4", picture, 2, false);
  static const std::filesystem::path tagged = MakeRunClip("counting709.mp4", picture, 2, true);
  return bt709 ? tagged : untagged;
}

// 20 frames of smooth gradients in luma and both chroma planes, moving from frame to frame;
// tagged BT.709.
const std::filesystem::path& GradientClip() {
  static const std::filesystem::path clip = MakeRunClip(
      "gradient.mp4",
      "format=yuv420p,geq=lum='60+X/4+Y/5+N':cb='128+(X-160)/10':cr='128+(Y-120)/8-N/2'", 0.8,
      true);
  return clip;
}

// A clip placed `copies` times back to back on a 320 x 240, 25 fps sequence without sound, each
// copy `frames` long.
struct CountingRunDocument {
  project::Project project;
  std::uint64_t sequenceId = 0;
  std::vector<std::uint64_t> clipIds;

  explicit CountingRunDocument(int copies, const std::filesystem::path& path = CountingClip(false),
                               int frames = 50) {
    project::MediaItem picture;
    picture.path = path.u16string();
    picture.width = 320;
    picture.height = 240;
    picture.frameRate = {25, 1};
    picture.videoStreams = 1;
    picture.duration = picture.videoDuration = Frames(frames);
    const std::uint64_t pictureId = project.AddMedia(picture, 0).id;
    sequenceId = project
                     .AddSequence(u"Counting", {25, 1}, 320, 240, 48000,
                                  project::SequenceKind::Timeline, 0)
                     ->id;
    for (int copy = 0; copy < copies; ++copy) {
      project::Clip clip = project::testing::FrameClip(project.NextId(), ClipKind::Video,
                                                       copy * frames, frames, pictureId);
      clip.motion.Reset(320, 240);
      clipIds.push_back(clip.id);
      EXPECT_TRUE(project.MutableSequence(sequenceId)
                      ->MutableTrack(project::testing::VideoTrackOf(project, sequenceId))
                      ->InsertClip(clip));
    }
  }
};

// The number each frame of an export shows, read from the middle of the picture.
std::vector<int> ReadFrameNumbers(const std::filesystem::path& path) {
  const auto decoded = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path.string(), "-vf",
                                "crop=32:32:144:104", "-pix_fmt", "gray", "-f", "rawvideo", "-"});
  std::vector<int> numbers;
  if (decoded.exit_code != 0) return numbers;
  constexpr std::size_t kSquare = 32 * 32;
  for (std::size_t at = 0; at + kSquare <= decoded.output.size(); at += kSquare) {
    double sum = 0;
    for (std::size_t i = 0; i < kSquare; ++i) {
      sum += static_cast<unsigned char>(decoded.output[at + i]);
    }
    // Gray is full range: luma 16 + 4 × number reads as 4 × number × 255 / 219.
    numbers.push_back(static_cast<int>(std::lround(sum / kSquare * 219.0 / 255.0 / 4.0)));
  }
  return numbers;
}

// What ffprobe and ffmpeg read back of an export.
struct ExportReadBack {
  std::map<std::string, std::string> video;
  std::map<std::string, std::string> audio;
  std::vector<int> keyFrames;  // indexes of the video packets flagged as key frames
  int videoPackets = 0;
  std::int64_t audioSamples = -1;  // the audio stream's length in samples
};

ExportReadBack ReadBackExport(const std::filesystem::path& path) {
  ExportReadBack back;
  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries",
                              "stream=index,codec_type,codec_name,profile,width,height,"
                              "sample_rate,channels,duration_ts:packet=stream_index,flags",
                              "-of", "compact", path.string()});
  std::istringstream lines(probe.output);
  std::string line;
  std::vector<std::pair<std::string, bool>> packets;
  std::string videoIndex;
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string kind;
    std::string part;
    std::getline(parts, kind, '|');
    while (std::getline(parts, part, '|')) {
      const std::size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    if (kind == "packet") packets.emplace_back(fields["stream_index"], fields["flags"].find('K') != std::string::npos);
    if (kind == "stream" && fields["codec_type"] == "video") {
      back.video = fields;
      videoIndex = fields["index"];
    }
    if (kind == "stream" && fields["codec_type"] == "audio") back.audio = fields;
  }
  for (const auto& [stream, key] : packets) {
    if (stream != videoIndex) continue;
    if (key) back.keyFrames.push_back(back.videoPackets);
    ++back.videoPackets;
  }
  // The stream's length in samples: decoders hand out AAC's last frame whole, and only the
  // container says where the sound ends.
  if (!back.audio.empty()) back.audioSamples = std::stoll(back.audio["duration_ts"]);
  return back;
}

// A process killed part way through an export leaves only its staging file and the record that
// names it; the next start's sweep deletes both. The export runs in a forked child, and the fork
// must come before the export tests below leave threads behind (ThreadSanitizer refuses a child
// of a process with threads that starts threads), so this test stays first in the file.
TEST(ExportJobKillTest, AKilledExportLeavesOnlyStagedFilesWhichTheSweepRemoves) {
  crl::platform::testing::TempFolder folder("rhv-export-kill");
  const std::filesystem::path journal = folder.path() / "journal";
  const std::filesystem::path output = folder.path() / "out" / "movie.mp4";
  const std::filesystem::path underway = folder.path() / "underway";
  std::filesystem::create_directories(journal);
  std::filesystem::create_directories(output.parent_path());

  // Made before the fork: the child is killed, and a file it was making would stay behind.
  const std::filesystem::path picture = media::testing::Fixture("h264_240p.mp4");
  ASSERT_FALSE(picture.empty());

  crl::platform::testing::ChildProcess child([&] {
    auto device = crl::ui::GraphicsDevice::Create(true, false, 0);
    if (!device) return 2;
    // Long enough that the kill lands while frames are still being encoded.
    ExportRunDocument document({picture, 320, 240});
    for (std::int64_t start = 20; start < 400; start += 10) {
      document.Add(project::testing::VideoTrackOf(document.project, document.sequenceId),
                   ClipKind::Video, document.project.MutableMediaAt(0).id, start, 10);
    }
    ExportArguments arguments;
    arguments.sequenceId = document.sequenceId;
    arguments.outputPath = output.u16string();
    arguments.settings.version = kRenderSettingsVersion;
    arguments.settings.videoCodec = kExportVideoH264;
    arguments.settings.audioCodec = kExportAudioAac;
    arguments.settings.container = kExportContainerMp4;
    arguments.settings.videoBitRate = 2000000;
    ExportEntryOutcome outcome = BuildExportRequest(document.project, arguments);
    if (!outcome.ok) return 3;
    ExportQueue queue(&RunExportJob);
    queue.SetGraphicsDevice(device, nullptr);
    queue.SetStagingJournalFolder(journal.u16string());
    if (!queue.Submit(std::move(outcome.request))) return 4;
    while (queue.Progress() <= 0.0 || queue.Progress() > 0.5) {
      if (queue.Progress() >= 1.0) return 5;
      ::usleep(1000);
    }
    std::ofstream{underway};
    queue.WaitIdle();
    return 6;  // never reached when the kill comes in time
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(crl::platform::test_sync::Eventually(
      [&] { return std::filesystem::exists(underway) || child.Poll().has_value(); }));
  ::kill(child.Pid(), SIGKILL);
  ASSERT_EQ(child.Wait(), -1) << "the export ended before it was killed";
  std::filesystem::remove(underway);

  // No destination, and nothing but what the journal's record names.
  EXPECT_FALSE(std::filesystem::exists(output));
  std::vector<ExportStagingRecord> records;
  for (const auto& entry : std::filesystem::directory_iterator(journal)) {
    if (entry.path().extension() != ".json") continue;
    records.push_back(ReadExportStagingRecord(entry.path()));
  }
  ASSERT_EQ(records.size(), 1u);
  ASSERT_TRUE(records[0].valid);
  EXPECT_EQ(records[0].ownerProcessId, static_cast<std::uint64_t>(child.Pid()));
  EXPECT_EQ(records[0].outputPath, output);
  std::vector<std::filesystem::path> staged;
  for (const auto& entry : std::filesystem::directory_iterator(output.parent_path())) {
    staged.push_back(entry.path());
  }
  EXPECT_EQ(staged, (std::vector<std::filesystem::path>{records[0].stagingPath}));
  EXPECT_GT(std::filesystem::file_size(records[0].stagingPath), 0u);

  // The next start's sweep finds the owner gone and removes the staging file and its record.
  const ExportStagingSweep sweep = ListExportStagingRecords(journal, &IsExportStagingOwnerAlive);
  EXPECT_TRUE(sweep.error.empty()) << sweep.error;
  EXPECT_EQ(sweep.removedCount, 1);
  EXPECT_EQ(sweep.removedOutputs, (std::vector<std::u16string>{u"movie.mp4"}));
  EXPECT_TRUE(std::filesystem::is_empty(output.parent_path()));
  EXPECT_TRUE(std::filesystem::is_empty(journal));
}

class ExportJobRunTest : public ::testing::Test {
 protected:
  ExportJobRunTest()
      : device_(crl::ui::GraphicsDevice::Create(true, false, 0)),
        folder_("rhv-export-run"),
        journal_(folder_.path() / "journal"),
        output_(folder_.path() / "out" / "movie.mp4") {
    std::filesystem::create_directories(journal_);
    std::filesystem::create_directories(output_.parent_path());
    queue_ = std::make_unique<ExportQueue>(&RunExportJob);
    queue_->SetGraphicsDevice(device_, nullptr);
    queue_->SetStagingJournalFolder(journal_.u16string());
  }
  ~ExportJobRunTest() override { queue_.reset(); }

  ExportRequest Request(const RenderSettings& settings) {
    ExportArguments arguments;
    arguments.sequenceId = document_.sequenceId;
    arguments.outputPath = output_.u16string();
    arguments.settings = settings;
    ExportEntryOutcome outcome = BuildExportRequest(document_.project, arguments);
    EXPECT_TRUE(outcome.ok) << std::string(outcome.message.begin(), outcome.message.end());
    return std::move(outcome.request);
  }

  // A silent MP4 export of a picture-only document at a high bit rate.
  ExportRequest SilentRequest(const CountingRunDocument& document) {
    ExportArguments arguments;
    arguments.sequenceId = document.sequenceId;
    arguments.outputPath = output_.u16string();
    arguments.settings = Mp4Settings();
    arguments.settings.exportAudio = false;
    arguments.settings.videoBitRate = 20000000;
    ExportEntryOutcome outcome = BuildExportRequest(document.project, arguments);
    EXPECT_TRUE(outcome.ok) << std::string(outcome.message.begin(), outcome.message.end());
    return std::move(outcome.request);
  }

  static RenderSettings Mp4Settings() {
    RenderSettings settings;
    settings.version = kRenderSettingsVersion;
    settings.videoCodec = kExportVideoH264;
    settings.audioCodec = kExportAudioAac;
    settings.container = kExportContainerMp4;
    settings.videoBitRate = 2000000;
    settings.keyFrameDistance = 100;
    settings.keyframesAtCuts = true;
    return settings;
  }

  ExportJobCompleted RunToEnd(ExportRequest request, bool cancel = false) {
    EXPECT_TRUE(queue_->Submit(std::move(request)));
    if (cancel) queue_->Cancel();
    queue_->WaitIdle();
    std::vector<ExportJobCompleted> done = queue_->TakeCompleted();
    EXPECT_EQ(done.size(), 1u);
    return done.empty() ? ExportJobCompleted{} : std::move(done.front());
  }

  // Everything in the folder, recursively, by name relative to it.
  std::vector<std::string> FilesUnder(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(folder).string());
    }
    return names;
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  crl::platform::testing::TempFolder folder_;
  std::filesystem::path journal_;
  std::filesystem::path output_;
  // Pictures of the sequence's own size: decoding and composing larger ones would only multiply
  // the time every exported frame takes.
  ExportRunDocument document_{{media::testing::Fixture("h264_240p.mp4"), 320, 240}};
  std::unique_ptr<ExportQueue> queue_;
};

TEST_F(ExportJobRunTest, SequenceExportsToMp4WithKeyFramesAtCutsAndEverySample) {
  ASSERT_TRUE(device_);
  struct Case {
    const char* what;
    ExportVideoCodec codec;
    const char* codecName;
    bool twoPass;
    bool loudness;
  };
  for (const Case c : {Case{"H.264, single pass", kExportVideoH264, "h264", false, false},
                       Case{"MPEG-4, two passes, loudness", kExportVideoMpeg4, "mpeg4", true,
                            true}}) {
    SCOPED_TRACE(c.what);
    RenderSettings settings = Mp4Settings();
    settings.videoCodec = c.codec;
    settings.encoderPerformance = c.codec == kExportVideoH264 ? 0 : 1;
    settings.rateControl = c.twoPass ? 1 : 0;
    settings.loudness.enabled = c.loudness;
    ExportRequest request = Request(settings);
    const ExportJobCompleted result = RunToEnd(std::move(request));
    ASSERT_TRUE(result.success) << result.errorText;
    EXPECT_TRUE(result.errorText.empty());
    EXPECT_FALSE(result.canceled);
    EXPECT_EQ(result.framesWritten, 20);
    EXPECT_EQ(result.outputPath, output_.u16string());
    EXPECT_FALSE(result.encoderName.empty());
    if (c.codec == kExportVideoH264) {
      EXPECT_FALSE(result.deliveredProfile.empty());
    }

    ExportReadBack back = ReadBackExport(output_);
    EXPECT_EQ(back.video["codec_name"], c.codecName);
    EXPECT_EQ(back.video["width"], "320");
    EXPECT_EQ(back.video["height"], "240");
    EXPECT_EQ(back.videoPackets, 20);
    EXPECT_EQ(back.keyFrames, (std::vector<int>{0, 10}));
    EXPECT_EQ(back.audio["codec_name"], "aac");
    EXPECT_EQ(back.audio["sample_rate"], "48000");
    ExportJobPlan plan;
    plan.rangeStart = 0;
    plan.rangeEnd = Frames(20);
    EXPECT_EQ(back.audioSamples, ExportJobAudioFrames(plan, 48000));
    // Nothing but the export itself: no temporaries, first-pass or loudness files, no record.
    EXPECT_EQ(FilesUnder(folder_.path()), (std::vector<std::string>{"out/movie.mp4"}));
    EXPECT_DOUBLE_EQ(queue_->Progress(), 1.0);
  }
}

// The next frame renders or decodes while the current one encodes, and the frames still reach
// the file in their order, each once: through the compositor for a clip in BT.601 (the output's
// colours are BT.709), as decoded for the same clip in BT.709.
TEST_F(ExportJobRunTest, FramesPreparedAheadArriveInOrder) {
  ASSERT_TRUE(device_);
  for (const bool bt709 : {false, true}) {
    SCOPED_TRACE(bt709 ? "passed through" : "rendered");
    ASSERT_FALSE(CountingClip(bt709).empty());
    CountingRunDocument counting(2, CountingClip(bt709));
    const ExportJobCompleted result = RunToEnd(SilentRequest(counting));
    ASSERT_TRUE(result.success) << result.errorText;
    EXPECT_EQ(result.framesWritten, 100);

    std::vector<int> expected;
    for (int copy = 0; copy < 2; ++copy) {
      for (int frame = 0; frame < 50; ++frame) expected.push_back(frame);
    }
    EXPECT_EQ(ReadFrameNumbers(output_), expected);
    // One request per frame, every one but the first posted while the frame before it encoded.
    const ExportTelemetry::Snapshot telemetry = queue_->Telemetry().TakeSnapshot();
    EXPECT_EQ(telemetry.requestsSubmitted, 100u);
    EXPECT_EQ(telemetry.framesEncoded, 100u);
    EXPECT_EQ(telemetry.lookAheadHits, 99u);
    // The compositor's share: every frame, or none.
    ASSERT_TRUE(telemetry.frameQueueValid);
    EXPECT_EQ(telemetry.frameQueue.values[0], bt709 ? 0u : 100u);
  }
}

// The Y, U and V planes of every frame of a 320 x 240 export.
std::vector<std::uint8_t> ReadYuvFrames(const std::filesystem::path& path) {
  const auto decoded = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path.string(),
                                "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
  if (decoded.exit_code != 0) return {};
  return std::vector<std::uint8_t>(decoded.output.begin(), decoded.output.end());
}

// A clip shown as it is goes to the encoder as decoded, and the file shows the same pictures as
// when every frame goes through the compositor, to within the compositor's rounding.
TEST_F(ExportJobRunTest, PassedThroughFramesMatchComposedOnes) {
  ASSERT_TRUE(device_);
  ASSERT_FALSE(GradientClip().empty());
  CountingRunDocument gradient(1, GradientClip(), 20);
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const bool compose : {false, true}) {
    SCOPED_TRACE(compose ? "composed" : "passed through");
    SetExportComposeEveryFrame(compose);
    const ExportJobCompleted result = RunToEnd(SilentRequest(gradient));
    SetExportComposeEveryFrame(false);
    ASSERT_TRUE(result.success) << result.errorText;
    EXPECT_EQ(result.framesWritten, 20);
    const ExportTelemetry::Snapshot telemetry = queue_->Telemetry().TakeSnapshot();
    EXPECT_EQ(telemetry.frameQueue.values[0], compose ? 20u : 0u);
    pictures.push_back(ReadYuvFrames(output_));
  }
  pictures.push_back(ReadYuvFrames(GradientClip()));
  constexpr std::size_t kFrameBytes = 320 * 240 * 3 / 2;
  for (const std::vector<std::uint8_t>& picture : pictures) {
    ASSERT_EQ(picture.size(), 20 * kFrameBytes);
  }
  // Per plane over all frames: the mean difference and the largest one. The composed frames
  // went through 8-bit RGB and back; the passed-through ones differ from the source only by
  // the encoder's loss.
  struct Plane {
    const char* name;
    std::size_t offset;
    std::size_t size;
  };
  struct Comparison {
    const char* name;
    std::size_t first;
    std::size_t second;
    double mean;
    int largest;
  };
  for (const Comparison c : {Comparison{"passed through against composed", 0, 1, 1.5, 4},
                             Comparison{"passed through against the source", 0, 2, 0.1, 2}}) {
    for (const Plane plane : {Plane{"Y", 0, 320 * 240}, Plane{"U", 320 * 240, 160 * 120},
                              Plane{"V", 320 * 240 + 160 * 120, 160 * 120}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + plane.name);
      double sum = 0;
      int largest = 0;
      for (std::size_t frame = 0; frame < 20; ++frame) {
        for (std::size_t i = 0; i < plane.size; ++i) {
          const std::size_t at = frame * kFrameBytes + plane.offset + i;
          const int difference =
              std::abs(int{pictures[c.first][at]} - int{pictures[c.second][at]});
          sum += difference;
          largest = std::max(largest, difference);
        }
      }
      const double mean = sum / (20.0 * static_cast<double>(plane.size));
      EXPECT_LT(mean, c.mean);
      EXPECT_LE(largest, c.largest);
    }
  }
}

// Frames with anything done to the clip, or anything drawn over it, still go through the
// compositor.
TEST_F(ExportJobRunTest, AlteredFramesAreComposed) {
  ASSERT_TRUE(device_);
  ASSERT_FALSE(GradientClip().empty());
  struct Case {
    const char* name;
    std::function<void(project::Clip&)> clip;
    std::function<void(ExportRequest&)> request;
  };
  const std::vector<Case> cases = {
      {"at half opacity", [](project::Clip& c) { c.opacity.opacity.constant = 50; },
       [](ExportRequest&) {}},
      {"brightened",
       [](project::Clip& c) {
         project::Effect effect = project::MakeEffect(project::EffectType{2}, 900);
         effect.FindParam(u"Brightness")->value.constant = 40;
         c.effects.push_back(effect);
       },
       [](ExportRequest&) {}},
      {"captioned", [](project::Clip&) {},
       [](ExportRequest& r) {
         auto track = std::make_shared<CaptionTrack>();
         track->cues.push_back({0, Frames(5), u"Hello"});
         r.captionTrack = track;
         r.settings.captionMode = 1;
       }},
      {"with a timecode", [](project::Clip&) {},
       [](ExportRequest& r) { r.settings.timecodeOverlay = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingRunDocument gradient(1, GradientClip(), 5);
    project::Clip* clip = gradient.project.MutableSequence(gradient.sequenceId)
                              ->MutableClip(gradient.clipIds.front());
    ASSERT_NE(clip, nullptr);
    c.clip(*clip);
    ExportRequest request = SilentRequest(gradient);
    c.request(request);
    const ExportJobCompleted result = RunToEnd(std::move(request));
    ASSERT_TRUE(result.success) << result.errorText;
    const ExportTelemetry::Snapshot telemetry = queue_->Telemetry().TakeSnapshot();
    EXPECT_EQ(telemetry.frameQueue.values[0], 5u);
  }
}

// Canceled before its first frame or part way through, with a frame rendered or decoded ahead:
// no file, no temporary and no staging record stay behind.
TEST_F(ExportJobRunTest, ACanceledExportLeavesNoFileAndNoStagingRecord) {
  ASSERT_TRUE(device_);
  ASSERT_FALSE(CountingClip(true).empty());
  for (const auto& [midway, bt709] :
       {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(midway ? "part way" : "at once") +
                 (bt709 ? ", passed through" : ", rendered"));
    CountingRunDocument counting(10, CountingClip(bt709));
    ExportArguments arguments;
    arguments.sequenceId = counting.sequenceId;
    arguments.outputPath = output_.u16string();
    arguments.settings = Mp4Settings();
    arguments.settings.exportAudio = false;
    ExportEntryOutcome outcome = BuildExportRequest(counting.project, arguments);
    ASSERT_TRUE(outcome.ok);
    ASSERT_TRUE(queue_->Submit(std::move(outcome.request)));
    if (midway) {
      ASSERT_TRUE(crl::platform::test_sync::Eventually([&] { return queue_->Progress() > 0.1; }));
    }
    queue_->Cancel();
    queue_->WaitIdle();
    std::vector<ExportJobCompleted> done = queue_->TakeCompleted();
    ASSERT_EQ(done.size(), 1u);
    const ExportJobCompleted& result = done.front();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.canceled);
    EXPECT_EQ(result.errorText, "Export canceled.");
    if (midway) {
      EXPECT_GT(result.framesWritten, 0);
      EXPECT_LT(result.framesWritten, 500);
    }
    EXPECT_TRUE(FilesUnder(folder_.path()).empty());
  }
}

TEST_F(ExportJobRunTest, PicturesNeedTheSharedDeviceAndSoundAloneDoesNot) {
  queue_->SetGraphicsDevice(nullptr, nullptr);
  ExportJobCompleted result = RunToEnd(Request(Mp4Settings()));
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.errorText, "No shared GPU is configured for export.");
  EXPECT_TRUE(FilesUnder(folder_.path()).empty());

  // Without pictures the frame loop still paces the sound, and every sample arrives.
  RenderSettings soundOnly = Mp4Settings();
  soundOnly.exportVideo = false;
  result = RunToEnd(Request(soundOnly));
  ASSERT_TRUE(result.success) << result.errorText;
  ExportReadBack back = ReadBackExport(output_);
  EXPECT_TRUE(back.video.empty());
  EXPECT_EQ(back.audio["codec_name"], "aac");
  EXPECT_EQ(back.audioSamples, 38400);
  EXPECT_EQ(FilesUnder(folder_.path()), (std::vector<std::string>{"out/movie.mp4"}));
}

TEST_F(ExportJobRunTest, AnOfflineSourceStopsTheExportAndIsNamed) {
  ASSERT_TRUE(device_);
  ExportRequest request = Request(Mp4Settings());
  // Taken offline after the checks, as when a drive goes away during the export.
  request.project.MutableMediaAt(0).offline = true;
  request.project.MutableMediaAt(0).offlineReason = project::kOfflineFileNotFound;
  const ExportJobCompleted result = RunToEnd(std::move(request));
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.sourceFailure.has_value()) << result.errorText;
  EXPECT_EQ(result.sourceFailure->code, "offline_media");
  EXPECT_EQ(result.framesWritten, 0);
  EXPECT_EQ(result.errorText.rfind("A source frame could not be rendered (h264_240p.mp4).", 0), 0u)
      << result.errorText;
  EXPECT_TRUE(FilesUnder(folder_.path()).empty());
}

}  // namespace
}  // namespace rhv::exporting
