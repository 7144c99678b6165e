// The sample animations of lottie-web (fetched by scripts/install-deps.sh) import without a crash
// into definitions that pass the Graphic check, or are refused with a sentence.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "graphics/lottie/lottie_parse.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

fs::path LottieSampleFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = cache != nullptr && *cache != '\0'
                            ? fs::path(cache)
                            : fs::path(home != nullptr ? home : "/") / ".cache";
  return base / "reelhaven-test-deps" / "lottie-web-5.13.0";
}

TEST(LottieSamplesTest, LottieWebAnimationsImport) {
  const fs::path folder = LottieSampleFolder();
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    GTEST_SKIP() << "The lottie-web sample animations are not in " << folder
                 << "; scripts/install-deps.sh fetches them from npm.";
  }
  int imported = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const LottieImportResult result =
        LoadLottieFile(crl::platform::WidenText(entry.path().string()));
    if (!LottieImportSucceeded(result)) {
      EXPECT_FALSE(result.error.empty()) << entry.path();
      continue;
    }
    ++imported;
    rhv::project::GraphicDefinition definition = result.definition;
    definition.id = 1;
    std::string message;
    EXPECT_TRUE(definition.Validate(&message)) << entry.path() << ": " << message;
    EXPECT_FALSE(definition.nodes.empty()) << entry.path();
  }
  // Every sample is an ordinary composition that the import can represent.
  EXPECT_EQ(imported, 11);
}

}  // namespace
}  // namespace rhv::media
