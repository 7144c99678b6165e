#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/encoders/color_description.h"
#include "export/encoders/export_audio_encoder.h"
#include "export/encoders/export_encoder_config.h"
#include "export/encoders/video_encoder_choice.h"

extern "C" {
struct AVBSFContext;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
}

namespace crl::gpu::soft {
class Resource;
}

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {

// Where the time of one SubmitFrame went, in microseconds. The three further durations and the
// two flags belong to the GPU-surface path, which this system has not: they stay zero.
struct EncoderFrameTimings {
  std::int64_t conversionMicroseconds = 0;  // from surface preparation to the hand-over
  std::int64_t encodeMicroseconds = 0;      // sending the frame and draining packets
  std::int64_t waitMicroseconds = 0;
  std::int64_t copyMicroseconds = 0;
  std::int64_t processMicroseconds = 0;
  bool reusedSurface = false;
  bool convertedOnGpu = false;
};

// Composited frames, mixed audio and caption cues into one media file through FFmpeg. Frames
// arrive as textures of the shared graphics device; they are read back and converted on the CPU
// (libswscale, or the GIF quantizer), since the device here offers no hardware encoder surfaces.
// One thread at a time. Closed -> Open -> SubmitFrame / SubmitAudio ... -> Finish; Close from any
// state. One object serves both passes of a two-pass export.
class ExportEncoder {
 public:
  static std::unique_ptr<ExportEncoder> Create();
  ~ExportEncoder();
  ExportEncoder(const ExportEncoder&) = delete;
  ExportEncoder& operator=(const ExportEncoder&) = delete;

  // Builds everything and writes the container header; the device is taken over. The output
  // file is created here, or may be an empty file the caller reserved: a symbolic link, a file
  // with content or anything but a regular file at the path is refused rather than followed or
  // overwritten. A failed open leaves what it created.
  bool Open(const ExportEncoderConfig& config, std::shared_ptr<crl::ui::GraphicsDevice> device);
  // `texture`: one composited frame of the configured size, B8G8R8A8 for 8-bit input or
  // R10G10B10A2 for 10-bit input (InputBitDepth); `frameNumber` its index at the output rate.
  bool SubmitFrame(const std::shared_ptr<crl::gpu::soft::Resource>& texture,
                   std::int64_t frameNumber);
  // Whether a decoded picture can go to the encoder as it is, converted YUV to YUV at most: a
  // picture of the configured size in a planar YUV format without alpha, read with the matrix,
  // transfer and primaries the output signals (`color` as the decoder resolved it), into an
  // encoder that takes YUV. Only once Open succeeded.
  bool AcceptsDecodedPicture(const AVFrame& picture, const ColorDescription& color) const;
  // One accepted decoded picture instead of a composited texture: handed over by reference when
  // its format and range are the encoder's, else converted into the encoder's format and range.
  bool SubmitDecodedPicture(const AVFrame& picture, const ColorDescription& color,
                            std::int64_t frameNumber);
  // Interleaved float samples at the configured rate and channel count.
  bool SubmitAudio(const float* samples, std::uint64_t frames);
  // Remaining captions, flushes, trailer, close, then the XMP box.
  bool Finish();
  // Releases everything; safe to repeat and on a never-opened encoder.
  void Close();

  const std::string& LastError() const { return lastError_; }
  const std::u16string& EncoderName() const { return encoderName_; }
  ColorDescription OutputColor() const;
  bool UsesHardwareEncoder() const;
  std::int32_t InputBitDepth() const { return inputDepth_; }
  const std::string& FirstPassStatistics() const { return statistics_; }
  const EncoderFrameTimings& LastFrameTimings() const { return timings_; }

 private:
  struct OutputFile;
  ExportEncoder();

  bool Fail(const char* text, int ffmpegError = 0);
  bool FailWith(const std::string& text);
  bool OpenOutput();
  bool OpenVideoEncoder();
  // 0 when the candidate opened (and became the video encoder), else FFmpeg's error.
  int TryCandidate(const EncoderCandidate& candidate, std::int32_t depth);
  bool PrepareReadBack();
  bool OpenCaptionTrack();
  bool WriteHeader();
  bool ConvertFrame(const std::shared_ptr<crl::gpu::soft::Resource>& texture);
  bool MakeFrameWritable();
  bool PrepareDecodedPicture(const AVFrame& picture, const ColorDescription& color);
  // The picture with the frame's time, key-frame mark and the stream's colour tags; `started` is
  // when the frame's preparation began.
  bool SendPicture(AVFrame* picture, std::int64_t frameNumber,
                   std::chrono::steady_clock::time_point started);
  // Refuses frames the encoder cannot take now, then writes the captions due by the frame.
  bool BeginFrameSubmission(std::int64_t frameNumber);
  bool ScaleMappedRows(const std::uint8_t* rows, int pitch);
  bool DrainVideo();
  bool WriteVideoPacket(AVPacket* packet);
  void MergeStatistics(const char* text);
  bool EmitCaptionsUntil(std::int64_t ticks, bool all);
  bool EmitCaptionCue(const ExportCaptionCue& cue);
  bool AppendXmpBox();
  void SettleAv1Encoder();

  ExportEncoderConfig config_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::unique_ptr<OutputFile> file_;
  AVFormatContext* output_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* captions_ = nullptr;
  std::unique_ptr<ExportAudioEncoder> audio_;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwsContext* planeScaler_ = nullptr;  // decoded YUV pictures into the encoder's format
  std::int64_t planeScalerKey_ = -1;    // the source format and range it was made for
  AVFrame* decoded_ = nullptr;          // a decoded picture handed over by reference
  std::shared_ptr<crl::gpu::soft::Resource> staging_;
  AVStream* videoStream_ = nullptr;
  AVStream* captionStream_ = nullptr;
  std::size_t nextCue_ = 0;
  std::u16string encoderName_;
  std::string lastError_;
  std::string statistics_;
  ColorDescription signalled_;
  std::int32_t inputDepth_ = 8;
  std::int32_t signalledDepth_ = 8;
  AVBSFContext* colorFilter_ = nullptr;
  int pixelFormat_ = -1;
  bool hardware_ = false;
  bool headerWritten_ = false;
  bool finished_ = false;
  std::int64_t framesSent_ = 0;
  bool videoEnded_ = false;  // the end of the video stream was sent to the encoder
  EncoderFrameTimings timings_;
};

}  // namespace rhv::media
