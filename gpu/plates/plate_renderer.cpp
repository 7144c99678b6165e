#include "gpu/plates/plate_renderer.h"

#include <cmath>
#include <utility>

#include "gpu/software/clamp.h"

namespace rhv::gfx {
namespace {

using crl::gpu::soft::Clamp01;

std::uint8_t Byte(float v) {
  const float scaled = v * 255.0f + 0.5f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

void PlateRenderer::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  device_ = device;
  painter_.SetGraphicsDevice(std::move(device));
}

std::array<std::uint8_t, 4> PlateRenderer::ColourPlatePixel(const std::array<float, 4>& colour) {
  const float a = Clamp01(colour[3]);
  return {Byte(Clamp01(colour[2]) * a), Byte(Clamp01(colour[1]) * a), Byte(Clamp01(colour[0]) * a),
          Byte(a)};
}

bool PlateRenderer::Refuse(std::int32_t width, std::int32_t height) {
  if (!device_) {
    lastError_ = "The graphics device is not available for a plate.";
    return true;
  }
  if (width <= 0 || height <= 0) {
    lastError_ = "A plate needs a size.";
    return true;
  }
  return false;
}

PlateResult PlateRenderer::MakeColourPlate(const std::array<float, 4>& colour, std::int32_t width,
                                           std::int32_t height) {
  if (Refuse(width, height)) return {};
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  pixels_.resize(pixels * 4);
  const std::array<std::uint8_t, 4> bytes = ColourPlatePixel(colour);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 4; ++c)
      pixels_[i * 4 + c] = bytes[c];
  }
  const auto texture = device_->UploadBgraTexture(pixels_.data(), width, height);
  if (!texture) {
    lastError_ = "The graphics device could not upload a color plate.";
    return {};
  }
  PlateResult result;
  result.texture = texture->texture.get();
  result.holder = texture;
  result.width = width;
  result.height = height;
  result.ok = true;
  return result;
}

PlateResult PlateRenderer::MakeVisualizationPlate(const VisualizationFrame& frame,
                                                  std::int32_t width, std::int32_t height) {
  if (Refuse(width, height)) return {};
  VisualizationResult painted = painter_.Render(frame, width, height);
  if (!painted.ok) {
    lastError_ = painter_.LastError();
    return {};
  }
  PlateResult result;
  result.texture = painted.texture;
  result.holder = std::move(painted.surface);
  result.width = width;
  result.height = height;
  result.ok = true;
  return result;
}

}  // namespace rhv::gfx
