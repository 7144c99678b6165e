#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/export_formats.h"

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
}

namespace rhv::media {

struct ExportAudioEncoderConfig {
  exporting::ExportAudioCodec codec = exporting::kExportAudioAac;
  exporting::ExportContainer container = exporting::kExportContainerMp4;  // informational
  std::int32_t sampleRate = 48000;
  std::int32_t channels = 2;
  std::int64_t bitRate = 320000;
};

// The FFmpeg encoder of an export audio codec; empty for none.
std::string_view AudioEncoderName(exporting::ExportAudioCodec codec);

// One audio stream in an output that its owner opens, heads, trails and closes: interleaved
// float blocks of any size in, the encoder's format and frame size out, packets through the
// container's interleaving writer. One thread at a time.
class ExportAudioEncoder {
 public:
  static std::unique_ptr<ExportAudioEncoder> Create();
  ~ExportAudioEncoder();
  ExportAudioEncoder(const ExportAudioEncoder&) = delete;
  ExportAudioEncoder& operator=(const ExportAudioEncoder&) = delete;

  // Adds the stream to `output` (before its header is written).
  bool Open(AVFormatContext* output, const ExportAudioEncoderConfig& config);
  // `frames` samples per channel, interleaved, at the configured rate.
  bool Write(const float* samples, std::uint64_t frames);
  // Encodes what is pending and ends the stream; no write is taken afterwards.
  bool Flush();
  bool IsOpen() const;
  const std::string& LastError() const { return lastError_; }
  const std::u16string& EncoderName() const { return encoderName_; }

 private:
  ExportAudioEncoder() = default;
  void Reset();
  bool Fail(const char* text, int ffmpegError = 0);
  bool EncodeFrame(std::size_t samplesPerChannel);
  bool Drain();

  AVFormatContext* output_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVStream* stream_ = nullptr;
  std::vector<float> pending_;
  bool flushed_ = false;
  std::int64_t samplesSent_ = 0;
  std::int32_t channels_ = 0;
  std::u16string encoderName_;
  std::string lastError_;
};

}  // namespace rhv::media
