#include "media/analyses/denoise/denoise_analysis_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kSecond = crl::kTicksPerSecond;

// Two seconds of quiet noise at 48 kHz, stereo.
const fs::path& NoiseFile() {
  static const crl::platform::testing::TempFolder folder("rhv-denoise");
  static const fs::path path = [] {
    const fs::path file = folder.path() / "noise.wav";
    EXPECT_TRUE(testing::RunFfmpeg({"-f", "lavfi", "-i",
                                    "anoisesrc=color=pink:amplitude=0.05:sample_rate=48000:duration=2",
                                    "-ac", "2", file.string()}));
    return file;
  }();
  return path;
}

DenoiseRequest NoiseRequest(std::uint64_t clipId, std::int64_t in, std::int64_t out,
                            std::int32_t channels = 2) {
  DenoiseRequest request;
  request.clip.id = clipId;
  request.clip.streamIndex = -1;
  request.clip.sourceIn = in;
  request.clip.sourceOut = out;
  request.item.path = NoiseFile().u16string();
  request.item.channelCount = channels;
  return request;
}

DenoiseResult RunDirect(const std::vector<DenoiseRequest>& requests) {
  std::atomic<bool> cancel{false};
  std::atomic<float> progress{0.0f};
  std::atomic<std::uint64_t> clip{0};
  return DenoiseAnalysisJob::Run(requests, cancel, progress, clip);
}

TEST(DenoiseAnalysisTest, LearnsOneProfilePerClip) {
  std::atomic<bool> cancel{false};
  std::atomic<float> progress{0.0f};
  std::atomic<std::uint64_t> clip{0};
  const DenoiseResult result = DenoiseAnalysisJob::Run(
      {NoiseRequest(11, 0, kSecond / 4), NoiseRequest(12, kSecond, kSecond + kSecond / 4, 1)}, cancel,
      progress, clip);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.canceled);
  ASSERT_EQ(result.profiles.size(), 2u);
  for (const auto& profile : result.profiles) {
    EXPECT_EQ(profile->sampleRate, 48000);
    float loudest = 0.0f;
    for (const float m : profile->magnitude) {
      EXPECT_TRUE(std::isfinite(m));
      loudest = std::max(loudest, m);
    }
    EXPECT_GT(loudest, 0.0f);  // the noise was heard
  }
  EXPECT_FLOAT_EQ(progress.load(), 1.0f);
  EXPECT_EQ(clip.load(), 12u);
}

TEST(DenoiseAnalysisTest, TheFirstFailureEndsTheRunAndKeepsEarlierProfiles) {
  DenoiseRequest noLayout = NoiseRequest(2, 0, kSecond, 0);
  DenoiseRequest otherLayout = NoiseRequest(2, 0, kSecond);
  otherLayout.item.interpretation.audioChannels = static_cast<project::AudioChannelMapping>(9);
  DenoiseRequest missing = NoiseRequest(2, 0, kSecond);
  missing.item.path = u"/nonexistent/noise.wav";
  const struct {
    const char* what;
    DenoiseRequest second;
    std::string error;
  } cases[] = {
      {"source layout without channels", noLayout,
       "This audio channel layout is not supported by De-noise."},
      {"an unknown layout", otherLayout, "This audio channel layout is not supported by De-noise."},
      {"an empty range", NoiseRequest(2, kSecond, kSecond), "The clip has no audio range to analyze."},
      {"a range past the file's end", NoiseRequest(2, 2 * kSecond - kSecond / 10, 3 * kSecond),
       "The complete clip could not be read. Check the media and retry De-noise."},
  };
  for (const auto& c : cases) {
    const DenoiseResult result = RunDirect({NoiseRequest(1, 0, kSecond / 10), c.second});
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.profiles.size(), 1u) << c.what;
    EXPECT_FALSE(result.canceled) << c.what;
  }
  const DenoiseResult result = RunDirect({missing});
  EXPECT_NE(result.error, "");
  EXPECT_TRUE(result.profiles.empty());
  // 49 ms short of the range still counts as whole.
  EXPECT_EQ(RunDirect({NoiseRequest(1, 2 * kSecond - kSecond / 10, 2 * kSecond + kSecond / 1000 * 49)}).error,
            "");
}

TEST(DenoiseAnalysisJobTest, StartsOnceTakesOnceAndCancels) {
  DenoiseAnalysisJob job;
  EXPECT_FALSE(job.Start({}));
  EXPECT_FALSE(job.Start(std::vector<DenoiseRequest>(65, NoiseRequest(1, 0, kSecond))));
  ASSERT_TRUE(job.Start({NoiseRequest(5, 0, kSecond / 2)}));
  EXPECT_FALSE(job.Start({NoiseRequest(6, 0, kSecond / 2)}));  // not taken yet
  const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
  while (!job.HasResult() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(job.HasResult());
  DenoiseResult result = job.TakeResult();
  EXPECT_EQ(result.profiles.size(), 1u);
  EXPECT_EQ(job.CurrentClipId(), 5u);
  EXPECT_FALSE(job.HasResult());
  EXPECT_TRUE(job.TakeResult().profiles.empty());  // taken once

  // Cancelled before it starts reading: no profile, canceled set.
  job.RequestCancel();
  ASSERT_TRUE(job.Start({NoiseRequest(7, 0, 2 * kSecond)}));
  result = job.TakeResult();
  EXPECT_TRUE(result.canceled);
  EXPECT_TRUE(result.profiles.empty());
  EXPECT_EQ(result.error, "");
}

TEST(DenoiseAnalysisJobTest, DestroyingARunningJobStopsIt) {
  auto job = std::make_unique<DenoiseAnalysisJob>();
  std::vector<DenoiseRequest> requests(64, NoiseRequest(1, 0, 2 * kSecond));
  ASSERT_TRUE(job->Start(std::move(requests)));
  job.reset();  // returns once the task has seen the flag
  SUCCEED();
}

}  // namespace
}  // namespace rhv::media
