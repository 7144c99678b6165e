#include "graphics/lottie_renderer/lottie_renderer.h"

#include <rlottie.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/lottie_renderer/lottie_media.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/video/vector_frames.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

using crl::kTicksPerSecond;

const std::string kStill =
    R"({"a":{"k":[0,0]},"p":{"k":[0,0]},"s":{"k":[100,100]},"r":{"k":0},"o":{"k":100}})";

// A 64 x 48 composition of `frames` frames at `rate`: a red solid over the left half whose opacity
// rises from 0 to 100, and a blue ellipse at the right.
std::string FadingScene(const std::string& rate, const std::string& frames) {
  return R"({"v":"5.5.2","fr":)" + rate + R"(,"ip":0,"op":)" + frames +
         R"(,"w":64,"h":48,"nm":"fade","layers":[)"
         R"({"ty":4,"ind":1,"ip":0,"op":)" + frames + R"(,"st":0,"ks":)" + kStill + R"(,"shapes":[{"ty":"el","s":{"k":[16,16]},"p":{"k":[48,24]}},)"
         R"({"ty":"fl","c":{"k":[0,0,1,1]},"o":{"k":100}}]},)"
         R"({"ty":1,"ind":2,"ip":0,"op":)" + frames + R"(,"st":0,"sw":32,"sh":48,"sc":"#ff0000",)"
         R"("ks":{"a":{"k":[0,0]},"p":{"k":[0,0]},"s":{"k":[100,100]},"r":{"k":0},"o":{"a":1,"k":[)"
         R"({"t":0,"s":[0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":)" + frames + R"(,"s":[100]}]}}}]})";
}

class LottieRendererTest : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = folder_.path() / name;
    crl::platform::testing::WriteText(file, text);
    return crl::platform::WidenText(file.string());
  }

  crl::platform::testing::TempFolder folder_{"lottie-renderer"};
};

std::array<int, 4> Pixel(const RasterFrame& frame, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * frame.width + x) * 4;
  const auto& p = *frame.pixels;
  return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

TEST(LottieFrameTicksTest, OneFrameAtTheRate) {
  struct Case {
    crl::Rational rate;
    std::int64_t ticks;
  } const cases[] = {
      {{30, 1}, 8467200000},   {{24000, 1001}, 10594584000}, {{0, 1}, 1},
      {{30, 0}, 1},            {{3, 2}, 169344000000},        {{-30, 1}, 1},
      {{2147483647, 1}, 118},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LottieFrameTicks(c.rate), c.ticks) << c.rate.num << "/" << c.rate.den;
  }
}

TEST_F(LottieRendererTest, OpenFailuresAndWhatTheyLeave) {
  LottieRenderer never;
  EXPECT_EQ(never.RenderFrame(0).error, "The Lottie renderer is not open.");

  LottieRenderer missing;
  EXPECT_FALSE(missing.Open(u"/nowhere/gone.json", 0, 0, nullptr));
  EXPECT_EQ(missing.Error(), "The Lottie file was not found or is not a regular file.");
  // The stored open error, not the generic sentence.
  EXPECT_EQ(missing.RenderFrame(0).error, missing.Error());

  const std::u16string path = Write("fade.json", FadingScene("30", "30"));
  LottieRenderer wide;
  EXPECT_FALSE(wide.Open(path, 8193, 10, nullptr));
  EXPECT_EQ(wide.Error(), "The Lottie raster dimensions exceed the supported limit.");
  const RasterFrame failed = wide.RenderFrame(0);
  EXPECT_FALSE(failed.Usable());
  EXPECT_EQ(failed.error, "The Lottie raster dimensions exceed the supported limit.");

  LottieRenderer canvas;
  ASSERT_TRUE(canvas.Open(path, 0, 0, nullptr)) << canvas.Error();
  EXPECT_EQ(canvas.Width(), 64);
  EXPECT_EQ(canvas.Height(), 48);
  EXPECT_EQ(canvas.FrameDuration(), 8467200000);
}

TEST_F(LottieRendererTest, FramesShowTheCompositionAtTheTime) {
  LottieRenderer renderer;
  ASSERT_TRUE(renderer.Open(Write("fade.json", FadingScene("30", "60")), 0, 0,
                            crl::ui::GraphicsDevice::Create(true, false, 0)))
      << renderer.Error();
  const RasterFrame middle = renderer.RenderFrame(kTicksPerSecond);
  ASSERT_TRUE(middle.Usable()) << middle.error;
  EXPECT_EQ(middle.stride, 64 * 4);
  ASSERT_EQ(middle.pixels->size(), 64u * 48 * 4);
  // Half-opaque red over the left half; the blue ellipse at the right; BGRA rows.
  const auto red = Pixel(middle, 16, 24);
  EXPECT_LT(red[0], 8);
  EXPECT_NEAR(red[2], 128, 8);
  const auto blue = Pixel(middle, 48, 24);
  EXPECT_GT(blue[0], 240);
  EXPECT_LT(blue[2], 8);
  // What the composition leaves empty stays transparent, so a Lottie clip shows what is below.
  EXPECT_EQ(Pixel(middle, 40, 4), (std::array<int, 4>{0, 0, 0, 0}));

  // Past the end draws the last frame; before the start, the first.
  EXPECT_GT(Pixel(renderer.RenderFrame(10 * kTicksPerSecond), 16, 24)[2], 240);
  EXPECT_LT(Pixel(renderer.RenderFrame(-kTicksPerSecond), 16, 24)[2], 8);
}

TEST_F(LottieRendererTest, ReadingWalksFramesToTheEnd) {
  struct Case {
    std::string frames;
    std::size_t count;
    std::int64_t lastDuration;
  } const cases[] = {
      {"30", 30, 8467200000},
      {"30.5", 31, 4233600000},  // the last frame is shortened to end with the composition
  };
  for (const Case& c : cases) {
    LottieRenderer renderer;
    ASSERT_TRUE(renderer.Open(Write("walk.json", FadingScene("30", c.frames)), 16, 12, nullptr))
        << renderer.Error();
    rhv::project::MediaItem item;
    item.width = 32;
    item.height = 24;
    std::optional<std::int64_t> position = 0;
    std::vector<VideoFrame> frames;
    while (auto frame = renderer.ReadFrame(item, position)) frames.push_back(std::move(*frame));
    ASSERT_EQ(frames.size(), c.count) << c.frames;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
      EXPECT_EQ(frames[i].time, static_cast<std::int64_t>(i) * 8467200000);
      EXPECT_EQ(frames[i].duration, 8467200000);
    }
    EXPECT_EQ(frames.back().duration, c.lastDuration) << c.frames;
    EXPECT_EQ(frames.back().time + frames.back().duration, renderer.Duration());
    EXPECT_EQ(frames.front().width, 16);
    EXPECT_EQ(frames.front().displayWidth, 32);
    std::optional<std::int64_t> none;
    EXPECT_FALSE(renderer.ReadFrame(item, none));
  }
}

// Our frames against rlottie's on the same file, while that library is still installed: premultiplied
// BGRA, compared away from shape edges, within the rounding of the two rasterisers.
TEST_F(LottieRendererTest, FramesAgreeWithTheReferenceRenderer) {
  const std::string text = FadingScene("30", "60");
  const std::u16string path = Write("fade.json", text);
  LottieRenderer renderer;
  ASSERT_TRUE(renderer.Open(path, 0, 0, nullptr)) << renderer.Error();
  auto reference = rlottie::Animation::loadFromData(text, "fade-reference", "", false);
  ASSERT_NE(reference, nullptr);
  for (const std::size_t frameNumber : {0, 15, 45}) {
    std::vector<std::uint32_t> expected(64 * 48);
    rlottie::Surface surface(expected.data(), 64, 48, 64 * 4);
    reference->renderSync(frameNumber, surface);
    const RasterFrame ours =
        renderer.RenderFrame(static_cast<std::int64_t>(frameNumber) * 8467200000);
    ASSERT_TRUE(ours.Usable()) << ours.error;
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{20, 40}, std::pair{48, 24},
                              std::pair{60, 4}, std::pair{44, 40}}) {
      const std::uint32_t want = expected[static_cast<std::size_t>(y) * 64 + x];
      const auto got = Pixel(ours, x, y);
      for (int channel = 0; channel < 4; ++channel) {
        const int wanted = static_cast<int>((want >> (8 * channel)) & 0xFF);
        EXPECT_NEAR(got[channel], wanted, 6)
            << "frame " << frameNumber << " at " << x << "," << y << " channel " << channel;
      }
    }
  }
}

TEST_F(LottieRendererTest, InstalledForTheDecoderAndFilmstrips) {
  InstallLottieMedia();
  const std::u16string path = Write("fade.json", FadingScene("30", "30"));
  const VectorFrameOpeners openers = CurrentVectorFrameOpeners();
  ASSERT_TRUE(openers.openLottie);
  std::string error;
  EXPECT_EQ(openers.openLottie(u"/nowhere/gone.json", 8, 8, &error), nullptr);
  EXPECT_EQ(error, "The Lottie file was not found or is not a regular file.");
  const std::unique_ptr<VectorFrameReader> reader = openers.openLottie(path, 8, 6, &error);
  ASSERT_NE(reader, nullptr) << error;
  rhv::project::MediaItem item;
  std::int64_t time = -5;
  const std::optional<VideoFrame> first = reader->FrameAt(item, time);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->time, 0);
  EXPECT_EQ(time, 8467200000);

  const VectorFilmstripRenderers renderers = CurrentVectorFilmstripRenderers();
  ASSERT_TRUE(renderers.loadLottie);
  const VectorFrameSource source = renderers.loadLottie(path, 8, 6, &error);
  ASSERT_TRUE(source);
  const VectorRaster raster = source(0);
  ASSERT_TRUE(raster.pixels) << raster.error;
  EXPECT_EQ(raster.width, 8);
  EXPECT_EQ(raster.stride, 32);
}

}  // namespace
}  // namespace rhv::media
