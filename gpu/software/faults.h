#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "gpu/software/formats.h"

namespace crl::gpu::soft {

// The kinds of creation and call that can be made to fail on purpose.
enum class FaultKind : std::uint8_t {
  Texture,
  Buffer,
  ShaderResourceView,
  RenderTargetView,
  PixelShader,
  VertexShader,
  StateObject,  // blend, rasterizer and depth-stencil states
  Sampler,
  DeferredContext,
  FinishCommandList,
  Query,
  Fence,
  FenceSignal,
  SharedHandle,
  OpenShared,
  Map,
  CommandQueue,
  CommandAllocator,
  CommandList,
  CloseCommandList,
  DescriptorHeap,
  SwapChain,
  Present,
  Count,
};

// Failures on request, so that every failure sentence of the code above the device can be
// reached in tests: FailNext(kind, code, skip) lets `skip` more calls of the kind succeed, then
// fails the next one with the code. Requests of one kind are used in the order they were made.
class FaultInjector {
 public:
  void FailNext(FaultKind kind, Hresult code, std::uint32_t skip = 0);
  // The code the current call must fail with, or none.
  std::optional<Hresult> Take(FaultKind kind);
  void Clear();

 private:
  struct Request {
    std::uint32_t skip;
    Hresult code;
  };
  std::mutex mutex_;
  std::array<std::deque<Request>, static_cast<std::size_t>(FaultKind::Count)> requests_;
};

}  // namespace crl::gpu::soft
