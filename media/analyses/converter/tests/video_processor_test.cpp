#include "media/analyses/converter/video_processor.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace rhv::media {
namespace {

// A synthetic 4:2:0 picture: random luma and random chroma per 2 x 2 block over the codes of
// the range (every code for full range; 16 to 235 and 16 to 240, times 4 at ten bits, for
// limited range, since libswscale clamps codes beyond them before its matrix while a video
// processor clamps only its result), so that the matrix's own clipping is compared too.
struct SyntheticPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool tenBit = false;
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  std::size_t lumaPitch = 0;
  std::size_t chromaPitch = 0;

  YuvPlanes Planes() const {
    return {luma.data(), lumaPitch, chroma.data(), chromaPitch, width, height, tenBit};
  }
};

void PutSample(std::uint8_t* row, std::int32_t index, std::uint32_t value, bool tenBit) {
  if (!tenBit) {
    row[index] = static_cast<std::uint8_t>(value);
    return;
  }
  const std::uint32_t word = value << 6;
  row[2 * index] = static_cast<std::uint8_t>(word & 0xff);
  row[2 * index + 1] = static_cast<std::uint8_t>(word >> 8);
}

SyntheticPicture MakePicture(std::int32_t width, std::int32_t height, bool tenBit,
                             bool fullRange, std::uint32_t seed) {
  SyntheticPicture p;
  p.width = width;
  p.height = height;
  p.tenBit = tenBit;
  const std::size_t sample = tenBit ? 2 : 1;
  p.lumaPitch = static_cast<std::size_t>(width) * sample + 16;
  p.chromaPitch = static_cast<std::size_t>((width + 1) / 2 * 2) * sample + 8;
  p.luma.assign(p.lumaPitch * static_cast<std::size_t>(height), 0);
  p.chroma.assign(p.chromaPitch * static_cast<std::size_t>((height + 1) / 2), 0);
  std::mt19937 random(seed);
  const std::uint32_t scale = tenBit ? 4 : 1;
  std::uniform_int_distribution<std::uint32_t> lumaCode(fullRange ? 0 : 16 * scale,
                                                        fullRange ? 255 * scale + scale - 1
                                                                  : 235 * scale);
  std::uniform_int_distribution<std::uint32_t> chromaCode(fullRange ? 0 : 16 * scale,
                                                          fullRange ? 255 * scale + scale - 1
                                                                    : 240 * scale);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      PutSample(p.luma.data() + y * p.lumaPitch, x, lumaCode(random), tenBit);
    }
  }
  for (std::int32_t y = 0; y < (height + 1) / 2; ++y) {
    for (std::int32_t x = 0; x < (width + 1) / 2 * 2; ++x) {
      PutSample(p.chroma.data() + y * p.chromaPitch, x, chromaCode(random), tenBit);
    }
  }
  return p;
}

int SwsMatrix(YuvMatrix matrix) {
  if (matrix == YuvMatrix::Bt601) return SWS_CS_ITU601;
  if (matrix == YuvMatrix::Bt2020) return SWS_CS_BT2020;
  return SWS_CS_ITU709;
}

// libswscale's answer at the same size, with its accurate rounding and each pixel taking the
// chroma of its own block: 8-bit pictures to BGRA, 10-bit ones to 16-bit RGB brought to 10 bits.
std::vector<std::uint32_t> SwscaleReference(const SyntheticPicture& p, YuvMatrix matrix,
                                            bool fullRange) {
  const AVPixelFormat source = p.tenBit ? AV_PIX_FMT_P010LE : AV_PIX_FMT_NV12;
  const AVPixelFormat target = p.tenBit ? AV_PIX_FMT_RGB48LE : AV_PIX_FMT_BGRA;
  SwsContext* context = sws_getContext(
      p.width, p.height, source, p.width, p.height, target,
      SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr,
      nullptr);
  EXPECT_NE(context, nullptr);
  if (context == nullptr) return {};
  const int* table = sws_getCoefficients(SwsMatrix(matrix));
  sws_setColorspaceDetails(context, table, fullRange ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
  const std::size_t pitch = static_cast<std::size_t>(p.width) * (p.tenBit ? 6 : 4);
  std::vector<std::uint8_t> out(pitch * static_cast<std::size_t>(p.height) + 64);
  const std::uint8_t* planes[4] = {p.luma.data(), p.chroma.data(), nullptr, nullptr};
  const int strides[4] = {static_cast<int>(p.lumaPitch), static_cast<int>(p.chromaPitch), 0, 0};
  std::uint8_t* targets[4] = {out.data(), nullptr, nullptr, nullptr};
  const int targetStrides[4] = {static_cast<int>(pitch), 0, 0, 0};
  sws_scale(context, planes, strides, 0, p.height, targets, targetStrides);
  sws_freeContext(context);
  // Channels as (r, g, b) codes packed r | g << 10 | b << 20.
  std::vector<std::uint32_t> rgb;
  for (std::int32_t y = 0; y < p.height; ++y) {
    for (std::int32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = out.data() + y * pitch + x * (p.tenBit ? 6 : 4);
      if (p.tenBit) {
        std::uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
          const std::uint32_t v = px[2 * i] | (px[2 * i + 1] << 8);
          c[i] = (v * 1023 + 32767) / 65535;
        }
        rgb.push_back(c[0] | c[1] << 10 | c[2] << 20);
      } else {
        rgb.push_back(px[2] | px[1] << 10 | px[0] << 20);
      }
    }
  }
  return rgb;
}

std::vector<std::uint32_t> ProcessorResult(const SyntheticPicture& p, YuvMatrix matrix,
                                           bool fullRange) {
  const VideoProcessor processor(p.width, p.height, p.width, p.height);
  const std::size_t pitch = static_cast<std::size_t>(p.width) * 4 + 12;
  std::vector<std::uint8_t> out(pitch * static_cast<std::size_t>(p.height));
  processor.Run(p.Planes(), matrix, fullRange,
                p.tenBit ? PresentFormat::Rgb10a2 : PresentFormat::Bgra8, out.data(), pitch);
  std::vector<std::uint32_t> rgb;
  for (std::int32_t y = 0; y < p.height; ++y) {
    for (std::int32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = out.data() + y * pitch + x * 4;
      if (p.tenBit) {
        std::uint32_t word = 0;
        std::memcpy(&word, px, 4);
        EXPECT_EQ(word >> 30, 3u);
        rgb.push_back(word & 0x3fffffff);
      } else {
        EXPECT_EQ(px[3], 255);
        rgb.push_back(px[2] | px[1] << 10 | px[0] << 20);
      }
    }
  }
  return rgb;
}

// The published matrices in double precision: BT.601, BT.709 and BT.2020 non-constant
// luminance, limited range as 16 to 235 (chroma 16 to 240) times 2^(n - 8), full range over
// 2^n - 1 codes.
std::vector<std::uint32_t> ExactReference(const SyntheticPicture& p, YuvMatrix matrix,
                                          bool fullRange) {
  const double kr = matrix == YuvMatrix::Bt601 ? 0.299 : matrix == YuvMatrix::Bt2020 ? 0.2627 : 0.2126;
  const double kb = matrix == YuvMatrix::Bt601 ? 0.114 : matrix == YuvMatrix::Bt2020 ? 0.0593 : 0.0722;
  const double kg = 1.0 - kr - kb;
  const double scale = p.tenBit ? 4.0 : 1.0;
  const double codes = p.tenBit ? 1023.0 : 255.0;
  const auto read = [&](const std::uint8_t* row, std::int32_t index) {
    return p.tenBit ? static_cast<double>((row[2 * index] | row[2 * index + 1] << 8) >> 6)
                    : static_cast<double>(row[index]);
  };
  const auto code = [&](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * codes));
  };
  std::vector<std::uint32_t> rgb;
  for (std::int32_t y = 0; y < p.height; ++y) {
    for (std::int32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* chroma = p.chroma.data() + y / 2 * p.chromaPitch;
      const double luma = fullRange ? read(p.luma.data() + y * p.lumaPitch, x) / codes
                                    : (read(p.luma.data() + y * p.lumaPitch, x) - 16 * scale) /
                                          (219 * scale);
      const double cb = (read(chroma, x / 2 * 2) - 128 * scale) / (fullRange ? codes : 224 * scale);
      const double cr = (read(chroma, x / 2 * 2 + 1) - 128 * scale) / (fullRange ? codes : 224 * scale);
      const double r = luma + 2 * (1 - kr) * cr;
      const double g = luma - 2 * kb * (1 - kb) / kg * cb - 2 * kr * (1 - kr) / kg * cr;
      const double b = luma + 2 * (1 - kb) * cb;
      rgb.push_back(code(r) | code(g) << 10 | code(b) << 20);
    }
  }
  return rgb;
}

int WorstChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    for (int shift : {0, 10, 20}) {
      const int x = static_cast<int>((a[i] >> shift) & 0x3ff);
      const int y = static_cast<int>((b[i] >> shift) & 0x3ff);
      worst = std::max(worst, std::abs(x - y));
    }
  }
  return worst;
}

// Every matrix, range and depth against the published formulas and against libswscale. At eight
// bits and for full-range ten-bit pictures libswscale agrees within one code. Its limited-range
// ten-bit path expands the range with 8-bit-precision constants, so there it agrees within one
// 8-bit step (four ten-bit codes) while the formulas pin the result to one code.
TEST(VideoProcessorTest, AgreesWithTheFormulasAndWithSwscale) {
  struct Case {
    YuvMatrix matrix;
    bool fullRange;
    bool tenBit;
    int swscaleTolerance;
  };
  const Case cases[] = {
      {YuvMatrix::Bt601, false, false, 1},  {YuvMatrix::Bt601, true, false, 1},
      {YuvMatrix::Bt709, false, false, 1},  {YuvMatrix::Bt709, true, false, 1},
      {YuvMatrix::Bt2020, false, false, 1}, {YuvMatrix::Bt2020, true, false, 1},
      {YuvMatrix::Bt601, false, true, 4},   {YuvMatrix::Bt601, true, true, 1},
      {YuvMatrix::Bt709, false, true, 4},   {YuvMatrix::Bt709, true, true, 1},
      {YuvMatrix::Bt2020, false, true, 4},  {YuvMatrix::Bt2020, true, true, 1},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "matrix " << static_cast<int>(c.matrix) << " full "
                                    << c.fullRange << " ten-bit " << c.tenBit);
    const SyntheticPicture picture = MakePicture(66, 34, c.tenBit, c.fullRange, seed++);
    const std::vector<std::uint32_t> ours = ProcessorResult(picture, c.matrix, c.fullRange);
    EXPECT_LE(WorstChannelDifference(ours, ExactReference(picture, c.matrix, c.fullRange)), 1);
    EXPECT_LE(WorstChannelDifference(ours, SwscaleReference(picture, c.matrix, c.fullRange)),
              c.swscaleTolerance);
  }
}

// Scaling down averages what each output pixel covers: alternating black and white columns
// reduced 2:1, or to one pixel, give the grey between them.
TEST(VideoProcessorTest, ScalingDownAveragesNeighbours) {
  SyntheticPicture p = MakePicture(64, 32, false, true, 9);
  for (std::int32_t y = 0; y < 32; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) p.luma[y * p.lumaPitch + x] = x % 2 == 0 ? 0 : 254;
  }
  std::fill(p.chroma.begin(), p.chroma.end(), 128);
  struct Case {
    std::int32_t width, height;
  };
  for (const Case c : {Case{32, 16}, Case{32, 32}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const VideoProcessor processor(64, 32, c.width, c.height);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(c.width) * c.height * 4);
    processor.Run(p.Planes(), YuvMatrix::Bt709, true, PresentFormat::Bgra8, out.data(),
                  static_cast<std::size_t>(c.width) * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
      EXPECT_EQ(out[i], 127) << i;
      EXPECT_EQ(out[i], out[i + 1]);
      EXPECT_EQ(out[i], out[i + 2]);
    }
  }
}

}  // namespace
}  // namespace rhv::media
