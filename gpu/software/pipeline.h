#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/software/pixel_rows.h"
#include "gpu/software/resource.h"

namespace crl::gpu::soft {

// The narrow interface between the code that records GPU work and the device that runs it: a
// pass is a kernel, its constant blocks and textures, a target and a blend. A backend for real
// GPUs implements the same pass records with shaders.

inline constexpr std::size_t kConstantSlots = 14;
inline constexpr std::size_t kTextureSlots = 32;
inline constexpr std::size_t kSamplerSlots = 16;
inline constexpr std::size_t kMaxVaryings = 16;

enum class Filter : std::uint8_t { Point, Linear };
enum class AddressMode : std::uint8_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

struct SamplerDesc {
  Filter minMag = Filter::Linear;
  Filter mip = Filter::Linear;
  AddressMode addressU = AddressMode::Clamp;
  AddressMode addressV = AddressMode::Clamp;
  AddressMode addressW = AddressMode::Clamp;
  float mipLodBias = 0.0f;
  float minLod = 0.0f;
  float maxLod = 3.402823466e38f;
  Float4 borderColor;
};

enum class BlendFactor : std::uint8_t {
  Zero = 1,
  One = 2,
  SourceColor = 3,
  InverseSourceColor = 4,
  SourceAlpha = 5,
  InverseSourceAlpha = 6,
  DestinationAlpha = 7,
  InverseDestinationAlpha = 8,
  DestinationColor = 9,
  InverseDestinationColor = 10,
  BlendFactorConstant = 14,
  InverseBlendFactorConstant = 15,
};

enum class BlendOp : std::uint8_t { Add = 1, Subtract = 2, ReverseSubtract = 3, Min = 4, Max = 5 };

struct BlendDesc {
  bool enable = false;
  BlendFactor source = BlendFactor::One;
  BlendFactor destination = BlendFactor::Zero;
  BlendOp op = BlendOp::Add;
  BlendFactor sourceAlpha = BlendFactor::One;
  BlendFactor destinationAlpha = BlendFactor::Zero;
  BlendOp opAlpha = BlendOp::Add;
  std::uint8_t writeMask = 0xF;  // red 1, green 2, blue 4, alpha 8
};

// Premultiplied "over": the source covers what is below by its alpha.
inline BlendDesc PremultipliedOverBlend() {
  BlendDesc desc;
  desc.enable = true;
  desc.source = BlendFactor::One;
  desc.destination = BlendFactor::InverseSourceAlpha;
  desc.sourceAlpha = BlendFactor::One;
  desc.destinationAlpha = BlendFactor::InverseSourceAlpha;
  return desc;
}

// Premultiplied additive: the source adds its light to what is below.
inline BlendDesc PremultipliedAddBlend() {
  BlendDesc desc = PremultipliedOverBlend();
  desc.destination = BlendFactor::One;
  desc.destinationAlpha = BlendFactor::One;
  return desc;
}

struct RasterizerDesc {
  bool wireframe = false;
  bool cullBack = true;
  bool depthClip = true;
  bool scissor = false;
};

struct DepthStencilDesc {
  bool depthEnable = true;
  bool depthWrite = true;
  bool stencilEnable = false;
};

struct Viewport {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float minDepth = 0.0f;
  float maxDepth = 1.0f;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

enum class Topology : std::uint8_t { Undefined = 0, TriangleList = 4, TriangleStrip = 5 };

// A constant block as recorded: an immutable copy of the bytes.
using ConstantBlock = std::shared_ptr<const std::vector<std::byte>>;

struct SamplerState {
  SamplerDesc desc;
};
struct BlendState {
  BlendDesc desc;
};
struct RasterizerState {
  RasterizerDesc desc;
};
struct DepthStencilState {
  DepthStencilDesc desc;
};

// What a stage sees: constant blocks, textures and samplers by slot.
struct StageBindings {
  std::array<ConstantBlock, kConstantSlots> constants;
  std::array<std::shared_ptr<ShaderResourceView>, kTextureSlots> textures;
  std::array<std::shared_ptr<SamplerState>, kSamplerSlots> samplers;

  // The block at the slot as T, or null when none is bound or it is too short.
  template <typename T>
  const T* Block(std::size_t slot) const {
    const ConstantBlock& block = constants[slot];
    if (!block || block->size() < sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(block->data());
  }
  const ShaderResourceView* Texture(std::size_t slot) const { return textures[slot].get(); }
  const SamplerState* Sampler(std::size_t slot) const { return samplers[slot].get(); }
};

// A horizontal run of pixels of one row: pixels x0 .. x1 - 1 of row y. The varyings hold the
// vertex outputs at the centre of pixel x0 and their change per pixel to the right. A
// full-screen pass has two: the texture coordinate (u, v) over the viewport.
struct Span {
  std::int32_t y = 0;
  std::int32_t x0 = 0;
  std::int32_t x1 = 0;
  const float* varyings = nullptr;
  const float* steps = nullptr;
  std::uint32_t varyingCount = 0;

  float Varying(std::uint32_t index, std::int32_t x) const {
    return varyings[index] + steps[index] * static_cast<float>(x - x0);
  }
};

struct VertexOutput {
  float x = 0.0f;  // clip space position
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  std::array<float, kMaxVaryings> varyings{};
};

// Input to the vertex stage besides the ids: the stage's bindings and the vertex buffer.
struct VertexInput {
  const StageBindings* bindings = nullptr;
  const std::byte* vertices = nullptr;
  std::size_t vertexBytes = 0;
  std::uint32_t stride = 0;
};

// A pixel kernel writes one colour per pixel of the span into `out` (x1 - x0 values); the
// output stage then blends or stores them.
struct PixelKernel {
  const char* name;
  void (*shade)(const StageBindings& bindings, const Span& span, Float4* out);
  // Bit s set: of a single-level view in texture slot s whose level is the target's size, the
  // kernel reads nothing farther than one row from the row it shades. Passes that read only so
  // much of what the passes just before them wrote can run with them band by band of rows.
  std::uint32_t nearRowSlots = 0;
  // Optional: shades the span of a full-screen pass drawn without blending straight into its
  // row of the target's texels of `format`, with the bytes StoreRow would make of shade's
  // pixels, skipping the row of floats. Returns false, writing nothing, for a format or a
  // machine it does not serve; the pass then shades floats.
  bool (*shadeInto)(const StageBindings& bindings, const Span& span, Format format,
                    void* texels) = nullptr;
};

// A vertex kernel turns (vertex id, instance id) into a position and varyings. The full-screen
// triangle kernel is recognised by its flag and drawn as the viewport's rectangle.
struct VertexKernel {
  const char* name;
  bool fullScreenTriangle;
  std::uint32_t varyingCount;
  VertexOutput (*run)(const VertexInput& input, std::uint32_t vertexId, std::uint32_t instanceId);
};

// What stands in for compiled shader bytecode: the kernel it carries and the size the blob
// reports.
struct ShaderBlob {
  const PixelKernel* pixel = nullptr;
  const VertexKernel* vertex = nullptr;
  std::size_t byteSize = 0;
};

struct PixelShader {
  const PixelKernel* kernel = nullptr;
};
struct VertexShader {
  const VertexKernel* kernel = nullptr;
};

// The full-screen triangle of every post-processing pass: vertex ids 0, 1, 2 cover the
// viewport, with TEXCOORD0 from 0 to 1 across it.
const VertexKernel& FullScreenTriangleKernel();
ShaderBlob FullScreenVertexBlob(std::size_t byteSize);

// One draw, with everything it reads captured when it was recorded.
struct Pass {
  std::shared_ptr<VertexShader> vertexShader;
  std::shared_ptr<PixelShader> pixelShader;
  StageBindings vertexStage;
  StageBindings pixelStage;
  std::shared_ptr<RenderTargetView> target;
  Viewport viewport;
  std::optional<Rect> scissor;
  BlendDesc blend;
  Float4 blendFactor;
  Topology topology = Topology::TriangleList;
  std::shared_ptr<const std::vector<std::byte>> vertexBuffer;
  std::size_t vertexBufferOffset = 0;
  std::uint32_t vertexStride = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t startVertex = 0;
  std::uint32_t instanceCount = 1;
  std::uint32_t startInstance = 0;
};

// Runs a pass on the calling thread, splitting rows across the process's parallel-for pool.
void ExecutePass(const Pass& pass);
// Runs passes in order, leaving the same bytes as ExecutePass of each in turn. Consecutive
// full-screen passes over the same rows whose reads of the earlier ones' targets stay near their
// own rows (see PixelKernel::nearRowSlots) run together a few rows at a time, each band passing
// through all of them while its rows are still in the processor's cache, with one loop over the
// pool for the whole run.
void ExecutePasses(const std::vector<const Pass*>& passes);

// Clears a render target view to a colour (stored in the view's format).
void ClearTarget(const RenderTargetView& view, const Float4& color);

// Texel access for kernels. Coordinates outside the subresource read transparent black.
Float4 LoadTexel(const ShaderResourceView& view, std::int32_t x, std::int32_t y,
                 std::uint32_t mip = 0);
// LoadTexel of every x in [x0, x1) of row y into out[x - x0], with the same bits; rows of float
// formats convert as a whole.
void LoadTexelRow(const ShaderResourceView& view, std::int32_t x0, std::int32_t x1, std::int32_t y,
                  Float4* out, std::uint32_t mip = 0);
// Filtered sample at normalised coordinates, with the sampler's filter and addressing (linear
// and clamped when no sampler is given), at a level of detail relative to the view's top mip.
Float4 Sample(const ShaderResourceView& view, const SamplerState* sampler, float u, float v,
              float lod = 0.0f);
// Sample of each (u[i], v[i]) at one level of detail into out[i], with Sample's bits.
void SampleRow(const ShaderResourceView& view, const SamplerState* sampler, const float* u,
               const float* v, std::uint32_t count, float lod, Float4* out);
// 3D textures (trilinear within the top mip).
Float4 Sample3D(const ShaderResourceView& view, const SamplerState* sampler, float u, float v,
                float w);
// Sample3D of each (u[i], v[i], w[i]) into out[i], with its bits.
void Sample3DRow(const ShaderResourceView& view, const float* u, const float* v, const float* w,
                 std::uint32_t count, Float4* out);
// Width and height of the view's mip level.
std::uint32_t ViewWidth(const ShaderResourceView& view, std::uint32_t mip = 0);
std::uint32_t ViewHeight(const ShaderResourceView& view, std::uint32_t mip = 0);
std::uint32_t ViewMipCount(const ShaderResourceView& view);

}  // namespace crl::gpu::soft
