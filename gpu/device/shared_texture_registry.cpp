#include "gpu/device/shared_texture_registry.h"

#include <utility>

namespace crl::ui {

SharedHandleReference::~SharedHandleReference() {
  if (handle_ != 0) gpu::soft::CloseSharedHandle(handle_);
}

SharedTextureRegistry& SharedTextureRegistry::Instance() {
  static SharedTextureRegistry* registry = new SharedTextureRegistry();  // lives to the end
  return *registry;
}

void SharedTextureRegistry::Register(const gpu::soft::Resource* texture,
                                     gpu::soft::SharedHandle handle, std::int32_t width,
                                     std::int32_t height, bool bgra) {
  if (texture == nullptr || handle == 0) return;
  std::shared_ptr<const SharedHandleReference> dropped;  // closed outside the lock
  std::lock_guard lock(mutex_);
  SharedTextureInfo& entry = entries_[texture];
  if (!entry.handle || entry.handle->Get() != handle) {
    dropped = std::move(entry.handle);
    entry.handle = std::make_shared<const SharedHandleReference>(handle);
  }
  entry.width = width;
  entry.height = height;
  entry.bgra = bgra;
  entry.generation = nextGeneration_++;
}

SharedTextureInfo SharedTextureRegistry::Lookup(const gpu::soft::Resource* texture) const {
  if (texture == nullptr) return {};
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(texture);
  return it != entries_.end() ? it->second : SharedTextureInfo{};
}

void SharedTextureRegistry::Remove(const gpu::soft::Resource* texture) {
  if (texture == nullptr) return;
  SharedTextureInfo removed;
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(texture);
  if (it == entries_.end()) return;
  removed = std::move(it->second);
  entries_.erase(it);
}

void SharedTextureRegistry::SetFence(const gpu::soft::Resource* texture,
                                     gpu::soft::SharedHandle fence, std::uint64_t value) {
  if (texture == nullptr) return;
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(texture);
  if (it == entries_.end()) return;
  it->second.fence = fence;
  it->second.fenceValue = value;
}

}  // namespace crl::ui
