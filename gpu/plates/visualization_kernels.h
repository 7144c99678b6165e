#pragma once

#include "gpu/software/pipeline.h"

namespace rhv::gfx {

// The visualization plate's shaders: a quad over the target from six vertex ids, and the pixel
// shader that draws every style from the constant block (slot 0) and the audio data texture
// (slot 0), writing premultiplied sRGB-encoded colour.
const crl::gpu::soft::ShaderBlob& VisualizationVertexBlob();
const crl::gpu::soft::ShaderBlob& VisualizationPixelBlob();

}  // namespace rhv::gfx
