#include "audio/ring/sample_snapshot_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace rhv::media::capture {
namespace {

TEST(SampleSnapshotBufferTest, FreshBufferHasNothingToRead) {
  SampleSnapshotBuffer buffer;
  SampleSnapshot snapshot;
  EXPECT_FALSE(buffer.ReadLatest(snapshot));
}

TEST(SampleSnapshotBufferTest, KeepsTheLastFramesOfTheFirstTwoChannels) {
  SampleSnapshotBuffer buffer;
  std::vector<float> source(1000 * 6);
  for (size_t f = 0; f < 1000; ++f) {
    for (size_t c = 0; c < 6; ++c)
      source[f * 6 + c] = static_cast<float>(f * 10 + c);
  }
  ASSERT_TRUE(buffer.Publish(source.data(), 1000, 6));
  SampleSnapshot snapshot;
  ASSERT_TRUE(buffer.ReadLatest(snapshot));
  EXPECT_EQ(snapshot.sequence, 1u);
  EXPECT_EQ(snapshot.channels, 2);
  EXPECT_EQ(snapshot.frames, 512u);
  EXPECT_EQ(snapshot.samples[0], 4880.0f);  // frame 488, channel 0
  EXPECT_EQ(snapshot.samples[1], 4881.0f);
  EXPECT_EQ(snapshot.samples[1022], 9990.0f);  // frame 999
  EXPECT_EQ(snapshot.samples[1023], 9991.0f);
}

TEST(SampleSnapshotBufferTest, RefusedPublishesKeepThePreviousSnapshot) {
  SampleSnapshotBuffer buffer;
  const float mono[3] = {0.25f, 0.5f, 0.75f};
  ASSERT_TRUE(buffer.Publish(mono, 3, 1));
  struct Case {
    const float* source;
    uint64_t frames;
    int32_t channels;
  };
  for (const Case& c : {Case{nullptr, 3, 1}, Case{mono, 0, 1}, Case{mono, 3, 0}}) {
    EXPECT_FALSE(buffer.Publish(c.source, c.frames, c.channels));
  }
  SampleSnapshot snapshot;
  ASSERT_TRUE(buffer.ReadLatest(snapshot));
  EXPECT_EQ(snapshot.sequence, 1u);
  EXPECT_EQ(snapshot.frames, 3u);
  EXPECT_EQ(snapshot.channels, 1);
  EXPECT_EQ(snapshot.samples[2], 0.75f);
}

// Each snapshot's samples all carry its publish number, so a torn read shows as a mix.
TEST(SampleSnapshotBufferTest, ReaderNeverSeesAHalfWrittenSnapshot) {
  SampleSnapshotBuffer buffer;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<float> block(512 * 2);
    for (int n = 1; n <= 4000; ++n) {
      std::fill(block.begin(), block.end(), static_cast<float>(n));
      buffer.Publish(block.data(), 512, 2);
    }
    done.store(true);
  });
  bool consistent = true;
  uint64_t last_sequence = 0;
  SampleSnapshot snapshot;
  while (!done.load()) {
    if (!buffer.ReadLatest(snapshot)) {
      std::this_thread::yield();
      continue;
    }
    for (uint64_t i = 1; i < snapshot.frames * 2; ++i) {
      consistent = consistent && snapshot.samples[i] == snapshot.samples[0];
    }
    consistent = consistent && snapshot.sequence >= last_sequence;
    last_sequence = snapshot.sequence;
  }
  writer.join();
  EXPECT_TRUE(consistent);
}

}  // namespace
}  // namespace rhv::media::capture
