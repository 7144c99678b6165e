#include "audio/loudness/clip_loudness_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "audio/clip_audio/testing/memory_decoder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

using crl::platform::test_sync::Eventually;

using crl::platform::test_sync::Gate;


ClipLoudnessWorker::Job Job(uint64_t id) {
  ClipLoudnessWorker::Job job;
  job.clipId = id;
  job.clip.kind = project::ClipKind::Audio;
  job.clip.sourceOut = job.clip.timelineDuration = 254016000000 / 2;  // half a second
  job.mediaItem.audioStreams = 1;
  job.mediaItem.sampleRate = 48000;
  job.mediaItem.channelCount = 1;
  job.mediaItem.path = u"/media/" + std::u16string(1, static_cast<char16_t>(u'0' + id));
  return job;
}

// Opens half a second of a sine; the file of clip `heldId` waits at the gate first.
OpenClipDecoder Opener(uint64_t heldId, Gate* gate, std::atomic<int>* opened) {
  return [=](const std::u16string& path, int32_t, int32_t rate, int32_t channels,
             rhv::media::SourceBytesProvider*, const std::function<bool()>&, std::string&) {
    if (opened != nullptr) ++*opened;
    if (gate != nullptr && path.back() == static_cast<char16_t>(u'0' + heldId)) gate->Wait();
    std::vector<float> samples(24000);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.1f * std::sin(0.13f * i);
    return std::make_unique<rhv::engine::testing::MemoryDecoder>(samples, channels, rate);
  };
}

TEST(ClipLoudnessWorkerTest, CancelDuringABatchReturnsEveryJob) {
  Gate gate;
  std::atomic<int> opened{0};
  ClipLoudnessWorker worker(Opener(3, &gate, &opened));
  worker.Start({Job(1), Job(2), Job(3), Job(4), Job(5)});
  EXPECT_EQ(worker.jobCount.load(), 5u);
  ASSERT_TRUE(Eventually([&] { return worker.currentClipId.load() == 3; }));
  worker.RequestCancel();
  gate.Open();
  ASSERT_TRUE(Eventually([&] { return !worker.running.load(); }));
  const std::vector<ClipLoudnessWorker::Result> results = worker.TakeResults();
  ASSERT_EQ(results.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(results[i].clipId, i + 1);
    EXPECT_EQ(results[i].measurement.canceled, i >= 2) << i;
  }
  EXPECT_LT(results[0].measurement.integratedLufs, -15.0f);
  EXPECT_GT(results[0].measurement.integratedLufs, -30.0f);
  EXPECT_EQ(opened.load(), 3) << "the jobs after the canceled one are never opened";
  EXPECT_EQ(worker.jobsDone.load(), 5u);
  EXPECT_EQ(worker.currentClipId.load(), 0u);
  EXPECT_TRUE(worker.TakeResults().empty());
}

TEST(ClipLoudnessWorkerTest, ANewBatchStopsTheRunningOneAndDropsItsResults) {
  Gate gate;
  ClipLoudnessWorker worker(Opener(1, &gate, nullptr));
  worker.Start({Job(1), Job(2)});
  ASSERT_TRUE(Eventually([&] { return worker.currentClipId.load() == 1; }));
  std::thread release([&] { gate.Open(); });
  worker.Start({Job(7)});
  release.join();
  ASSERT_TRUE(Eventually([&] { return !worker.running.load(); }));
  const std::vector<ClipLoudnessWorker::Result> results = worker.TakeResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].clipId, 7u);
  EXPECT_FALSE(results[0].measurement.canceled);

  worker.Start({});
  EXPECT_FALSE(worker.running.load());
  EXPECT_EQ(worker.jobCount.load(), 0u);
}

}  // namespace
}  // namespace rhv::media
