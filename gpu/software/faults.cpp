#include "gpu/software/faults.h"

namespace crl::gpu::soft {

void FaultInjector::FailNext(FaultKind kind, Hresult code, std::uint32_t skip) {
  std::lock_guard lock(mutex_);
  requests_[static_cast<std::size_t>(kind)].push_back({skip, code});
}

std::optional<Hresult> FaultInjector::Take(FaultKind kind) {
  std::lock_guard lock(mutex_);
  auto& queue = requests_[static_cast<std::size_t>(kind)];
  if (queue.empty()) return std::nullopt;
  if (queue.front().skip > 0) {
    --queue.front().skip;
    return std::nullopt;
  }
  const Hresult code = queue.front().code;
  queue.pop_front();
  return code;
}

void FaultInjector::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& queue : requests_)
    queue.clear();
}

}  // namespace crl::gpu::soft
