#include "audio/ring/audio_ring_buffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace crl::audio {
namespace {

std::vector<float> Ramp(size_t frames, int channels, float from) {
  std::vector<float> samples(frames * channels);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = from + static_cast<float>(i);
  return samples;
}

TEST(AudioRingBufferTest, SizesBelowOneBecomeOne) {
  AudioRingBuffer ring(0, 0);
  EXPECT_EQ(ring.Capacity(), 1u);
  EXPECT_EQ(ring.Channels(), 1);
  const float one = 7.0f;
  EXPECT_EQ(ring.Write(&one, 5), 1u);
  float out = 0.0f;
  EXPECT_EQ(ring.Read(&out, 5), 1u);
  EXPECT_EQ(out, 7.0f);
}

TEST(AudioRingBufferTest, PartialWriteThenReadAcrossTheWrap) {
  AudioRingBuffer ring(8, 2);
  const std::vector<float> first = Ramp(5, 2, 0.0f);
  ASSERT_EQ(ring.Write(first.data(), 5), 5u);
  std::vector<float> drained(4);
  ASSERT_EQ(ring.Read(drained.data(), 2), 2u);  // the write position now wraps past slot 7
  ASSERT_EQ(ring.Write(first.data(), 5), 5u);   // refill to 8 frames
  const std::vector<float> more = Ramp(10, 2, 100.0f);
  EXPECT_EQ(ring.Write(more.data(), 10), 0u);
  ASSERT_EQ(ring.Read(drained.data(), 2), 2u);
  EXPECT_EQ(ring.ReadableFrames(), 6u);
  EXPECT_EQ(ring.Write(more.data(), 10), 2u);

  std::vector<float> all(16);
  ASSERT_EQ(ring.Read(all.data(), 8), 8u);
  const std::vector<float> expected = {8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101, 102, 103};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(ring.ReadableFrames(), 0u);
  EXPECT_EQ(ring.WritableFrames(), 8u);
}

TEST(AudioRingBufferTest, TenFramesIntoARingHoldingFiveStoresThree) {
  AudioRingBuffer ring(8, 1);
  const std::vector<float> five = Ramp(5, 1, 1.0f);
  ASSERT_EQ(ring.Write(five.data(), 5), 5u);
  const std::vector<float> ten = Ramp(10, 1, 10.0f);
  EXPECT_EQ(ring.Write(ten.data(), 10), 3u);
  std::vector<float> out(8);
  EXPECT_EQ(ring.Read(out.data(), 8), 8u);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 10, 11, 12}));
}

TEST(AudioRingBufferTest, NothingMovesWithoutPointerCountOrRoom) {
  AudioRingBuffer ring(4, 2);
  float buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ring.Write(nullptr, 3), 0u);
  EXPECT_EQ(ring.Write(buffer, 0), 0u);
  EXPECT_EQ(ring.WriteSilence(0), 0u);
  EXPECT_EQ(ring.Read(nullptr, 3), 0u);
  EXPECT_EQ(ring.Read(buffer, 3), 0u);
  EXPECT_EQ(ring.WriteSilence(4), 4u);
  EXPECT_EQ(ring.WriteSilence(1), 0u);  // full
  EXPECT_EQ(ring.Read(buffer, 4), 4u);
  for (float sample : buffer)
    EXPECT_EQ(sample, 0.0f);
  EXPECT_FALSE(ring.endOfStream.load());
}

TEST(AudioRingBufferTest, FramesArriveInOrderBetweenTwoThreads) {
  AudioRingBuffer ring(64, 2);
  // Enough laps of the 64-frame ring for every wrap position many times over; each side yields
  // when the other holds it up, so two cores shared with other tests still make progress.
  constexpr size_t kFrames = 20000;
  std::thread producer([&] {
    size_t sent = 0;
    std::vector<float> block(2 * 37);
    while (sent < kFrames) {
      const size_t want = std::min<size_t>(37, kFrames - sent);
      for (size_t f = 0; f < want; ++f) {
        block[2 * f] = static_cast<float>(sent + f);
        block[2 * f + 1] = -static_cast<float>(sent + f);
      }
      size_t done = 0;
      while (done < want) {
        const size_t wrote = ring.Write(block.data() + 2 * done, want - done);
        if (wrote == 0) std::this_thread::yield();
        done += wrote;
      }
      sent += want;
    }
    ring.endOfStream.store(true, std::memory_order_release);
  });
  size_t received = 0;
  bool in_order = true;
  std::vector<float> block(2 * 23);
  while (received < kFrames) {
    const size_t got = ring.Read(block.data(), 23);
    if (got == 0) std::this_thread::yield();
    for (size_t f = 0; f < got; ++f) {
      in_order = in_order && block[2 * f] == static_cast<float>(received + f) &&
                 block[2 * f + 1] == -static_cast<float>(received + f);
    }
    received += got;
  }
  producer.join();
  EXPECT_TRUE(in_order);
  EXPECT_TRUE(ring.endOfStream.load());
}

}  // namespace
}  // namespace crl::audio
