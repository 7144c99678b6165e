#pragma once

#include <array>
#include <cstdint>

#include "gpu/software/pipeline.h"

namespace rhv::gfx {

// The compositor's shaders as the software device carries them: each "blob" names the kernel
// that draws it. Which slots and blocks each reads is in shader_blocks.h.
struct CompositorShaders {
  static const crl::gpu::soft::ShaderBlob& FullScreenVertex();
  static const crl::gpu::soft::ShaderBlob& Layer();
  static const crl::gpu::soft::ShaderBlob& GenericEffect();
  static const crl::gpu::soft::ShaderBlob& Present();
  static const crl::gpu::soft::ShaderBlob& PlainLayers();
  static const crl::gpu::soft::ShaderBlob& Look();
  static const crl::gpu::soft::ShaderBlob& Lut();
  static const crl::gpu::soft::ShaderBlob& OutputColor();
  static const crl::gpu::soft::ShaderBlob& Pyramid();
  static const crl::gpu::soft::ShaderBlob& ParticleVertex();
  static const crl::gpu::soft::ShaderBlob& ParticlePixel();
  // The variant of an effect type (see EffectVariantOrder); null when the type has none.
  static const crl::gpu::soft::ShaderBlob* EffectVariant(std::uint32_t type);
};

// The 49 effect variants in the order they are created.
const std::array<std::uint32_t, 49>& EffectVariantOrder();

// The built-in film picture: 256 x 256 BGRA8, three independent noise channels in blue, green
// and red and a sparse alpha channel of specks.
const std::array<std::uint8_t, 256 * 256 * 4>& FilmPicture();

}  // namespace rhv::gfx
