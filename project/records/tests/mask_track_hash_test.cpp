#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "project/records/mask.h"

namespace rhv::project {
namespace {

std::vector<MaskTrackFrame> TwoFrames() {
  std::vector<MaskTrackFrame> frames(2);
  frames[0] = {10, 0.25f, 0.5f, 1.0f, {1, 2}};
  frames[1] = {20, 0.75f, 0.5f, 0.5f, {3, 4}};
  return frames;
}

TEST(MaskTrackHashTest, NoFramesGiveTheOffsetBasis) {
  EXPECT_EQ(HashMaskTrackFrames({}), 0xcbf29ce484222325ull);
}

TEST(MaskTrackHashTest, FeedsTheDocumentedBytes) {
  // One frame at time 1, x 1.0 (0x3F800000), y 0, confidence 0, score byte 7, fed by hand.
  std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,
                                     0, 0, 0, 0, 0, 0, 0, 0, 7};
  std::uint64_t expected = 0xcbf29ce484222325ull;
  for (std::uint8_t byte : bytes) {
    expected ^= byte;
    expected *= 0x100000001b3ull;
  }
  EXPECT_EQ(HashMaskTrackFrames({{1, 1.0f, 0.0f, 0.0f, {7}}}), expected);
}

TEST(MaskTrackHashTest, EveryStoredValueChangesTheHash) {
  const std::uint64_t original = HashMaskTrackFrames(TwoFrames());
  EXPECT_EQ(HashMaskTrackFrames(TwoFrames()), original);
  const std::vector<std::function<void(std::vector<MaskTrackFrame>&)>> changes = {
      [](auto& f) { f[1].time = 21; },
      [](auto& f) { f[0].x = 0.3f; },
      [](auto& f) { f[0].y = 0.3f; },
      [](auto& f) { f[1].confidence = 0.4f; },
      [](auto& f) { f[1].scores[1] = 5; },
      [](auto& f) { f.pop_back(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    std::vector<MaskTrackFrame> frames = TwoFrames();
    changes[i](frames);
    EXPECT_NE(HashMaskTrackFrames(frames), original) << i;
  }
}

}  // namespace
}  // namespace rhv::project
