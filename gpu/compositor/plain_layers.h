#pragma once

#include <cstdint>

#include "gpu/compositor/kernel_support.h"
#include "gpu/compositor/shader_blocks.h"

namespace rhv::gfx {

// The pass that draws a frame of plain pictures at once (see PlainLayersConstants): each row is
// decoded, blended layer by layer and encoded for the output in one sweep, with every value
// rounded to a half float wherever the separate passes would have kept it in their half-float
// surfaces, so the bytes are theirs. Rows run eight pixels at a time where the row kernels use
// x86-64-v3.
void ShadePlainLayers(const soft::StageBindings& bindings, const soft::Span& span,
                      soft::Float4* out);
// The same rows straight into an 8-bit target's texels (see PixelKernel::shadeInto), where the
// row kernels use x86-64-v3: the row of floats and its conversion are skipped.
bool ShadePlainLayersInto(const soft::StageBindings& bindings, const soft::Span& span,
                          soft::Format format, void* texels);

// One such layer over a row of the frame (`out` holds what lies below), as the layer pass blends
// it, each result rounded to a half float as its target surface keeps it.
void OverPlainLayerRow(const soft::ShaderResourceView& view, const PlainLayerConstants& layer,
                       const soft::Span& span, soft::Float4* out);

}  // namespace rhv::gfx
