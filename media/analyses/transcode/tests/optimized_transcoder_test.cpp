#include "media/analyses/transcode/optimized_transcoder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sstream>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

// Sources made once per process: a few frames each.
const fs::path& TranscodeSources() {
  static const crl::platform::testing::TempFolder folder("rhv-transcode");
  return folder.path();
}

fs::path MakeSource(const std::string& name, const std::vector<std::string>& arguments) {
  const fs::path path = TranscodeSources() / name;
  if (!fs::exists(path)) {
    std::vector<std::string> all = arguments;
    all.push_back(path.string());
    EXPECT_TRUE(testing::RunFfmpeg(all)) << name;
  }
  return path;
}

project::MediaItem Probed(const fs::path& path) {
  const MediaProbeResult probe = ProbeMedia(crl::platform::WidenText(path.string()));
  EXPECT_EQ(probe.error, "") << path;
  return probe.item;
}

OptimizedMediaPlan PlanFor(const project::MediaItem& item, const fs::path& folder,
                           std::int32_t width, std::int32_t height) {
  return PlanOptimizedMedia(item, width, height, {}, folder.u16string(), 0);
}

// One line per stream, in ffprobe's order: "codec_name,profile,codec_type,width,height,pix_fmt".
std::vector<std::string> ProbeStreams(const fs::path& file) {
  const crl::platform::testing::ToolRun run = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries",
       "stream=codec_type,codec_name,profile,width,height,pix_fmt", "-of", "csv=p=0",
       file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines;
  std::string line;
  for (const char c : run.output) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The key-frame flags of every video packet: all "K_" for an all-intra file.
std::string PacketFlags(const fs::path& file) {
  const crl::platform::testing::ToolRun run = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of",
       "csv=p=0", file.string()});
  return run.output;
}

TEST(TranscodeOptimizedMediaTest, WritesAnAllIntraProResProxyWithItsAudio) {
  const fs::path source = MakeSource(
      "h264_aac.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4", "-f",
                       "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4", "-c:v",
                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                       "-shortest"});
  const crl::platform::testing::TempFolder out;
  const project::MediaItem item = Probed(source);
  const OptimizedMediaPlan plan = PlanFor(item, out.path(), 320, 180);
  std::atomic<float> progress{0.5f};
  const OptimizedMediaResult result = TranscodeOptimizedMedia(item, plan, nullptr, &progress, nullptr);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.written);
  EXPECT_FALSE(result.canceled);
  EXPECT_EQ(result.encoder, u"prores_ks");
  EXPECT_FALSE(result.hardwareEncoded);
  EXPECT_FALSE(result.gpuDecoded);
  EXPECT_FALSE(result.gpuScaled);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.path, plan.path);
  EXPECT_GT(progress.load(), 0.5f);
  EXPECT_LE(progress.load(), 0.99f);
  const std::vector<std::string> streams = ProbeStreams(fs::path(plan.path));
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0], "prores,Proxy,video,320,180,yuv422p10le");
  EXPECT_EQ(streams[1], "aac,LC,audio");  // copied
  const std::string flags = PacketFlags(fs::path(plan.path));
  EXPECT_EQ(flags.find("__"), std::string::npos) << flags;
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 'K'), 10) << flags;
  // Only the published file is left in the folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out.path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(TranscodeOptimizedMediaTest, TenBitSourcesAndMuLawAudio) {
  const fs::path tenBit = MakeSource(
      "ffv1_10bit.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.2", "-c:v",
                         "ffv1", "-pix_fmt", "yuv422p10le"});
  const fs::path muLaw = MakeSource(
      "mulaw.mov", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.2", "-f",
                    "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=0.2", "-c:v",
                    "mjpeg", "-c:a", "pcm_mulaw", "-shortest"});
  const crl::platform::testing::TempFolder out;
  const project::MediaItem tenBitItem = Probed(tenBit);
  const OptimizedMediaPlan tenBitPlan = PlanFor(tenBitItem, out.path(), 1920, 1080);
  EXPECT_EQ(tenBitPlan.profile, u"hevc_all_intra_gpu");
  OptimizedMediaResult result =
      TranscodeOptimizedMedia(tenBitItem, tenBitPlan, nullptr, nullptr, nullptr);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ProbeStreams(fs::path(tenBitPlan.path)),
            std::vector<std::string>{"prores,Proxy,video,320,240,yuv422p10le"});

  const project::MediaItem muLawItem = Probed(muLaw);
  const OptimizedMediaPlan muLawPlan = PlanFor(muLawItem, out.path(), 1920, 1080);
  result = TranscodeOptimizedMedia(muLawItem, muLawPlan, nullptr, nullptr, nullptr);
  ASSERT_TRUE(result.ok) << result.error;
  const std::vector<std::string> streams = ProbeStreams(fs::path(muLawPlan.path));
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1], "pcm_s16le,unknown,audio");  // Matroska cannot hold mu-law: converted
  // At the source's rate and channel count, every sample through to the last block.
  const crl::platform::testing::ToolRun audio = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "stream=sample_rate,channels:packet=duration_time", "-of", "csv=p=0",
       fs::path(muLawPlan.path).string()});
  ASSERT_EQ(audio.exit_code, 0) << audio.output;
  double seconds = 0.0;
  std::istringstream lines(audio.output);
  std::string line;
  std::string stream;
  while (std::getline(lines, line)) {
    if (line.find(',') != std::string::npos) {
      stream = line;
    } else if (!line.empty()) {
      seconds += std::stod(line);
    }
  }
  EXPECT_EQ(stream, "8000,1");
  EXPECT_NEAR(seconds, 0.2, 0.01);
}

TEST(TranscodeOptimizedMediaTest, RefusalsAndCancellationLeaveNoFile) {
  const crl::platform::testing::TempFolder out;
  const fs::path source = MakeSource(
      "short.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25:duration=0.4", "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  const project::MediaItem item = Probed(source);
  OptimizedMediaResult result =
      TranscodeOptimizedMedia(item, OptimizedMediaPlan{}, nullptr, nullptr, nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "An optimized media plan is required.");

  const fs::path audioOnly = MakeSource(
      "tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.2"});
  OptimizedMediaPlan forced = PlanFor(item, out.path(), 160, 96);
  project::MediaItem audioItem = Probed(audioOnly);
  forced.path = (out.path() / "audio.mkv").u16string();
  result = TranscodeOptimizedMedia(audioItem, forced, nullptr, nullptr, nullptr);
  EXPECT_EQ(result.error, "The source has no video stream.");
  EXPECT_FALSE(fs::exists(out.path() / "audio.mkv"));

  project::MediaItem claimsAudio = item;
  claimsAudio.audioStreams = 1;
  result = TranscodeOptimizedMedia(claimsAudio, PlanFor(item, out.path(), 160, 96), nullptr,
                                   nullptr, nullptr);
  EXPECT_EQ(result.error, "The source audio stream could not be opened for optimized media.");

  // A cancel keeps the older file at the path as it was.
  const OptimizedMediaPlan plan = PlanFor(item, out.path(), 160, 96);
  std::ofstream(fs::path(plan.path)) << "older";
  std::atomic<bool> cancel{true};
  result = TranscodeOptimizedMedia(item, plan, &cancel, nullptr, nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.canceled);
  EXPECT_EQ(result.error, "Optimized media generation was canceled.");
  std::ifstream kept(fs::path(plan.path));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "older");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out.path())) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace rhv::media
