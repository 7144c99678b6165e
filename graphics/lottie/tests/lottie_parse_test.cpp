// The parse entry, file loading and the probe summary media import keeps.
#include "graphics/lottie/lottie_parse.h"

#include <string>

#include <gtest/gtest.h>

#include "graphics/lottie/lottie_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

const std::string kParseJson =
    R"({"nm":"Inner","fr":25,"ip":0,"op":50,"w":64,"h":32,"layers":[{"ty":3,"ef":[{}]}]})";

TEST(LottieParseTest, RefusalsOfTheParseEntry) {
  struct Case {
    std::string bytes;
    std::string error;
  } const cases[] = {
      {"", "The Lottie file is empty."},
      {"\xEF\xBB\xBF", "The Lottie file is empty."},
      {"[]", "RHV could not parse this Lottie JSON."},
      {"{", "expected a quoted key at byte 1"},
      {std::string("PK\x03\x04", 4), "The dotLottie ZIP directory is missing."},
      {R"({"slots":[],"fr":25,"op":5,"w":1,"h":1,"layers":[]})",
       "The Lottie slots member must be an object."},
  };
  for (const Case& c : cases) {
    const LottieImportResult result = ParseLottie(c.bytes, u"", "");
    EXPECT_EQ(result.error, c.error) << c.bytes;
    EXPECT_TRUE(result.definition.presetId.empty());
  }
}

TEST(LottieParseTest, LoadsFilesAndSummarises) {
  TempFolder folder("lottie-parse");
  ASSERT_FALSE(folder.path().empty());
  WriteText(folder.path() / "wave.v2.json", kParseJson);
  WriteText(folder.path() / "marked.json", "\xEF\xBB\xBF\n\n" + kParseJson);
  const std::u16string path = crl::platform::WidenText((folder.path() / "wave.v2.json").string());
  const std::u16string marked = crl::platform::WidenText((folder.path() / "marked.json").string());

  const LottieImportResult loaded = LoadLottieFile(path);
  ASSERT_TRUE(LottieImportSucceeded(loaded)) << loaded.error;
  EXPECT_EQ(loaded.definition.name, u"wave.v2");
  EXPECT_EQ(loaded.definition.sourceHash, LottieContentHash(kParseJson));

  // The file's hash covers its raw bytes; bytes handed in without a hash are hashed after the
  // byte order mark is removed.
  EXPECT_NE(LoadLottieFile(marked).definition.sourceHash, loaded.definition.sourceHash);
  EXPECT_EQ(ParseLottie("\xEF\xBB\xBF" + kParseJson, u"", "").definition.sourceHash,
            loaded.definition.sourceHash);

  const LottieProbeSummary summary = ProbeLottieFile(path);
  EXPECT_EQ(summary.width, 64);
  EXPECT_EQ(summary.height, 32);
  EXPECT_EQ(summary.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(summary.duration, 2 * 254016000000);
  EXPECT_EQ(summary.name, u"wave.v2");
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.unsupportedFeatures, std::vector<std::string>{"layer effects"});
  EXPECT_EQ(ProbeLottieBytes(kParseJson, u"").name, u"Inner");

  const LottieProbeSummary missing = ProbeLottieFile(u"/nowhere/gone.json");
  EXPECT_EQ(missing.error, "The Lottie file was not found or is not a regular file.");
  EXPECT_EQ(missing.width, 0);
  EXPECT_EQ(missing.frameRate, (crl::Rational{30, 1}));
  // A failed import keeps its report but none of its numbers.
  const LottieProbeSummary failed =
      ProbeLottieBytes(R"({"fr":25,"op":0,"w":4,"h":4,"layers":[{"ef":[1]}]})", u"x");
  EXPECT_FALSE(failed.error.empty());
  EXPECT_EQ(failed.duration, 0);
  EXPECT_EQ(failed.name, u"");
  EXPECT_EQ(failed.unsupportedFeatures, std::vector<std::string>{"layer effects"});
  EXPECT_EQ(LottieFileStem(u"/a/b:c.lottie"), u"b:c");
  EXPECT_EQ(LottieFileStem(u"/a/.hidden"), u".hidden");
}

}  // namespace
}  // namespace rhv::media
