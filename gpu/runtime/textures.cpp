#include <algorithm>
#include <cstring>

#include "gpu/adapters/adapter_descriptions.h"
#include "gpu/runtime/runtime_software.h"
#include "gpu/software/pipeline.h"

namespace crl::gpu {

namespace {

// Where a texture's first subresource lies in a buffer: rows padded to 256 bytes, as copies
// between buffers and textures lay them out.
struct Footprint {
  std::uint64_t rowPitch = 0;
  std::uint32_t rows = 0;
  std::uint64_t rowSize = 0;
  std::uint64_t total = 0;
};

Footprint FootprintOf(const soft::Resource& resource) {
  Footprint footprint;
  const soft::Subresource& top = resource.Sub(0);
  footprint.rowSize =
      static_cast<std::uint64_t>(soft::BytesPerTexel(resource.Desc().format)) * top.width;
  footprint.rowPitch = (footprint.rowSize + 255) & ~std::uint64_t{255};
  footprint.rows = top.height;
  if (footprint.rows > 0 && footprint.rowSize > 0)
    footprint.total = footprint.rowPitch * (footprint.rows - 1) + footprint.rowSize;
  return footprint;
}

// Bytes per pixel that read-back hands out; 0 for the formats it does not (sRGB, 16-bit unorm
// four-channel, integer, two-channel 16-bit, video and depth formats).
std::uint32_t ReadbackBytesPerPixel(soft::Format format) {
  switch (format) {
    case soft::Format::R32G32B32A32Float:
      return 16;
    case soft::Format::R16G16B16A16Float:
      return 8;
    case soft::Format::R10G10B10A2Unorm:
    case soft::Format::R8G8B8A8Unorm:
    case soft::Format::R32Float:
    case soft::Format::B8G8R8A8Unorm:
      return 4;
    case soft::Format::R8G8Unorm:
    case soft::Format::R16Float:
    case soft::Format::R16Unorm:
      return 2;
    case soft::Format::R8Unorm:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

soft::Format DeviceFormat(TextureFormat format) {
  using soft::Format;
  static constexpr Format kFormats[] = {
      Format::Unknown,
      Format::B8G8R8A8Unorm,
      Format::B8G8R8A8UnormSrgb,
      Format::R8G8B8A8Unorm,
      Format::R8G8B8A8UnormSrgb,
      Format::R10G10B10A2Unorm,
      Format::R16G16B16A16Float,
      Format::R16G16B16A16Unorm,
      Format::R32G32B32A32Float,
      Format::R8Unorm,
      Format::R16Unorm,
      Format::R16Uint,
      Format::R16Float,
      Format::R32Uint,
      Format::R32Float,
      Format::R8G8Unorm,
      Format::R16G16Unorm,
      Format::R16G16Float,
      Format::Nv12,
      Format::P010,
      Format::D32Float,
      Format::D24UnormS8Uint,
  };
  const auto value = static_cast<std::uint16_t>(format);
  return value < std::size(kFormats) ? kFormats[value] : Format::Unknown;
}

ResourceHandle RuntimeSoftware::CreateTexture(const TextureDesc& desc) {
  const auto format = static_cast<std::uint16_t>(desc.format);
  if (!Alive() || desc.width == 0 || desc.height == 0 || format < 1 || format > 21 ||
      desc.dimension > 1) {
    return {};
  }
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(BytesPerPixel(desc.format)) * desc.height * desc.width;
  if (!FitsBudget(desc.budgetClass, bytes)) {
    refusedTextures_.fetch_add(1);
    return {};
  }
  soft::TextureDesc texture;
  texture.dimension = soft::Dimension::Texture2D;
  texture.width = desc.width;
  texture.height = desc.height;
  texture.mipLevels = desc.mipLevels;
  texture.arraySize = std::max<std::uint32_t>(desc.arraySize, 1);
  texture.format = DeviceFormat(desc.format);
  texture.sampleCount = std::max<std::uint32_t>(desc.sampleCount, 1);
  texture.bindFlags = soft::kBindShaderResource;
  if ((desc.usage & kUsageRenderTarget) != 0) texture.bindFlags |= soft::kBindRenderTarget;
  if ((desc.usage & kUsageUnorderedAccess) != 0) texture.bindFlags |= soft::kBindUnorderedAccess;
  std::shared_ptr<soft::Resource> resource;
  if (soft::Failed(device_->CreateTexture(texture, nullptr, &resource)) || !resource) return {};
  if (options_.debugNames != 0 && desc.debugName != nullptr) debugNamed_.fetch_add(1);
  ResourceHandle handle;
  handle.id = TextureId(NextTextureNumber());
  handle.lease = std::make_shared<const TextureLease>(Identity(), std::move(resource), bytes);
  return handle;
}

SubmitTicket RuntimeSoftware::ClearTexture(const ResourceHandle& texture,
                                           const std::array<float, 4>& rgba) {
  if (!Alive()) return SubmitTicket::Invalid();
  const std::shared_ptr<soft::Resource> resource = ResourceOf(texture);
  if (!resource) return SubmitTicket::Invalid();
  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) return SubmitTicket::Invalid();
  RecordedList& list = *acquired->list;
  list.Transition(*resource, ResourceState::Common, ResourceState::RenderTarget);
  const std::optional<RenderTargetSlot> slot = AcquireRenderTargetSlot();
  if (!slot) {
    Abandon(*acquired);
    return SubmitTicket::Invalid();
  }
  auto view = std::make_shared<soft::RenderTargetView>();
  view->resource = resource;
  view->format = resource->Desc().format;
  const soft::Float4 color{rgba[0], rgba[1], rgba[2], rgba[3]};
  list.Add({[view, color] { soft::ClearTarget(*view, color); }, {}, {resource}});
  list.Transition(*resource, ResourceState::RenderTarget, ResourceState::Common);
  const SubmitTicket ticket = Submit(*acquired);
  ReleaseRenderTargetSlot(*slot, ticket);
  return ticket;
}

SubmitTicket RuntimeSoftware::UploadTexture(const ResourceHandle& texture, const void* rows,
                                            std::uint64_t sourceRowPitch, std::uint64_t rowCount) {
  if (!Alive() || rows == nullptr || rowCount == 0) return SubmitTicket::Invalid();
  const std::shared_ptr<soft::Resource> resource = ResourceOf(texture);
  if (!resource) return SubmitTicket::Invalid();
  const Footprint footprint = FootprintOf(*resource);
  if (footprint.total == 0) return SubmitTicket::Invalid();
  const std::optional<UploadAllocation> upload = AllocateUpload(footprint.total, 512);
  if (!upload) return SubmitTicket::Invalid();
  const auto* source = static_cast<const std::byte*>(rows);
  const std::uint64_t copyRows = std::min<std::uint64_t>(footprint.rows, rowCount);
  const std::uint64_t length = std::min(footprint.rowSize, sourceRowPitch);
  for (std::uint64_t row = 0; row < copyRows; ++row) {
    std::memcpy(upload->cpu + row * footprint.rowPitch, source + row * sourceRowPitch, length);
  }
  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) return SubmitTicket::Invalid();
  RecordedList& list = *acquired->list;
  list.Transition(*resource, ResourceState::Common, ResourceState::CopyDestination);
  list.Add({[resource, buffer = upload->buffer, offset = upload->offset, footprint] {
              for (std::uint32_t row = 0; row < footprint.rows; ++row) {
                std::memcpy(resource->RowPointer(0, row),
                            buffer->bytes.get() + offset + row * footprint.rowPitch,
                            footprint.rowSize);
              }
            },
            {},
            {resource}});
  list.Transition(*resource, ResourceState::CopyDestination, ResourceState::Common);
  const SubmitTicket ticket = Submit(*acquired);
  if (ticket.IsValid()) CommitUpload(ticket);
  return ticket;
}

bool RuntimeSoftware::ReadbackTexture(const ResourceHandle& texture, std::vector<std::byte>& pixels,
                                      std::uint32_t milliseconds) {
  if (!Alive()) return false;
  const std::shared_ptr<soft::Resource> resource = ResourceOf(texture);
  if (!resource) return false;
  const Footprint footprint = FootprintOf(*resource);
  if (footprint.total == 0 || device_->Faults().Take(soft::FaultKind::Buffer)) return false;
  auto buffer = std::make_shared<UploadMemory>();
  buffer->reservation = soft::MemoryReservation(footprint.total);
  if (!buffer->reservation.Held()) return false;
  buffer->bytes = std::make_unique<std::byte[]>(footprint.total);
  buffer->size = footprint.total;
  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) return false;
  RecordedList& list = *acquired->list;
  list.Transition(*resource, ResourceState::Common, ResourceState::CopySource);
  list.Add({[resource, buffer, footprint] {
              for (std::uint32_t row = 0; row < footprint.rows; ++row) {
                std::memcpy(buffer->bytes.get() + row * footprint.rowPitch,
                            resource->RowPointer(0, row), footprint.rowSize);
              }
            },
            {resource},
            {}});
  list.Transition(*resource, ResourceState::CopySource, ResourceState::Common);
  const SubmitTicket ticket = Submit(*acquired);
  if (Wait(ticket, milliseconds) != TicketStatus::Complete) return false;
  const std::uint32_t bpp = ReadbackBytesPerPixel(resource->Desc().format);
  if (bpp == 0) return false;
  const std::uint32_t width = resource->Sub(0).width;
  const std::uint64_t packed = static_cast<std::uint64_t>(bpp) * width;
  pixels.assign(packed * footprint.rows, std::byte{0});
  for (std::uint32_t row = 0; row < footprint.rows; ++row) {
    std::memcpy(pixels.data() + row * packed, buffer->bytes.get() + row * footprint.rowPitch,
                std::min(footprint.rowSize, packed));
  }
  return true;
}

}  // namespace crl::gpu
