#include "gpu/software/handles.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

namespace crl::gpu::soft {
namespace {

using Target = std::variant<std::shared_ptr<Resource>, std::shared_ptr<Fence>>;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<SharedHandle, Target> open;
  // Start well away from 0 and from small numbers that look like counts in logs.
  SharedHandle next = 0x1000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable();  // outlives static holders of handles
  return *table;
}

SharedHandle Insert(Target target) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const SharedHandle handle = table.next;
  table.next += 4;
  table.open.emplace(handle, std::move(target));
  return handle;
}

template <typename T>
std::shared_ptr<T> Find(SharedHandle handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.open.find(handle);
  if (it == table.open.end()) return nullptr;
  if (const auto* target = std::get_if<std::shared_ptr<T>>(&it->second)) return *target;
  return nullptr;
}

}  // namespace

SharedHandle CreateSharedHandle(std::shared_ptr<Resource> resource) {
  if (!resource) return 0;
  return Insert(std::move(resource));
}

SharedHandle CreateSharedHandle(std::shared_ptr<Fence> fence) {
  if (!fence) return 0;
  return Insert(std::move(fence));
}

std::shared_ptr<Resource> OpenSharedResource(SharedHandle handle) {
  return Find<Resource>(handle);
}

std::shared_ptr<Fence> OpenSharedFence(SharedHandle handle) {
  return Find<Fence>(handle);
}

bool CloseSharedHandle(SharedHandle handle) {
  Target closed;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.open.find(handle);
    if (it == table.open.end()) return false;
    closed = std::move(it->second);
    table.open.erase(it);
  }
  return true;  // the object goes with `closed`, outside the lock
}

std::uint64_t OpenSharedHandleCount() {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.open.size();
}

}  // namespace crl::gpu::soft
