#include "gpu/software/resource.h"

#include <atomic>
#include <utility>

namespace crl::gpu::soft {
namespace {

std::atomic<std::uint64_t> gNextResourceId{1};

std::uint32_t Halved(std::uint32_t size) {
  return size > 1 ? size / 2 : 1;
}

}  // namespace

std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  std::uint32_t largest = width > height ? width : height;
  if (depth > largest) largest = depth;
  std::uint32_t count = 1;
  while (largest > 1) {
    largest /= 2;
    ++count;
  }
  return count;
}

Resource::Resource(const TextureDesc& desc, MemoryReservation reservation)
    : id_(gNextResourceId.fetch_add(1)), desc_(desc), reservation_(std::move(reservation)) {}

Resource::~Resource() = default;

std::shared_ptr<Resource> Resource::MakeTexture(const TextureDesc& requested) {
  TextureDesc desc = requested;
  const std::uint32_t texelBytes = BytesPerTexel(desc.format);
  if (texelBytes == 0 || desc.width == 0 || desc.height == 0 || desc.depth == 0 ||
      desc.arraySize == 0 || desc.dimension == Dimension::Buffer) {
    return nullptr;
  }
  if (desc.dimension == Dimension::Texture2D) desc.depth = 1;
  const std::uint32_t fullChain = FullMipCount(desc.width, desc.height, desc.depth);
  if (desc.mipLevels == 0 || desc.mipLevels > fullChain) desc.mipLevels = fullChain;

  std::vector<Subresource> subresources;
  std::size_t total = 0;
  for (std::uint32_t slice = 0; slice < desc.arraySize; ++slice) {
    std::uint32_t w = desc.width;
    std::uint32_t h = desc.height;
    std::uint32_t d = desc.depth;
    for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
      Subresource s;
      s.width = w;
      s.height = h;
      s.depth = d;
      s.rowPitch = static_cast<std::size_t>(w) * texelBytes;
      s.depthPitch = s.rowPitch * h;
      s.offset = total;
      total += s.depthPitch * d;
      // Keep every subresource 64-byte aligned within the block.
      total = (total + 63) & ~static_cast<std::size_t>(63);
      subresources.push_back(s);
      w = Halved(w);
      h = Halved(h);
      d = Halved(d);
    }
  }
  MemoryReservation reservation(total);
  if (!reservation.Held()) return nullptr;
  std::shared_ptr<Resource> resource(new Resource(desc, std::move(reservation)));
  resource->subresources_ = std::move(subresources);
  resource->storage_.resize(total);
  return resource;
}

std::shared_ptr<Resource> Resource::MakeBuffer(const BufferDesc& buffer) {
  if (buffer.byteWidth == 0) return nullptr;
  TextureDesc desc;
  desc.dimension = Dimension::Buffer;
  desc.width = buffer.byteWidth;
  desc.height = 1;
  desc.usage = buffer.usage;
  desc.bindFlags = buffer.bindFlags;
  desc.cpuAccessFlags = buffer.cpuAccessFlags;
  desc.miscFlags = buffer.miscFlags;
  MemoryReservation reservation(buffer.byteWidth);
  if (!reservation.Held()) return nullptr;
  std::shared_ptr<Resource> resource(new Resource(desc, std::move(reservation)));
  resource->contents_ = std::make_shared<Bytes>(buffer.byteWidth);
  return resource;
}

std::shared_ptr<const Resource::Bytes> Resource::Contents() const {
  std::lock_guard lock(mutex_);
  return contents_;
}

void Resource::SetContents(std::shared_ptr<const Bytes> contents) {
  std::lock_guard lock(mutex_);
  contents_ = std::move(contents);
}

std::byte* Resource::StableBufferData() {
  std::lock_guard lock(mutex_);
  return contents_ ? const_cast<std::byte*>(contents_->data()) : nullptr;
}

void Resource::NoteWrite(const std::shared_ptr<Executor>& executor, std::uint64_t sequence) {
  std::lock_guard lock(mutex_);
  lastWrite_.executor = executor;
  lastWrite_.executorId = executor ? executor->Id() : 0;
  lastWrite_.sequence = sequence;
}

PendingWrite Resource::LastWrite() const {
  std::lock_guard lock(mutex_);
  return lastWrite_;
}

bool Resource::WaitForPendingWrite(std::chrono::nanoseconds timeout) const {
  PendingWrite write;
  {
    std::lock_guard lock(mutex_);
    write = lastWrite_;
  }
  if (write.executorId == 0 || write.executorId == CurrentExecutorId()) return true;
  const std::shared_ptr<const Executor> executor = write.executor.lock();
  if (!executor) return true;  // a finished executor ran all its work
  return executor->WaitFor(write.sequence, timeout);
}

}  // namespace crl::gpu::soft
