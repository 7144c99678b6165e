#include "export/formats/export_rules.h"

#include <gtest/gtest.h>

namespace rhv::exporting {
namespace {

TEST(ExportRulesTest, ChannelCountsByCodecAndContainer) {
  struct Case {
    ExportAudioCodec codec;
    ExportContainer container;
    std::int32_t maximum;  // every count 1..maximum is allowed, none above
  };
  const Case cases[] = {
      {kExportAudioAac, kExportContainerMp4, 6},
      {kExportAudioAac, kExportContainerAdts, 6},
      {kExportAudioAac, kExportContainerMatroska, 8},
      {kExportAudioPcm16, kExportContainerWav, 8},
      {kExportAudioOpus, kExportContainerOgg, 8},
      {kExportAudioVorbis, kExportContainerOgg, 8},
      {kExportAudioFlac, kExportContainerFlac, 8},
      {kExportAudioMp3, kExportContainerMp3, 2},
      {kExportAudioMp2, kExportContainerMpeg, 2},
      {kExportAudioNone, kExportContainerMp4, 0},
      {8, kExportContainerMp4, 0},
  };
  for (const Case& c : cases) {
    for (std::int32_t n = -1; n <= 9; ++n) {
      EXPECT_EQ(AudioChannelsAllowed(c.codec, c.container, n), n >= 1 && n <= c.maximum)
          << c.codec << " in " << c.container << " with " << n;
    }
  }
}

TEST(ExportRulesTest, SampleRatesByCodec) {
  const std::int32_t rates[] = {7350,  8000,  11025, 12000, 16000, 22050,  24000,  32000,
                                44100, 48000, 64000, 88200, 96000, 176400, 192000, 384000};
  struct Case {
    ExportAudioCodec codec;
    std::vector<std::int32_t> allowed;
  };
  const std::vector<std::int32_t> wide = {8000,  11025, 12000, 16000, 22050, 24000,  32000,
                                          44100, 48000, 64000, 88200, 96000, 176400, 192000};
  const Case cases[] = {
      // FFmpeg's AAC encoder refuses 176400 and 192000 at open.
      {kExportAudioAac,
       {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000}},
      {kExportAudioPcm16, wide},
      {kExportAudioVorbis, wide},
      {kExportAudioFlac, wide},
      {kExportAudioOpus, {8000, 12000, 16000, 24000, 48000}},
      {kExportAudioMp3, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
      {kExportAudioMp2, {32000, 44100, 48000}},
      {kExportAudioNone, {}},
      {8, {}},
  };
  for (const Case& c : cases) {
    for (std::int32_t rate : rates) {
      const bool expected = std::find(c.allowed.begin(), c.allowed.end(), rate) != c.allowed.end();
      EXPECT_EQ(AudioSampleRateAllowed(c.codec, rate), expected) << c.codec << " at " << rate;
    }
  }
}

TEST(ExportRulesTest, ChosenRatesAndChannels) {
  struct Rate {
    ExportAudioCodec codec;
    std::int32_t requested, source, expected;
  };
  const Rate rates[] = {
      {kExportAudioOpus, 0, 44100, 48000}, {kExportAudioMp2, 0, 22050, 32000},
      {kExportAudioMp3, 0, 96000, 48000},  {kExportAudioAac, 0, 192000, 96000},
      {kExportAudioAac, 0, 0, 48000},      {kExportAudioPcm16, 0, 44100, 44100},
      {kExportAudioOpus, 44100, 0, 44100},  // requested rates pass unchecked
      {kExportAudioNone, 0, 44100, 48000}, {kExportAudioOpus, 0, 10000, 12000},  // a tie again
      {kExportAudioOpus, 0, 20000, 24000},  // 16000 and 24000 tie: the higher
      {kExportAudioMp2, 0, 8000, 32000},
  };
  for (const Rate& r : rates) {
    EXPECT_EQ(NearestAudioSampleRate(r.codec, r.requested, r.source), r.expected)
        << r.codec << " from " << r.source;
  }
  struct Channels {
    ExportAudioCodec codec;
    ExportContainer container;
    std::int32_t requested, source, expected;
  };
  const Channels channels[] = {
      {kExportAudioAac, kExportContainerMp4, 0, 8, 6},
      {kExportAudioMp3, kExportContainerMp3, 0, 8, 2},
      {kExportAudioAac, kExportContainerMatroska, 0, 12, 8},
      {kExportAudioPcm16, kExportContainerWav, 0, 0, 2},
      {kExportAudioPcm16, kExportContainerWav, 0, 1, 1},
      {kExportAudioMp3, kExportContainerMp3, 5, 8, 5},
      {kExportAudioNone, kExportContainerMp4, 0, 6, 2},
  };
  for (const Channels& c : channels) {
    EXPECT_EQ(ChooseAudioChannelCount(c.codec, c.container, c.requested, c.source), c.expected)
        << c.codec << " from " << c.source;
  }
}

TEST(ExportRulesTest, MxfRatesAreThoseFfmpegWrites) {
  EXPECT_TRUE(MxfSampleRateAllowed(48000));
  EXPECT_FALSE(MxfSampleRateAllowed(44100));
  EXPECT_FALSE(MxfSampleRateAllowed(96000));
  const crl::Rational written[] = {{24000, 1001}, {24, 1},       {25, 1}, {30000, 1001}, {30, 1},
                                   {50, 1},       {60000, 1001}, {60, 1}, {120, 1},      {50, 2}};
  for (const crl::Rational& rate : written)
    EXPECT_TRUE(MxfFrameRateAllowed(rate)) << rate.num;
  const crl::Rational refused[] = {{15, 1}, {12, 1}, {29, 1}, {0, 1}, {25, 0}, {-25, -1}, {240, 1}};
  for (const crl::Rational& rate : refused)
    EXPECT_FALSE(MxfFrameRateAllowed(rate)) << rate.num;
}

TEST(ExportRulesTest, SmallAnswers) {
  for (ExportContainer c = -1; c <= 15; ++c) {
    EXPECT_EQ(CanEmbedCaptions(c), c == 0 || c == 1 || c == 3) << c;
    EXPECT_EQ(CanEmbedXmp(c), c == 0 || c == 1) << c;
  }
  for (ExportVideoCodec v = -1; v <= 27; ++v) {
    EXPECT_EQ(IsStillImageCodec(v), v >= 19 && v <= 26) << v;
  }
  for (std::int32_t n = 0; n <= 8; ++n) {
    EXPECT_EQ(IsLoudnessChannelCount(n), n == 1 || n == 2 || n == 6) << n;
  }
  EXPECT_TRUE(IsValidMetadataText(std::u16string(4096, u'a')));
  EXPECT_FALSE(IsValidMetadataText(std::u16string(4097, u'a')));
  EXPECT_TRUE(IsValidMetadataText(u"a\tb\r\nc"));
  EXPECT_FALSE(IsValidMetadataText(std::u16string(u"a\0b", 3)));
  EXPECT_FALSE(IsValidMetadataText(u"a\x1f"));
  EXPECT_TRUE(IsValidMetadataText(u""));
  EXPECT_EQ(JoinValidationMessages({u"One.", u"Two."}), u"One. Two.");
  EXPECT_EQ(JoinValidationMessages({}), u"");
}

TEST(ExportRulesTest, EffectiveBitDepth) {
  struct Case {
    ExportVideoCodec codec;
    std::int32_t profile, requested, working, expected;
  };
  const Case cases[] = {
      {kExportVideoH264, 0, 10, 8, 10},
      {kExportVideoH264, 0, 0, 16, 8},
      {kExportVideoHevc, 3, 0, 8, 10},
      {kExportVideoHevc, 0, 0, 10, 10},
      {kExportVideoHevc, 0, 0, 8, 8},
      {kExportVideoAv1, 0, 0, 16, 10},
      {kExportVideoVp9, 0, 0, 10, 10},
      {kExportVideoProRes, 0, 0, 8, 10},
      {17, 0, 0, 8, 10},
      {kExportVideoJpeg2000, 0, 0, 8, 10},
      {kExportVideoDpx, 0, 0, 8, 10},
      {kExportVideoExr, 0, 0, 8, 10},
      {kExportVideoProRes, 0, 8, 8, 8},
      {kExportVideoPng, 0, 12, 16, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EffectiveVideoBitDepth(c.codec, c.profile, c.requested, c.working), c.expected)
        << c.codec;
  }
}

TEST(ExportRulesTest, GifSizeEstimate) {
  const std::int64_t fiveSeconds = 5 * crl::kTicksPerSecond;
  EXPECT_EQ(EstimateGifBytes(480, 270, {12, 1}, fiveSeconds, 256), 5987520u);
  // Unknown rate and duration: 12 frames of one second; the palette is clamped to 256.
  EXPECT_EQ(EstimateGifBytes(100, 100, {0, 1}, 0, 1000),
            EstimateGifBytes(100, 100, {12, 1}, crl::kTicksPerSecond, 256));
  // At least one frame of at least one pixel: 100 x 100 x (2 / 256 x 0.55 + 0.22).
  EXPECT_EQ(EstimateGifBytes(100, 100, {12, 1}, 1, 2), 2242u);
  EXPECT_EQ(EstimateGifBytes(0, -5, {12, 1}, 1, 256), 0u);
  EXPECT_EQ(EstimateGifBytes(100, 100, {-12, 1}, fiveSeconds, 256), 7700u);  // one frame
  EXPECT_EQ(EstimateGifBytes(1 << 30, 1 << 30, {1000000, 1}, INT64_MAX, 256), UINT64_MAX);
}

}  // namespace
}  // namespace rhv::exporting
