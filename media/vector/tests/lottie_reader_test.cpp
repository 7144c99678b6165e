#include "media/vector/lottie_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {


// A 64 × 48 red solid whose opacity rises from 0 to 100 over the document's frames.
std::string FadingSolid(const std::string& rate, int frames) {
  const std::string op = std::to_string(frames);
  return R"({"v":"5.5.2","fr":)" + rate + R"(,"ip":0,"op":)" + op +
         R"(,"w":64,"h":48,"nm":"fade","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":1,)"
         R"("nm":"solid","sr":1,"ks":{"o":{"a":1,"k":[{"t":0,"s":[0],"e":[100],)"
         R"("i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":)" +
         op +
         R"(,"s":[100]}]},"r":{"a":0,"k":0},"p":{"a":0,"k":[32,24,0]},)"
         R"("a":{"a":0,"k":[32,24,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"sw":64,"sh":48,)"
         R"("sc":"#ff0000","ip":0,"op":)" +
         op + R"(,"st":0,"bm":0}]})";
}

TEST(LottieReaderTest, InspectsSizeRateAndDuration) {
  struct Case {
    std::string rate;
    int frames;
    std::int64_t rateNum;
    std::int64_t rateDen;
    std::int64_t duration;
  };
  const Case cases[] = {
      {"30", 60, 30, 1, 2 * crl::kTicksPerSecond},
      {"25", 10, 25, 1, 10 * crl::kTicksPerSecond / 25},
      {"29.97", 30, 30000, 1001, 30 * 1001 * crl::kTicksPerSecond / 30000},
      {"12.5", 25, 25, 2, 2 * crl::kTicksPerSecond},
  };
  for (const Case& c : cases) {
    const LottieInfo info = InspectLottieDocumentBytes(FadingSolid(c.rate, c.frames), u"fade.json");
    ASSERT_EQ(info.error, "") << c.rate;
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.rateNum, c.rateNum) << c.rate;
    EXPECT_EQ(info.rateDen, c.rateDen) << c.rate;
    EXPECT_EQ(info.duration, c.duration) << c.rate;
  }
}

TEST(LottieReaderTest, NamesWhatIsNotDrawn) {
  const std::string head = R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":20,"h":10,"layers":[)";
  struct Case {
    const char* label;
    std::string layers;
    std::vector<std::string> features;
  };
  const Case cases[] = {
      {"plain solid", R"({"ty":1,"ks":{},"sw":20,"sh":10,"sc":"#fff","ip":0,"op":30})", {}},
      {"text, then an expression and effects",
       R"j({"ty":5,"ks":{},"ip":0,"op":30,"t":{}},)j"
       R"j({"ty":4,"ks":{"o":{"a":0,"k":100,"x":"wiggle(1,2)"}},"ef":[{"ty":5}],"shapes":[],)j"
       R"j("ip":0,"op":30})j",
       {"text layers", "layer effects", "expressions"}},  // a layer before its properties
      {"layer styles",
       R"({"ty":4,"ks":{},"sy":[{"ty":1}],"shapes":[],"ip":0,"op":30})",
       {"layer styles"}},
  };
  for (const Case& c : cases) {
    const LottieInfo info = InspectLottieDocumentBytes(head + c.layers + "]}", u"f.json");
    EXPECT_EQ(info.error, "") << c.label;
    EXPECT_EQ(info.unsupportedFeatures, c.features) << c.label;
  }
}

TEST(LottieReaderTest, RefusesWhatItCannotRead) {
  const std::string valid = FadingSolid("30", 60);
  const std::string unreadable = "RHV could not read this Lottie file.";
  struct Case {
    const char* label;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", unreadable},
      {"not JSON", "this is not json", unreadable},
      {"truncated", valid.substr(0, valid.size() / 2), unreadable},
      {"no frames", FadingSolid("30", 0), unreadable},
      {"zero rate", FadingSolid("0", 60), unreadable},
      {"damaged dotLottie archive", std::string("PK\x03\x04", 4) + valid,
       "The dotLottie ZIP directory is missing."},
  };
  for (const Case& c : cases) {
    const LottieInfo info = InspectLottieDocumentBytes(c.bytes, u"bad.json");
    EXPECT_EQ(info.error, c.error) << c.label;
    EXPECT_EQ(info.duration, 0) << c.label;
  }
}

TEST(LottieReaderTest, RendersTheFrameThatHoldsTheTime) {
  crl::platform::testing::TempFolder folder;
  const std::filesystem::path file = folder / "fade.json";
  crl::platform::testing::WriteText(file, FadingSolid("30", 60));
  const std::u16string path = crl::platform::WidenText(file.string());

  EXPECT_EQ(InspectLottieDocumentFile(path).duration, 2 * crl::kTicksPerSecond);

  LottieRasterizer rasterizer;
  EXPECT_EQ(rasterizer.Width(), 1920);
  EXPECT_EQ(rasterizer.RenderAt(0).error, "The Lottie animation is not open.");
  ASSERT_TRUE(rasterizer.Load(path, 32, 24)) << rasterizer.LastError();
  EXPECT_EQ(rasterizer.Duration(), 2 * crl::kTicksPerSecond);

  // Premultiplied BGRA: the red channel follows the opacity.
  const VectorRaster first = rasterizer.RenderAt(0);
  ASSERT_TRUE(first.pixels) << first.error;
  EXPECT_EQ(first.width, 32);
  EXPECT_EQ(first.height, 24);
  EXPECT_EQ(first.stride, 32 * 4);
  ASSERT_EQ(first.pixels->size(), 32u * 24 * 4);
  EXPECT_EQ((*first.pixels)[3], 0);

  const VectorRaster middle = rasterizer.RenderAt(crl::kTicksPerSecond);  // frame 30 of 60
  ASSERT_TRUE(middle.pixels);
  const std::size_t centre = (12 * 32 + 16) * 4;
  EXPECT_NEAR((*middle.pixels)[centre + 3], 128, 4);
  EXPECT_EQ((*middle.pixels)[centre + 0], 0);                             // blue
  EXPECT_EQ((*middle.pixels)[centre + 2], (*middle.pixels)[centre + 3]);  // red, premultiplied

  // Past the end draws the last frame; before the start, the first.
  const VectorRaster late = rasterizer.RenderAt(10 * crl::kTicksPerSecond);
  ASSERT_TRUE(late.pixels);
  EXPECT_GT((*late.pixels)[centre + 3], 240);
  EXPECT_EQ((*rasterizer.RenderAt(-crl::kTicksPerSecond).pixels)[centre + 3], 0);
}

TEST(LottieReaderTest, LoadRefusesMissingFilesAndAbsurdSizes) {
  crl::platform::testing::TempFolder folder;
  crl::platform::testing::WriteText(folder / "fade.json", FadingSolid("30", 60));
  const std::u16string path = crl::platform::WidenText((folder / "fade.json").string());
  LottieRasterizer rasterizer;
  EXPECT_FALSE(rasterizer.Load(u"/no/such/file.json", 32, 24));
  EXPECT_EQ(rasterizer.LastError(), "RHV could not read this Lottie file.");
  EXPECT_FALSE(rasterizer.Load(crl::platform::WidenText(folder.path().string()), 32, 24));
  EXPECT_FALSE(rasterizer.Load(path, 0, 24));
  EXPECT_EQ(rasterizer.LastError(), "The vector media cannot be drawn at 0 x 24 pixels.");
  EXPECT_FALSE(rasterizer.Load(path, 100000, 100000));
  EXPECT_EQ(rasterizer.RenderAt(0).error, "The Lottie animation is not open.");
}

}  // namespace
}  // namespace rhv::media
