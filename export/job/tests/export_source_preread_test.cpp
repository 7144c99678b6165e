#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "export/job/export_source_preread.h"
#include "media/bytes/source_byte_cache.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

TEST(ExportSourcePrereadTest, LoadsEveryReadableFileOnce) {
  crl::platform::testing::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::vector<std::u16string> paths;
  for (int i = 0; i < 6; ++i) {
    const auto path = folder.path() / ("clip" + std::to_string(i) + ".mov");
    std::ofstream(path, std::ios::binary) << std::string(1000 + i, 'x');
    paths.push_back(path.u16string());
  }
  paths.push_back((folder.path() / "missing.mov").u16string());

  media::SourceByteCache cache(1 << 20);
  EXPECT_EQ(PreReadSourceFiles(&cache, paths), 6u);
  EXPECT_EQ(cache.Stats().entries, 6u);
  EXPECT_EQ(PreReadSourceFiles(&cache, {}), 0u);
  EXPECT_EQ(PreReadSourceFiles(nullptr, paths), 0u);
  media::SourceByteCache off(0);
  EXPECT_EQ(PreReadSourceFiles(&off, paths), 0u);
  EXPECT_EQ(off.Stats().entries, 0u);
}

}  // namespace
}  // namespace rhv::exporting
