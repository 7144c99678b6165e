#include "export/encoders/export_encoder_config.h"

#include <gtest/gtest.h>

#include <functional>

namespace rhv::media {
namespace {

using namespace exporting;

ExportEncoderConfig ValidH264() {
  ExportEncoderConfig c;
  c.outputPath = u"/tmp/out.mp4";
  c.width = 1280;
  c.height = 720;
  c.frameRateNumerator = 30;
  return c;
}

struct ConfigCase {
  const char* name;
  std::function<void(ExportEncoderConfig&)> change;
  bool valid;
  bool device = true;
};

// Every rule of the configuration check, each with the case that just passes where one matters.
TEST(ExportEncoderConfigTest, WalksEveryRule) {
  const std::u16string cue = u"Hello";
  const ConfigCase cases[] = {
      {"base", [](ExportEncoderConfig&) {}, true},
      {"empty path", [](ExportEncoderConfig& c) { c.outputPath.clear(); }, false},
      {"relative path", [](ExportEncoderConfig& c) { c.outputPath = u"out.mp4"; }, false},
      {"pipe protocol", [](ExportEncoderConfig& c) { c.outputPath = u"pipe:1"; }, false},
      {"tcp protocol", [](ExportEncoderConfig& c) { c.outputPath = u"tcp://host:1/x.mp4"; },
       false},
      {"file protocol", [](ExportEncoderConfig& c) { c.outputPath = u"file:/tmp/x.mp4"; }, false},
      {"nothing to write",
       [](ExportEncoderConfig& c) {
         c.videoCodec = 0;
         c.audioEnabled = false;
       },
       false},
      {"audio codec none without video",
       [](ExportEncoderConfig& c) {
         c.videoCodec = 0;
         c.audioCodec = 0;
       },
       false},
      {"audio only, no device",
       [](ExportEncoderConfig& c) {
         c.videoCodec = 0;
         c.container = kExportContainerAdts;
       },
       true, false},
      {"video without device", [](ExportEncoderConfig&) {}, false, false},
      {"cues without mode", [&](ExportEncoderConfig& c) { c.captionCues = {{0, 10, cue}}; },
       false},
      {"timed text in mp4",
       [&](ExportEncoderConfig& c) {
         c.captionMode = 1;
         c.captionCues = {{0, 10, cue}, {0, 5, cue}};
       },
       true},
      {"mode without cues", [](ExportEncoderConfig& c) { c.captionMode = 1; }, false},
      {"timed text in matroska",
       [&](ExportEncoderConfig& c) {
         c.container = kExportContainerMatroska;
         c.captionMode = 1;
         c.captionCues = {{0, 10, cue}};
       },
       false},
      {"subrip in matroska",
       [&](ExportEncoderConfig& c) {
         c.container = kExportContainerMatroska;
         c.captionMode = 2;
         c.captionCues = {{0, 10, cue}};
       },
       true},
      {"subrip in webm",
       [&](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoVp9;
         c.container = kExportContainerWebm;
         c.captionMode = 2;
         c.captionCues = {{0, 10, cue}};
       },
       false},
      {"captions without video",
       [&](ExportEncoderConfig& c) {
         c.videoCodec = 0;
         c.captionMode = 1;
         c.captionCues = {{0, 10, cue}};
       },
       false},
      {"cue ends at start",
       [&](ExportEncoderConfig& c) {
         c.captionMode = 1;
         c.captionCues = {{10, 10, cue}};
       },
       false},
      {"cue before zero",
       [&](ExportEncoderConfig& c) {
         c.captionMode = 1;
         c.captionCues = {{-1, 10, cue}};
       },
       false},
      {"cue empty text",
       [](ExportEncoderConfig& c) {
         c.captionMode = 1;
         c.captionCues = {{0, 10, u""}};
       },
       false},
      {"cues out of order",
       [&](ExportEncoderConfig& c) {
         c.captionMode = 1;
         c.captionCues = {{5, 10, cue}, {4, 10, cue}};
       },
       false},
      {"title in mxf",
       [](ExportEncoderConfig& c) {
         c.container = kExportContainerMxf;
         c.title = u"T";
       },
       false},
      {"title in gif",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoGif;
         c.container = kExportContainerGif;
         c.audioEnabled = false;
         c.title = u"T";
       },
       false},
      {"xmp in mov", [](ExportEncoderConfig& c) { c.container = kExportContainerMov;
                                                  c.xmpPacket = "x"; },
       true},
      {"xmp in matroska",
       [](ExportEncoderConfig& c) {
         c.container = kExportContainerMatroska;
         c.xmpPacket = "x";
       },
       false},
      {"xmp of 16 MiB", [](ExportEncoderConfig& c) { c.xmpPacket.assign(16777216, 'x'); }, true},
      {"xmp above 16 MiB", [](ExportEncoderConfig& c) { c.xmpPacket.assign(16777217, 'x'); },
       false},
      {"png sequence",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoPng;
         c.container = kExportContainerImageSequence;
         c.audioEnabled = false;
         c.numberedSequence = true;
       },
       true},
      {"h264 sequence",
       [](ExportEncoderConfig& c) {
         c.container = kExportContainerImageSequence;
         c.audioEnabled = false;
       },
       false},
      {"sequence with audio",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoPng;
         c.container = kExportContainerImageSequence;
       },
       false},
      {"numbered outside sequence", [](ExportEncoderConfig& c) { c.numberedSequence = true; },
       false},
      {"gif loop -1, palette 2",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoGif;
         c.container = kExportContainerGif;
         c.audioCodec = 0;
         c.gifLoopCount = -1;
         c.gifPaletteSize = 2;
       },
       true},
      {"gif loop -2",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoGif;
         c.container = kExportContainerGif;
         c.audioCodec = 0;
         c.gifLoopCount = -2;
       },
       false},
      {"gif palette 257",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoGif;
         c.container = kExportContainerGif;
         c.audioCodec = 0;
         c.gifPaletteSize = 257;
       },
       false},
      {"gif of png",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoPng;
         c.container = kExportContainerGif;
         c.audioCodec = 0;
       },
       false},
      {"zero width", [](ExportEncoderConfig& c) { c.width = 0; }, false},
      {"zero rate denominator", [](ExportEncoderConfig& c) { c.frameRateDenominator = 0; }, false},
      {"cbr h264", [](ExportEncoderConfig& c) { c.rateControl = 2; }, true},
      {"cbr with maximum",
       [](ExportEncoderConfig& c) {
         c.rateControl = 2;
         c.maximumBitRate = 30000000;
       },
       false},
      {"cbr prores",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoProRes;
         c.container = kExportContainerMov;
         c.rateControl = 2;
       },
       false},
      {"h264 high", [](ExportEncoderConfig& c) { c.profile = 4; }, true},
      {"h264 main10", [](ExportEncoderConfig& c) { c.profile = 3; }, false},
      {"hevc baseline",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.profile = 1;
       },
       false},
      {"vp9 profile", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoVp9;
                                                   c.container = kExportContainerWebm;
                                                   c.profile = 2; },
       false},
      {"h264 level 62", [](ExportEncoderConfig& c) { c.level = 62; }, true},
      {"h264 level 9", [](ExportEncoderConfig& c) { c.level = 9; }, false},
      {"h264 level too small for 720p30", [](ExportEncoderConfig& c) { c.level = 30; }, false},
      {"hevc level 31",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.level = 31;
       },
       false},
      {"hevc level 120",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.level = 120;
         c.bitRate = 5000000;
       },
       true},
      {"level checked against maximum rate",
       [](ExportEncoderConfig& c) {
         c.level = 31;
         c.bitRate = 10000000;
         c.maximumBitRate = 300000000;
       },
       false},
      {"vp9 level", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoVp9;
                                                 c.container = kExportContainerWebm;
                                                 c.level = 30; },
       false},
      {"hevc depth 10",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.bitDepth = 10;
       },
       true},
      {"h264 depth 10", [](ExportEncoderConfig& c) { c.bitDepth = 10; }, false},
      {"hevc depth 12",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.bitDepth = 12;
       },
       false},
      {"mjpeg chroma", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoMotionJpeg;
                                                    c.container = kExportContainerMov;
                                                    c.chroma = 3; },
       true},
      {"h264 chroma", [](ExportEncoderConfig& c) { c.chroma = 1; }, false},
      {"hardware required, not allowed",
       [](ExportEncoderConfig& c) {
         c.requireHardwareEncoder = true;
         c.allowHardwareEncoder = false;
       },
       false},
      {"two-pass h264", [](ExportEncoderConfig& c) { c.pass = 1; }, false},
      {"vp9 pass 1", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoVp9;
                                                  c.container = kExportContainerWebm;
                                                  c.pass = 1; },
       true},
      {"vp9 pass 2 without statistics",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoVp9;
         c.container = kExportContainerWebm;
         c.pass = 2;
       },
       false},
      {"vp9 pass 3",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoVp9;
         c.container = kExportContainerWebm;
         c.pass = 3;
         c.firstPassStatistics = "s";
       },
       false},
      {"hevc 10-bit without hardware",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.outputColor.depth = 10;
         c.allowHardwareEncoder = false;
       },
       false},
      {"hevc main at depth 10",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.profile = 2;
         c.bitDepth = 10;
       },
       false},
      {"hevc main10 resolves 10",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.profile = 3;
       },
       true},
      {"hevc main10 at depth 8",
       [](ExportEncoderConfig& c) {
         c.videoCodec = kExportVideoHevc;
         c.profile = 3;
         c.bitDepth = 8;
       },
       false},
      {"maximum equal to rate", [](ExportEncoderConfig& c) { c.maximumBitRate = c.bitRate; },
       true},
      {"maximum below rate", [](ExportEncoderConfig& c) { c.maximumBitRate = c.bitRate - 1; },
       false},
      {"maximum on av1", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoAv1;
                                                      c.maximumBitRate = 30000000; },
       false},
      {"key frames on av1", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoAv1;
                                                         c.keyFrameDistance = 30; },
       true},
      {"key frames on prores", [](ExportEncoderConfig& c) { c.videoCodec = kExportVideoProRes;
                                                            c.container = kExportContainerMov;
                                                            c.keyFrameDistance = 30; },
       false},
  };
  for (const ConfigCase& test : cases) {
    ExportEncoderConfig config = ValidH264();
    test.change(config);
    EXPECT_EQ(ExportEncoderConfigValid(config, test.device), test.valid) << test.name;
  }
}

TEST(ExportEncoderConfigTest, ResolvesBitDepth) {
  struct DepthCase {
    ExportVideoCodec codec;
    std::int32_t bitDepth;
    std::uint32_t profile;
    std::uint8_t colorDepth;
    std::int32_t resolved;
  };
  const DepthCase cases[] = {
      {kExportVideoH264, 0, 0, 10, 8},  {kExportVideoHevc, 0, 0, 10, 10},
      {kExportVideoHevc, 0, 3, 8, 10},  {kExportVideoHevc, 8, 3, 10, 8},
      {kExportVideoAv1, 0, 0, 10, 10},  {kExportVideoVp9, 0, 0, 8, 8},
      {kExportVideoProRes, 0, 0, 8, 10}, {kExportVideoCineForm, 0, 0, 8, 10},
      {kExportVideoJpeg2000, 0, 0, 8, 10}, {kExportVideoDpx, 0, 0, 8, 10},
      {kExportVideoExr, 0, 0, 8, 10},   {kExportVideoPng, 0, 0, 10, 8},
  };
  for (const DepthCase& test : cases) {
    ExportEncoderConfig c;
    c.videoCodec = test.codec;
    c.bitDepth = test.bitDepth;
    c.profile = test.profile;
    c.outputColor.depth = test.colorDepth;
    EXPECT_EQ(ResolveExportBitDepth(c), test.resolved) << test.codec;
  }
}

TEST(ExportEncoderConfigTest, NamesMuxersAndBitRateCodecs) {
  const char* const muxers[] = {"mp4", "mov",  "mxf", "matroska", "wav",    "adts",
                                "webm", "ogg", "avi", "mpeg",     "mp3",    "flac",
                                "opus", "image2", "gif"};
  for (int i = 0; i <= kExportContainerLast; ++i) EXPECT_EQ(ExportMuxerName(i), muxers[i]) << i;
  EXPECT_TRUE(ExportMuxerName(15).empty());
  EXPECT_TRUE(ExportMuxerName(-1).empty());
  for (int codec = 0; codec <= 27; ++codec) {
    const bool uses = codec == 1 || codec == 2 || (codec >= 6 && codec <= 13);
    EXPECT_EQ(CodecUsesBitRate(codec), uses) << codec;
  }
}

}  // namespace
}  // namespace rhv::media
