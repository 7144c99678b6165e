#include "media/video/video_frame.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

VideoFrame Grey(std::int32_t width, std::int32_t height, std::int32_t pitch) {
  VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.rowPitch = pitch;
  frame.pixels = std::make_shared<std::vector<std::uint8_t>>(
      static_cast<std::size_t>((pitch == 0 ? width * 4 : pitch) * height), 128);
  return frame;
}

TEST(VideoFrameCutoutTest, CheckAndCutoutTakeWholeCpuPicturesOnly) {
  struct Case {
    const char* what;
    VideoFrame frame;
    bool applies;
  };
  VideoFrame gpu = Grey(8, 8, 0);
  gpu.onGpu = true;
  VideoFrame surface = Grey(8, 8, 0);
  surface.layout = kLayoutDecoderSurface;
  VideoFrame shortPixels = Grey(8, 8, 0);
  shortPixels.pixels->resize(8 * 8 * 4 - 1);
  VideoFrame noPixels = Grey(8, 8, 0);
  noPixels.pixels.reset();
  const Case cases[] = {
      {"packed BGRA", Grey(8, 8, 0), true},
      {"padded rows", Grey(8, 8, 48), true},
      {"rows too short", Grey(8, 8, 16), false},
      {"on the GPU", gpu, false},
      {"decoder surface", surface, false},
      {"too few bytes", shortPixels, false},
      {"no pixels", noPixels, false},
      {"no width", Grey(0, 8, 0), false},
      {"no height", Grey(8, 0, 0), false},
  };
  for (const Case& c : cases) {
    VideoFrame frame = c.frame;
    const auto before = frame.pixels;
    const BgraFrameCheck check = CheckBgraFrame(frame);
    EXPECT_EQ(check.ok, c.applies) << c.what;
    if (check.ok) {
      EXPECT_EQ(check.stride, frame.rowPitch == 0 ? frame.width * 4 : frame.rowPitch);
    }
    CutoutParams params;
    EXPECT_EQ(frame.ApplyCutout(params), c.applies) << c.what;
    if (!c.applies) {
      EXPECT_EQ(frame.pixels, before) << c.what;
      continue;
    }
    // A uniform picture is all background: transparent in a new array, the old one untouched.
    EXPECT_NE(frame.pixels, before);
    EXPECT_EQ((*frame.pixels)[3], 0);
    EXPECT_EQ((*before)[3], 128);
  }
}

}  // namespace
}  // namespace rhv::media
