#include "export/encoders/export_audio_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace rhv::media {
namespace {

using namespace exporting;

// Writes a fifth of a second of a tone through the encoder into a file of the muxer, and answers
// what ffprobe reads back: "codec,rate,channels,layout".
std::string AudioEncoderRoundTrip(const std::filesystem::path& path, const char* muxer,
                                  const ExportAudioEncoderConfig& config, std::string* error) {
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, muxer, path.c_str()) < 0) return "alloc";
  auto encoder = ExportAudioEncoder::Create();
  bool ok = encoder->Open(output, config);
  ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(output, nullptr) >= 0;
  std::vector<float> block(static_cast<std::size_t>(1000 * config.channels));
  for (int b = 0; ok && b < 10; ++b) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(b * 1000 + i)));
    }
    ok = encoder->Write(block.data(), 1000);
  }
  ok = ok && encoder->Flush();
  ok = ok && av_write_trailer(output) >= 0;
  *error = encoder->LastError();
  if (output->pb != nullptr) avio_closep(&output->pb);
  avformat_free_context(output);
  if (!ok) return "failed";
  // Read back by libavformat's demuxers (ffprobe's own reading, without a process per file).
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return "unreadable";
  std::string out = "unreadable";
  if (avformat_find_stream_info(input, nullptr) >= 0) {
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
      const AVCodecParameters* p = input->streams[index]->codecpar;
      char layout[64] = "unknown";
      if (p->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_describe(&p->ch_layout, layout, sizeof layout);
      }
      out = std::string(avcodec_get_name(p->codec_id)) + "," + std::to_string(p->sample_rate) +
            "," + std::to_string(p->ch_layout.nb_channels) + "," + layout;
    }
  }
  avformat_close_input(&input);
  return out;
}

TEST(ExportAudioEncoderTest, EveryCodecThroughItsContainer) {
  struct Case {
    ExportAudioCodec codec;
    const char* muxer;
    const char* file;
    std::int32_t channels;
    std::string probed;
  };
  const Case cases[] = {
      {kExportAudioAac, "mp4", "a.mp4", 2, "aac,48000,2,stereo"},
      {kExportAudioAac, "mp4", "a6.mp4", 6, "aac,48000,6,5.1"},
      {kExportAudioPcm16, "wav", "p.wav", 2,
       "pcm_s16le,48000,2,unknown"},  // no layout in WAV's header
      {kExportAudioMp3, "mp3", "m.mp3", 2, "mp3,48000,2,stereo"},
      {kExportAudioFlac, "flac", "f.flac", 2, "flac,48000,2,stereo"},
      {kExportAudioMp2, "mpeg", "m.mpg", 2, "mp2,48000,2,stereo"},
      {kExportAudioVorbis, "ogg", "v3.ogg", 3, "vorbis,48000,3,3.0"},
      // Opus above two channels takes the Vorbis order; FFmpeg's default layouts of three and
      // four channels were refused when the encoder opened.
      {kExportAudioOpus, "ogg", "o1.opus", 1, "opus,48000,1,mono"},
      {kExportAudioOpus, "ogg", "o2.opus", 2, "opus,48000,2,stereo"},
      {kExportAudioOpus, "ogg", "o3.opus", 3, "opus,48000,3,3.0"},
      {kExportAudioOpus, "ogg", "o4.opus", 4, "opus,48000,4,quad"},
      {kExportAudioOpus, "ogg", "o5.opus", 5, "opus,48000,5,5.0"},
      {kExportAudioOpus, "ogg", "o6.opus", 6, "opus,48000,6,5.1"},
      {kExportAudioOpus, "ogg", "o7.opus", 7, "opus,48000,7,6.1"},
      {kExportAudioOpus, "ogg", "o8.opus", 8, "opus,48000,8,7.1"},
  };
  crl::platform::testing::TempFolder folder("rhv-audio-encoder");
  for (const Case& c : cases) {
    ExportAudioEncoderConfig config;
    config.codec = c.codec;
    config.channels = c.channels;
    config.bitRate = 192000;
    std::string error;
    EXPECT_EQ(AudioEncoderRoundTrip(folder.path() / c.file, c.muxer, config, &error), c.probed)
        << c.file << ": " << error;
  }
  // And ffprobe, an independent reader, sees the four Opus channels in their Vorbis order.
  const auto run = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,channel_layout",
       "-of", "csv=p=0", (folder.path() / "o4.opus").string()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "opus,4,quad\n");
}

TEST(ExportAudioEncoderTest, RefusalsAndState) {
  AVFormatContext* output = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "ogg", "x.ogg"), 0);
  auto encoder = ExportAudioEncoder::Create();
  ExportAudioEncoderConfig config;
  for (std::int32_t channels : {0, 65}) {
    config.channels = channels;
    EXPECT_FALSE(encoder->Open(output, config));
    EXPECT_EQ(encoder->LastError(), "The export audio format is invalid or unavailable.");
  }
  config.channels = 2;
  config.codec = 0;
  EXPECT_FALSE(encoder->Open(output, config));
  config.codec = kExportAudioOpus;
  config.bitRate = 32000;
  ASSERT_TRUE(encoder->Open(output, config)) << encoder->LastError();
  EXPECT_EQ(output->streams[0]->codecpar->bit_rate, 64000) << "raised to the floor";
  EXPECT_EQ(encoder->EncoderName(), u"libopus");
  EXPECT_TRUE(encoder->IsOpen());
  EXPECT_FALSE(encoder->Write(nullptr, 5));
  EXPECT_EQ(encoder->LastError(), "The export audio block is invalid.");
  EXPECT_TRUE(encoder->Write(nullptr, 0));
  EXPECT_FALSE(encoder->Write(nullptr, UINT64_MAX));
  avformat_free_context(output);
}

}  // namespace
}  // namespace rhv::media
