#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gpu/software/handles.h"
#include "gpu/software/resource.h"

namespace crl::ui {

// A counted reference to a shared handle: the handle is closed when the last reference goes,
// so that a consumer that looked a texture up can open its handle even if the producer
// removes the texture at the same moment.
class SharedHandleReference {
 public:
  explicit SharedHandleReference(gpu::soft::SharedHandle handle) : handle_(handle) {}
  ~SharedHandleReference();
  SharedHandleReference(const SharedHandleReference&) = delete;
  SharedHandleReference& operator=(const SharedHandleReference&) = delete;

  gpu::soft::SharedHandle Get() const { return handle_; }

 private:
  gpu::soft::SharedHandle handle_;
};

// What the interface renderer needs to draw a texture that a media worker rendered: the shared
// handle that opens it, its size and format, a generation that changes with every
// registration, and the producer's fence with the value that marks its last write.
struct SharedTextureInfo {
  std::shared_ptr<const SharedHandleReference> handle;  // null when not registered
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool bgra = false;
  std::uint64_t generation = 0;
  gpu::soft::SharedHandle fence = 0;  // 0 when the producer signalled no fence for it
  std::uint64_t fenceValue = 0;

  gpu::soft::SharedHandle Handle() const { return handle ? handle->Get() : 0; }
};

// The one process-wide table of textures that are shared with the interface renderer, keyed
// by the texture's address. Any thread may call any operation.
class SharedTextureRegistry {
 public:
  static SharedTextureRegistry& Instance();

  // Takes ownership of the handle. Nothing happens for a null texture or handle. Registering
  // a texture again replaces its handle (the old one closes once nobody holds it) and always
  // gives a new generation; the fence of the entry is kept.
  void Register(const gpu::soft::Resource* texture, gpu::soft::SharedHandle handle,
                std::int32_t width, std::int32_t height, bool bgra);
  // All fields zero for a null or unregistered texture.
  SharedTextureInfo Lookup(const gpu::soft::Resource* texture) const;
  // Nothing happens for a null or unregistered texture.
  void Remove(const gpu::soft::Resource* texture);
  // Records the fence and value after which the texture's latest content is complete.
  void SetFence(const gpu::soft::Resource* texture, gpu::soft::SharedHandle fence,
                std::uint64_t value);

 private:
  SharedTextureRegistry() = default;

  mutable std::mutex mutex_;
  std::unordered_map<const gpu::soft::Resource*, SharedTextureInfo> entries_;
  std::uint64_t nextGeneration_ = 1;
};

}  // namespace crl::ui
