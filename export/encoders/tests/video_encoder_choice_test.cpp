#include "export/encoders/video_encoder_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "media/testing/x265_leak_suppressions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}


namespace rhv::media {
namespace {

using exporting::ExportContainer;
using exporting::ExportVideoCodec;
using exporting::kExportContainerGif;
using exporting::kExportContainerImageSequence;
using exporting::kExportContainerMov;
using exporting::kExportVideoLast;

std::map<std::string, std::string> OptionsOf(const EncoderCandidate& candidate,
                                             ExportVideoCodec codec, ExportContainer container,
                                             int speed, int rateControl, int profile, int level,
                                             bool forced) {
  AVDictionary* dict = nullptr;
  ApplyEncoderOptions(candidate, codec, container, speed, rateControl, profile, level, forced,
                      &dict);
  std::map<std::string, std::string> out;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    out[entry->key] = entry->value;
  }
  av_dict_free(&dict);
  return out;
}

TEST(VideoEncoderChoiceTest, CandidatesWalkTheTable) {
  struct Row {
    ExportVideoCodec codec;
    int depth, chroma;
    const char* name;
    AVPixelFormat format;
  };
  const Row rows[] = {
      {1, 8, 0, "libx264", AV_PIX_FMT_YUV420P},
      {2, 8, 0, "libx265", AV_PIX_FMT_YUV420P},
      {2, 10, 0, "libx265", AV_PIX_FMT_YUV420P10LE},
      {3, 10, 0, "prores_ks", AV_PIX_FMT_YUV422P10LE},
      {4, 8, 0, "dnxhd", AV_PIX_FMT_YUV422P},
      {5, 8, 0, "ffv1", AV_PIX_FMT_BGRA},
      {6, 8, 0, "libsvtav1", AV_PIX_FMT_YUV420P},
      {6, 10, 0, "libsvtav1", AV_PIX_FMT_YUV420P10LE},
      {7, 8, 3, "libvpx-vp9", AV_PIX_FMT_YUV444P},
      {7, 10, 3, "libvpx-vp9", AV_PIX_FMT_YUV444P10LE},
      {7, 8, 2, "libvpx-vp9", AV_PIX_FMT_YUV422P},
      {7, 10, 2, "libvpx-vp9", AV_PIX_FMT_YUV422P10LE},
      {7, 8, 0, "libvpx-vp9", AV_PIX_FMT_YUV420P},
      {7, 10, 1, "libvpx-vp9", AV_PIX_FMT_YUV420P10LE},
      {8, 8, 0, "libvpx", AV_PIX_FMT_YUV420P},
      {9, 8, 0, "libtheora", AV_PIX_FMT_YUV420P},
      {10, 8, 0, "mpeg2video", AV_PIX_FMT_YUV420P},
      {11, 8, 0, "mpeg1video", AV_PIX_FMT_YUV420P},
      {12, 8, 0, "mpeg4", AV_PIX_FMT_YUV420P},
      {13, 8, 3, "mjpeg", AV_PIX_FMT_YUVJ444P},
      {13, 8, 1, "mjpeg", AV_PIX_FMT_YUVJ420P},
      {13, 8, 2, "mjpeg", AV_PIX_FMT_YUVJ422P},
      {13, 8, 0, "mjpeg", AV_PIX_FMT_YUVJ422P},
      {14, 8, 0, "huffyuv", AV_PIX_FMT_BGRA},
      {15, 8, 0, "utvideo", AV_PIX_FMT_YUV422P},
      {16, 8, 0, "qtrle", AV_PIX_FMT_ARGB},
      {17, 10, 0, "cfhd", AV_PIX_FMT_YUV422P10LE},
      {18, 10, 0, "libopenjpeg", AV_PIX_FMT_YUV422P10LE},
      {19, 8, 0, "bmp", AV_PIX_FMT_BGRA},
      {20, 10, 0, "dpx", AV_PIX_FMT_GBRP10LE},
      {21, 8, 0, "gif", AV_PIX_FMT_PAL8},
      {22, 8, 0, "mjpeg", AV_PIX_FMT_YUVJ444P},
      {23, 8, 0, "exr", AV_PIX_FMT_GBRPF32LE},
      {24, 8, 0, "png", AV_PIX_FMT_RGBA},
      {25, 8, 0, "targa", AV_PIX_FMT_BGRA},
      {26, 8, 0, "tiff", AV_PIX_FMT_RGBA},
  };
  for (const Row& r : rows) {
    const auto list = BuildVideoEncoderCandidates(r.codec, r.depth, r.chroma, u"NVIDIA GeForce");
    ASSERT_EQ(list.size(), 1u) << r.codec;
    EXPECT_EQ(list[0].name, r.name) << r.codec;
    EXPECT_EQ(list[0].pixelFormat, r.format) << r.codec << " " << r.depth << " " << r.chroma;
    EXPECT_FALSE(list[0].hardware);
    EXPECT_FALSE(list[0].gpuSurface);
    const auto listed = ListVideoEncoderCandidates(r.codec, r.depth, r.chroma, u"");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, r.name);
  }
  EXPECT_TRUE(BuildVideoEncoderCandidates(0, 8, 0, u"").empty());
  EXPECT_TRUE(BuildVideoEncoderCandidates(27, 8, 0, u"").empty());
}

// Every candidate is in this build of FFmpeg and opens with its pixel format and its options:
// an export never learns at the last moment that its encoder was a name only.
TEST(VideoEncoderChoiceTest, EveryCandidateOpensInThisFfmpeg) {
  for (ExportVideoCodec codec = 1; codec <= kExportVideoLast; ++codec) {
    for (const EncoderCandidate& candidate : BuildVideoEncoderCandidates(codec, 8, 0, u"")) {
      const AVCodec* encoder = avcodec_find_encoder_by_name(std::string(candidate.name).c_str());
      ASSERT_NE(encoder, nullptr) << candidate.name;
      AVCodecContext* context = avcodec_alloc_context3(encoder);
      ASSERT_NE(context, nullptr);
      // DNxHR and friends want sizes in whole macroblocks; 256 x 144 suits every codec here.
      context->width = 256;
      context->height = 144;
      context->pix_fmt = candidate.pixelFormat;
      context->time_base = {1, 25};
      context->framerate = {25, 1};
      context->bit_rate = 2000000;
      AVDictionary* options = nullptr;
      ApplyEncoderOptions(candidate, codec, kExportContainerMov, 0, 0, 0, 0, false, &options);
      const int opened = avcodec_open2(context, encoder, &options);
      EXPECT_GE(opened, 0) << candidate.name << " " << av_get_pix_fmt_name(candidate.pixelFormat);
      av_dict_free(&options);
      // One frame, then the end of the stream: SVT-AV1 waits for ever in its close, or in its
      // last packet, when it has not seen both.
      if (opened >= 0) {
        AVFrame* frame = av_frame_alloc();
        frame->format = candidate.pixelFormat;
        frame->width = context->width;
        frame->height = context->height;
        frame->pts = 0;
        ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane) {
          std::memset(frame->buf[plane]->data, 0, frame->buf[plane]->size);
        }
        EXPECT_GE(avcodec_send_frame(context, frame), 0) << candidate.name;
        av_frame_free(&frame);
        ASSERT_GE(avcodec_send_frame(context, nullptr), 0) << candidate.name;
        AVPacket* packet = av_packet_alloc();
        while (avcodec_receive_packet(context, packet) >= 0)
          av_packet_unref(packet);
        av_packet_free(&packet);
      }
      avcodec_free_context(&context);
    }
  }
}

TEST(VideoEncoderChoiceTest, PrivateOptionsByFamily) {
  const EncoderCandidate x264{"libx264", AV_PIX_FMT_YUV420P, false, false};
  const EncoderCandidate x265{"libx265", AV_PIX_FMT_YUV420P10LE, false, false};
  const EncoderCandidate prores{"prores_ks", AV_PIX_FMT_YUV422P10LE, false, false};
  const EncoderCandidate gif{"gif", AV_PIX_FMT_PAL8, false, false};
  const EncoderCandidate nvenc{"h264_nvenc", AV_PIX_FMT_NV12, true, true};
  const EncoderCandidate mf{"hevc_mf", AV_PIX_FMT_NV12, false, false};
  using Options = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Options actual;
    Options expected;
  };
  const Case cases[] = {
      {"x264 balanced High 4.1 with cuts",
       OptionsOf(x264, 1, 0, 1, 0, 4, 41, true),
       {{"preset", "medium"}, {"forced-idr", "1"}, {"profile", "high"}, {"level", "41"}}},
      {"x264 fastest baseline",
       OptionsOf(x264, 1, 0, 0, 2, 1, 0, false),
       {{"preset", "veryfast"}, {"profile", "baseline"}}},
      {"x265 Main 10 level 5.1",
       OptionsOf(x265, 2, 0, 2, 0, 3, 153, false),
       {{"preset", "slow"}, {"profile", "main10"}, {"x265-params", "level-idc=5.1"}}},
      {"ProRes whatever the speed",
       OptionsOf(prores, 3, 1, 0, 0, 0, 0, false),
       {{"profile", "hq"}}},
      {"GIF file",
       OptionsOf(gif, 21, kExportContainerGif, 0, 0, 0, 0, false),
       {{"global_palette", "0"}}},
      {"GIF in an image sequence",
       OptionsOf(gif, 21, kExportContainerImageSequence, 0, 0, 0, 0, false),
       {{"global_palette", "0"}, {"gifimage", "1"}}},
      {"NVENC CBR fastest with cuts",
       OptionsOf(nvenc, 1, 0, 0, 2, 0, 0, true),
       {{"rc", "cbr"},
        {"cbr", "1"},
        {"cbr_padding", "1"},
        {"preset", "p1"},
        {"tune", "ll"},
        {"rc-lookahead", "0"},
        {"zerolatency", "1"},
        {"spatial-aq", "0"},
        {"temporal-aq", "0"},
        {"forced-idr", "1"}}},
      {"MF software",
       OptionsOf(mf, 2, 0, 2, 0, 2, 0, false),
       {{"hw_encoding", "0"}, {"rate_control", "pc_vbr"}, {"quality", "100"}, {"profile", "main"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.actual, c.expected) << c.name;
  const EncoderCandidate png{"png", AV_PIX_FMT_RGBA, false, false};
  EXPECT_EQ(OptionsOf(png, 24, 13, 2, 0, 0, 0, false), (Options{{"pred", "mixed"}}));
  const EncoderCandidate tiff{"tiff", AV_PIX_FMT_RGBA, false, false};
  EXPECT_EQ(OptionsOf(tiff, 26, 13, 0, 0, 0, 0, false), (Options{{"compression_algo", "raw"}}));
  const EncoderCandidate exr{"exr", AV_PIX_FMT_GBRPF32LE, false, false};
  EXPECT_EQ(OptionsOf(exr, 23, 13, 1, 0, 0, 0, false), (Options{{"compression", "zip1"}}));
  const EncoderCandidate vp9{"libvpx-vp9", AV_PIX_FMT_YUV420P, false, false};
  EXPECT_EQ(OptionsOf(vp9, 7, 6, 0, 0, 0, 0, false),
            (Options{{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}}));
}

TEST(VideoEncoderChoiceTest, ColourOptionsOnlyForVendorEncoders) {
  using Options = std::map<std::string, std::string>;
  const ColorDescription hdr{4, 2, 5, 3, 10};
  const ColorDescription sdr{3, 1, 2, 2, 8};
  struct Case {
    EncoderCandidate candidate;
    ColorDescription color;
    Options expected;
  };
  const Case cases[] = {
      {{"hevc_nvenc", AV_PIX_FMT_P010LE, true, true},
       hdr,
       {{"colour_matrix", "bt2020nc"},
        {"colour_primaries", "bt2020"},
        {"transfer_characteristics", "smpte2084"},
        {"video_full_range_flag", "1"}}},
      {{"h264_amf", AV_PIX_FMT_NV12, true, true},
       sdr,
       {{"colour_matrix", "bt709"},
        {"colour_primaries", "bt709"},
        {"transfer_characteristics", "bt709"}}},
      {{"libx264", AV_PIX_FMT_YUV420P, false, false}, hdr, {}},
      {{"h264_qsv", AV_PIX_FMT_NV12, false, true}, hdr, {}},
  };
  for (const Case& test : cases) {
    AVDictionary* dict = nullptr;
    ApplyColorOptions(test.candidate, test.color, &dict);
    Options actual;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
      actual[entry->key] = entry->value;
    }
    av_dict_free(&dict);
    EXPECT_EQ(actual, test.expected) << test.candidate.name;
  }
}

TEST(VideoEncoderChoiceTest, ColourResolutionAndCodePoints) {
  struct Case {
    ExportVideoCodec codec;
    ColorDescription configured;
    AVPixelFormat format;
    ColorDescription expected;
  };
  const Case cases[] = {
      {1, {0, 0, 0, 0, 0}, AV_PIX_FMT_YUV420P, {3, 1, 2, 2, 8}},
      {2, {4, 1, 5, 3, 0}, AV_PIX_FMT_YUV420P10LE, {4, 1, 5, 3, 10}},
      {5, {3, 1, 2, 2, 0}, AV_PIX_FMT_BGRA, {1, 2, 2, 2, 8}},
      {13, {3, 1, 2, 2, 0}, AV_PIX_FMT_YUVJ422P, {2, 2, 2, 2, 8}},
      {22, {4, 1, 6, 3, 0}, AV_PIX_FMT_YUVJ444P, {2, 2, 6, 3, 8}},
      {1, {1, 2, 2, 2, 0}, AV_PIX_FMT_YUV420P, {3, 2, 2, 2, 8}},
      {20, {3, 1, 2, 2, 0}, AV_PIX_FMT_GBRP10LE, {1, 2, 2, 2, 10}},
      {23, {3, 1, 4, 2, 0}, AV_PIX_FMT_GBRPF32LE, {1, 2, 4, 2, 32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveColorDescription(c.codec, c.configured, c.format), c.expected)
        << c.codec << " " << av_get_pix_fmt_name(c.format);
  }
  const int matrix[] = {2, 0, 6, 1, 9, 2};
  const int primaries[] = {2, 6, 1, 9, 12, 2};
  const int transfer[] = {2, 13, 1, 4, 8, 16, 18, 2};
  for (std::uint8_t v = 0; v < 6; ++v) {
    EXPECT_EQ(MatrixCoefficientsCode(v), matrix[v]) << int{v};
    EXPECT_EQ(ColourPrimariesCode(v), primaries[v]) << int{v};
  }
  for (std::uint8_t v = 0; v < 8; ++v)
    EXPECT_EQ(TransferCharacteristicsCode(v), transfer[v]);
  // The codes are FFmpeg's own enumeration values.
  EXPECT_EQ(MatrixCoefficientsCode(3), AVCOL_SPC_BT709);
  EXPECT_EQ(ColourPrimariesCode(4), AVCOL_PRI_SMPTE432);
  EXPECT_EQ(TransferCharacteristicsCode(6), AVCOL_TRC_ARIB_STD_B67);
}

}  // namespace
}  // namespace rhv::media
