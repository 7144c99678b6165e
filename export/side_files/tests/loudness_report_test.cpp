#include "export/side_files/loudness_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

std::string LoudnessTestRead(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

LoudnessSettings ReportingSettings(std::int32_t standard) {
  LoudnessSettings settings;
  settings.enabled = true;
  settings.writeReport = true;
  settings.standard = standard;
  return settings;
}

TEST(LoudnessReportTest, TextOfTheReport) {
  LoudnessReport report;
  report.targetLufs = -23;
  report.integratedLufs = -23.04951;
  report.loudnessRangeLu = 7.125;
  report.maximumTruePeakDbtp = -1;
  report.sampleRate = 48000;
  report.channels = 2;
  report.sampleFrames = 4800000000;
  EXPECT_EQ(LoudnessReportXml("/r/Tom & Jerry's <cut>.mov", ReportingSettings(1), report),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<OrvLoudnessReport version=\"1\">\n"
            "  <OutputFile>Tom &amp; Jerry&apos;s &lt;cut&gt;.mov</OutputFile>\n"
            "  <Standard>EBU R128</Standard>\n"
            "  <TargetLufs>-23.000</TargetLufs>\n"
            "  <IntegratedLufs>-23.050</IntegratedLufs>\n"
            "  <LoudnessRangeLu>7.125</LoudnessRangeLu>\n"
            "  <MaximumTruePeakDbtp>-1.000</MaximumTruePeakDbtp>\n"
            "  <SampleRate>48000</SampleRate>\n"
            "  <Channels>2</Channels>\n"
            "  <SampleFrames>4800000000</SampleFrames>\n"
            "</OrvLoudnessReport>\n");
  const std::string defaults = LoudnessReportXml(
      "/r/a\x01"
      "b.wav",
      ReportingSettings(0), {});
  EXPECT_NE(defaults.find("<OutputFile>a\xEF\xBF\xBD"
                          "b.wav</OutputFile>"),
            std::string::npos);
  EXPECT_NE(defaults.find("<Standard>ATSC A/85</Standard>"), std::string::npos);
  EXPECT_NE(defaults.find("<TargetLufs>-24.000</TargetLufs>"), std::string::npos);
  EXPECT_NE(defaults.find("<IntegratedLufs>-99.000</IntegratedLufs>"), std::string::npos);
  const std::pair<std::int32_t, std::u16string> names[] = {
      {0, u"ATSC A/85"}, {1, u"EBU R128"}, {2, u"ITU BS.1770-3"}, {7, u"ATSC A/85"}};
  for (const auto& [standard, name] : names)
    EXPECT_EQ(LoudnessStandardName(standard), name);
}

TEST(LoudnessReportTest, ReportPaths) {
  LoudnessSettings settings = ReportingSettings(0);
  EXPECT_EQ(LoudnessReportPath("/r/Promo.mp4", settings), "/r/Promo_LoudnessLog.xml");
  EXPECT_EQ(LoudnessReportPath("/r/Master", settings), "/r/Master_LoudnessLog.xml");
  EXPECT_EQ(LoudnessReportPath("/r/Mix.final.wav", settings), "/r/Mix.final_LoudnessLog.xml");
  EXPECT_EQ(LoudnessReportPath("/r/a:b.wav", settings), "/r/a:b_LoudnessLog.xml");
  settings.reportFolder = u"/reports";
  EXPECT_EQ(LoudnessReportPath("/r/Promo.mp4", settings), "/reports/Promo_LoudnessLog.xml");
}

TEST(LoudnessReportTest, WrittenWholeAndReadByXmllint) {
  crl::platform::testing::TempFolder folder("rhv-loudness");
  const auto output = folder.path() / "Promo.mp4";
  LoudnessReport report;
  report.integratedLufs = -16.0;
  std::string error;
  ASSERT_TRUE(WriteLoudnessReportXml(output, ReportingSettings(2), report, &error)) << error;
  report.integratedLufs = -23.5;
  ASSERT_TRUE(WriteLoudnessReportXml(output, ReportingSettings(2), report, &error)) << error;
  const auto path = folder.path() / "Promo_LoudnessLog.xml";
  EXPECT_EQ(LoudnessTestRead(path), LoudnessReportXml(output, ReportingSettings(2), report));
  const auto run = crl::platform::testing::RunTool(
      {"xmllint", "--xpath", "string(/OrvLoudnessReport/IntegratedLufs)", path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "-23.500\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"Promo_LoudnessLog.xml"});

  LoudnessSettings off = ReportingSettings(0);
  off.writeReport = false;
  EXPECT_FALSE(WriteLoudnessReportXml(output, off, report, &error));
  EXPECT_EQ(error, "The loudness report request is invalid.");
  EXPECT_FALSE(WriteLoudnessReportXml("", ReportingSettings(0), report, &error));
  LoudnessSettings elsewhere = ReportingSettings(0);
  elsewhere.reportFolder = (folder.path() / "missing").u16string();
  EXPECT_FALSE(WriteLoudnessReportXml(output, elsewhere, report, &error));
  EXPECT_EQ(error, "The loudness report could not be installed.");
}

}  // namespace
}  // namespace rhv::exporting
