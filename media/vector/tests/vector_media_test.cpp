#include "media/vector/vector_media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/filmstrips/filmstrip_builder.h"
#include "media/filmstrips/filmstrip_file.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/import_probe.h"
#include "media/video/vector_frames.h"
#include "media/video/video_decoder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {


// A 64 × 32 blue solid, two seconds at 10 frames a second.
const std::string kLottie =
    R"({"v":"5.5.2","fr":10,"ip":0,"op":20,"w":64,"h":32,"nm":"blue","ddd":0,"assets":[],)"
    R"("layers":[{"ddd":0,"ind":1,"ty":1,"nm":"solid","sr":1,"ks":{"o":{"a":0,"k":100},)"
    R"("r":{"a":0,"k":0},"p":{"a":0,"k":[32,16,0]},"a":{"a":0,"k":[32,16,0]},)"
    R"("s":{"a":0,"k":[100,100,100]}},"ao":0,"sw":64,"sh":32,"sc":"#0000ff","ip":0,"op":20,)"
    R"("st":0,"bm":0}]})";

const std::string kStillSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" )"
    R"(height="32" fill="#00ff00"/></svg>)";

// Fades out over four seconds.
const std::string kAnimatedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" )"
    R"(height="32" fill="#00ff00"><animate attributeName="opacity" from="1" to="0" dur="4s"/>)"
    R"(</rect></svg>)";

class VectorMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVectorMedia();
    crl::platform::testing::WriteText(folder_ / "blue.json", kLottie);
    crl::platform::testing::WriteText(folder_ / "green.svg", kAnimatedSvg);
    crl::platform::testing::WriteText(folder_ / "still.svg", kStillSvg);
  }
  void TearDown() override {
    InstallVectorMediaReaders({});
    InstallVectorFilmstripRenderers({});
    InstallVectorFrameOpeners({});
  }
  std::u16string Path(const std::string& name) const {
    return crl::platform::WidenText((folder_ / name).string());
  }

  crl::platform::testing::TempFolder folder_;
};

TEST_F(VectorMediaTest, ImportProbeReadsLottieAndSvgFiles) {
  MediaProbeResult lottie = ProbeMedia(Path("blue.json"));
  ASSERT_EQ(lottie.error, "");
  EXPECT_EQ(lottie.item.codec, u"lottie");
  EXPECT_EQ(lottie.item.width, 64);
  EXPECT_EQ(lottie.item.height, 32);
  EXPECT_EQ(lottie.item.frameRate, (crl::Rational{10, 1}));
  EXPECT_EQ(lottie.item.duration, 2 * crl::kTicksPerSecond);
  EXPECT_FALSE(lottie.item.stillImage);
  EXPECT_NE(lottie.item.fileSize, 0u);

  // From memory the same document gives the same item, without reading the file.
  const MediaProbeResult fromMemory = ProbeLottie(u"/elsewhere/blue.json", kLottie);
  ASSERT_EQ(fromMemory.error, "");
  EXPECT_EQ(fromMemory.item.duration, 2 * crl::kTicksPerSecond);

  const MediaProbeResult still = ProbeMedia(Path("still.svg"));
  ASSERT_EQ(still.error, "");
  EXPECT_EQ(still.item.codec, u"svg");
  EXPECT_EQ(still.item.width, 64);
  EXPECT_TRUE(still.item.stillImage);
  EXPECT_EQ(still.item.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(still.item.duration, 10160640000);

  // SMIL animation plays: the item lasts as long as the animation.
  const MediaProbeResult svg = ProbeMedia(Path("green.svg"));
  ASSERT_EQ(svg.error, "");
  EXPECT_FALSE(svg.item.stillImage);
  EXPECT_EQ(svg.item.frameRate, (crl::Rational{30, 1}));
  EXPECT_EQ(svg.item.duration, 4 * crl::kTicksPerSecond);

  crl::platform::testing::WriteText(folder_ / "broken.svg", "<svg");
  EXPECT_EQ(ProbeMedia(Path("broken.svg")).error,
            "The SVG XML is invalid at byte 3: Error parsing start element tag");
}

TEST_F(VectorMediaTest, FilmstripsAreDrawnFromTheDocuments) {
  struct Case {
    std::string file;
    std::int32_t tiles;
    std::vector<int> bgra;  // the colour of every tile's centre
  };
  const Case cases[] = {
      {"still.svg", 1, {0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    const MediaProbeResult probe = ProbeMedia(Path(c.file));
    ASSERT_EQ(probe.error, "") << c.file;
    const std::u16string cache = Path(c.file + ".fstrip");
    std::vector<FilmstripTile> tiles;
    std::string error;
    ASSERT_TRUE(BuildFilmstrip(
        probe.item, cache, [&](const FilmstripTile& tile) { tiles.push_back(tile); }, nullptr,
        &error, 4))
        << c.file << ": " << error;
    ASSERT_EQ(static_cast<std::int32_t>(tiles.size()), c.tiles) << c.file;
    for (const FilmstripTile& tile : tiles) {
      ASSERT_TRUE(tile.pixels);
      const std::size_t centre =
          (static_cast<std::size_t>(tile.height / 2) * tile.width + tile.width / 2) * 4;
      EXPECT_EQ(std::vector<int>(tile.pixels->begin() + centre, tile.pixels->begin() + centre + 4),
                c.bgra)
          << c.file;
    }
    std::int32_t available = 0;
    ASSERT_TRUE(ReadFilmstripHeader(cache, &available)) << c.file;
    EXPECT_EQ(available, c.tiles) << c.file;
  }
}

std::vector<int> CentreBgra(const VideoFrame& frame) {
  const std::size_t centre = static_cast<std::size_t>(frame.height / 2) * frame.rowPitch +
                             static_cast<std::size_t>(frame.width / 2) * 4;
  return std::vector<int>(frame.pixels->begin() + centre, frame.pixels->begin() + centre + 4);
}

TEST_F(VectorMediaTest, TheVideoDecoderShowsSvgDocuments) {
  MediaProbeResult probe = ProbeMedia(Path("still.svg"));
  ASSERT_EQ(probe.error, "");
  ASSERT_TRUE(probe.item.stillImage);
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(probe.item)) << decoder.LastError();
  ASSERT_TRUE(decoder.Seek(3 * crl::kTicksPerSecond));
  const std::optional<VideoFrame> still = decoder.ReadFrame();
  ASSERT_TRUE(still);
  EXPECT_EQ(still->time, 0);
  EXPECT_EQ(still->duration, 10160640000);
  EXPECT_EQ(CentreBgra(*still), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(decoder.ReadFrame()->pixels, still->pixels);  // drawn once

  // An animated item is read step by step at its rate, snapped to the step, each frame drawn at
  // its own time.
  probe = ProbeMedia(Path("green.svg"));
  ASSERT_EQ(probe.error, "");
  ASSERT_TRUE(decoder.Open(probe.item)) << decoder.LastError();
  ASSERT_TRUE(decoder.Seek(crl::kTicksPerSecond / 20));
  const std::optional<VideoFrame> stepped = decoder.ReadFrame();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(stepped->time, crl::kTicksPerSecond / 30);
  EXPECT_EQ(stepped->duration, crl::kTicksPerSecond / 30);
  EXPECT_EQ(decoder.ReadFrame()->time, 2 * crl::kTicksPerSecond / 30);
  ASSERT_TRUE(decoder.Seek(2 * crl::kTicksPerSecond));
  const std::optional<VideoFrame> half = decoder.ReadFrame();
  ASSERT_TRUE(half);
  EXPECT_EQ(CentreBgra(*half), (std::vector<int>{0, 127, 0, 127}));
  ASSERT_TRUE(decoder.Seek(4 * crl::kTicksPerSecond));
  EXPECT_FALSE(decoder.ReadFrame());

  // Without the vector media code the decoder says what is missing.
  InstallVectorFrameOpeners({});
  EXPECT_FALSE(decoder.Open(probe.item));
  EXPECT_EQ(decoder.LastError(), "RHV could not rasterize this SVG.");
  EXPECT_FALSE(decoder.IsOpen());
}

}  // namespace
}  // namespace rhv::media
