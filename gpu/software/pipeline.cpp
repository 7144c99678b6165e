#include "gpu/software/pipeline.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "gpu/software/half.h"
#include "gpu/software/sample_rows.h"
#include "gpu/software/texel_copy.h"
#include "platform/threads/parallel_for_pool.h"

namespace crl::gpu::soft {
namespace {

// Rows of a pass are handed out in bands of this many, so that a band's setup is paid rarely
// and every core still gets several bands of a small picture.
constexpr std::uint32_t kRowsPerBand = 4;

std::vector<Float4>& ScratchRow(std::size_t slot, std::size_t count) {
  thread_local std::vector<Float4> rows[3];
  std::vector<Float4>& row = rows[slot];
  if (row.size() < count) row.resize(count);
  return row;
}

VertexOutput FullScreenVertex(const VertexInput&, std::uint32_t vertexId, std::uint32_t) {
  // Ids 0, 1, 2 give (0, 0), (2, 0), (0, 2) in texture space: one triangle over the viewport.
  VertexOutput out;
  const float u = (vertexId & 1u) != 0 ? 2.0f : 0.0f;
  const float v = (vertexId & 2u) != 0 ? 2.0f : 0.0f;
  out.x = u * 2.0f - 1.0f;
  out.y = 1.0f - v * 2.0f;
  out.varyings[0] = u;
  out.varyings[1] = v;
  return out;
}

const VertexKernel kFullScreenTriangle{"full-screen triangle", true, 2, FullScreenVertex};

float Factor(BlendFactor factor, const Float4& s, const Float4& d, const Float4& constant,
             int channel) {
  const float sc = channel == 0 ? s.r : channel == 1 ? s.g : channel == 2 ? s.b : s.a;
  const float dc = channel == 0 ? d.r : channel == 1 ? d.g : channel == 2 ? d.b : d.a;
  const float kc = channel == 0   ? constant.r
                   : channel == 1 ? constant.g
                   : channel == 2 ? constant.b
                                  : constant.a;
  switch (factor) {
    case BlendFactor::Zero:
      return 0.0f;
    case BlendFactor::One:
      return 1.0f;
    case BlendFactor::SourceColor:
      return sc;
    case BlendFactor::InverseSourceColor:
      return 1.0f - sc;
    case BlendFactor::SourceAlpha:
      return s.a;
    case BlendFactor::InverseSourceAlpha:
      return 1.0f - s.a;
    case BlendFactor::DestinationAlpha:
      return d.a;
    case BlendFactor::InverseDestinationAlpha:
      return 1.0f - d.a;
    case BlendFactor::DestinationColor:
      return dc;
    case BlendFactor::InverseDestinationColor:
      return 1.0f - dc;
    case BlendFactor::BlendFactorConstant:
      return kc;
    case BlendFactor::InverseBlendFactorConstant:
      return 1.0f - kc;
  }
  return 0.0f;
}

float Combine(BlendOp op, float source, float destination) {
  switch (op) {
    case BlendOp::Add:
      return source + destination;
    case BlendOp::Subtract:
      return source - destination;
    case BlendOp::ReverseSubtract:
      return destination - source;
    case BlendOp::Min:
      return std::min(source, destination);
    case BlendOp::Max:
      return std::max(source, destination);
  }
  return source;
}

bool IsPremultipliedOver(const BlendDesc& b) {
  return b.enable && b.writeMask == 0xF && b.source == BlendFactor::One &&
         b.destination == BlendFactor::InverseSourceAlpha && b.op == BlendOp::Add &&
         b.sourceAlpha == BlendFactor::One &&
         b.destinationAlpha == BlendFactor::InverseSourceAlpha && b.opAlpha == BlendOp::Add;
}

// Blends (or stores) shaded pixels into one row of the target.
void MergeRow(const Pass& pass, Resource& target, std::uint32_t subresource, Format format,
              std::int32_t y, std::int32_t x0, std::int32_t x1, Float4* shaded) {
  const std::uint32_t count = static_cast<std::uint32_t>(x1 - x0);
  std::byte* row = target.RowPointer(subresource, static_cast<std::uint32_t>(y)) +
                   static_cast<std::size_t>(x0) * BytesPerTexel(format);
  const BlendDesc& blend = pass.blend;
  if (!blend.enable && blend.writeMask == 0xF) {
    StoreRow(format, shaded, count, row);
    return;
  }
  const bool over = IsPremultipliedOver(blend);
  if (over && BlendOverIntoRow(format, shaded, count, row)) return;
  std::vector<Float4>& existing = ScratchRow(2, count);
  LoadRow(format, row, count, existing.data());
  if (over) {
    BlendOverRow(shaded, count, existing.data());
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      const Float4 s = shaded[i];
      Float4& d = existing[i];
      Float4 result = s;
      if (blend.enable) {
        result.r = Combine(blend.op, s.r * Factor(blend.source, s, d, pass.blendFactor, 0),
                           d.r * Factor(blend.destination, s, d, pass.blendFactor, 0));
        result.g = Combine(blend.op, s.g * Factor(blend.source, s, d, pass.blendFactor, 1),
                           d.g * Factor(blend.destination, s, d, pass.blendFactor, 1));
        result.b = Combine(blend.op, s.b * Factor(blend.source, s, d, pass.blendFactor, 2),
                           d.b * Factor(blend.destination, s, d, pass.blendFactor, 2));
        result.a =
            Combine(blend.opAlpha, s.a * Factor(blend.sourceAlpha, s, d, pass.blendFactor, 3),
                    d.a * Factor(blend.destinationAlpha, s, d, pass.blendFactor, 3));
      }
      if ((blend.writeMask & 1u) != 0) d.r = result.r;
      if ((blend.writeMask & 2u) != 0) d.g = result.g;
      if ((blend.writeMask & 4u) != 0) d.b = result.b;
      if ((blend.writeMask & 8u) != 0) d.a = result.a;
    }
  }
  StoreRow(format, existing.data(), count, row);
}

struct Bounds {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

Bounds ClipBounds(const Pass& pass, std::uint32_t width, std::uint32_t height) {
  Bounds b{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  const Viewport& vp = pass.viewport;
  // Pixels whose centres lie inside the viewport.
  const auto first = [](float edge) { return static_cast<std::int32_t>(std::ceil(edge - 0.5f)); };
  b.left = std::max(b.left, first(vp.x));
  b.top = std::max(b.top, first(vp.y));
  b.right = std::min(b.right, first(vp.x + vp.width));
  b.bottom = std::min(b.bottom, first(vp.y + vp.height));
  if (pass.scissor) {
    b.left = std::max(b.left, pass.scissor->left);
    b.top = std::max(b.top, pass.scissor->top);
    b.right = std::min(b.right, pass.scissor->right);
    b.bottom = std::min(b.bottom, pass.scissor->bottom);
  }
  return b;
}

// A triangle ready to rasterise: edge functions E = a x + b y + c (inside where positive, ties
// broken so that two triangles sharing an edge never both draw a pixel) and a plane for every
// varying.
struct Triangle {
  double a[3];
  double b[3];
  double c[3];
  bool tieInside[3];
  float minX;
  float maxX;
  float minY;
  float maxY;
  std::uint32_t varyingCount;
  std::array<double, kMaxVaryings> va;
  std::array<double, kMaxVaryings> vb;
  std::array<double, kMaxVaryings> vc;
};

struct ScreenVertex {
  double x;
  double y;
  std::array<float, kMaxVaryings> varyings;
};

ScreenVertex ToScreen(const VertexOutput& v, const Viewport& vp) {
  const double w = v.w != 0.0f ? v.w : 1.0f;
  ScreenVertex s;
  s.x = (v.x / w * 0.5 + 0.5) * vp.width + vp.x;
  s.y = (0.5 - v.y / w * 0.5) * vp.height + vp.y;
  s.varyings = v.varyings;
  return s;
}

bool SetUp(const ScreenVertex& p0, const ScreenVertex& p1, const ScreenVertex& p2,
           std::uint32_t varyingCount, Triangle& t) {
  const ScreenVertex* p[3] = {&p0, &p1, &p2};
  double area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
  if (area == 0.0 || !std::isfinite(area)) return false;
  if (area < 0.0) {
    std::swap(p[1], p[2]);
    area = -area;
  }
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& s = *p[i];
    const ScreenVertex& e = *p[(i + 1) % 3];
    // Positive on the inside for a counter-clockwise (in this y-down space) order.
    t.a[i] = s.y - e.y;
    t.b[i] = e.x - s.x;
    t.c[i] = s.x * e.y - e.x * s.y;
    t.tieInside[i] = t.a[i] > 0.0 || (t.a[i] == 0.0 && t.b[i] > 0.0);
  }
  t.minX = static_cast<float>(std::min({p0.x, p1.x, p2.x}));
  t.maxX = static_cast<float>(std::max({p0.x, p1.x, p2.x}));
  t.minY = static_cast<float>(std::min({p0.y, p1.y, p2.y}));
  t.maxY = static_cast<float>(std::max({p0.y, p1.y, p2.y}));
  t.varyingCount = varyingCount;
  // Barycentric weights are the edge functions over the area: the weight of vertex k is the
  // edge opposite it, edge (k + 1).
  for (std::uint32_t k = 0; k < varyingCount; ++k) {
    double va = 0.0;
    double vb = 0.0;
    double vc = 0.0;
    for (int i = 0; i < 3; ++i) {
      const int edge = (i + 1) % 3;
      const double value = p[i]->varyings[k] / area;
      va += t.a[edge] * value;
      vb += t.b[edge] * value;
      vc += t.c[edge] * value;
    }
    t.va[k] = va;
    t.vb[k] = vb;
    t.vc[k] = vc;
  }
  return true;
}

bool Inside(const Triangle& t, double x, double y) {
  for (int i = 0; i < 3; ++i) {
    const double e = t.a[i] * x + t.b[i] * y + t.c[i];
    if (e < 0.0 || (e == 0.0 && !t.tieInside[i])) return false;
  }
  return true;
}

// Shades and merges rows [begin, end) of a full-screen pass's bounds.
void ShadeFullScreenRows(const Pass& pass, Resource& target, std::uint32_t subresource,
                         Format format, const Bounds& bounds, std::uint32_t begin,
                         std::uint32_t end) {
  const Viewport& vp = pass.viewport;
  const PixelKernel& kernel = *pass.pixelShader->kernel;
  const float du = 1.0f / vp.width;
  const float dv = 1.0f / vp.height;
  const std::uint32_t width = static_cast<std::uint32_t>(bounds.right - bounds.left);
  std::vector<Float4>& shaded = ScratchRow(0, width);
  const float steps[2] = {du, 0.0f};
  const bool bytesOver = &kernel == &TexelCopyKernel() && IsPremultipliedOver(pass.blend);
  const bool into =
      kernel.shadeInto != nullptr && !pass.blend.enable && pass.blend.writeMask == 0xF;
  for (std::uint32_t r = begin; r < end; ++r) {
    const std::int32_t y = bounds.top + static_cast<std::int32_t>(r);
    if (bytesOver && OverTexelCopyInBytes(pass.pixelStage, target, subresource, format, y,
                                          bounds.left, bounds.right)) {
      continue;
    }
    const float varyings[2] = {(static_cast<float>(bounds.left) + 0.5f - vp.x) * du,
                               (static_cast<float>(y) + 0.5f - vp.y) * dv};
    Span span;
    span.y = y;
    span.x0 = bounds.left;
    span.x1 = bounds.right;
    span.varyings = varyings;
    span.steps = steps;
    span.varyingCount = 2;
    if (into &&
        kernel.shadeInto(pass.pixelStage, span, format,
                         target.RowPointer(subresource, static_cast<std::uint32_t>(y)) +
                             static_cast<std::size_t>(bounds.left) * BytesPerTexel(format))) {
      continue;
    }
    kernel.shade(pass.pixelStage, span, shaded.data());
    MergeRow(pass, target, subresource, format, y, bounds.left, bounds.right, shaded.data());
  }
}

void DrawFullScreen(const Pass& pass, Resource& target, std::uint32_t subresource, Format format,
                    const Bounds& bounds) {
  const std::uint32_t rows = static_cast<std::uint32_t>(bounds.bottom - bounds.top);
  crl::platform::ProcessParallelForPool().ParallelFor(
      rows, kRowsPerBand, [&](std::uint32_t begin, std::uint32_t end) {
        ShadeFullScreenRows(pass, target, subresource, format, bounds, begin, end);
      });
}

void DrawTriangles(const Pass& pass, Resource& target, std::uint32_t subresource, Format format,
                   const Bounds& bounds) {
  const VertexKernel& vs = *pass.vertexShader->kernel;
  VertexInput input;
  input.bindings = &pass.vertexStage;
  if (pass.vertexBuffer && pass.vertexBufferOffset <= pass.vertexBuffer->size()) {
    input.vertices = pass.vertexBuffer->data() + pass.vertexBufferOffset;
    input.vertexBytes = pass.vertexBuffer->size() - pass.vertexBufferOffset;
  }
  input.stride = pass.vertexStride;
  const std::uint32_t varyingCount = std::min<std::uint32_t>(vs.varyingCount, kMaxVaryings);

  std::vector<Triangle> triangles;
  std::vector<ScreenVertex> vertices(pass.vertexCount);
  for (std::uint32_t instance = 0; instance < pass.instanceCount; ++instance) {
    for (std::uint32_t i = 0; i < pass.vertexCount; ++i) {
      vertices[i] = ToScreen(vs.run(input, pass.startVertex + i, pass.startInstance + instance),
                             pass.viewport);
    }
    const auto add = [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
      Triangle t;
      if (SetUp(vertices[i0], vertices[i1], vertices[i2], varyingCount, t)) {
        if (t.maxX >= static_cast<float>(bounds.left) &&
            t.minX <= static_cast<float>(bounds.right) &&
            t.maxY >= static_cast<float>(bounds.top) &&
            t.minY <= static_cast<float>(bounds.bottom)) {
          triangles.push_back(t);
        }
      }
    };
    if (pass.topology == Topology::TriangleStrip) {
      for (std::uint32_t i = 0; i + 2 < pass.vertexCount; ++i) {
        if ((i & 1u) == 0) {
          add(i, i + 1, i + 2);
        } else {
          add(i + 1, i, i + 2);
        }
      }
    } else {
      for (std::uint32_t i = 0; i + 2 < pass.vertexCount; i += 3)
        add(i, i + 1, i + 2);
    }
  }
  if (triangles.empty()) return;

  const PixelKernel& kernel = *pass.pixelShader->kernel;
  const std::uint32_t rows = static_cast<std::uint32_t>(bounds.bottom - bounds.top);
  crl::platform::ProcessParallelForPool().ParallelFor(
      rows, kRowsPerBand, [&](std::uint32_t begin, std::uint32_t end) {
        float varyings[kMaxVaryings];
        float steps[kMaxVaryings];
        for (std::uint32_t r = begin; r < end; ++r) {
          const std::int32_t y = bounds.top + static_cast<std::int32_t>(r);
          const double yc = static_cast<double>(y) + 0.5;
          for (const Triangle& t : triangles) {
            if (yc < t.minY || yc > t.maxY) continue;
            std::int32_t left =
                std::max(bounds.left, static_cast<std::int32_t>(std::floor(t.minX)) - 1);
            std::int32_t right =
                std::min(bounds.right, static_cast<std::int32_t>(std::ceil(t.maxX)) + 1);
            while (left < right && !Inside(t, left + 0.5, yc))
              ++left;
            while (right > left && !Inside(t, right - 0.5, yc))
              --right;
            if (left >= right) continue;
            const double xc = static_cast<double>(left) + 0.5;
            for (std::uint32_t k = 0; k < t.varyingCount; ++k) {
              varyings[k] = static_cast<float>(t.va[k] * xc + t.vb[k] * yc + t.vc[k]);
              steps[k] = static_cast<float>(t.va[k]);
            }
            const std::uint32_t count = static_cast<std::uint32_t>(right - left);
            std::vector<Float4>& shaded = ScratchRow(0, count);
            Span span;
            span.y = y;
            span.x0 = left;
            span.x1 = right;
            span.varyings = varyings;
            span.steps = steps;
            span.varyingCount = t.varyingCount;
            kernel.shade(pass.pixelStage, span, shaded.data());
            MergeRow(pass, target, subresource, format, y, left, right, shaded.data());
          }
        }
      });
}

// One texel of a subresource row as floats.
// b / 255.0f for every byte, the quotient the texel reads are defined by: a look-up gives its
// bits without a division per channel.
constexpr std::array<float, 256> kByteQuotients = [] {
  std::array<float, 256> values{};
  for (std::size_t b = 0; b < values.size(); ++b)
    values[b] = static_cast<float>(b) / 255.0f;
  return values;
}();

inline float ByteValue(unsigned char b) {
  return kByteQuotients[b];
}

// One texel of a subresource row as floats.
inline Float4 Fetch(Format format, const std::byte* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  switch (format) {
    case Format::R16G16B16A16Float: {
      std::uint16_t h[4];
      std::memcpy(h, b, sizeof h);
      return {HalfToFloatFast(h[0]), HalfToFloatFast(h[1]), HalfToFloatFast(h[2]),
              HalfToFloatFast(h[3])};
    }
    case Format::B8G8R8A8Unorm:
      return {ByteValue(b[2]), ByteValue(b[1]), ByteValue(b[0]), ByteValue(b[3])};
    case Format::R8G8B8A8Unorm:
      return {ByteValue(b[0]), ByteValue(b[1]), ByteValue(b[2]), ByteValue(b[3])};
    case Format::R32G32B32A32Float: {
      Float4 f;
      std::memcpy(&f, b, sizeof f);
      return f;
    }
    case Format::R8Unorm:
      return {ByteValue(b[0]), 0.0f, 0.0f, 1.0f};
    default: {
      Float4 f;
      LoadRowBaseline(format, p, 1, &f);
      return f;
    }
  }
}

bool IsUnorm(Format format) {
  switch (format) {
    case Format::B8G8R8A8Unorm:
    case Format::B8G8R8A8UnormSrgb:
    case Format::R8G8B8A8Unorm:
    case Format::R8G8B8A8UnormSrgb:
    case Format::R16G16B16A16Unorm:
    case Format::R10G10B10A2Unorm:
    case Format::R16G16Unorm:
    case Format::R8G8Unorm:
    case Format::R16Unorm:
    case Format::R8Unorm:
      return true;
    default:
      return false;
  }
}

// Whether the 2 x 2 half-float texels from (x, row) blend with zero weights to exactly the
// first: all sixteen values finite and none of the first's negative zero.
inline bool HalfTapsKeepFirst(const std::byte* row, const std::byte* next, std::int32_t x) {
  std::uint16_t taps[16];
  const std::size_t offset = static_cast<std::size_t>(x) * 8;
  std::memcpy(taps, row + offset, 16);
  std::memcpy(taps + 8, next + offset, 16);
  for (const std::uint16_t h : taps) {
    if ((h & 0x7C00u) == 0x7C00u) return false;
  }
  for (int c = 0; c < 4; ++c) {
    if (taps[c] == 0x8000u) return false;
  }
  return true;
}

std::int32_t Address(std::int32_t i, std::int32_t n, AddressMode mode, bool& border) {
  if (i >= 0 && i < n) return i;
  switch (mode) {
    case AddressMode::Wrap: {
      const std::int32_t m = i % n;
      return m < 0 ? m + n : m;
    }
    case AddressMode::Mirror: {
      const std::int32_t period = 2 * n;
      std::int32_t m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
    case AddressMode::Border:
      border = true;
      return 0;
    case AddressMode::Clamp:
      break;
  }
  return i < 0 ? 0 : n - 1;
}

const SamplerDesc& DefaultSampler() {
  static const SamplerDesc desc;
  return desc;
}

Float4 Lerp(const Float4& a, const Float4& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// One level's filtered read. With a `known` format the view is of that format, so that the
// texel reads compile to its conversion alone: the working surfaces (half floats) and the
// pictures they are decoded from (8-bit BGRA) spend most of their time here. Unknown stands for
// any format, read through the view's.
template <Format known>
inline Float4 SampleLevelOf(const ShaderResourceView& view, const SamplerDesc& s, float u, float v,
                            std::uint32_t mip) {
  const Format format = known != Format::Unknown ? known : view.format;
  const Resource& r = *view.resource;
  const std::uint32_t index = view.mostDetailedMip + mip;
  const Subresource& sub = r.Sub(index);
  const std::int32_t w = static_cast<std::int32_t>(sub.width);
  const std::int32_t h = static_cast<std::int32_t>(sub.height);
  const std::uint32_t texel = known == Format::R16G16B16A16Float ? 8u
                              : known == Format::B8G8R8A8Unorm   ? 4u
                                                                 : BytesPerTexel(format);
  const auto fetch = [&](std::int32_t x, std::int32_t y) {
    bool border = false;
    const std::int32_t ax = Address(x, w, s.addressU, border);
    const std::int32_t ay = Address(y, h, s.addressV, border);
    if (border) return s.borderColor;
    return Fetch(format, r.RowPointer(index, static_cast<std::uint32_t>(ay)) +
                             static_cast<std::size_t>(ax) * texel);
  };
  if (!std::isfinite(u) || !std::isfinite(v))
    return s.addressU == AddressMode::Border ? s.borderColor : Float4{};
  // Far outside, every tap is the edge (or border): keep the integers in range.
  const float limit = 1.0e8f;
  if (s.minMag == Filter::Point) {
    return fetch(
        static_cast<std::int32_t>(std::clamp(std::floor(u * static_cast<float>(w)), -limit, limit)),
        static_cast<std::int32_t>(
            std::clamp(std::floor(v * static_cast<float>(h)), -limit, limit)));
  }
  const float x = u * static_cast<float>(w) - 0.5f;
  const float y = v * static_cast<float>(h) - 0.5f;
  const float fx0 = std::floor(x);
  const float fy0 = std::floor(y);
  const std::int32_t x0 = static_cast<std::int32_t>(std::clamp(fx0, -limit, limit));
  const std::int32_t y0 = static_cast<std::int32_t>(std::clamp(fy0, -limit, limit));
  const float tx = x - fx0;
  const float ty = y - fy0;
  // On a texel centre the weights are zero and each blend gives back its first texel exactly
  // (a + (b - a) x 0), as long as the texels are finite and the first is never negative zero:
  // true of every unorm format, and checked on the bits of half-float texels. Skipping the
  // other reads changes no bit.
  if (tx == 0.0f && ty == 0.0f && x0 >= 0 && x0 < w && y0 >= 0 && y0 < h) {
    if (IsUnorm(format)) return fetch(x0, y0);
    if (format == Format::R16G16B16A16Float && x0 + 1 < w && y0 + 1 < h &&
        HalfTapsKeepFirst(r.RowPointer(index, static_cast<std::uint32_t>(y0)),
                          r.RowPointer(index, static_cast<std::uint32_t>(y0 + 1)), x0)) {
      return fetch(x0, y0);
    }
  }
  const Float4 top = Lerp(fetch(x0, y0), fetch(x0 + 1, y0), tx);
  const Float4 bottom = Lerp(fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1), tx);
  return Lerp(top, bottom, ty);
}

Float4 SampleLevel(const ShaderResourceView& view, const SamplerDesc& s, float u, float v,
                   std::uint32_t mip) {
  switch (view.format) {
    case Format::R16G16B16A16Float:
      return SampleLevelOf<Format::R16G16B16A16Float>(view, s, u, v, mip);
    case Format::B8G8R8A8Unorm:
      return SampleLevelOf<Format::B8G8R8A8Unorm>(view, s, u, v, mip);
    default:
      return SampleLevelOf<Format::Unknown>(view, s, u, v, mip);
  }
}

// The eight taps of a 3D read: the corners below and above each coordinate (clamped to the
// table) and the weights between them.
struct Taps3D {
  std::int32_t i0[3];
  std::int32_t i1[3];
  float t[3];
};

inline Taps3D Taps3DOf(const Subresource& sub, float u, float v, float w) {
  const std::int32_t n[3] = {static_cast<std::int32_t>(sub.width),
                             static_cast<std::int32_t>(sub.height),
                             static_cast<std::int32_t>(sub.depth)};
  const float coords[3] = {u, v, w};
  Taps3D taps;
  for (int k = 0; k < 3; ++k) {
    float c = std::isfinite(coords[k]) ? coords[k] * static_cast<float>(n[k]) - 0.5f : 0.0f;
    c = std::clamp(c, 0.0f, static_cast<float>(n[k] - 1));
    const float f = std::floor(c);
    taps.i0[k] = static_cast<std::int32_t>(f);
    taps.i1[k] = std::min(taps.i0[k] + 1, n[k] - 1);
    taps.t[k] = c - f;
  }
  return taps;
}

// A read of a table of four floats a texel, blended four channels at a time with the same
// operations as Lerp.
inline Float4 BlendFloatTaps(const std::byte* base, const Subresource& sub, const Taps3D& taps) {
  const auto texel = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(
        base + static_cast<std::size_t>(z) * sub.depthPitch +
        static_cast<std::size_t>(y) * sub.rowPitch + static_cast<std::size_t>(x) * 16));
  };
  const auto lerp = [](__m128 a, __m128 b, float t) {
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
  };
  const std::int32_t* i0 = taps.i0;
  const std::int32_t* i1 = taps.i1;
  const float* t = taps.t;
  const __m128 c00 = lerp(texel(i0[0], i0[1], i0[2]), texel(i1[0], i0[1], i0[2]), t[0]);
  const __m128 c10 = lerp(texel(i0[0], i1[1], i0[2]), texel(i1[0], i1[1], i0[2]), t[0]);
  const __m128 c01 = lerp(texel(i0[0], i0[1], i1[2]), texel(i1[0], i0[1], i1[2]), t[0]);
  const __m128 c11 = lerp(texel(i0[0], i1[1], i1[2]), texel(i1[0], i1[1], i1[2]), t[0]);
  Float4 result;
  _mm_storeu_ps(&result.r, lerp(lerp(c00, c10, t[1]), lerp(c01, c11, t[1]), t[2]));
  return result;
}

}  // namespace

const VertexKernel& FullScreenTriangleKernel() {
  return kFullScreenTriangle;
}

ShaderBlob FullScreenVertexBlob(std::size_t byteSize) {
  ShaderBlob blob;
  blob.vertex = &kFullScreenTriangle;
  blob.byteSize = byteSize;
  return blob;
}

namespace {

// A pass ready to draw: its target and the pixels it covers. `drawn` is false for a pass that
// draws nothing.
struct PreparedPass {
  const Pass* pass = nullptr;
  Resource* target = nullptr;
  std::uint32_t subresource = 0;
  Format format = Format::Unknown;
  Bounds bounds{0, 0, 0, 0};
  bool drawn = false;
  bool fullScreen = false;
};

PreparedPass Prepare(const Pass& pass) {
  PreparedPass prepared;
  prepared.pass = &pass;
  if (!pass.target || !pass.target->resource || !pass.pixelShader || !pass.pixelShader->kernel ||
      !pass.vertexShader || !pass.vertexShader->kernel || pass.vertexCount == 0 ||
      pass.instanceCount == 0) {
    return prepared;
  }
  Resource& target = *pass.target->resource;
  if (target.IsBuffer()) return prepared;
  const TextureDesc& desc = target.Desc();
  const std::uint32_t subresource =
      pass.target->mipSlice + pass.target->arraySlice * desc.mipLevels;
  if (subresource >= target.SubresourceCount()) return prepared;
  const Format format = pass.target->format;
  if (BytesPerTexel(format) != BytesPerTexel(desc.format) || IsDepthFormat(format)) return prepared;
  if (!(pass.viewport.width > 0.0f) || !(pass.viewport.height > 0.0f)) return prepared;
  const Subresource& sub = target.Sub(subresource);
  prepared.bounds = ClipBounds(pass, sub.width, sub.height);
  if (prepared.bounds.Empty()) return prepared;
  prepared.target = &target;
  prepared.subresource = subresource;
  prepared.format = format;
  prepared.drawn = true;
  prepared.fullScreen = pass.vertexShader->kernel->fullScreenTriangle && pass.vertexCount == 3 &&
                        pass.startVertex == 0 && pass.instanceCount == 1;
  return prepared;
}

void Draw(const PreparedPass& p) {
  if (!p.drawn) return;
  if (p.fullScreen) {
    DrawFullScreen(*p.pass, *p.target, p.subresource, p.format, p.bounds);
  } else {
    DrawTriangles(*p.pass, *p.target, p.subresource, p.format, p.bounds);
  }
}

bool SameBounds(const Bounds& a, const Bounds& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether `next` can join a run of passes drawn band by band: it covers the same pixels, writes
// what none of them touched, and reads what they wrote only through slots its kernel reads near
// its own row, as a single-level view of exactly the level written.
bool CanJoin(const std::vector<PreparedPass>& run, const PreparedPass& next) {
  if (!next.drawn || !next.fullScreen || !run.front().fullScreen ||
      !SameBounds(run.front().bounds, next.bounds)) {
    return false;
  }
  const std::uint32_t nearRows = next.pass->pixelShader->kernel->nearRowSlots;
  const std::uint32_t width = next.target->Sub(next.subresource).width;
  const std::uint32_t height = next.target->Sub(next.subresource).height;
  for (const PreparedPass& earlier : run) {
    if (earlier.target == next.target) return false;
    for (const auto& view : earlier.pass->pixelStage.textures) {
      if (view && view->resource.get() == next.target) return false;
    }
  }
  for (std::size_t slot = 0; slot < kTextureSlots; ++slot) {
    const ShaderResourceView* view = next.pass->pixelStage.textures[slot].get();
    if (view == nullptr) continue;
    if (view->resource.get() == next.target) return false;
    for (const PreparedPass& earlier : run) {
      if (view->resource.get() != earlier.target) continue;
      const bool near = (nearRows >> slot & 1u) != 0;
      if (!near || ViewMipCount(*view) != 1 ||
          view->resource->GetDimension() != Dimension::Texture2D ||
          view->mostDetailedMip != earlier.pass->target->mipSlice ||
          earlier.pass->target->arraySlice != 0 || ViewWidth(*view) != width ||
          ViewHeight(*view) != height) {
        return false;
      }
    }
  }
  return true;
}

// Rows a band of a run holds: few enough that every surface of the run keeps a band of 1080p
// half-float rows in a core's second-level cache while the band goes through the run.
constexpr std::uint32_t kRunBandRows = 4;

// Strips a run is drawn in at most: a few for each participant of the process's pool, whatever
// its size, so that the same strips are drawn on every machine.
constexpr std::uint32_t kMostStrips = 16;

// Rows [begin, end) of pass j of the run, of those it may draw in the strip [top, bottom)
// without rows of the strips beside it: pass j reads rows up to j rows away through the passes
// before it, so it leaves j rows at each inner edge of the strip.
void DrawStripRows(const std::vector<PreparedPass>& run, std::uint32_t j, std::uint32_t rows,
                   std::uint32_t top, std::uint32_t bottom, std::uint32_t begin,
                   std::uint32_t end) {
  const std::uint32_t first = std::max(begin, top == 0 ? 0 : top + j);
  const std::uint32_t last = std::min(end, bottom == rows ? rows : bottom - j);
  if (first >= last) return;
  const PreparedPass& p = run[j];
  ShadeFullScreenRows(*p.pass, *p.target, p.subresource, p.format, p.bounds, first, last);
}

// Draws the run over horizontal strips, each on one participant of the pool. In a
// strip, step k draws pass j over band k - j, so pass j meets a band once the passes before it
// have drawn the band below it too. The rows near the strips' inner edges, which need rows of
// the next strip, are drawn afterwards, pass by pass.
void DrawInBands(const std::vector<PreparedPass>& run) {
  const Bounds& bounds = run.front().bounds;
  const auto rows = static_cast<std::uint32_t>(bounds.bottom - bounds.top);
  const auto passes = static_cast<std::uint32_t>(run.size());
  crl::platform::ParallelForPool& pool = crl::platform::ProcessParallelForPool();
  // Strips tall enough that the rows left at their edges are a small part of them.
  const std::uint32_t tallest = std::max<std::uint32_t>(rows, 1);
  const std::uint32_t least = std::max<std::uint32_t>(16 * passes, 64);
  const std::uint32_t strips = std::clamp<std::uint32_t>(tallest / least, 1, kMostStrips);
  const auto edgeOf = [&](std::uint32_t strip) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(rows) * strip / strips);
  };
  pool.ParallelFor(strips, 1, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t strip = begin; strip < end; ++strip) {
      const std::uint32_t top = edgeOf(strip);
      const std::uint32_t bottom = edgeOf(strip + 1);
      const std::uint32_t bands = (bottom - top + kRunBandRows - 1) / kRunBandRows;
      for (std::uint32_t step = 0; step < bands + passes - 1; ++step) {
        for (std::uint32_t j = 0; j < passes && j <= step; ++j) {
          if (step - j >= bands) continue;
          const std::uint32_t first = top + (step - j) * kRunBandRows;
          DrawStripRows(run, j, rows, top, bottom, first, std::min(first + kRunBandRows, bottom));
        }
      }
    }
  });
  if (strips == 1) return;
  // Pass j draws the 2 j rows around each inner edge; pass j - 1 has drawn every row they read.
  pool.ParallelFor(strips - 1, 1, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t edge = begin + 1; edge <= end; ++edge) {
      const std::uint32_t at = edgeOf(edge);
      for (std::uint32_t j = 1; j < passes; ++j) {
        const PreparedPass& p = run[j];
        ShadeFullScreenRows(*p.pass, *p.target, p.subresource, p.format, p.bounds, at - j,
                            std::min(at + j, rows));
      }
    }
  });
}

void DrawRun(const std::vector<PreparedPass>& run) {
  if (run.size() == 1) {
    Draw(run.front());
  } else if (!run.empty()) {
    DrawInBands(run);
  }
}

}  // namespace

void ExecutePass(const Pass& pass) {
  Draw(Prepare(pass));
}

void ExecutePasses(const std::vector<const Pass*>& passes) {
  std::vector<PreparedPass> run;
  for (const Pass* pass : passes) {
    const PreparedPass next = Prepare(*pass);
    if (!next.drawn) continue;  // draws nothing, touches nothing
    if (!run.empty() && !CanJoin(run, next)) {
      DrawRun(run);
      run.clear();
    }
    run.push_back(next);
  }
  DrawRun(run);
}

void ClearTarget(const RenderTargetView& view, const Float4& color) {
  if (!view.resource || view.resource->IsBuffer()) return;
  Resource& target = *view.resource;
  const std::uint32_t subresource = view.mipSlice + view.arraySlice * target.Desc().mipLevels;
  if (subresource >= target.SubresourceCount()) return;
  const Subresource& sub = target.Sub(subresource);
  std::vector<std::byte> row(sub.rowPitch);
  std::vector<Float4> colors(sub.width, color);
  StoreRow(view.format, colors.data(), sub.width, row.data());
  const std::uint32_t rows = sub.height * sub.depth;
  crl::platform::ProcessParallelForPool().ParallelFor(
      rows, 16, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t r = begin; r < end; ++r) {
          std::memcpy(target.Data(subresource) + static_cast<std::size_t>(r) * sub.rowPitch,
                      row.data(), sub.rowPitch);
        }
      });
}

std::uint32_t ViewMipCount(const ShaderResourceView& view) {
  if (!view.resource || view.resource->IsBuffer()) return 0;
  const std::uint32_t levels = view.resource->Desc().mipLevels;
  if (view.mostDetailedMip >= levels) return 0;
  return std::min(view.mipLevels == 0 ? levels : view.mipLevels, levels - view.mostDetailedMip);
}

std::uint32_t ViewWidth(const ShaderResourceView& view, std::uint32_t mip) {
  if (mip >= ViewMipCount(view)) return 0;
  return view.resource->Sub(view.mostDetailedMip + mip).width;
}

std::uint32_t ViewHeight(const ShaderResourceView& view, std::uint32_t mip) {
  if (mip >= ViewMipCount(view)) return 0;
  return view.resource->Sub(view.mostDetailedMip + mip).height;
}

Float4 LoadTexel(const ShaderResourceView& view, std::int32_t x, std::int32_t y,
                 std::uint32_t mip) {
  if (mip >= ViewMipCount(view)) return {};
  const Resource& r = *view.resource;
  const std::uint32_t index = view.mostDetailedMip + mip;
  const Subresource& sub = r.Sub(index);
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= sub.width ||
      static_cast<std::uint32_t>(y) >= sub.height) {
    return {};
  }
  return Fetch(view.format, r.RowPointer(index, static_cast<std::uint32_t>(y)) +
                                static_cast<std::size_t>(x) * BytesPerTexel(view.format));
}

void LoadTexelRow(const ShaderResourceView& view, std::int32_t x0, std::int32_t x1, std::int32_t y,
                  Float4* out, std::uint32_t mip) {
  if (x1 <= x0) return;
  const bool whole =
      view.format == Format::R16G16B16A16Float || view.format == Format::R32G32B32A32Float;
  // The row conversions of the float formats give Fetch's bits (half floats widen exactly,
  // with F16C's quiet NaNs either way); the unorm formats divide per texel and stay there.
  if (!whole || mip >= ViewMipCount(view)) {
    for (std::int32_t x = x0; x < x1; ++x)
      out[x - x0] = LoadTexel(view, x, y, mip);
    return;
  }
  const Resource& r = *view.resource;
  const std::uint32_t index = view.mostDetailedMip + mip;
  const Subresource& sub = r.Sub(index);
  const auto width = static_cast<std::int32_t>(sub.width);
  if (y < 0 || static_cast<std::uint32_t>(y) >= sub.height || x1 <= 0 || x0 >= width) {
    std::fill(out, out + (x1 - x0), Float4{});
    return;
  }
  const std::int32_t first = std::max(x0, 0);
  const std::int32_t last = std::min(x1, width);
  std::fill(out, out + (first - x0), Float4{});
  LoadRow(view.format,
          r.RowPointer(index, static_cast<std::uint32_t>(y)) +
              static_cast<std::size_t>(first) * BytesPerTexel(view.format),
          static_cast<std::uint32_t>(last - first), out + (first - x0));
  std::fill(out + (last - x0), out + (x1 - x0), Float4{});
}

Float4 Sample(const ShaderResourceView& view, const SamplerState* sampler, float u, float v,
              float lod) {
  const std::uint32_t mips = ViewMipCount(view);
  if (mips == 0 || view.resource->GetDimension() != Dimension::Texture2D) return {};
  const SamplerDesc& s = sampler != nullptr ? sampler->desc : DefaultSampler();
  float level = lod + s.mipLodBias;
  if (!(level > s.minLod)) level = std::max(s.minLod, 0.0f);
  level = std::min({level, s.maxLod, static_cast<float>(mips - 1)});
  if (!(level > 0.0f)) return SampleLevel(view, s, u, v, 0);
  if (s.mip == Filter::Point) {
    return SampleLevel(view, s, u, v, static_cast<std::uint32_t>(std::floor(level + 0.5f)));
  }
  const std::uint32_t lower = static_cast<std::uint32_t>(std::floor(level));
  const float t = level - static_cast<float>(lower);
  const Float4 a = SampleLevel(view, s, u, v, lower);
  if (t <= 0.0f || lower + 1 >= mips) return a;
  return Lerp(a, SampleLevel(view, s, u, v, lower + 1), t);
}

void SampleRow(const ShaderResourceView& view, const SamplerState* sampler, const float* u,
               const float* v, std::uint32_t count, float lod, Float4* out) {
  const std::uint32_t mips = ViewMipCount(view);
  if (mips == 0 || view.resource->GetDimension() != Dimension::Texture2D) {
    std::fill(out, out + count, Float4{});
    return;
  }
  // The level of detail is the row's own, so Sample's choice of level is made once; a row that
  // reads the top level runs that level's read in a loop of its own.
  const SamplerDesc& s = sampler != nullptr ? sampler->desc : DefaultSampler();
  float level = lod + s.mipLodBias;
  if (!(level > s.minLod)) level = std::max(s.minLod, 0.0f);
  level = std::min({level, s.maxLod, static_cast<float>(mips - 1)});
  if (level > 0.0f) {
    for (std::uint32_t i = 0; i < count; ++i)
      out[i] = Sample(view, sampler, u[i], v[i], lod);
    return;
  }
  // Eight reads at a time where the machine, the view and the sampler allow; the rest here.
  const std::uint32_t done = SampleRowX86V3(view, s, u, v, count, out);
  const auto run = [&](auto read) {
    for (std::uint32_t i = done; i < count; ++i)
      out[i] = read(u[i], v[i]);
  };
  switch (view.format) {
    case Format::R16G16B16A16Float:
      run([&](float x, float y) {
        return SampleLevelOf<Format::R16G16B16A16Float>(view, s, x, y, 0);
      });
      return;
    case Format::B8G8R8A8Unorm:
      run([&](float x, float y) { return SampleLevelOf<Format::B8G8R8A8Unorm>(view, s, x, y, 0); });
      return;
    default:
      run([&](float x, float y) { return SampleLevelOf<Format::Unknown>(view, s, x, y, 0); });
      return;
  }
}

Float4 Sample3D(const ShaderResourceView& view, const SamplerState* sampler, float u, float v,
                float w) {
  if (!view.resource || view.resource->GetDimension() != Dimension::Texture3D) return {};
  (void)sampler;  // lookup tables are always sampled linearly and clamped
  const Resource& r = *view.resource;
  const Subresource& sub = r.Sub(view.mostDetailedMip);
  const Taps3D taps = Taps3DOf(sub, u, v, w);
  const std::int32_t* i0 = taps.i0;
  const std::int32_t* i1 = taps.i1;
  const float* t = taps.t;
  if (view.format == Format::R32G32B32A32Float)
    return BlendFloatTaps(r.Data(view.mostDetailedMip), sub, taps);
  const std::uint32_t texel = BytesPerTexel(view.format);
  const auto fetch = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
    return Fetch(view.format, r.RowPointer(view.mostDetailedMip, static_cast<std::uint32_t>(y),
                                           static_cast<std::uint32_t>(z)) +
                                  static_cast<std::size_t>(x) * texel);
  };
  const Float4 c00 = Lerp(fetch(i0[0], i0[1], i0[2]), fetch(i1[0], i0[1], i0[2]), t[0]);
  const Float4 c10 = Lerp(fetch(i0[0], i1[1], i0[2]), fetch(i1[0], i1[1], i0[2]), t[0]);
  const Float4 c01 = Lerp(fetch(i0[0], i0[1], i1[2]), fetch(i1[0], i0[1], i1[2]), t[0]);
  const Float4 c11 = Lerp(fetch(i0[0], i1[1], i1[2]), fetch(i1[0], i1[1], i1[2]), t[0]);
  return Lerp(Lerp(c00, c10, t[1]), Lerp(c01, c11, t[1]), t[2]);
}

void Sample3DRow(const ShaderResourceView& view, const float* u, const float* v, const float* w,
                 std::uint32_t count, Float4* out) {
  if (!view.resource || view.resource->GetDimension() != Dimension::Texture3D ||
      view.format != Format::R32G32B32A32Float) {
    for (std::uint32_t i = 0; i < count; ++i)
      out[i] = Sample3D(view, nullptr, u[i], v[i], w[i]);
    return;
  }
  const Resource& r = *view.resource;
  const Subresource& sub = r.Sub(view.mostDetailedMip);
  const std::byte* base = r.Data(view.mostDetailedMip);
  // Eight reads at a time where the machine allows; the rest here.
  for (std::uint32_t i = Sample3DRowX86V3(view, u, v, w, count, out); i < count; ++i)
    out[i] = BlendFloatTaps(base, sub, Taps3DOf(sub, u[i], v[i], w[i]));
}

}  // namespace crl::gpu::soft
