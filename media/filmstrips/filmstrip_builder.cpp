#include "media/filmstrips/filmstrip_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/media_input.h"
#include "media/ffmpeg/readable_media.h"
#include "media/filmstrips/cancel_flag.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/import/import_classification.h"
#include "platform/text/fail_with.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace rhv::media {

using crl::platform::FailWith;

namespace {

std::int32_t QuarterTurns(std::int32_t rotation) {
  std::int32_t degrees = rotation % 360;
  if (degrees < 0) degrees += 360;
  return (degrees + 45) / 90 % 4;
}

const std::array<float, 256>& SrgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

float LinearToSrgb(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return static_cast<float>(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

// The FFmpeg objects of one build, released on every path.
struct Decoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  ~Decoding() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    CloseFormatInput(&format);
  }
};

}  // namespace

bool RotateBgra(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                std::int32_t sourceStride, std::uint8_t* destination,
                std::int32_t destinationStride, std::int32_t rotation) {
  if (source == nullptr || destination == nullptr || width < 1 || height < 1) return false;
  if (static_cast<std::int64_t>(sourceStride) < static_cast<std::int64_t>(width) * 4) return false;
  const std::int32_t q = QuarterTurns(rotation);
  const std::int32_t outWidth = q % 2 == 1 ? height : width;
  const std::int32_t outHeight = q % 2 == 1 ? width : height;
  if (static_cast<std::int64_t>(destinationStride) < static_cast<std::int64_t>(outWidth) * 4)
    return false;
  for (std::int32_t y = 0; y < outHeight; ++y) {
    std::uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
    for (std::int32_t x = 0; x < outWidth; ++x) {
      std::int32_t sx = x;
      std::int32_t sy = y;
      switch (q) {
        case 1:
          sx = y;
          sy = height - 1 - x;
          break;
        case 2:
          sx = width - 1 - x;
          sy = height - 1 - y;
          break;
        case 3:
          sx = width - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4,
                  source + static_cast<std::ptrdiff_t>(sy) * sourceStride +
                      static_cast<std::ptrdiff_t>(sx) * 4,
                  4);
    }
  }
  return true;
}

crl::Color AccentColor(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t stride) {
  const crl::Color black{0, 0, 0, 1};
  if (pixels == nullptr || width < 1 || height < 1) return black;
  auto binOf = [](const std::uint8_t* p) { return (p[2] >> 4) << 8 | (p[1] & 0xF0) | (p[0] >> 4); };
  auto bright = [](const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 23; };
  auto at = [&](std::int32_t x, std::int32_t y) {
    return pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
  };
  std::vector<std::uint32_t> histogram(4096, 0);
  std::uint64_t counted = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = at(x, y);
      if (!bright(p)) continue;
      ++histogram[static_cast<std::size_t>(binOf(p))];
      ++counted;
    }
  }
  const bool allPixels =
      counted * 20 < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (allPixels) {
    std::fill(histogram.begin(), histogram.end(), 0u);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x)
        ++histogram[static_cast<std::size_t>(binOf(at(x, y)))];
    }
  }
  const auto best = std::max_element(histogram.begin(), histogram.end());  // first of equals
  if (*best == 0) return black;
  const int bin = static_cast<int>(best - histogram.begin());
  const std::array<float, 256>& linear = SrgbToLinearTable();
  double sum[3] = {0, 0, 0};
  std::uint64_t n = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = at(x, y);
      if (binOf(p) != bin || (!allPixels && !bright(p))) continue;
      sum[0] += linear[p[2]];
      sum[1] += linear[p[1]];
      sum[2] += linear[p[0]];
      ++n;
    }
  }
  const double count = static_cast<double>(n);
  return crl::Color{LinearToSrgb(sum[0] / count), LinearToSrgb(sum[1] / count),
                    LinearToSrgb(sum[2] / count), 1.0f};
}

bool BuildFilmstrip(const rhv::project::MediaItem& item, const std::u16string& cachePath,
                    const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                    std::string* error, std::int32_t requested) {
  const FilmstripInfo plan = PlanFilmstrip(item, requested);
  if (plan.count == 0)
    return FailWith(error, "The media has no duration to build a filmstrip from.");
  if (IsSvgPath(item.path) || IsLottieFile(item.path)) {
    return BuildVectorFilmstrip(item, cachePath, onTile, cancel, error, requested);
  }
  QuietFfmpegLogOnce();
  Decoding d;
  d.format = avformat_alloc_context();
  if (d.format == nullptr) return FailWith(error, "FFmpeg could not allocate a format context.");
  const int opened = OpenMediaFile(
      &d.format, std::filesystem::path(crl::platform::NarrowText(item.path)), nullptr);
  if (opened < 0) {
    d.format = nullptr;
    return FailWith(error, FfmpegFailureText("FFmpeg could not open the file: ", opened));
  }
  if (avformat_find_stream_info(d.format, nullptr) < 0)
    return FailWith(error, "FFmpeg could not read the streams.");
  const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return FailWith(error, "The file has no video stream.");
  AVStream* stream = d.format->streams[index];
  if (!IsReadableCodec(stream->codecpar->codec_id)) return FailWith(error, kUnreadableMediaSentence);
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return FailWith(error, "No decoder for this video stream.");
  d.codec = avcodec_alloc_context3(decoder);
  if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) {
    return FailWith(error, "FFmpeg could not prepare the decoder.");
  }
  d.codec->thread_count = 2;
  if (avcodec_open2(d.codec, decoder, nullptr) < 0)
    return FailWith(error, "FFmpeg could not open the decoder.");

  FilmstripFileWriter writer;
  bool headerFailed = false;
  if (!writer.Create(cachePath, plan, item, &headerFailed)) {
    return FailWith(error, "The filmstrip cache file could not be created.");
  }
  if (headerFailed) return false;
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  if (d.frame == nullptr || d.packet == nullptr)
    return FailWith(error, "FFmpeg could not allocate decode buffers.");

  const std::size_t tileBytes =
      static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height) * 4;
  const std::size_t slack = std::max<std::size_t>(static_cast<std::size_t>(plan.width) * 4, 256);
  std::vector<std::uint8_t> tile(tileBytes + slack, 0);
  const bool oddTurn = QuarterTurns(plan.rotation) % 2 == 1;
  const std::int32_t scaledWidth = oddTurn ? plan.height : plan.width;
  const std::int32_t scaledHeight = oddTurn ? plan.width : plan.height;
  std::vector<std::uint8_t> turned;
  if (plan.rotation != 0) turned.assign(tileBytes + slack, 0);

  std::int64_t startOffset = 0;
  if (stream->start_time != AV_NOPTS_VALUE) {
    startOffset = stream->start_time;
  } else if (d.format->start_time != AV_NOPTS_VALUE) {
    startOffset = av_rescale_q(d.format->start_time, AV_TIME_BASE_Q, stream->time_base);
  }
  const crl::Rational base{stream->time_base.num, stream->time_base.den};

  for (std::int32_t i = 0; i < plan.count; ++i) {
    if (Cancelled(cancel)) return false;
    const std::int64_t t = i * plan.interval;
    const std::int64_t target = crl::TimestampFromTicks(t, base);
    if (i != 0 || t != 0) {
      if (av_seek_frame(d.format, index, target + startOffset, AVSEEK_FLAG_BACKWARD) < 0) continue;
      avcodec_flush_buffers(d.codec);
    }
    bool got = false;
    while (!got) {
      if (av_read_frame(d.format, d.packet) < 0) break;
      if (d.packet->stream_index == index && avcodec_send_packet(d.codec, d.packet) >= 0) {
        got = avcodec_receive_frame(d.codec, d.frame) >= 0;
      }
      av_packet_unref(d.packet);
      if (Cancelled(cancel)) return false;
    }
    if (!got) {
      avcodec_send_packet(d.codec, nullptr);
      got = avcodec_receive_frame(d.codec, d.frame) >= 0;
      avcodec_flush_buffers(d.codec);
    }
    if (!got) continue;
    const auto pictureFormat = static_cast<AVPixelFormat>(d.frame->format);
    if (d.frame->width > 0 && d.frame->height > 0) {
      d.scaler = sws_getCachedContext(d.scaler, d.frame->width, d.frame->height, pictureFormat,
                                      scaledWidth, scaledHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
    }
    if (d.scaler == nullptr || d.frame->width <= 0 || d.frame->height <= 0) {
      av_frame_unref(d.frame);
      return FailWith(error, "FFmpeg could not build the thumbnail scaler.");
    }
    std::uint8_t* into = turned.empty() ? tile.data() : turned.data();
    int strides[4] = {scaledWidth * 4, 0, 0, 0};
    std::uint8_t* planes[4] = {into, nullptr, nullptr, nullptr};
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides);
    av_frame_unref(d.frame);
    if (!turned.empty() && !RotateBgra(turned.data(), scaledWidth, scaledHeight, scaledWidth * 4,
                                       tile.data(), plan.width * 4, plan.rotation)) {
      return FailWith(error, "Filmstrip could not rotate a decoded thumbnail.");
    }
    const std::uint32_t color =
        PackAccentColor(AccentColor(tile.data(), plan.width, plan.height, plan.width * 4));
    if (!writer.WriteTile(i, tile.data(), color)) return false;
    if (onTile) {
      auto pixels = std::make_shared<const std::vector<std::uint8_t>>(
          tile.begin(), tile.begin() + static_cast<std::ptrdiff_t>(tileBytes));
      onTile(FilmstripTile{i, t, plan.width, plan.height, std::move(pixels)});
    }
  }
  if (writer.TilesDone() == 0) return FailWith(error, "FFmpeg decoded no picture from this file.");
  return true;
}

}  // namespace rhv::media
