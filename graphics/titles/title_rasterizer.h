#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "graphics/titles/title_records.h"

namespace rhv::gfx {

// One title's texture: BGRA with premultiplied alpha, width x height. The texture stays valid
// while any copy of the lifetime does; when the last goes it returns to its rasteriser's pool,
// or is freed when the rasteriser or its device is gone.
struct TitleSurface {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<const void> lifetime;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Turns a title into a texture on the shared device: laid out by Pango with the title's own
// line placement, drawn with Cairo (background plates, shadow, outline, fill), uploaded into a
// texture recycled through a pool of 64 MiB. Every caller owns its own rasteriser and uses it
// from one thread at a time; the pool takes surfaces back from any thread.
class TitleRasterizer {
 public:
  TitleRasterizer();
  ~TitleRasterizer();
  TitleRasterizer(const TitleRasterizer&) = delete;
  TitleRasterizer& operator=(const TitleRasterizer&) = delete;

  // Another device empties the pool and the layout cache; the same one changes nothing. A null
  // device is allowed: rasterising then fails.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  std::optional<TitleSurface> Rasterize(const TitleRenderRequest& request);
  // Needs no device.
  std::optional<TitleLayoutInfo> Measure(const TitleRenderRequest& request,
                                         const std::vector<TitleTextRange>& ranges);
  // Empty after a call that succeeded.
  const std::string& LastError() const;

  // How many textures wait in the pool, and their bytes (for tests and diagnostics).
  std::size_t PooledTextures() const;
  std::uint64_t PooledBytes() const;
  // How many textures this rasteriser has created.
  std::uint64_t TexturesCreated() const;

  // The title's pixels, drawn without a device (premultiplied BGRA, rows of width x 4).
  std::optional<std::vector<std::uint8_t>> DrawPixels(const TitleRenderRequest& request);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The background plates of a title fitted to its text (1) or its lines (2), from the line
// boxes; empty when no line shows anything (the box is then the plate).
std::vector<std::array<float, 4>> BuildBackgroundPlates(const TitleRenderRequest& request,
                                                        const TitleLayoutInfo& info);

}  // namespace rhv::gfx
