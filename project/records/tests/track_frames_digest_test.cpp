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

TEST(TrackFramesDigestTest, SameFramesGiveTheSameDigest) {
  EXPECT_EQ(TrackFramesDigest(TwoFrames()), TrackFramesDigest(TwoFrames()));
}

TEST(TrackFramesDigestTest, EveryStoredValueChangesTheDigest) {
  const std::uint64_t original = TrackFramesDigest(TwoFrames());
  const std::vector<std::function<void(std::vector<MaskTrackFrame>&)>> changes = {
      [](auto& f) { f[1].time = 21; },
      [](auto& f) { f[0].x = 0.3f; },
      [](auto& f) { f[0].y = 0.3f; },
      [](auto& f) { f[1].confidence = 0.4f; },
      [](auto& f) { f[1].scores[1] = 5; },
      // The same bytes split differently between frames.
      [](auto& f) {
        f[0].scores = {1, 2, 3};
        f[1].scores = {4};
      },
      [](auto& f) { f.pop_back(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    std::vector<MaskTrackFrame> frames = TwoFrames();
    changes[i](frames);
    EXPECT_NE(TrackFramesDigest(frames), original) << i;
  }
}

}  // namespace
}  // namespace rhv::project
