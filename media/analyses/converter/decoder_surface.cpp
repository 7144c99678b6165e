#include "media/analyses/converter/decoder_surface.h"

namespace rhv::media {

namespace soft = crl::gpu::soft;

std::shared_ptr<soft::Resource> CreateDecoderSurface(soft::Device& device, std::int32_t width,
                                                     std::int32_t height,
                                                     std::uint32_t arraySize, bool tenBit) {
  if (width < 2 || height < 2 || arraySize < 1 || width > 16384 || height > 16384) return nullptr;
  const auto lumaRows = static_cast<std::uint32_t>((height + 1) / 2 * 2);
  soft::TextureDesc desc;
  desc.width = static_cast<std::uint32_t>((width + 1) / 2 * 2);
  desc.height = lumaRows / 2 * 3;
  desc.arraySize = arraySize;
  desc.format = tenBit ? soft::Format::R16Unorm : soft::Format::R8Unorm;
  desc.bindFlags = soft::kBindShaderResource;
  std::shared_ptr<soft::Resource> texture;
  if (soft::Failed(device.CreateTexture(desc, nullptr, &texture))) return nullptr;
  return texture;
}

std::int32_t DecoderSurfaceLumaHeight(const soft::Resource& texture) {
  const soft::TextureDesc& desc = texture.Desc();
  if (desc.dimension != soft::Dimension::Texture2D || desc.height % 3 != 0 || desc.width % 2 != 0 ||
      (desc.format != soft::Format::R8Unorm && desc.format != soft::Format::R16Unorm)) {
    return 0;
  }
  return static_cast<std::int32_t>(desc.height / 3 * 2);
}

std::optional<YuvPlanes> DecoderSurfacePlanes(const soft::Resource& texture, std::uint32_t slice,
                                              std::int32_t width, std::int32_t height) {
  const std::int32_t lumaHeight = DecoderSurfaceLumaHeight(texture);
  const soft::TextureDesc& desc = texture.Desc();
  if (lumaHeight == 0 || slice >= desc.arraySize || width < 1 || height < 1 ||
      static_cast<std::uint32_t>(width) > desc.width || height > lumaHeight) {
    return std::nullopt;
  }
  const std::uint32_t index = slice * desc.mipLevels;
  const soft::Subresource& sub = texture.Sub(index);
  YuvPlanes planes;
  planes.luma = reinterpret_cast<const std::uint8_t*>(texture.Data(index));
  planes.lumaPitch = sub.rowPitch;
  planes.chroma = planes.luma + static_cast<std::size_t>(lumaHeight) * sub.rowPitch;
  planes.chromaPitch = sub.rowPitch;
  planes.width = width;
  planes.height = height;
  planes.tenBit = desc.format == soft::Format::R16Unorm;
  return planes;
}

}  // namespace rhv::media
