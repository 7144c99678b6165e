#include "media/capture/writer/h264_file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "media/capture/writer/capture_video_writer.h"
#include "media/ffmpeg/ffmpeg_libraries.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

// About two seconds between key frames, each starting a fragment of the file.
constexpr double kKeyFrameSeconds = 2.0;
constexpr const char* kPreset = "veryfast";

const char* PixelFormatName(CapturePixelFormat format) {
  return format == CapturePixelFormat::Nv12 ? "NV12" : "BGRA";
}

// "sentence (0xXXXXXXXX)": the failing code as its 32-bit pattern, so that negative FFmpeg codes
// read as the same fixed-width hex users can look up.
std::string WithCode(const std::string& sentence, int code) {
  char text[192];
  std::snprintf(text, sizeof(text), "%s (0x%08X)", sentence.c_str(),
                static_cast<unsigned>(code));
  return text;
}

}  // namespace

H264FileWriter::~H264FileWriter() {
  Close();
}

bool H264FileWriter::Fail(std::string sentence, std::string* error) {
  lastError_ = std::move(sentence);
  if (error != nullptr) *error = lastError_;
  Release();
  return false;
}

bool H264FileWriter::Open(const std::u16string& path, const CaptureVideoFormat& format,
                          std::int32_t bitrate, std::string* error,
                          CapturePixelFormat pixelFormat) {
  if (started_) return true;
  if (format.width < 1 || format.height < 1 || format.frameRateDenominator == 0 ||
      format.frameRateNumerator == 0) {
    return Fail("The video format is not usable.", error);
  }
  QuietFfmpegLogOnce();
  format_ = format;
  pixelFormat_ = pixelFormat;
  path_ = path;
  Release();

  if (!output_.Open(path)) return Fail("The video file could not be created.", error);
  if (avformat_alloc_output_context2(&muxer_, nullptr, "mp4", nullptr) < 0 || muxer_ == nullptr) {
    return Fail("Out of memory.", error);
  }
  muxer_->pb = output_.Io();
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return Fail("This machine has no H.264 encoder available.", error);
  encoder_ = avcodec_alloc_context3(codec);
  if (encoder_ == nullptr) return Fail("Out of memory.", error);
  const double rate = static_cast<double>(format.frameRateNumerator) /
                      static_cast<double>(format.frameRateDenominator);
  encoder_->width = format.width;
  encoder_->height = format.height;
  encoder_->time_base = {static_cast<int>(format.frameRateDenominator),
                         static_cast<int>(format.frameRateNumerator)};
  encoder_->framerate = {static_cast<int>(format.frameRateNumerator),
                         static_cast<int>(format.frameRateDenominator)};
  encoder_->pix_fmt = AV_PIX_FMT_NV12;
  encoder_->gop_size = std::max(1, static_cast<int>(std::lround(rate * kKeyFrameSeconds)));
  encoder_->bit_rate = ChooseCaptureBitrate(format, bitrate);
  encoder_->color_primaries = AVCOL_PRI_BT709;
  encoder_->color_trc = AVCOL_TRC_BT709;
  encoder_->colorspace = AVCOL_SPC_BT709;
  encoder_->color_range = AVCOL_RANGE_MPEG;
  encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(encoder_->priv_data, "preset", kPreset, 0);
  // Key frames (and so fragments) at the fixed interval only, not at picture changes.
  av_opt_set(encoder_->priv_data, "x264-params", "scenecut=0", 0);
  if (avcodec_open2(encoder_, codec, nullptr) < 0) {
    return Fail("The video encoder could not be started.", error);
  }
  AVStream* stream = avformat_new_stream(muxer_, nullptr);
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, encoder_) < 0) {
    return Fail("Out of memory.", error);
  }
  stream->time_base = encoder_->time_base;
  stream->avg_frame_rate = encoder_->framerate;

  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (picture_ == nullptr || packet_ == nullptr) return Fail("Out of memory.", error);
  picture_->format = AV_PIX_FMT_NV12;
  picture_->width = format.width;
  picture_->height = format.height;
  picture_->color_primaries = AVCOL_PRI_BT709;
  picture_->color_trc = AVCOL_TRC_BT709;
  picture_->colorspace = AVCOL_SPC_BT709;
  picture_->color_range = AVCOL_RANGE_MPEG;
  if (av_frame_get_buffer(picture_, 32) < 0) return Fail("Out of memory.", error);
  if (pixelFormat == CapturePixelFormat::Bgra) {
    converter_ = sws_getContext(format.width, format.height, AV_PIX_FMT_BGRA, format.width,
                                format.height, AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr,
                                nullptr);
    if (converter_ == nullptr ||
        sws_setColorspaceDetails(converter_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16,
                                 1 << 16) < 0) {
      return Fail("This machine cannot encode the captured picture.", error);
    }
  }

  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int header = avformat_write_header(muxer_, &options);
  av_dict_free(&options);
  if (header < 0) return Fail("The video file could not be started.", error);

  framesWritten_ = 0;
  lastPts_ = -1;
  started_ = true;
  lastError_.clear();
  return true;
}

bool H264FileWriter::WriteFailure(const std::string& sentence, int code) {
  if (lastError_.empty()) lastError_ = code != 0 ? WithCode(sentence, code) : sentence;
  return false;
}

bool H264FileWriter::WriteFrame(const CaptureFrame& frame) {
  if (!started_ || encoder_ == nullptr) return WriteFailure("The video file is not open.", 0);
  if (frame.width < 1 || frame.height < 1) {
    return WriteFailure("The capture source delivered an empty frame.", 0);
  }
  if (frame.pixelFormat != pixelFormat_) {
    char text[192];
    std::snprintf(text, sizeof(text), "The source delivered a %s frame into a file opened for %s.",
                  PixelFormatName(frame.pixelFormat), PixelFormatName(pixelFormat_));
    return WriteFailure(text, 0);
  }
  const std::int64_t h = frame.height;
  const std::int64_t stride = frame.stride;
  if (stride < 1 ||
      static_cast<std::int64_t>(frame.bytes.size()) < stride * FrameRows(frame.pixelFormat, frame.height)) {
    return WriteFailure("The capture source delivered a frame smaller than the size it reported.",
                        0);
  }
  const std::int64_t width = format_.width;
  const std::int64_t height = format_.height;
  const bool sameSize = frame.width == width && frame.height == height;
  const int made = av_frame_make_writable(picture_);
  if (made < 0) return WriteFailure("A frame buffer could not be allocated.", made);

  if (pixelFormat_ == CapturePixelFormat::Bgra) {
    const std::int64_t rowBytes = width * 4;
    const std::uint8_t* source = frame.bytes.data();
    int sourceStride = static_cast<int>(stride);
    if (!sameSize || stride < rowBytes) {
      // Smaller pictures sit top left on black; larger ones are cut to the file's size.
      staging_.assign(static_cast<std::size_t>(rowBytes * height), 0);
      const std::int64_t rows = std::min(height, h);
      const std::int64_t bytes = std::min(stride, rowBytes);
      for (std::int64_t row = 0; row < rows; ++row) {
        std::memcpy(staging_.data() + row * rowBytes, frame.bytes.data() + row * stride,
                    static_cast<std::size_t>(bytes));
      }
      source = staging_.data();
      sourceStride = static_cast<int>(rowBytes);
    }
    const std::uint8_t* planes[1] = {source};
    const int strides[1] = {sourceStride};
    sws_scale(converter_, planes, strides, 0, static_cast<int>(height), picture_->data,
              picture_->linesize);
  } else {
    const std::int64_t rowBytes = width;
    if (!sameSize || stride < rowBytes) {
      for (std::int64_t row = 0; row < height; ++row) {
        std::memset(picture_->data[0] + row * picture_->linesize[0], 0,
                    static_cast<std::size_t>(rowBytes));
      }
      for (std::int64_t row = 0; row < height / 2; ++row) {
        std::memset(picture_->data[1] + row * picture_->linesize[1], 128,
                    static_cast<std::size_t>(rowBytes));
      }
    }
    const std::int64_t bytes = std::min(stride, rowBytes);
    for (std::int64_t row = 0; row < std::min(height, h); ++row) {
      std::memcpy(picture_->data[0] + row * picture_->linesize[0],
                  frame.bytes.data() + row * stride, static_cast<std::size_t>(bytes));
    }
    const std::uint8_t* chroma = frame.bytes.data() + h * stride;
    for (std::int64_t row = 0; row < std::min(height / 2, h / 2); ++row) {
      std::memcpy(picture_->data[1] + row * picture_->linesize[1], chroma + row * stride,
                  static_cast<std::size_t>(bytes));
    }
  }
  std::int64_t pts = CaptureFrameIndex(frame.timestamp, format_);
  if (pts <= lastPts_) pts = lastPts_ + 1;
  picture_->pts = pts;
  if (!EncodeAndMux(picture_)) return false;
  lastPts_ = pts;
  ++framesWritten_;
  return true;
}

bool H264FileWriter::EncodeAndMux(AVFrame* frame) {
  int result = avcodec_send_frame(encoder_, frame);
  if (result < 0 && !(frame == nullptr && result == AVERROR_EOF)) {
    return WriteFailure("The encoder refused a frame.", result);
  }
  AVStream* stream = muxer_->streams[0];
  for (;;) {
    result = avcodec_receive_packet(encoder_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return WriteFailure("The encoder refused a frame.", result);
    av_packet_rescale_ts(packet_, encoder_->time_base, stream->time_base);
    packet_->stream_index = 0;
    result = av_interleaved_write_frame(muxer_, packet_);
    av_packet_unref(packet_);
    if (result < 0) return WriteFailure("The encoder refused a frame.", result);
  }
}

void H264FileWriter::Close() {
  if (started_ && muxer_ != nullptr) {
    EncodeAndMux(nullptr);
    const int trailer = av_write_trailer(muxer_);
    if (lastError_.empty()) {
      if (framesWritten_ == 0) {
        lastError_ = "This source delivered no picture, so its file is empty.";
      } else if (trailer < 0) {
        lastError_ = WithCode(
            "The video file could not be completed, so the recording may be cut short.", trailer);
      }
    }
  }
  started_ = false;
  Release();
}

void H264FileWriter::Release() {
  if (converter_ != nullptr) sws_freeContext(converter_);
  converter_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&picture_);
  avcodec_free_context(&encoder_);
  if (muxer_ != nullptr) {
    muxer_->pb = nullptr;
    avformat_free_context(muxer_);
    muxer_ = nullptr;
  }
  output_.Close();
  staging_.clear();
}

std::uint64_t H264FileWriter::BytesWritten() const {
  if (path_.empty()) return 0;
  struct stat info {};
  if (::stat(crl::platform::NarrowText(path_).c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace rhv::media::capture
