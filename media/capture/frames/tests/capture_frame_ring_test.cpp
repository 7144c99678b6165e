#include "media/capture/frames/capture_frame_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/testing/test_sync.h"

namespace rhv::media::capture {
namespace {

bool Produce(CaptureFrameRing& ring, std::int64_t timestamp) {
  CaptureFrame* slot = ring.Acquire();
  if (slot == nullptr) return false;
  slot->timestamp = timestamp;
  ring.Commit();
  return true;
}

TEST(CaptureFrameRingTest, HoldsItsCapacityAndCountsWhatDoesNotFit) {
  CaptureFrameRing ring(4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Produce(ring, i));
  EXPECT_FALSE(Produce(ring, 4));
  EXPECT_EQ(ring.DroppedCount(), 1);
  EXPECT_EQ(ring.CommittedCount(), 4);
  EXPECT_EQ(ring.QueuedCount(), 4);
  for (int i = 0; i < 4; ++i) {
    CaptureFrame* frame = ring.Peek();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->timestamp, i);
    ring.Pop(frame);
  }
  EXPECT_EQ(ring.Peek(), nullptr);
  CaptureFrameRing tiny(0);  // still holds one
  EXPECT_TRUE(Produce(tiny, 0));
  EXPECT_FALSE(Produce(tiny, 1));
}

TEST(CaptureFrameRingTest, ACloseWhileHeldLetsThatFrameThroughThenDrops) {
  CaptureFrameRing ring(2);
  CaptureFrame* slot = ring.Acquire();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(ring.Acquire(), nullptr) << "a second hold is refused without a drop";
  EXPECT_EQ(ring.DroppedCount(), 0);
  ring.Close();
  EXPECT_FALSE(ring.IsClosed());
  ring.Commit();
  EXPECT_TRUE(ring.IsClosed());
  EXPECT_EQ(ring.QueuedCount(), 1);
  EXPECT_FALSE(Produce(ring, 9));
  EXPECT_EQ(ring.DroppedCount(), 1);
  ring.Reopen();
  EXPECT_TRUE(Produce(ring, 10));
  EXPECT_EQ(ring.QueuedCount(), 2);
}

TEST(CaptureFrameRingTest, AbortReleasesThePayloadAndQueuesNothing) {
  static int released = 0;
  static const CaptureGpuPayloadOps ops{nullptr, [](void*) { ++released; }, nullptr};
  int payload = 0;
  CaptureFrameRing ring(2);
  CaptureFrame* slot = ring.Acquire();
  ASSERT_NE(slot, nullptr);
  slot->gpuPayload = CaptureGpuPayload(&payload, &ops);
  ring.Abort();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(ring.QueuedCount(), 0);
  EXPECT_TRUE(Produce(ring, 1));
}

TEST(CaptureFrameRingTest, OneProducerOneConsumerKeepOrderAndAccountForEveryFrame) {
  CaptureFrameRing ring(4);
  constexpr int kFrames = 20000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int i = 0; i < kFrames; ++i) {
      CaptureFrame* slot = ring.Acquire();
      if (slot == nullptr) continue;
      slot->timestamp = i;
      slot->bytes.assign(16, static_cast<std::uint8_t>(i));
      ring.Commit();
    }
    done = true;
  });
  std::int64_t last = -1;
  std::int64_t consumed = 0;
  bool ordered = true;
  bool intact = true;
  while (!done.load() || ring.Peek() != nullptr) {
    CaptureFrame* frame = ring.Peek();
    if (frame == nullptr) continue;
    ordered = ordered && frame->timestamp > last;
    intact = intact && frame->bytes[15] == static_cast<std::uint8_t>(frame->timestamp);
    last = frame->timestamp;
    ++consumed;
    ring.Pop(frame);
  }
  producer.join();
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(intact);
  EXPECT_EQ(consumed + ring.DroppedCount(), kFrames);
  EXPECT_EQ(consumed, ring.CommittedCount());
}

}  // namespace
}  // namespace rhv::media::capture
