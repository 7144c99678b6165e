#include "export/side_files/caption_sidecars.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

constexpr std::int64_t kSecond = crl::kTicksPerSecond;

TEST(CaptionSidecarsTest, CuesSnapToFrames) {
  CaptionTrack track{{{kSecond, 5 * kSecond / 2, u"Hello"},
                      {10 * kSecond, 11 * kSecond, u"outside"},
                      {3 * kSecond, 3 * kSecond + 1000, u"short"}}};
  struct Case {
    crl::Rational rate;
    std::vector<CaptionCue> expected;
  };
  const std::int64_t ntscFrame = kSecond * 1001 / 30000;
  const Case cases[] = {
      // Shifted, the cue starts at 0.5 s, half way through a frame of 25 per second.
      {{25, 1},
       {{13 * kSecond / 25, 2 * kSecond, u"Hello"},
        {63 * kSecond / 25, 64 * kSecond / 25, u"short"}}},
      {{30000, 1001},
       {{15 * ntscFrame, 60 * ntscFrame, u"Hello"}, {75 * ntscFrame, 76 * ntscFrame, u"short"}}},
      {{0, 1},
       {{kSecond / 2, 2 * kSecond, u"Hello"}, {5 * kSecond / 2, 5 * kSecond / 2 + 1000, u"short"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectSidecarCues(track, kSecond / 2, 6 * kSecond, c.rate), c.expected)
        << c.rate.num;
  }
  const std::string vtt =
      WebVttFileText(CollectSidecarCues(track, kSecond / 2, 6 * kSecond, {30000, 1001}));
  EXPECT_EQ(vtt.substr(0, 47), "WEBVTT\n\n00:00:00.500 --> 00:00:02.002\nHello\n\n00");
}

TEST(CaptionSidecarsTest, WebVttTextAndReaders) {
  const std::vector<CaptionCue> cues = {
      {0, kSecond, u"One & <two>\r\nthree  "},
      {kSecond, 2 * kSecond, u"  \n \r\n"},  // nothing printable: left out
      {3723 * kSecond + kSecond / 4, 3724 * kSecond, u"late"},
      {kSecond, kSecond, u"empty span"},
  };
  EXPECT_EQ(WebVttFileText(cues),
            "WEBVTT\n"
            "\n00:00:00.000 --> 00:00:01.000\nOne &amp; &lt;two&gt;\nthree\n"
            "\n01:02:03.250 --> 01:02:04.000\nlate\n");

  crl::platform::testing::TempFolder folder("rhv-captions");
  const auto output = folder.path() / "movie.mp4";
  const CaptionTrack track{{{kSecond, 5 * kSecond / 2, u"Hello & bye"},
                            {3 * kSecond, 4 * kSecond, u"Line one\nLine two"}}};
  std::string error;
  ASSERT_TRUE(WriteCaptionSidecarAs(output, track, kSecond / 2, 6 * kSecond,
                                    CaptionSidecarFormat::kWebVtt, {25, 1}, &error))
      << error;
  ASSERT_TRUE(WriteCaptionSidecarAs(output, track, kSecond / 2, 6 * kSecond,
                                    CaptionSidecarFormat::kSubRip, {25, 1}, &error))
      << error;
  const auto vtt = crl::platform::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, webvtt\n"
       "for c in webvtt.read(sys.argv[1]): print(c.start, c.end, repr(c.text))",
       (folder.path() / "movie.vtt").string()});
  EXPECT_EQ(vtt.exit_code, 0) << vtt.output;
  EXPECT_EQ(vtt.output,
            "00:00:00.520 00:00:02.000 'Hello &amp; bye'\n"
            "00:00:02.520 00:00:03.520 'Line one\\nLine two'\n");
  const auto srt = crl::platform::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, srt\n"
       "for c in srt.parse(open(sys.argv[1], encoding='utf-8').read()):\n"
       "  print(c.start.total_seconds(), c.end.total_seconds(), repr(c.content))",
       (folder.path() / "movie.srt").string()});
  EXPECT_EQ(srt.exit_code, 0) << srt.output;
  EXPECT_EQ(srt.output, "0.52 2.0 'Hello & bye'\n2.52 3.52 'Line one\\nLine two'\n");

  EXPECT_FALSE(WriteCaptionSidecarAs(output, track, 6 * kSecond, 6 * kSecond,
                                     CaptionSidecarFormat::kWebVtt, {25, 1}, &error));
  EXPECT_EQ(error, "The caption export range is invalid.");
  EXPECT_FALSE(WriteCaptionSidecarAs(output, track, 10 * kSecond, 12 * kSecond,
                                     CaptionSidecarFormat::kWebVtt, {25, 1}, &error));
  EXPECT_EQ(error, "No caption cues intersect the exported range.");
  EXPECT_FALSE(WriteCaptionSidecarAs(folder.path() / "missing" / "a.mp4", track, 0, 6 * kSecond,
                                     CaptionSidecarFormat::kWebVtt, {25, 1}, &error));
  EXPECT_EQ(error, "The WebVTT caption sidecar could not be installed.");
}

TEST(CaptionSidecarsTest, DeliveryPlansWalkTheTable) {
  struct Row {
    std::uint8_t format;
    ExportContainer container;
    bool ok;
    std::int32_t kind;
    std::u16string extension;
    std::u16string explanation;
  };
  const std::u16string image =
      u"An image sequence has no single output file to write a sidecar beside. Choose a movie "
      u"format.";
  const Row rows[] = {
      {0, 2, true, 0, u"", u"The transcript is not written to the file."},
      {1, 0, true, 1, u"",
       u"Timed Text carries text and timing. The style, the placement, and Spoken Word are not "
       u"in the file, and some players do not show it."},
      {1, 1, true, 1, u"",
       u"Timed Text carries text and timing. The style, the placement, and Spoken Word are not "
       u"in the file, and some players do not show it."},
      {1, 3, true, 2, u"", u"The embedded track carries text and timing only."},
      {1, 6, false, 0, u"",
       u"RHV does not deliver WebM, so there is no WebM file to embed a WebVTT track in."},
      {1, 2, false, 0, u"",
       u"This container cannot carry a subtitle track. Choose MP4, MOV, or MKV, or write a "
       u"sidecar."},
      {2, 13, false, 0, u".srt", image},
      {2, 0, true, 0, u".srt",
       u"SubRip carries text and timing only. The style, the placement, and Spoken Word are not "
       u"in the file."},
      {3, 13, false, 0, u".vtt", image},
      {3, 6, true, 0, u".vtt",
       u"WebVTT carries text and timing. The style, the placement, and Spoken Word are not in "
       u"the file."},
      {4, 0, false, 0, u"", u"The transcript is not written to the file."},
  };
  for (const Row& r : rows) {
    const SubtitleDeliveryPlan plan = PlanSubtitleDelivery(r.format, r.container);
    EXPECT_EQ(plan.ok, r.ok) << int{r.format} << " in " << r.container;
    EXPECT_EQ(plan.embeddedTrackKind, r.kind) << int{r.format} << " in " << r.container;
    EXPECT_EQ(plan.sidecarExtension, r.extension) << int{r.format} << " in " << r.container;
    EXPECT_EQ(plan.explanation, r.explanation) << int{r.format} << " in " << r.container;
  }
  EXPECT_EQ(AllowedSubtitleFormats(kExportContainerMatroska), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(AllowedSubtitleFormats(kExportContainerWebm), (std::vector<std::uint8_t>{2, 3}));
  EXPECT_TRUE(AllowedSubtitleFormats(kExportContainerImageSequence).empty());
  EXPECT_EQ(CaptionSidecarPath(2, "/v/a.mp4"), "/v/a.srt");
  EXPECT_EQ(CaptionSidecarPath(3, "/v/a"), "/v/a.vtt");
  EXPECT_EQ(CaptionSidecarPath(1, "/v/a.mp4"), "");
  EXPECT_EQ(CaptionSidecarPath(3, ""), "");
  EXPECT_TRUE(IsEmbeddedSubtitleFormat(1) && !IsEmbeddedSubtitleFormat(2));
  EXPECT_TRUE(IsSidecarSubtitleFormat(2) && IsSidecarSubtitleFormat(3) &&
              !IsSidecarSubtitleFormat(1));
  EXPECT_TRUE(IsWebVttSubtitleFormat(3) && !IsWebVttSubtitleFormat(2));
}

}  // namespace
}  // namespace rhv::exporting
