#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gpu/software/executor.h"
#include "gpu/software/faults.h"
#include "gpu/software/formats.h"
#include "gpu/software/handles.h"
#include "gpu/software/pipeline.h"
#include "gpu/software/resource.h"

namespace crl::gpu::soft {

class DeviceContext;

// Initial data of one subresource, rows at the given pitch.
struct SubresourceData {
  const void* data = nullptr;
  std::size_t rowPitch = 0;
  std::size_t depthPitch = 0;
};

struct ViewDesc {
  Format format = Format::Unknown;  // Unknown: the resource's own
  std::uint32_t mostDetailedMip = 0;
  std::uint32_t mipLevels = 0;  // 0: all from the most detailed on
};

struct MappedSubresource {
  void* data = nullptr;
  std::size_t rowPitch = 0;
  std::size_t depthPitch = 0;
};

enum class MapType : std::uint8_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4 };

// An event query: done once the work queued before its End has run.
class Query {
 public:
  std::uint64_t Issued() const { return issued_.load(std::memory_order_acquire); }
  bool Reached() const {
    return reached_.load(std::memory_order_acquire) >= issued_.load(std::memory_order_acquire);
  }

 private:
  friend class DeviceContext;
  std::atomic<std::uint64_t> issued_{0};
  std::atomic<std::uint64_t> reached_{0};
};

// One recorded command: what it does and which resources it reads and writes, so that the
// device can note pending writes and make readers on other queues wait for them.
struct Command {
  std::function<void()> run;
  std::vector<std::shared_ptr<Resource>> reads;
  std::vector<std::shared_ptr<Resource>> writes;
  // The pass a draw runs (`run` runs it alone), so that consecutive draws can run together;
  // last, so that commands other than draws are written {run, reads, writes}.
  std::shared_ptr<const Pass> pass = nullptr;
};

class CommandList {
 public:
  const std::vector<Command>& Commands() const { return commands_; }

 private:
  friend class DeviceContext;
  std::vector<Command> commands_;
};

// Submits commands to an executor as one task: notes the written resources' pending write
// first, and inside the task waits for writes to the read resources that other executors have
// queued.
std::uint64_t SubmitCommands(const std::shared_ptr<Executor>& executor,
                             std::vector<Command> commands);

// Staging copies of texture uploads, kept once the executor has copied them into their texture.
// A frame-sized upload recurs every frame; a copy made fresh each time is memory the allocator
// may just have handed back to the kernel, and then every page of it faults on first touch,
// which costs several times the copy itself and shows up as an upload that sometimes takes ten
// times as long. Reusing the last few buffers keeps their pages mapped.
class UploadBufferPool {
 public:
  // A buffer of exactly `size` bytes, with unspecified contents.
  std::shared_ptr<std::byte[]> Take(std::size_t size);
  // Keeps the buffer for a later Take of the same size, the oldest giving way past the limits.
  void Give(std::shared_ptr<std::byte[]> buffer, std::size_t size);
  // Buffers made because none of the size was free, since the pool was made.
  std::uint64_t Made() const;

  static constexpr std::size_t kMaxBuffers = 4;
  static constexpr std::size_t kMaxBytes = std::size_t{128} << 20;
  // Below this, the allocator's own free lists serve as well.
  static constexpr std::size_t kMinBytes = std::size_t{64} << 10;

 private:
  struct Held {
    std::size_t size = 0;
    std::shared_ptr<std::byte[]> buffer;
  };
  mutable std::mutex mutex_;
  std::vector<Held> free_;
  std::size_t freeBytes_ = 0;
  std::uint64_t made_ = 0;
};

// The software device: what the editor's media work and the interface's renderer create their
// textures, shaders and contexts on. Creation is thread-safe and never needs a lock of the
// caller; every creation can be made to fail on purpose through Faults(). The immediate
// context's work runs in order on the device's own executor thread; deferred contexts record
// command lists on any thread.
class Device : public std::enable_shared_from_this<Device> {
 public:
  static std::shared_ptr<Device> Create(std::string name);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& Name() const { return name_; }
  FaultInjector& Faults() { return faults_; }
  const std::shared_ptr<Executor>& GetExecutor() const { return executor_; }
  DeviceContext& Immediate() { return *immediate_; }
  const std::shared_ptr<UploadBufferPool>& UploadBuffers() const { return uploads_; }

  Hresult CreateTexture(const TextureDesc& desc, const SubresourceData* initialData,
                        std::shared_ptr<Resource>* texture);
  Hresult CreateBuffer(const BufferDesc& desc, const void* initialData,
                       std::shared_ptr<Resource>* buffer);
  Hresult CreateShaderResourceView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                   std::shared_ptr<ShaderResourceView>* view);
  Hresult CreateRenderTargetView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                 std::shared_ptr<RenderTargetView>* view);
  Hresult CreatePixelShader(const ShaderBlob& blob, std::shared_ptr<PixelShader>* shader);
  Hresult CreateVertexShader(const ShaderBlob& blob, std::shared_ptr<VertexShader>* shader);
  Hresult CreateBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* state);
  Hresult CreateRasterizerState(const RasterizerDesc& desc,
                                std::shared_ptr<RasterizerState>* state);
  Hresult CreateDepthStencilState(const DepthStencilDesc& desc,
                                  std::shared_ptr<DepthStencilState>* state);
  Hresult CreateSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>* state);
  Hresult CreateDeferredContext(std::shared_ptr<DeviceContext>* context);
  Hresult CreateQuery(std::shared_ptr<Query>* query);
  Hresult CreateFence(std::uint64_t initialValue, std::shared_ptr<Fence>* fence);
  // Shared handles of resources made with the shared misc flags, and of fences.
  Hresult CreateSharedHandle(const std::shared_ptr<Resource>& resource, SharedHandle* handle);
  Hresult CreateSharedHandle(const std::shared_ptr<Fence>& fence, SharedHandle* handle);
  Hresult OpenSharedResource(SharedHandle handle, std::shared_ptr<Resource>* resource);
  Hresult OpenSharedFence(SharedHandle handle, std::shared_ptr<Fence>* fence);

 private:
  explicit Device(std::string name);
  Hresult Fault(FaultKind kind);

  const std::string name_;
  FaultInjector faults_;
  // Queued uploads hold it too: they give their buffer back after the device is gone.
  std::shared_ptr<UploadBufferPool> uploads_ = std::make_shared<UploadBufferPool>();
  std::shared_ptr<Executor> executor_;
  std::unique_ptr<DeviceContext> immediate_;
};

// A context: pipeline state plus commands. The immediate context submits each command to the
// device's executor at once (and returns at once); a deferred context records them into a
// command list. Neither is thread-safe: one thread uses a context at a time.
class DeviceContext {
 public:
  DeviceContext(Device& device, bool deferred, std::shared_ptr<Device> owner = nullptr);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  bool IsDeferred() const { return deferred_; }
  Device& GetDevice() { return device_; }

  // State.
  void ClearState();
  void OMSetRenderTarget(std::shared_ptr<RenderTargetView> target);
  void OMSetBlendState(std::shared_ptr<BlendState> state, const Float4& factor = {});
  void OMSetDepthStencilState(std::shared_ptr<DepthStencilState> state);
  void RSSetViewport(const Viewport& viewport);
  void RSSetScissorRect(const Rect& rect);
  void RSSetState(std::shared_ptr<RasterizerState> state);
  void IASetPrimitiveTopology(Topology topology);
  void IASetVertexBuffer(std::shared_ptr<Resource> buffer, std::uint32_t stride,
                         std::uint32_t offset);
  void VSSetShader(std::shared_ptr<VertexShader> shader);
  void PSSetShader(std::shared_ptr<PixelShader> shader);
  void VSSetConstantBuffer(std::size_t slot, std::shared_ptr<Resource> buffer);
  void PSSetConstantBuffer(std::size_t slot, std::shared_ptr<Resource> buffer);
  void PSSetShaderResource(std::size_t slot, std::shared_ptr<ShaderResourceView> view);
  void PSSetSampler(std::size_t slot, std::shared_ptr<SamplerState> sampler);
  const std::shared_ptr<RenderTargetView>& RenderTarget() const { return target_; }
  const std::shared_ptr<ShaderResourceView>& PSShaderResource(std::size_t slot) const {
    return pixelTextures_[slot];
  }

  // Commands.
  void Draw(std::uint32_t vertexCount, std::uint32_t startVertex);
  void DrawInstanced(std::uint32_t verticesPerInstance, std::uint32_t instanceCount,
                     std::uint32_t startVertex, std::uint32_t startInstance);
  void ClearRenderTargetView(const std::shared_ptr<RenderTargetView>& view, const Float4& color);
  void CopyResource(const std::shared_ptr<Resource>& destination,
                    const std::shared_ptr<Resource>& source);
  // Textures: copies the data now and writes it when the command runs. Buffers: a new version
  // of the whole buffer (the box is the byte range) that commands recorded from now on see.
  void UpdateSubresource(const std::shared_ptr<Resource>& resource, std::uint32_t subresource,
                         const void* data, std::size_t rowPitch, std::size_t depthPitch);
  void GenerateMips(const std::shared_ptr<ShaderResourceView>& view);
  // Dynamic buffers: WriteDiscard gives fresh memory that Unmap makes the buffer's contents.
  // Staging textures: Read waits for queued writes (bounded), then gives the texels in place.
  Hresult Map(const std::shared_ptr<Resource>& resource, std::uint32_t subresource, MapType type,
              MappedSubresource* mapped);
  void Unmap(const std::shared_ptr<Resource>& resource, std::uint32_t subresource);

  // Deferred contexts: the recorded commands as a list; the context's state is cleared (it is
  // not restored, whatever `restoreState` asks, as in the callers here).
  Hresult FinishCommandList(bool restoreState, std::shared_ptr<CommandList>* list);
  // Immediate context: submits the list's commands as one piece of work.
  void ExecuteCommandList(const std::shared_ptr<CommandList>& list, bool restoreState);
  void Flush();
  // Immediate context: queue a fence signal, or a wait of the queue for a fence value.
  Hresult Signal(const std::shared_ptr<Fence>& fence, std::uint64_t value);
  Hresult Wait(const std::shared_ptr<Fence>& fence, std::uint64_t value);
  void End(const std::shared_ptr<Query>& query);
  // kOk once the work before the query's End has run, kFalse before.
  Hresult GetData(const std::shared_ptr<Query>& query);

 private:
  void Issue(Command command);
  Pass CapturePass(std::uint32_t vertexCount, std::uint32_t startVertex,
                   std::uint32_t instanceCount, std::uint32_t startInstance) const;

  std::shared_ptr<Device> owner_;  // deferred contexts keep their device
  Device& device_;
  const bool deferred_;
  std::vector<Command> recorded_;
  std::map<const Resource*, std::shared_ptr<Resource::Bytes>> mappedBuffers_;

  std::shared_ptr<RenderTargetView> target_;
  std::shared_ptr<BlendState> blend_;
  Float4 blendFactor_;
  std::shared_ptr<DepthStencilState> depthStencil_;
  std::optional<Viewport> viewport_;
  std::optional<Rect> scissor_;
  std::shared_ptr<RasterizerState> rasterizer_;
  Topology topology_ = Topology::Undefined;
  std::shared_ptr<Resource> vertexBuffer_;
  std::uint32_t vertexStride_ = 0;
  std::uint32_t vertexOffset_ = 0;
  std::shared_ptr<VertexShader> vertexShader_;
  std::shared_ptr<PixelShader> pixelShader_;
  std::array<std::shared_ptr<Resource>, kConstantSlots> vertexConstants_;
  std::array<std::shared_ptr<Resource>, kConstantSlots> pixelConstants_;
  std::array<std::shared_ptr<ShaderResourceView>, kTextureSlots> pixelTextures_;
  std::array<std::shared_ptr<SamplerState>, kSamplerSlots> pixelSamplers_;
};

}  // namespace crl::gpu::soft
