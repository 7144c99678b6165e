#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/software/executor.h"
#include "gpu/software/formats.h"
#include "gpu/software/memory_budget.h"

namespace crl::gpu::soft {

enum class Usage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

// Bind, CPU access and misc flags with the system's values.
inline constexpr std::uint32_t kBindVertexBuffer = 0x1;
inline constexpr std::uint32_t kBindIndexBuffer = 0x2;
inline constexpr std::uint32_t kBindConstantBuffer = 0x4;
inline constexpr std::uint32_t kBindShaderResource = 0x8;
inline constexpr std::uint32_t kBindRenderTarget = 0x20;
inline constexpr std::uint32_t kBindDepthStencil = 0x40;
inline constexpr std::uint32_t kBindUnorderedAccess = 0x80;
inline constexpr std::uint32_t kCpuAccessWrite = 0x10000;
inline constexpr std::uint32_t kCpuAccessRead = 0x20000;
inline constexpr std::uint32_t kMiscGenerateMips = 0x1;
inline constexpr std::uint32_t kMiscShared = 0x2;
inline constexpr std::uint32_t kMiscSharedNtHandle = 0x800;

enum class Dimension : std::uint8_t { Buffer, Texture2D, Texture3D };

// A texture's description. mipLevels 0 asks for the full chain down to 1 x 1.
struct TextureDesc {
  Dimension dimension = Dimension::Texture2D;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
  std::uint32_t mipLevels = 1;
  std::uint32_t arraySize = 1;
  Format format = Format::Unknown;
  std::uint32_t sampleCount = 1;
  std::uint32_t sampleQuality = 0;
  Usage usage = Usage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
};

struct BufferDesc {
  std::uint32_t byteWidth = 0;
  Usage usage = Usage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
};

// One mip level of one array slice, stored top row first with no padding between rows.
struct Subresource {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  std::size_t rowPitch = 0;
  std::size_t depthPitch = 0;
  std::size_t offset = 0;
};

// The number of mip levels of the full chain for the size.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth);

// A texture or buffer: CPU memory counted against the process's budget, with a number that is
// never reused. Texture storage is written only by queued work (or by whoever made it, before
// anyone else sees it); CPU readers wait for the last pending write first.
//
// Buffers keep their bytes as a series of immutable versions: writing a buffer from the CPU
// makes a new version, and queued work holds the version it was recorded with, so that
// recording copies constants by value.
class Resource : public std::enable_shared_from_this<Resource> {
 public:
  using Bytes = std::vector<std::byte>;

  // Null (with the reservation released) when memory runs out; check `Valid` callers do not.
  static std::shared_ptr<Resource> MakeTexture(const TextureDesc& desc);
  static std::shared_ptr<Resource> MakeBuffer(const BufferDesc& desc);
  ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  std::uint64_t Id() const { return id_; }
  Dimension GetDimension() const { return desc_.dimension; }
  bool IsBuffer() const { return desc_.dimension == Dimension::Buffer; }
  // For buffers: width = byte width, height 1, format Unknown; usage and flags as given.
  const TextureDesc& Desc() const { return desc_; }
  std::uint64_t ByteSize() const { return reservation_.Bytes(); }

  // Textures: subresource index = mip + slice x mipLevels.
  std::uint32_t SubresourceCount() const {
    return static_cast<std::uint32_t>(subresources_.size());
  }
  const Subresource& Sub(std::uint32_t index) const { return subresources_[index]; }
  std::byte* Data(std::uint32_t index) { return storage_.data() + subresources_[index].offset; }
  const std::byte* Data(std::uint32_t index) const {
    return storage_.data() + subresources_[index].offset;
  }
  std::byte* RowPointer(std::uint32_t index, std::uint32_t row, std::uint32_t slice = 0) {
    const Subresource& s = subresources_[index];
    return Data(index) + slice * s.depthPitch + row * s.rowPitch;
  }
  const std::byte* RowPointer(std::uint32_t index, std::uint32_t row,
                              std::uint32_t slice = 0) const {
    const Subresource& s = subresources_[index];
    return Data(index) + slice * s.depthPitch + row * s.rowPitch;
  }

  // Buffers: the current version, and its replacement.
  std::shared_ptr<const Bytes> Contents() const;
  void SetContents(std::shared_ptr<const Bytes> contents);
  // Buffers that are written in place (persistently mapped upload memory); the caller orders
  // its writes against queued readers with fences.
  std::byte* StableBufferData();

  // Queued work that writes the resource records itself here; readers on the CPU or on
  // another executor wait for it.
  void NoteWrite(const std::shared_ptr<Executor>& executor, std::uint64_t sequence);
  // True when the last queued write has run (or none is pending); waits up to the timeout.
  // A reader on the writing executor itself never waits: its work runs in order.
  bool WaitForPendingWrite(std::chrono::nanoseconds timeout) const;
  PendingWrite LastWrite() const;

 private:
  Resource(const TextureDesc& desc, MemoryReservation reservation);

  const std::uint64_t id_;
  TextureDesc desc_;
  MemoryReservation reservation_;
  std::vector<Subresource> subresources_;
  Bytes storage_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Bytes> contents_;
  PendingWrite lastWrite_;
};

// Views name a resource as the pipeline sees it.
struct ShaderResourceView {
  std::shared_ptr<Resource> resource;
  Format format = Format::Unknown;
  std::uint32_t mostDetailedMip = 0;
  std::uint32_t mipLevels = 1;
};

struct RenderTargetView {
  std::shared_ptr<Resource> resource;
  Format format = Format::Unknown;
  std::uint32_t mipSlice = 0;
  std::uint32_t arraySlice = 0;
};

}  // namespace crl::gpu::soft
