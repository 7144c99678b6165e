#include "export/encoders/export_labels.h"

#include <gtest/gtest.h>

namespace rhv::exporting {
namespace {

TEST(ExportLabelsTest, RequestedOptionLabels) {
  const std::pair<std::int32_t, std::u16string> depths[] = {
      {8, u"8-bit"}, {10, u"10-bit"}, {0, u"Automatic"}, {12, u"Automatic"}};
  for (const auto& [value, label] : depths)
    EXPECT_EQ(BitDepthLabel(value), label);
  const std::pair<std::int32_t, std::u16string> chromas[] = {{0, u"Automatic"}, {1, u"4:2:0"},
                                                             {2, u"4:2:2"},     {3, u"4:4:4"},
                                                             {4, u"Automatic"}, {-1, u"Automatic"}};
  for (const auto& [value, label] : chromas)
    EXPECT_EQ(ChromaSubsamplingLabel(value), label);
  const std::pair<std::int32_t, std::u16string> profiles[] = {{0, u"Automatic"}, {1, u"Baseline"},
                                                              {2, u"Main"},      {3, u"Main 10"},
                                                              {4, u"High"},      {5, u"Automatic"}};
  for (const auto& [value, label] : profiles)
    EXPECT_EQ(VideoProfileLabel(value), label);
  const std::pair<std::int32_t, std::u16string> rates[] = {
      {0, u"VBR 1 Pass"}, {1, u"VBR 2 Pass"}, {2, u"CBR"}, {3, u"VBR 1 Pass"}};
  for (const auto& [value, label] : rates)
    EXPECT_EQ(RateControlLabel(value), label);
}

TEST(ExportLabelsTest, LevelNamesWalkBothTables) {
  const std::pair<std::int32_t, const char*> h264[] = {
      {10, "1.0"}, {11, "1.1"}, {12, "1.2"}, {13, "1.3"}, {20, "2.0"}, {21, "2.1"}, {22, "2.2"},
      {30, "3.0"}, {31, "3.1"}, {32, "3.2"}, {40, "4.0"}, {41, "4.1"}, {42, "4.2"}, {50, "5.0"},
      {51, "5.1"}, {52, "5.2"}, {60, "6.0"}, {61, "6.1"}, {62, "6.2"}};
  for (const auto& [id, name] : h264)
    EXPECT_EQ(VideoLevelName(kExportVideoH264, id), name);
  const std::pair<std::int32_t, const char*> hevc[] = {
      {30, "1.0"},  {60, "2.0"},  {63, "2.1"},  {90, "3.0"},  {93, "3.1"},
      {120, "4.0"}, {123, "4.1"}, {150, "5.0"}, {153, "5.1"}, {156, "5.2"},
      {180, "6.0"}, {183, "6.1"}, {186, "6.2"}};
  for (const auto& [id, name] : hevc)
    EXPECT_EQ(VideoLevelName(kExportVideoHevc, id), name);
  EXPECT_EQ(VideoLevelName(kExportVideoH264, 14), "auto");
  EXPECT_EQ(VideoLevelName(kExportVideoHevc, 41), "auto");
  EXPECT_EQ(VideoLevelName(kExportVideoH264, 0), "auto");
  EXPECT_EQ(VideoLevelLabel(kExportVideoH264, 14), u"auto");
  EXPECT_EQ(VideoLevelLabel(kExportVideoHevc, 0), u"Automatic");
  EXPECT_EQ(VideoLevelLabel(kExportVideoProRes, 30), u"auto");
  EXPECT_EQ(VideoLevelLabel(kExportVideoHevc, 153), u"5.1");
}

TEST(ExportLabelsTest, DeliveredProfiles) {
  struct Case {
    ExportVideoCodec codec;
    std::int32_t profile;
    std::u16string name;
  };
  const Case cases[] = {
      {kExportVideoH264, 66, u"Baseline"},
      {kExportVideoH264, 77, u"Main"},
      {kExportVideoH264, 88, u"Extended"},
      {kExportVideoH264, 100, u"High"},
      {kExportVideoH264, 110, u"High 10"},
      {kExportVideoH264, 122, u"High 4:2:2"},
      {kExportVideoH264, 244, u"High 4:4:4"},
      {kExportVideoH264, 578, u"Constrained Baseline"},
      {kExportVideoHevc, 1, u"Main"},
      {kExportVideoHevc, 2, u"Main 10"},
      {kExportVideoHevc, 3, u"Main Still Picture"},
      {kExportVideoHevc, 4, u"Range Extensions"},
      {kExportVideoProRes, 0, u"Proxy"},
      {kExportVideoProRes, 1, u"LT"},
      {kExportVideoProRes, 2, u"Standard"},
      {kExportVideoProRes, 3, u"HQ"},
      {kExportVideoProRes, 4, u"4444"},
      {kExportVideoProRes, 5, u"4444 XQ"},
      {kExportVideoAv1, 0, u"Main"},
      {kExportVideoAv1, 1, u"High"},
      {kExportVideoAv1, 2, u"Professional"},
      {kExportVideoVp9, 2, u"Profile 2"},
      {kExportVideoHevc, -99, u""},
      {kExportVideoProRes, -3, u"Profile -3"},
      {kExportVideoH264, 1, u"Profile 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeliveredProfileName(c.codec, c.profile), c.name) << c.codec << " " << c.profile;
  }
}

}  // namespace
}  // namespace rhv::exporting
