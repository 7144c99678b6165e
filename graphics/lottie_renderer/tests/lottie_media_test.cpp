// Lottie media through the hooks the import probe, the video decoder and the filmstrip builder
// read, with the vector media and the Lottie renderer installed as the application installs them.
#include "graphics/lottie_renderer/lottie_media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/filmstrips/filmstrip_builder.h"
#include "media/filmstrips/filmstrip_file.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/import_probe.h"
#include "media/probe/vector_readers.h"
#include "media/vector/vector_media.h"
#include "media/video/vector_frames.h"
#include "media/video/video_decoder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

// Two seconds at 10 frames a second of a 64 x 32 canvas covered by a blue rectangle.
const std::string kBlueLottie =
    R"({"fr":10,"op":20,"w":64,"h":32,"nm":"blue","layers":[{"ty":4,"shapes":[)"
    R"({"ty":"rc","s":{"k":[64,32]},"p":{"k":[32,16]}},{"ty":"fl","c":{"k":[0,0,1]}}]}]})";

class LottieMediaTest : public ::testing::Test {
 protected:
  // As the application installs them; installing the vector media again keeps the Lottie
  // renderer.
  void SetUp() override {
    InstallVectorMedia();
    InstallLottieMedia();
    InstallVectorMedia();
    crl::platform::testing::WriteText(folder_ / "blue.json", kBlueLottie);
  }
  std::u16string Path(const std::string& name) const {
    return crl::platform::WidenText((folder_ / name).string());
  }

  crl::platform::testing::TempFolder folder_;
};

// The middle pixel, blue, green, red and alpha.
std::vector<int> MiddlePixel(const VideoFrame& frame) {
  const auto* row = frame.pixels->data() + static_cast<std::size_t>(frame.height / 2) * frame.rowPitch;
  const auto* pixel = row + static_cast<std::size_t>(frame.width / 2) * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

TEST_F(LottieMediaTest, TheVideoDecoderWalksALottieFrameByFrame) {
  const MediaProbeResult probe = ProbeMedia(Path("blue.json"));
  ASSERT_EQ(probe.error, "");
  EXPECT_EQ(probe.item.codec, u"lottie");
  EXPECT_EQ(probe.item.frameRate, (crl::Rational{10, 1}));
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(probe.item)) << decoder.LastError();

  const std::int64_t frame = crl::kTicksPerSecond / 10;
  std::optional<VideoFrame> first = decoder.ReadFrame();
  ASSERT_TRUE(first) << decoder.LastError();
  EXPECT_EQ(first->time, 0);
  EXPECT_EQ(first->duration, frame);
  EXPECT_EQ(first->width, 64);
  EXPECT_EQ(first->layout, kLayoutBgra8);
  EXPECT_EQ(first->color.matrix, project::ColorMatrix::Rgb);
  EXPECT_EQ(MiddlePixel(*first), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(decoder.ReadFrame()->time, frame);

  // From a seek, reads go on to the composition's end and then stop.
  ASSERT_TRUE(decoder.Seek(crl::kTicksPerSecond + crl::kTicksPerSecond / 20));
  std::vector<std::int64_t> times;
  while (std::optional<VideoFrame> next = decoder.ReadFrame()) times.push_back(next->time);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.front(), crl::kTicksPerSecond + crl::kTicksPerSecond / 20);
  EXPECT_EQ(decoder.LastError(), "");
}

TEST_F(LottieMediaTest, FilmstripsAreDrawnFromTheComposition) {
  const MediaProbeResult probe = ProbeMedia(Path("blue.json"));
  ASSERT_EQ(probe.error, "");
  std::vector<FilmstripTile> tiles;
  std::string error;
  ASSERT_TRUE(BuildFilmstrip(
      probe.item, Path("blue.fstrip"), [&](const FilmstripTile& tile) { tiles.push_back(tile); },
      nullptr, &error, 4))
      << error;
  ASSERT_EQ(tiles.size(), 2u);  // one tile per whole second
  for (const FilmstripTile& tile : tiles) {
    const std::size_t centre =
        (static_cast<std::size_t>(tile.height / 2) * tile.width + tile.width / 2) * 4;
    EXPECT_EQ(std::vector<int>(tile.pixels->begin() + centre, tile.pixels->begin() + centre + 4),
              (std::vector<int>{255, 0, 0, 255}));
  }
}

TEST_F(LottieMediaTest, AFailedLoadNamesTheProblem) {
  crl::platform::testing::WriteText(folder_ / "broken.json", R"({"layers":[],"fr":30,"w":8)");
  project::MediaItem item;
  item.path = Path("broken.json");
  item.width = 64;
  item.height = 32;
  item.duration = 2 * crl::kTicksPerSecond;
  std::string error;
  EXPECT_FALSE(BuildFilmstrip(item, Path("broken.fstrip"), {}, nullptr, &error, 4));
  EXPECT_FALSE(error.empty());
  VideoDecoder decoder = VideoDecoder::Create();
  EXPECT_FALSE(decoder.Open(item));
  EXPECT_EQ(decoder.LastError(), error);

  // Without the Lottie renderer the decoder says what is missing.
  InstallVectorFrameOpeners({});
  EXPECT_FALSE(decoder.Open(item));
  EXPECT_EQ(decoder.LastError(), "RHV cannot draw this Lottie animation: no Lottie renderer is installed.");
}

}  // namespace
}  // namespace rhv::media
