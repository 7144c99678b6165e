#include "export/formats/export_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::exporting {
namespace {

TEST(ExportFormatsTest, TheTableIsConsistent) {
  std::set<std::string> ids;
  std::set<std::u16string> elementIds;
  for (const ExportFormat& f : ExportFormats()) {
    EXPECT_TRUE(ids.insert(f.id).second) << f.id;
    EXPECT_TRUE(elementIds.insert(f.elementId).second) << f.id;
    EXPECT_TRUE(f.extension.size() > 1 && f.extension.front() == u'.') << f.id;
    EXPECT_TRUE(f.videoCodec != 0 || f.audioCodec != 0) << f.id << " writes nothing";
    EXPECT_TRUE(f.gate.empty()) << f.id;
    EXPECT_EQ(FindExportFormat(f.id), &f);
  }
  ASSERT_EQ(ExportFormats().size(), 8u);
  EXPECT_EQ(ExportFormats().front().id, "h264-mp4") << "the default comes first";
}

TEST(ExportFormatsTest, LookUpsByIdAndVideoCodec) {
  struct Case {
    ExportVideoCodec codec;
    const char* expected;  // null: nothing
  };
  const Case cases[] = {{1, "h264-mp4"}, {2, "hevc-mp4"}, {21, "gif"}, {3, "prores-mov"},
                        {4, "dnxhr-mxf"}, {5, "ffv1-mkv"}, {7, nullptr}, {0, nullptr}};
  for (const Case& c : cases) {
    const ExportFormat* found = FindExportFormatByVideoCodec(c.codec);
    if (c.expected) {
      ASSERT_NE(found, nullptr) << c.codec;
      EXPECT_EQ(found->id, c.expected);
    } else {
      EXPECT_EQ(found, nullptr) << c.codec;
    }
  }
  EXPECT_EQ(FindExportFormat("H264-MP4"), nullptr) << "ids compare exactly";
  EXPECT_EQ(FindExportFormat(""), nullptr);
}

}  // namespace
}  // namespace rhv::exporting
