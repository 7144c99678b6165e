#include "media/analyses/converter/video_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/threads/parallel_for_pool.h"

namespace rhv::media {

namespace {

struct VideoProcessorMatrix {
  float rCr = 0.0f;
  float gCb = 0.0f;
  float gCr = 0.0f;
  float bCb = 0.0f;
};

VideoProcessorMatrix VideoProcessorMatrixOf(YuvMatrix matrix) {
  double kr = 0.2126;
  double kb = 0.0722;
  if (matrix == YuvMatrix::Bt601) {
    kr = 0.299;
    kb = 0.114;
  } else if (matrix == YuvMatrix::Bt2020) {
    kr = 0.2627;
    kb = 0.0593;
  }
  const double kg = 1.0 - kr - kb;
  return {static_cast<float>(2.0 * (1.0 - kr)), static_cast<float>(-2.0 * kb * (1.0 - kb) / kg),
          static_cast<float>(-2.0 * kr * (1.0 - kr) / kg), static_cast<float>(2.0 * (1.0 - kb))};
}

inline float VideoProcessorSample(const std::uint8_t* row, std::int32_t index, bool tenBit) {
  if (!tenBit) return static_cast<float>(row[index]);
  const std::uint8_t* word = row + 2 * static_cast<std::size_t>(index);
  return static_cast<float>((static_cast<std::uint32_t>(word[0]) |
                             (static_cast<std::uint32_t>(word[1]) << 8)) >>
                            6);
}

inline std::uint32_t VideoProcessorCode(float value, float maximum) {
  const float scaled = std::clamp(value, 0.0f, 1.0f) * maximum + 0.5f;
  return static_cast<std::uint32_t>(scaled);
}

}  // namespace

VideoProcessor::VideoProcessor(std::int32_t inputWidth, std::int32_t inputHeight,
                               std::int32_t outputWidth, std::int32_t outputHeight)
    : inputWidth_(inputWidth),
      inputHeight_(inputHeight),
      outputWidth_(outputWidth),
      outputHeight_(outputHeight),
      horizontal_(MakeFilter(inputWidth, outputWidth)),
      vertical_(MakeFilter(inputHeight, outputHeight)) {}

// Each output sample averages the input samples it covers, weighted by how much of each it
// covers (an area filter): at equal sizes that is a single tap of weight one, and alternating
// columns reduced 2:1 give exactly the value between them.
VideoProcessor::Filter VideoProcessor::MakeFilter(std::int32_t input, std::int32_t output) {
  Filter filter;
  filter.begin.reserve(static_cast<std::size_t>(output) + 1);
  const double scale = static_cast<double>(input) / output;
  for (std::int32_t i = 0; i < output; ++i) {
    filter.begin.push_back(static_cast<std::int32_t>(filter.taps.size()));
    if (input == output) {
      filter.taps.push_back({i, 1.0f});
      continue;
    }
    const double from = i * scale;
    const double to = (i + 1) * scale;
    const auto first = static_cast<std::int32_t>(std::floor(from));
    const auto last = std::min(static_cast<std::int32_t>(std::ceil(to)), input) - 1;
    for (std::int32_t j = first; j <= last; ++j) {
      const double covered = std::min<double>(j + 1, to) - std::max<double>(j, from);
      if (covered <= 0.0) continue;
      filter.taps.push_back({j, static_cast<float>(covered / scale)});
    }
  }
  filter.begin.push_back(static_cast<std::int32_t>(filter.taps.size()));
  return filter;
}

void VideoProcessor::Run(const YuvPlanes& planes, YuvMatrix matrix, bool fullRange,
                         PresentFormat format, std::uint8_t* output,
                         std::size_t outputPitch) const {
  crl::platform::ProcessParallelForPool().ParallelFor(
      static_cast<std::uint32_t>(outputHeight_), 16, [&](std::uint32_t first, std::uint32_t end) {
        RunRows(planes, matrix, fullRange, format, output, outputPitch, first, end);
      });
}

void VideoProcessor::RunRows(const YuvPlanes& planes, YuvMatrix matrix, bool fullRange,
                             PresentFormat format, std::uint8_t* output,
                             std::size_t outputPitch, std::uint32_t first,
                             std::uint32_t end) const {
  const VideoProcessorMatrix m = VideoProcessorMatrixOf(matrix);
  const float scale = planes.tenBit ? 4.0f : 1.0f;
  // Limited range puts black at 16 and white at 235 (chroma 16 to 240 around 128); full range
  // spans every code, as BT.2100 writes it.
  const float codeMax = planes.tenBit ? 1023.0f : 255.0f;
  const float lumaOffset = fullRange ? 0.0f : 16.0f * scale;
  const float lumaGain = fullRange ? 1.0f / codeMax : 1.0f / (219.0f * scale);
  const float chromaOffset = 128.0f * scale;
  const float chromaGain = fullRange ? 1.0f / codeMax : 1.0f / (224.0f * scale);
  const std::size_t width = static_cast<std::size_t>(outputWidth_);
  const auto store = [&](std::uint8_t* out, std::size_t x, float ys, float cbs, float crs) {
    const float luma = (ys - lumaOffset) * lumaGain;
    const float cb = (cbs - chromaOffset) * chromaGain;
    const float cr = (crs - chromaOffset) * chromaGain;
    const float r = luma + m.rCr * cr;
    const float g = luma + m.gCb * cb + m.gCr * cr;
    const float b = luma + m.bCb * cb;
    if (format == PresentFormat::Bgra8) {
      out[4 * x] = static_cast<std::uint8_t>(VideoProcessorCode(b, 255.0f));
      out[4 * x + 1] = static_cast<std::uint8_t>(VideoProcessorCode(g, 255.0f));
      out[4 * x + 2] = static_cast<std::uint8_t>(VideoProcessorCode(r, 255.0f));
      out[4 * x + 3] = 255;
    } else {
      const std::uint32_t word = VideoProcessorCode(r, 1023.0f) |
                                 (VideoProcessorCode(g, 1023.0f) << 10) |
                                 (VideoProcessorCode(b, 1023.0f) << 20) | (3u << 30);
      std::memcpy(out + 4 * x, &word, sizeof word);
    }
  };
  if (outputWidth_ == inputWidth_ && outputHeight_ == inputHeight_) {
    // Equal sizes: every tap has weight one, so each pixel is read once.
    for (std::uint32_t y = first; y < end; ++y) {
      const std::uint8_t* luma = planes.luma + static_cast<std::size_t>(y) * planes.lumaPitch;
      const std::uint8_t* chroma = planes.chroma + static_cast<std::size_t>(y / 2) * planes.chromaPitch;
      std::uint8_t* out = output + static_cast<std::size_t>(y) * outputPitch;
      for (std::size_t x = 0; x < width; ++x) {
        const auto pair = static_cast<std::int32_t>(x / 2 * 2);
        store(out, x, VideoProcessorSample(luma, static_cast<std::int32_t>(x), planes.tenBit),
              VideoProcessorSample(chroma, pair, planes.tenBit),
              VideoProcessorSample(chroma, pair + 1, planes.tenBit));
      }
    }
    return;
  }
  std::vector<float> sum(width * 3);
  for (std::uint32_t y = first; y < end; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::int32_t v = vertical_.begin[y]; v < vertical_.begin[y + 1]; ++v) {
      const Tap row = vertical_.taps[static_cast<std::size_t>(v)];
      const std::uint8_t* luma = planes.luma + static_cast<std::size_t>(row.index) * planes.lumaPitch;
      const std::uint8_t* chroma =
          planes.chroma + static_cast<std::size_t>(row.index / 2) * planes.chromaPitch;
      for (std::size_t x = 0; x < width; ++x) {
        float ys = 0.0f;
        float cb = 0.0f;
        float cr = 0.0f;
        for (std::int32_t h = horizontal_.begin[x]; h < horizontal_.begin[x + 1]; ++h) {
          const Tap column = horizontal_.taps[static_cast<std::size_t>(h)];
          const std::int32_t pair = column.index / 2 * 2;
          ys += column.weight * VideoProcessorSample(luma, column.index, planes.tenBit);
          cb += column.weight * VideoProcessorSample(chroma, pair, planes.tenBit);
          cr += column.weight * VideoProcessorSample(chroma, pair + 1, planes.tenBit);
        }
        sum[3 * x] += row.weight * ys;
        sum[3 * x + 1] += row.weight * cb;
        sum[3 * x + 2] += row.weight * cr;
      }
    }
    std::uint8_t* out = output + static_cast<std::size_t>(y) * outputPitch;
    for (std::size_t x = 0; x < width; ++x) store(out, x, sum[3 * x], sum[3 * x + 1], sum[3 * x + 2]);
  }
}

}  // namespace rhv::media
