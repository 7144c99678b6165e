#pragma once

#include <cstdint>
#include <memory>

#include "graphics/svg/svg_picture.h"

namespace rhv::media {

struct SvgRasterizer;

// Frees a rasteriser; accepts none.
void DeleteSvgRasterizer(SvgRasterizer* rasterizer);

struct SvgRasterizerDeleter {
  void operator()(SvgRasterizer* rasterizer) const { DeleteSvgRasterizer(rasterizer); }
};
using SvgRasterizerOwner = std::unique_ptr<SvgRasterizer, SvgRasterizerDeleter>;

// One rasteriser per thread, reused across calls: its arrays only grow.
SvgRasterizerOwner CreateSvgRasterizer();

// What a call leaves in the target: straight RGBA whose fully transparent pixels carry their
// neighbours' colour, or the same picture premultiplied as BGRA (each channel (A × straight + 127)
// ÷ 255, byte for byte what converting the straight form gives) for callers that want frames.
enum class SvgRasterOutput { kStraightRgba, kPremultipliedBgra };

// Draws rows firstRow … firstRow + rows − 1 of the picture, scaled by `scale` (target pixels per
// picture unit) and then offset by (tx, ty), into target rows 0 … rows − 1 as straight RGBA (red
// byte first). The rows are cleared first. Calls for disjoint row ranges of one buffer may run
// at once on separate rasterisers and give the pixels of one whole call, except that fully
// transparent pixels take their colour only from neighbours inside their own call's rows.
void RasterizeSvgPicture(SvgRasterizer& rasterizer, const SvgPicture& picture, float tx, float ty,
                         float scale, std::uint8_t* target, std::int32_t width,
                         std::int32_t rows, std::int32_t stride, std::int32_t firstRow,
                         SvgRasterOutput output = SvgRasterOutput::kStraightRgba);

}  // namespace rhv::media
