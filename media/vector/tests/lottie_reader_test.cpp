#include "media/vector/lottie_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/archive/zip_writer.h"
#include "platform/files/posix_file.h"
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
      {"29.97", 30, 2997, 100, 30 * 100 * crl::kTicksPerSecond / 2997},
      {"23.976023976023978", 24, 24000, 1001, 24 * 1001 * crl::kTicksPerSecond / 24000},
      {"12.5", 25, 25, 2, 2 * crl::kTicksPerSecond},
  };
  for (const Case& c : cases) {
    const LottieInfo info = InspectLottieDocumentBytes(FadingSolid(c.rate, c.frames), u"fade.json");
    ASSERT_EQ(info.error, "") << c.rate;
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.rateNum, c.rateNum) << c.rate;
    EXPECT_EQ(info.rateDen, c.rateDen) << c.rate;
    EXPECT_NEAR(info.duration, c.duration, 1) << c.rate;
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
      {"plain solid", R"({"ty":1,"ks":{},"sw":20,"sh":10,"sc":"#ffffff","ip":0,"op":30})", {}},
      {"effects, then an expression, then a text layer without a document",
       R"j({"ty":5,"ks":{},"ip":0,"op":30,"t":{}},)j"
       R"j({"ty":4,"ks":{"o":{"a":0,"k":100,"x":"wiggle(1,2)"}},"ef":[{"ty":5}],"shapes":[],)j"
       R"j("ip":0,"op":30})j",
       {"layer effects", "expressions", "text layers"}},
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
  const std::string canvas =
      "This Lottie's canvas, frame rate, or duration is invalid or exceeds supported limits.";
  struct Case {
    const char* label;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", "The Lottie file is empty."},
      {"not an object", "[1]", "RHV could not parse this Lottie JSON."},
      {"no frames", FadingSolid("30", 0), canvas},
      {"zero rate", FadingSolid("0", 60), canvas},
      {"damaged dotLottie archive", std::string("PK\x03\x04", 4) + valid,
       "The dotLottie ZIP directory is missing."},
  };
  for (const Case& c : cases) {
    const LottieInfo info = InspectLottieDocumentBytes(c.bytes, u"bad.json");
    EXPECT_EQ(info.error, c.error) << c.label;
    EXPECT_EQ(info.duration, 0) << c.label;
    EXPECT_EQ(info.width, 0) << c.label;
  }
  EXPECT_FALSE(InspectLottieDocumentBytes(valid.substr(0, valid.size() / 2), u"cut.json")
                   .error.empty());
  EXPECT_EQ(InspectLottieDocumentFile(u"/no/such/file.json").error,
            "The Lottie file was not found or is not a regular file.");
}

TEST(LottieReaderTest, ReadsFilesByPath) {
  crl::platform::testing::TempFolder folder;
  crl::platform::testing::WriteText(folder / "fade.json", FadingSolid("30", 60));
  const LottieInfo info =
      InspectLottieDocumentFile(crl::platform::WidenText((folder / "fade.json").string()));
  EXPECT_EQ(info.error, "");
  EXPECT_EQ(info.duration, 2 * crl::kTicksPerSecond);
  EXPECT_EQ(CheckVectorRenderSize(0, 24), "The vector media cannot be drawn at 0 x 24 pixels.");
  EXPECT_EQ(CheckVectorRenderSize(32, 24), "");
}

TEST(LottieReaderTest, OpensDotLottieArchives) {
  crl::platform::testing::TempFolder folder("lottie-archive");
  const auto bytesOf = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const std::string manifest = R"({"version":"1","animations":[{"id":"main"}]})";
  const auto archive = [&](const std::string& name, const std::string& manifestText) {
    const std::filesystem::path path = folder.path() / name;
    EXPECT_TRUE(crl::platform::WriteZip(path,
                                        {{"manifest.json", bytesOf(manifestText)},
                                         {"animations/main.json", bytesOf(FadingSolid("30", 30))}},
                                        {}));
    return *crl::platform::ReadRegularFile(path, 1 << 20);
  };
  const LottieInfo info = InspectLottieDocumentBytes(archive("a.lottie", manifest), u"a.lottie");
  EXPECT_EQ(info.error, "");
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(InspectLottieDocumentBytes(archive("b.lottie", "[]"), u"b.lottie").error,
            "The dotLottie manifest is not a JSON object.");
}

}  // namespace
}  // namespace rhv::media
