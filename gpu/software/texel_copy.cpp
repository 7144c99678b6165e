#include "gpu/software/texel_copy.h"

#include <algorithm>

#include "gpu/software/pixel_rows.h"

namespace crl::gpu::soft {
namespace {

// Texels [first, last) of row y of the view that lie under pixels [x0, x1) of the same row,
// with a pointer to the first; empty when the view reaches none of them.
struct CoveredTexels {
  const std::byte* texels = nullptr;
  std::int32_t first = 0;
  std::int32_t last = 0;
};

CoveredTexels CoveredBy(const ShaderResourceView* view, std::int32_t y, std::int32_t x0,
                        std::int32_t x1) {
  if (view == nullptr || ViewMipCount(*view) == 0) return {};
  const Resource& resource = *view->resource;
  const Subresource& level = resource.Sub(view->mostDetailedMip);
  if (y < 0 || static_cast<std::uint32_t>(y) >= level.height) return {};
  CoveredTexels covered;
  covered.first = std::max(x0, 0);
  covered.last = std::min(x1, static_cast<std::int32_t>(level.width));
  if (covered.first >= covered.last) return {};
  covered.texels = resource.RowPointer(view->mostDetailedMip, static_cast<std::uint32_t>(y)) +
                   static_cast<std::size_t>(covered.first) * BytesPerTexel(view->format);
  return covered;
}

void ShadeTexelCopy(const StageBindings& bindings, const Span& span, Float4* out) {
  std::fill(out, out + (span.x1 - span.x0), Float4{});
  const ShaderResourceView* view = bindings.Texture(0);
  const CoveredTexels covered = CoveredBy(view, span.y, span.x0, span.x1);
  if (covered.texels == nullptr) return;
  LoadRow(view->format, covered.texels, static_cast<std::uint32_t>(covered.last - covered.first),
          out + (covered.first - span.x0));
}

// Reads only its own row of slot 0.
const PixelKernel kTexelCopy{"texel copy", ShadeTexelCopy, 1u};

}  // namespace

const PixelKernel& TexelCopyKernel() {
  return kTexelCopy;
}

bool OverTexelCopyInBytes(const StageBindings& bindings, Resource& target,
                          std::uint32_t subresource, Format format, std::int32_t y,
                          std::int32_t x0, std::int32_t x1) {
  const ShaderResourceView* view = bindings.Texture(0);
  if ((format != Format::B8G8R8A8Unorm && format != Format::R8G8B8A8Unorm) || view == nullptr ||
      view->format != format) {
    return false;
  }
  // Transparent texels laid over a row leave its bytes as they are, so only the covered pixels
  // are touched.
  const CoveredTexels covered = CoveredBy(view, y, x0, x1);
  if (covered.texels == nullptr) return true;
  BlendOverBytesRow(covered.texels, static_cast<std::uint32_t>(covered.last - covered.first),
                    target.RowPointer(subresource, static_cast<std::uint32_t>(y)) +
                        static_cast<std::size_t>(covered.first) * 4);
  return true;
}

}  // namespace crl::gpu::soft
