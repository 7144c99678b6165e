#include "export/formats/export_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  const Case cases[] = {{1, "h264-mp4"},  {2, "hevc-mp4"}, {21, "gif"},  {3, "prores-mov"},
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

TEST(ExportFormatsTest, ContainersFromExtensions) {
  struct Case {
    std::u16string_view extension;
    bool found;
    ExportContainer container;
  };
  const Case cases[] = {
      {u".M4V", true, kExportContainerMp4},
      {u"mov", true, kExportContainerMov},
      {u".MpEg", true, kExportContainerMpeg},
      {u"", false, 0},
      {u".qt", true, kExportContainerMov},
      {u"WAVE", true, kExportContainerWav},
      {u".adts", true, kExportContainerAdts},
      {u".ogv", true, kExportContainerOgg},
      {u".gif", true, kExportContainerGif},
      {u".png", true, kExportContainerImageSequence},
      {u".", false, 0},
      {u".mp4.", false, 0},
      {u"\u00c4.mp4", false, 0},
  };
  for (const Case& c : cases) {
    const ContainerLookup lookup = ContainerFromExtension(c.extension);
    EXPECT_EQ(lookup.found, c.found) << std::string(c.extension.begin(), c.extension.end());
    if (c.found) EXPECT_EQ(lookup.container, c.container);
  }
  // Every container's own extension leads back to it, and unknown containers have none.
  for (ExportContainer container = 0; container <= kExportContainerLast; ++container) {
    const ContainerLookup lookup = ContainerFromExtension(ExportFormatExtension(container));
    EXPECT_TRUE(lookup.found && lookup.container == container) << container;
    EXPECT_FALSE(ExportContainerMuxer(container).empty()) << container;
  }
  EXPECT_EQ(ExportFormatExtension(15), u"");
  EXPECT_EQ(ExportFormatExtension(-1), u"");
  EXPECT_EQ(ExportContainerMuxer(kExportContainerMatroska), "matroska");
  EXPECT_EQ(ExportContainerMuxer(kExportContainerImageSequence), "image2");
}

TEST(ExportFormatsTest, FormatsByContainerAndExtension) {
  struct Case {
    ExportContainer container;
    ExportVideoCodec codec;
    const char* expected;
  };
  const Case cases[] = {
      {kExportContainerMp4, kExportVideoHevc, "hevc-mp4"},
      {kExportContainerMp4, 0, "h264-mp4"},
      {kExportContainerMp4, kExportVideoVp9, "h264-mp4"},  // no VP9 format: the container's first
      {kExportContainerWebm, 0, nullptr},
      {kExportContainerWav, 0, "wav"},
  };
  for (const Case& c : cases) {
    const ExportFormat* found = FindExportFormatForContainer(c.container, c.codec);
    if (c.expected) {
      ASSERT_NE(found, nullptr) << c.container;
      EXPECT_EQ(found->id, c.expected);
    } else {
      EXPECT_EQ(found, nullptr) << c.container;
    }
  }
  ASSERT_NE(FindExportFormatByExtension(u"M4V"), nullptr);
  EXPECT_EQ(FindExportFormatByExtension(u"M4V")->id, "h264-mp4");
  EXPECT_EQ(FindExportFormatByExtension(u".mxf")->id, "dnxhr-mxf");
  EXPECT_EQ(FindExportFormatByExtension(u".webm"), nullptr);
  EXPECT_EQ(FindExportFormatByExtension(u".txt"), nullptr);
}

TEST(ExportFormatsTest, EncoderNames) {
  struct Case {
    std::string_view encoder;
    bool found;
    ExportVideoCodec codec;
  };
  const Case cases[] = {
      {"h264_nvenc", true, kExportVideoH264},
      {"libx264", true, kExportVideoH264},
      {"libopenh264", true, kExportVideoH264},
      {"libx264rgb", false, 0},
      {"hevc_mf", true, kExportVideoHevc},
      {"libx265", true, kExportVideoHevc},
      {"prores_ks", true, kExportVideoProRes},
      {"dnxhd", true, kExportVideoDnxhr},
      {"ffv1", true, kExportVideoFfv1},
      {"libaom-av1", true, kExportVideoAv1},
      {"libaom", false, 0},
      {"av1_qsv", true, kExportVideoAv1},
      {"libvpx-vp9", true, kExportVideoVp9},
      {"vp9_vaapi", true, kExportVideoVp9},
      {"libvpx", true, kExportVideoVp8},
      {"libtheora", true, kExportVideoTheora},
      {"mpeg2video", true, kExportVideoMpeg2},
      {"mpeg1video", true, kExportVideoMpeg1},
      {"mpeg4", true, kExportVideoMpeg4},
      {"gif", true, kExportVideoGif},
      {"mjpeg_qsv", true, kExportVideoMotionJpeg},
      {"png", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    const VideoCodecLookup lookup = VideoCodecFromEncoderName(c.encoder);
    EXPECT_EQ(lookup.found, c.found) << c.encoder;
    EXPECT_EQ(lookup.codec, c.codec) << c.encoder;
  }
  // Every named encoder of the codec table is understood as its own codec, where the
  // export can tell it from the name.
  for (ExportVideoCodec codec = kExportVideoProRes; codec <= kExportVideoMotionJpeg; ++codec) {
    EXPECT_EQ(VideoCodecFromEncoderName(ExportVideoEncoderName(codec)).codec, codec) << codec;
  }
  EXPECT_EQ(ExportVideoEncoderName(kExportVideoH264), "");
  EXPECT_EQ(ExportVideoEncoderName(kExportVideoJpeg), "mjpeg");
  EXPECT_EQ(ExportVideoEncoderName(27), "");
  EXPECT_EQ(ExportAudioEncoderName(kExportAudioOpus), "libopus");
  EXPECT_EQ(ExportAudioEncoderName(8), "");

  EXPECT_EQ(HardwareEncoderFamily("hevc_qsv"), u"Intel Quick Sync");
  EXPECT_EQ(HardwareEncoderFamily("h264_nvenc"), u"NVIDIA NVENC");
  EXPECT_EQ(HardwareEncoderFamily("h264_vaapi"), u"VA-API");
  EXPECT_EQ(HardwareEncoderFamily("h264_amf"), u"AMD AMF");
  EXPECT_EQ(HardwareEncoderFamily("hevc_mf"), u"Media Foundation");
  EXPECT_EQ(HardwareEncoderFamily("hevc_videotoolbox"), u"Apple VideoToolbox");
  EXPECT_EQ(HardwareEncoderFamily("libx264"), u"");
}

TEST(ExportFormatsTest, VideoOptionRulesWalkTheTable) {
  struct Row {
    ExportVideoCodec codec;
    bool target, maximum, keys, rateControl, twoPass;
    std::vector<std::int32_t> profiles;
    CodecLevelKind levels;
    bool depth, chroma;
  };
  const std::vector<Row> rows = {
      {1, true, true, true, true, false, {1, 2, 4}, CodecLevelKind::kH264, false, false},
      {2, true, true, true, true, false, {2, 3}, CodecLevelKind::kHevc, true, false},
      {3, false, false, false, false, false, {}, CodecLevelKind::kNone, false, false},
      {4, false, false, false, false, false, {}, CodecLevelKind::kNone, false, false},
      {5, false, false, false, false, false, {}, CodecLevelKind::kNone, false, false},
      {6, true, false, true, false, false, {}, CodecLevelKind::kNone, true, false},
      {7, true, true, true, true, true, {}, CodecLevelKind::kNone, true, true},
      {8, true, true, true, true, true, {}, CodecLevelKind::kNone, false, false},
      {9, true, false, true, true, true, {}, CodecLevelKind::kNone, false, false},
      {10, true, true, true, true, true, {}, CodecLevelKind::kNone, false, false},
      {11, true, true, true, true, true, {}, CodecLevelKind::kNone, false, false},
      {12, true, true, true, true, true, {}, CodecLevelKind::kNone, false, false},
      {13, true, false, false, false, false, {}, CodecLevelKind::kNone, false, true},
  };
  std::vector<Row> all = rows;
  for (ExportVideoCodec codec : {0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
    all.push_back(
        {codec, false, false, false, false, false, {}, CodecLevelKind::kNone, false, false});
  }
  for (const Row& r : all) {
    const VideoCodecOptions o = VideoCodecOptionsOf(r.codec);
    EXPECT_EQ(o.targetBitRate, r.target) << r.codec;
    EXPECT_EQ(o.maximumBitRate, r.maximum) << r.codec;
    EXPECT_EQ(o.keyFrameControl, r.keys) << r.codec;
    EXPECT_EQ(o.rateControlChoice, r.rateControl) << r.codec;
    EXPECT_EQ(o.vbrTwoPass, r.twoPass) << r.codec;
    EXPECT_EQ(o.profiles, r.profiles) << r.codec;
    EXPECT_EQ(o.levels, r.levels) << r.codec;
    EXPECT_EQ(o.explicitBitDepth, r.depth) << r.codec;
    EXPECT_EQ(o.explicitChroma, r.chroma) << r.codec;
    EXPECT_TRUE(VideoProfileAllowed(r.codec, 0)) << r.codec;
    for (std::int32_t profile = 1; profile <= 5; ++profile) {
      const bool listed =
          std::find(r.profiles.begin(), r.profiles.end(), profile) != r.profiles.end();
      EXPECT_EQ(VideoProfileAllowed(r.codec, profile), listed) << r.codec << " " << profile;
    }
  }
}

}  // namespace
}  // namespace rhv::exporting
