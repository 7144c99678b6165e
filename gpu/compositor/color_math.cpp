#include "gpu/compositor/color_math.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace rhv::gfx {
namespace {

constexpr float kReferenceWhiteNits = 203.0f;
// HLG signal 0.75 is reference white.
constexpr float kHlgA = 0.17883277f;
constexpr float kHlgB = 0.28466892f;
constexpr float kHlgC = 0.55991073f;

float HlgInverseOetf(float e) {
  if (e <= 0.5f) return e * e / 3.0f;
  return (std::exp((e - kHlgC) / kHlgA) + kHlgB) / 12.0f;
}

float HlgOetf(float l) {
  if (l <= 1.0f / 12.0f) return std::sqrt(3.0f * l);
  return kHlgA * std::log(12.0f * l - kHlgB) + kHlgC;
}

const float kHlgReference = HlgInverseOetf(0.75f);

constexpr float kPqM1 = 2610.0f / 16384.0f;
constexpr float kPqM2 = 2523.0f / 4096.0f * 128.0f;
constexpr float kPqC1 = 3424.0f / 4096.0f;
constexpr float kPqC2 = 2413.0f / 4096.0f * 32.0f;
constexpr float kPqC3 = 2392.0f / 4096.0f * 32.0f;

float PqToNits(float e) {
  const float p = std::pow(std::max(e, 0.0f), 1.0f / kPqM2);
  const float n = std::max(p - kPqC1, 0.0f) / (kPqC2 - kPqC3 * p);
  return 10000.0f * std::pow(n, 1.0f / kPqM1);
}

float NitsToPq(float nits) {
  const float y = std::pow(std::clamp(nits / 10000.0f, 0.0f, 1.0f), kPqM1);
  return std::pow((kPqC1 + kPqC2 * y) / (1.0f + kPqC3 * y), kPqM2);
}

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        m[i][j] += a[i][k] * b[k][j];
  return m;
}

Matrix Inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

// RGB to XYZ for primaries and white point given as xy chromaticities.
Matrix RgbToXyz(double rx, double ry, double gx, double gy, double bx, double by, double wx,
                double wy) {
  const Matrix primaries = {{{rx / ry, gx / gy, bx / by},
                             {1.0, 1.0, 1.0},
                             {(1 - rx - ry) / ry, (1 - gx - gy) / gy, (1 - bx - by) / by}}};
  const Matrix inverse = Inverse(primaries);
  const double white[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  double s[3];
  for (int i = 0; i < 3; ++i)
    s[i] = inverse[i][0] * white[0] + inverse[i][1] * white[1] + inverse[i][2] * white[2];
  Matrix m = primaries;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] *= s[j];
  return m;
}

struct PrimaryMatrices {
  std::array<std::array<float, 9>, 4> to709;
  std::array<std::array<float, 9>, 4> from709;
};

std::array<float, 9> Flatten(const Matrix& m) {
  std::array<float, 9> f{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      f[static_cast<std::size_t>(i * 3 + j)] = static_cast<float>(m[i][j]);
  return f;
}

const PrimaryMatrices& Matrices() {
  static const PrimaryMatrices matrices = [] {
    const Matrix bt709 = RgbToXyz(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290);
    const Matrix spaces[4] = {
        bt709,
        RgbToXyz(0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290),
        RgbToXyz(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290),
        RgbToXyz(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351),
    };
    const Matrix xyzTo709 = Inverse(bt709);
    PrimaryMatrices m;
    for (std::size_t i = 0; i < 4; ++i) {
      const Matrix to = Multiply(xyzTo709, spaces[i]);
      m.to709[i] = Flatten(to);
      m.from709[i] = Flatten(Inverse(to));
    }
    return m;
  }();
  return matrices;
}

Rgb Apply(const std::array<float, 9>& m, const Rgb& c) {
  return {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
          m[6] * c.r + m[7] * c.g + m[8] * c.b};
}

float SoftLight(float b, float s) {
  if (s <= 0.5f) return b - (1.0f - 2.0f * s) * b * (1.0f - b);
  const float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(std::max(b, 0.0f));
  return b + (2.0f * s - 1.0f) * (d - b);
}

float Fade(float t) {
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

float SrgbToLinear(float v) {
  if (v <= 0.04045f) return v > 0.0f ? v / 12.92f : 0.0f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

namespace {

float SrgbPowerSegment(float v) {
  return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The power segment of the encode, stored for every half-float value from the segment's start
// to 1. Composites are half-float, so the present pass meets these values on every opaque pixel;
// any other value still goes through powf, so every input keeps its bits.
constexpr std::uint32_t kSrgbTableFirstExponent = 118;  // 2^-9, below the segment's start
constexpr std::uint32_t kSrgbTableFirst = (kSrgbTableFirstExponent - 112) << 10;
constexpr std::uint32_t kSrgbTableLast = 0x3C00;  // the half-float bits of 1.0

const std::array<float, kSrgbTableLast - kSrgbTableFirst + 1>& SrgbPowerTable() {
  static const auto table = [] {
    std::array<float, kSrgbTableLast - kSrgbTableFirst + 1> values{};
    for (std::uint32_t half = kSrgbTableFirst; half <= kSrgbTableLast; ++half) {
      const std::uint32_t bits = ((half >> 10) + 112) << 23 | (half & 0x3FF) << 13;
      values[half - kSrgbTableFirst] = SrgbPowerSegment(std::bit_cast<float>(bits));
    }
    return values;
  }();
  return table;
}

// The BT.1886 encode's power for every normal half-float value up to 1, for the same reason.
constexpr std::uint32_t kBt1886TableFirst = 0x0400;  // the smallest normal half float

const std::array<float, kSrgbTableLast - kBt1886TableFirst + 1>& Bt1886PowerTable() {
  static const auto table = [] {
    std::array<float, kSrgbTableLast - kBt1886TableFirst + 1> values{};
    for (std::uint32_t half = kBt1886TableFirst; half <= kSrgbTableLast; ++half) {
      const std::uint32_t bits = ((half >> 10) + 112) << 23 | (half & 0x3FF) << 13;
      values[half - kBt1886TableFirst] = std::pow(std::bit_cast<float>(bits), 1.0f / 2.4f);
    }
    return values;
  }();
  return table;
}

}  // namespace

SrgbPowerTableView SrgbPowerTableByHalf() {
  return {SrgbPowerTable().data(), kSrgbTableFirst, kSrgbTableLast};
}

SrgbPowerTableView Bt1886PowerTableByHalf() {
  return {Bt1886PowerTable().data(), kBt1886TableFirst, kSrgbTableLast};
}

float LinearToSrgb(float v) {
  if (v <= 0.0031308f) return v > 0.0f ? v * 12.92f : 0.0f;
  const auto bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t exponent = bits >> 23;  // the sign is clear: v is above the segment start
  if (v <= 1.0f && (bits & 0x1FFF) == 0 && exponent >= kSrgbTableFirstExponent) {
    const std::uint32_t half = (exponent - 112) << 10 | (bits & 0x7FFFFF) >> 13;
    return SrgbPowerTable()[half - kSrgbTableFirst];
  }
  return SrgbPowerSegment(v);
}

namespace {

float DecodeCurve(float v, std::uint32_t transfer) {
  switch (transfer) {
    case 1:
      return v > 0.0f ? std::pow(v, 2.4f) : 0.0f;
    case 2:
      return PqToNits(v) / kReferenceWhiteNits;
    case 3:
      return v;
    case 4:
      return v > 0.0f ? HlgInverseOetf(v) / kHlgReference : 0.0f;
    case 5:
      return v > 0.0f ? std::pow(v, 2.2f) : 0.0f;
    default:
      return SrgbToLinear(v);
  }
}

// Every 8-bit and 16-bit code decoded once per transfer, so that colours read from such
// textures skip the curve's pow. A code's entry is used only when the value is bit for bit what
// a texture read makes of that code (8-bit reads divide by 255 or multiply by its reciprocal,
// 16-bit reads multiply), so a hit returns exactly what the curve would.
struct DecodeTable {
  struct Code {
    float in;
    float out;
  };
  std::array<Code, 256> divided8;
  std::array<Code, 256> multiplied8;
  std::vector<Code> multiplied16;
};

std::unique_ptr<DecodeTable> MakeDecodeTable(std::uint32_t transfer) {
  auto table = std::make_unique<DecodeTable>();
  const auto code = [transfer](float in) {
    return DecodeTable::Code{in, DecodeCurve(in, transfer)};
  };
  for (std::uint32_t i = 0; i < 256; ++i) {
    table->divided8[i] = code(static_cast<float>(i) / 255.0f);
    table->multiplied8[i] = code(static_cast<float>(i) * (1.0f / 255.0f));
  }
  table->multiplied16.resize(65536);
  for (std::uint32_t i = 0; i < 65536; ++i)
    table->multiplied16[i] = code(static_cast<float>(i) * (1.0f / 65535.0f));
  return table;
}

// Every decoded channel asks for its table, so a made table is found with one acquire load;
// call_once, which is far dearer per call, runs only until the table is published.
const DecodeTable& DecodeTableFor(std::uint32_t transfer) {
  static std::array<std::atomic<const DecodeTable*>, kTransferCodeCount> ready{};
  if (const DecodeTable* table = ready[transfer].load(std::memory_order_acquire)) return *table;
  static std::array<std::once_flag, kTransferCodeCount> made;
  static std::array<std::unique_ptr<DecodeTable>, kTransferCodeCount> tables;
  std::call_once(made[transfer], [transfer] {
    tables[transfer] = MakeDecodeTable(transfer);
    ready[transfer].store(tables[transfer].get(), std::memory_order_release);
  });
  return *tables[transfer];
}

}  // namespace

float DecodeTransfer(float v, std::uint32_t transfer) {
  // Linear needs no curve; anything past the known codes decodes as sRGB, as code 0.
  if (transfer == 3 || !(v >= 0.0f && v <= 1.0f)) return DecodeCurve(v, transfer);
  const DecodeTable& table = DecodeTableFor(transfer < kTransferCodeCount ? transfer : 0);
  const auto index8 = static_cast<std::uint32_t>(v * 255.0f + 0.5f);
  if (table.divided8[index8].in == v) return table.divided8[index8].out;
  if (table.multiplied8[index8].in == v) return table.multiplied8[index8].out;
  const auto index16 = static_cast<std::uint32_t>(v * 65535.0f + 0.5f);
  if (table.multiplied16[index16].in == v) return table.multiplied16[index16].out;
  return DecodeCurve(v, transfer);
}

float EncodeTransfer(float v, std::uint32_t transfer) {
  switch (transfer) {
    case 1:
      return v > 0.0f ? std::pow(v, 1.0f / 2.4f) : 0.0f;
    case 2:
      return NitsToPq(v * kReferenceWhiteNits);
    case 3:
      return v;
    case 4:
      return v > 0.0f ? HlgOetf(std::min(v * kHlgReference, 1.0f)) : 0.0f;
    case 5:
      return v > 0.0f ? std::pow(v, 1.0f / 2.2f) : 0.0f;
    default:
      return LinearToSrgb(v);
  }
}

Rgb DecodeTransfer(const Rgb& c, std::uint32_t transfer) {
  if (transfer == 3) return c;
  return {DecodeTransfer(c.r, transfer), DecodeTransfer(c.g, transfer),
          DecodeTransfer(c.b, transfer)};
}

Rgb EncodeTransfer(const Rgb& c, std::uint32_t transfer) {
  if (transfer == 3) return c;
  return {EncodeTransfer(c.r, transfer), EncodeTransfer(c.g, transfer),
          EncodeTransfer(c.b, transfer)};
}

Rgb ToBt709(const Rgb& c, std::uint32_t primaries) {
  if (primaries == 0 || primaries > 3) return c;
  return Apply(Matrices().to709[primaries], c);
}

Rgb FromBt709(const Rgb& c, std::uint32_t primaries) {
  if (primaries == 0 || primaries > 3) return c;
  return Apply(Matrices().from709[primaries], c);
}

float BlendChannel(std::uint32_t mode, float b, float s) {
  switch (mode) {
    case 1:
      return b * s;
    case 2:
      return b + s - b * s;
    case 3:
      return b <= 0.5f ? 2.0f * b * s : 1.0f - 2.0f * (1.0f - b) * (1.0f - s);
    case 4:
      return std::min(b, s);
    case 5:
      return std::max(b, s);
    case 6:
      if (b <= 0.0f) return 0.0f;
      if (s >= 1.0f) return 1.0f;
      return std::min(1.0f, b / (1.0f - s));
    case 7:
      if (b >= 1.0f) return 1.0f;
      if (s <= 0.0f) return 0.0f;
      return 1.0f - std::min(1.0f, (1.0f - b) / s);
    case 8:
      return s <= 0.5f ? 2.0f * b * s : b + (2.0f * s - 1.0f) - b * (2.0f * s - 1.0f);
    case 9:
      return SoftLight(b, s);
    case 10:
      return std::abs(b - s);
    case 11:
      return b + s - 2.0f * b * s;
    case 12:
      return b + s;
    case 13:
      return std::max(b - s, 0.0f);
    default:
      return s;
  }
}

Float4 BlendLayer(std::uint32_t mode, const Float4& backdrop, const Float4& source) {
  if (mode == 0 || mode > 13) return Over(source, backdrop);
  const Rgb b = Unpremultiplied(backdrop);
  const Rgb s = Unpremultiplied(source);
  const float as = source.a;
  const float ab = backdrop.a;
  const float both = as * ab;
  Float4 out;
  out.r = source.r * (1.0f - ab) + backdrop.r * (1.0f - as) + both * BlendChannel(mode, b.r, s.r);
  out.g = source.g * (1.0f - ab) + backdrop.g * (1.0f - as) + both * BlendChannel(mode, b.g, s.g);
  out.b = source.b * (1.0f - ab) + backdrop.b * (1.0f - as) + both * BlendChannel(mode, b.b, s.b);
  out.a = as + ab - both;
  return out;
}

float ValueNoise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(std::clamp(fx, -1.0e9f, 1.0e9f));
  const auto iy = static_cast<std::int32_t>(std::clamp(fy, -1.0e9f, 1.0e9f));
  const float tx = Fade(x - fx);
  const float ty = Fade(y - fy);
  const float a = Hash(ix, iy, seed);
  const float b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed);
  const float d = Hash(ix + 1, iy + 1, seed);
  return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

}  // namespace rhv::gfx
