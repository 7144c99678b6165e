#include "export/encoders/color_metadata_filter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

namespace rhv::media {
namespace {

// An encoder that signals nothing, its stream rewritten by the filter: ffprobe must read the
// filter's colour from the sequence header.
TEST(ColorMetadataFilterTest, RewritesTheColourOfAnH264Stream) {
  crl::platform::testing::TempFolder folder;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(codec, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = 64;
  encoder->height = 64;
  encoder->time_base = {1, 25};
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  ASSERT_EQ(avcodec_open2(encoder, codec, nullptr), 0);
  ColorDescription color;
  color.matrix = 4;
  color.primaries = 3;
  color.transfer = 5;
  color.range = 2;
  AVBSFContext* filter = nullptr;
  ASSERT_EQ(CreateColorMetadataFilter(encoder, exporting::kExportVideoH264, color, &filter), 0);
  const auto path = folder.path() / "coloured.h264";
  std::ofstream out(path, std::ios::binary);
  AVFrame* frame = av_frame_alloc();
  frame->format = encoder->pix_fmt;
  frame->width = 64;
  frame->height = 64;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      ASSERT_EQ(av_bsf_send_packet(filter, packet), 0);
      while (av_bsf_receive_packet(filter, packet) == 0) {
        out.write(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet);
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    av_frame_make_writable(frame);
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < (p == 0 ? 64 : 32); ++y) {
        std::fill_n(frame->data[p] + y * frame->linesize[p], p == 0 ? 64 : 32, 100 + i);
      }
    }
    frame->pts = i;
    ASSERT_EQ(avcodec_send_frame(encoder, frame), 0);
    drain();
  }
  avcodec_send_frame(encoder, nullptr);
  drain();
  out.close();
  av_packet_free(&packet);
  av_frame_free(&frame);
  av_bsf_free(&filter);
  avcodec_free_context(&encoder);
  const auto probe = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries",
       "stream=color_range,color_space,color_transfer,color_primaries", "-of",
       "default=noprint_wrappers=1", path.string()});
  EXPECT_NE(probe.output.find("color_range=pc"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("color_space=bt2020nc"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("color_transfer=smpte2084"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("color_primaries=bt2020"), std::string::npos) << probe.output;
}

TEST(ColorMetadataFilterTest, HasNoFilterForOtherCodecs) {
  AVBSFContext* filter = nullptr;
  AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
  EXPECT_LT(CreateColorMetadataFilter(encoder, exporting::kExportVideoVp9, {}, &filter), 0);
  EXPECT_EQ(filter, nullptr);
  avcodec_free_context(&encoder);
}

}  // namespace
}  // namespace rhv::media
