#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/software/pipeline.h"

namespace rhv::gfx {

// One row of the compiled transition shader table: a package's shader of one index.
struct CompiledTransitionShader {
  std::string_view packageId;
  std::int32_t shaderIndex = 0;
  crl::gpu::soft::ShaderBlob blob;
};

// The 75 rows in lookup order; packages of one family share their shader.
std::span<const CompiledTransitionShader> CompiledTransitionShaders();
// The full-screen vertex shader of every transition pass.
const crl::gpu::soft::ShaderBlob& TransitionFullScreenVertex();

// Texture slots of the package shaders: the four input registers, then surfaces 0 to 5.
inline constexpr std::size_t kTransitionSurfaceSlot0 = 4;

}  // namespace rhv::gfx
