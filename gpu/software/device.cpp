#include "gpu/software/device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "platform/threads/parallel_for_pool.h"

namespace crl::gpu::soft {
namespace {

// How long queued work waits for another queue's write to a resource it reads before it goes
// on anyway (only a caller that never lets that queue run gets here).
constexpr std::chrono::seconds kCrossQueueWait{10};
// How long a CPU reader waits for queued writes before Map gives up.
constexpr std::chrono::seconds kMapWait{30};

void AddUnique(std::vector<std::shared_ptr<Resource>>& list, const std::shared_ptr<Resource>& r) {
  if (!r) return;
  if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
}

// Halves one mip level into the next with a box filter that clamps at odd edges.
void DownsampleLevel(Resource& resource, std::uint32_t source, std::uint32_t destination,
                     Format format) {
  const Subresource& s = resource.Sub(source);
  const Subresource& d = resource.Sub(destination);
  crl::platform::ProcessParallelForPool().ParallelFor(
      d.height, 4, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<Float4> upper(s.width);
        std::vector<Float4> lower(s.width);
        std::vector<Float4> out(d.width);
        for (std::uint32_t y = begin; y < end; ++y) {
          const std::uint32_t y0 = std::min(2 * y, s.height - 1);
          const std::uint32_t y1 = std::min(2 * y + 1, s.height - 1);
          LoadRow(format, resource.RowPointer(source, y0), s.width, upper.data());
          LoadRow(format, resource.RowPointer(source, y1), s.width, lower.data());
          for (std::uint32_t x = 0; x < d.width; ++x) {
            const std::uint32_t x0 = std::min(2 * x, s.width - 1);
            const std::uint32_t x1 = std::min(2 * x + 1, s.width - 1);
            out[x].r = (upper[x0].r + upper[x1].r + lower[x0].r + lower[x1].r) * 0.25f;
            out[x].g = (upper[x0].g + upper[x1].g + lower[x0].g + lower[x1].g) * 0.25f;
            out[x].b = (upper[x0].b + upper[x1].b + lower[x0].b + lower[x1].b) * 0.25f;
            out[x].a = (upper[x0].a + upper[x1].a + lower[x0].a + lower[x1].a) * 0.25f;
          }
          StoreRow(format, out.data(), d.width, resource.RowPointer(destination, y));
        }
      });
}

void CopyTexture(Resource& destination, const Resource& source) {
  const std::uint32_t count = std::min(destination.SubresourceCount(), source.SubresourceCount());
  for (std::uint32_t i = 0; i < count; ++i) {
    const Subresource& d = destination.Sub(i);
    const Subresource& s = source.Sub(i);
    const std::size_t rowBytes = std::min(d.rowPitch, s.rowPitch);
    const std::uint32_t rows = std::min(d.height, s.height);
    const std::uint32_t slices = std::min(d.depth, s.depth);
    for (std::uint32_t z = 0; z < slices; ++z) {
      for (std::uint32_t y = 0; y < rows; ++y) {
        std::memcpy(destination.RowPointer(i, y, z), source.RowPointer(i, y, z), rowBytes);
      }
    }
  }
}

}  // namespace

std::uint64_t SubmitCommands(const std::shared_ptr<Executor>& executor,
                             std::vector<Command> commands) {
  // Writes queued elsewhere to anything these commands touch must land first.
  std::vector<PendingWrite> dependencies;
  std::vector<std::shared_ptr<Resource>> written;
  for (const Command& command : commands) {
    for (const auto& r : command.reads)
      dependencies.push_back(r->LastWrite());
    for (const auto& r : command.writes) {
      dependencies.push_back(r->LastWrite());
      AddUnique(written, r);
    }
  }
  std::erase_if(dependencies, [&](const PendingWrite& dependency) {
    if (dependency.executorId == 0 || dependency.executorId == executor->Id()) return true;
    const auto other = dependency.executor.lock();
    return !other || other->Completed() >= dependency.sequence;
  });
  auto task = [commands = std::move(commands), dependencies = std::move(dependencies)]() {
    for (const PendingWrite& dependency : dependencies) {
      if (const auto other = dependency.executor.lock())
        other->WaitFor(dependency.sequence, kCrossQueueWait);
    }
    std::vector<const Pass*> draws;
    for (const Command& command : commands) {
      if (command.pass) {
        draws.push_back(command.pass.get());
        continue;
      }
      ExecutePasses(draws);
      draws.clear();
      command.run();
    }
    ExecutePasses(draws);
  };
  return executor->Submit(std::move(task), [&](std::uint64_t sequence) {
    for (const auto& r : written)
      r->NoteWrite(executor, sequence);
  });
}

std::shared_ptr<Device> Device::Create(std::string name) {
  return std::shared_ptr<Device>(new Device(std::move(name)));
}

std::shared_ptr<std::byte[]> UploadBufferPool::Take(std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
      if (it->size != size) continue;
      std::shared_ptr<std::byte[]> buffer = std::move(it->buffer);
      freeBytes_ -= size;
      free_.erase(std::next(it).base());
      return buffer;
    }
    ++made_;
  }
  return std::make_shared_for_overwrite<std::byte[]>(size);
}

void UploadBufferPool::Give(std::shared_ptr<std::byte[]> buffer, std::size_t size) {
  if (!buffer || size < kMinBytes || size > kMaxBytes) return;
  std::shared_ptr<std::byte[]> dropped;  // freed after the lock is let go
  std::lock_guard lock(mutex_);
  while (!free_.empty() && (free_.size() >= kMaxBuffers || freeBytes_ + size > kMaxBytes)) {
    freeBytes_ -= free_.front().size;
    dropped = std::move(free_.front().buffer);
    free_.erase(free_.begin());
  }
  free_.push_back({size, std::move(buffer)});
  freeBytes_ += size;
}

std::uint64_t UploadBufferPool::Made() const {
  std::lock_guard lock(mutex_);
  return made_;
}

Device::Device(std::string name)
    : name_(std::move(name)),
      executor_(std::make_shared<Executor>(name_)),
      immediate_(std::make_unique<DeviceContext>(*this, false)) {}

Device::~Device() {
  immediate_.reset();
  // The executor runs what is queued and stops; queued work holds its own resources.
  executor_.reset();
}

Hresult Device::Fault(FaultKind kind) {
  return faults_.Take(kind).value_or(kOk);
}

Hresult Device::CreateTexture(const TextureDesc& desc, const SubresourceData* initialData,
                              std::shared_ptr<Resource>* texture) {
  if (texture == nullptr) return kInvalidArgument;
  *texture = nullptr;
  if (const Hresult fault = Fault(FaultKind::Texture); Failed(fault)) return fault;
  if (desc.dimension == Dimension::Buffer || !IsStorableFormat(desc.format) || desc.width == 0 ||
      desc.height == 0 || desc.sampleCount != 1 || desc.width > 16384 || desc.height > 16384 ||
      desc.depth > 2048) {
    return kInvalidArgument;
  }
  if (desc.usage == Usage::Immutable && initialData == nullptr) return kInvalidArgument;
  if ((desc.miscFlags & kMiscGenerateMips) != 0 &&
      (desc.bindFlags & (kBindRenderTarget | kBindShaderResource)) !=
          (kBindRenderTarget | kBindShaderResource)) {
    return kInvalidArgument;
  }
  if (desc.usage == Usage::Staging && desc.bindFlags != 0) return kInvalidArgument;
  std::shared_ptr<Resource> made = Resource::MakeTexture(desc);
  if (!made) return kOutOfMemory;
  if (initialData != nullptr) {
    for (std::uint32_t i = 0; i < made->SubresourceCount(); ++i) {
      const SubresourceData& data = initialData[i];
      if (data.data == nullptr) return kInvalidArgument;
      const Subresource& sub = made->Sub(i);
      const auto* bytes = static_cast<const std::byte*>(data.data);
      const std::size_t depthPitch =
          data.depthPitch != 0 ? data.depthPitch : data.rowPitch * sub.height;
      for (std::uint32_t z = 0; z < sub.depth; ++z) {
        for (std::uint32_t y = 0; y < sub.height; ++y) {
          std::memcpy(made->RowPointer(i, y, z), bytes + z * depthPitch + y * data.rowPitch,
                      std::min(sub.rowPitch, data.rowPitch));
        }
      }
    }
  }
  *texture = std::move(made);
  return kOk;
}

Hresult Device::CreateBuffer(const BufferDesc& desc, const void* initialData,
                             std::shared_ptr<Resource>* buffer) {
  if (buffer == nullptr) return kInvalidArgument;
  *buffer = nullptr;
  if (const Hresult fault = Fault(FaultKind::Buffer); Failed(fault)) return fault;
  if (desc.byteWidth == 0) return kInvalidArgument;
  if ((desc.bindFlags & kBindConstantBuffer) != 0 && desc.byteWidth % 16 != 0)
    return kInvalidArgument;
  std::shared_ptr<Resource> made = Resource::MakeBuffer(desc);
  if (!made) return kOutOfMemory;
  if (initialData != nullptr) {
    auto bytes = std::make_shared<Resource::Bytes>(desc.byteWidth);
    std::memcpy(bytes->data(), initialData, desc.byteWidth);
    made->SetContents(std::move(bytes));
  }
  *buffer = std::move(made);
  return kOk;
}

Hresult Device::CreateShaderResourceView(const std::shared_ptr<Resource>& resource,
                                         const ViewDesc* desc,
                                         std::shared_ptr<ShaderResourceView>* view) {
  if (view == nullptr) return kInvalidArgument;
  *view = nullptr;
  if (const Hresult fault = Fault(FaultKind::ShaderResourceView); Failed(fault)) return fault;
  if (!resource || resource->IsBuffer() ||
      (resource->Desc().bindFlags & kBindShaderResource) == 0) {
    return kInvalidArgument;
  }
  const TextureDesc& t = resource->Desc();
  auto made = std::make_shared<ShaderResourceView>();
  made->resource = resource;
  made->format = desc != nullptr && desc->format != Format::Unknown ? desc->format : t.format;
  made->mostDetailedMip = desc != nullptr ? desc->mostDetailedMip : 0;
  if (made->mostDetailedMip >= t.mipLevels ||
      BytesPerTexel(made->format) != BytesPerTexel(t.format) || IsDepthFormat(made->format)) {
    return kInvalidArgument;
  }
  const std::uint32_t available = t.mipLevels - made->mostDetailedMip;
  made->mipLevels =
      desc != nullptr && desc->mipLevels != 0 ? std::min(desc->mipLevels, available) : available;
  *view = std::move(made);
  return kOk;
}

Hresult Device::CreateRenderTargetView(const std::shared_ptr<Resource>& resource,
                                       const ViewDesc* desc,
                                       std::shared_ptr<RenderTargetView>* view) {
  if (view == nullptr) return kInvalidArgument;
  *view = nullptr;
  if (const Hresult fault = Fault(FaultKind::RenderTargetView); Failed(fault)) return fault;
  if (!resource || resource->IsBuffer() || (resource->Desc().bindFlags & kBindRenderTarget) == 0) {
    return kInvalidArgument;
  }
  const TextureDesc& t = resource->Desc();
  auto made = std::make_shared<RenderTargetView>();
  made->resource = resource;
  made->format = desc != nullptr && desc->format != Format::Unknown ? desc->format : t.format;
  made->mipSlice = desc != nullptr ? desc->mostDetailedMip : 0;
  if (made->mipSlice >= t.mipLevels || BytesPerTexel(made->format) != BytesPerTexel(t.format) ||
      IsDepthFormat(made->format)) {
    return kInvalidArgument;
  }
  *view = std::move(made);
  return kOk;
}

Hresult Device::CreatePixelShader(const ShaderBlob& blob, std::shared_ptr<PixelShader>* shader) {
  if (shader == nullptr) return kInvalidArgument;
  *shader = nullptr;
  if (const Hresult fault = Fault(FaultKind::PixelShader); Failed(fault)) return fault;
  if (blob.pixel == nullptr || blob.byteSize == 0) return kInvalidArgument;
  *shader = std::make_shared<PixelShader>(PixelShader{blob.pixel});
  return kOk;
}

Hresult Device::CreateVertexShader(const ShaderBlob& blob, std::shared_ptr<VertexShader>* shader) {
  if (shader == nullptr) return kInvalidArgument;
  *shader = nullptr;
  if (const Hresult fault = Fault(FaultKind::VertexShader); Failed(fault)) return fault;
  if (blob.vertex == nullptr || blob.byteSize == 0) return kInvalidArgument;
  *shader = std::make_shared<VertexShader>(VertexShader{blob.vertex});
  return kOk;
}

Hresult Device::CreateBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* state) {
  if (state == nullptr) return kInvalidArgument;
  *state = nullptr;
  if (const Hresult fault = Fault(FaultKind::StateObject); Failed(fault)) return fault;
  *state = std::make_shared<BlendState>(BlendState{desc});
  return kOk;
}

Hresult Device::CreateRasterizerState(const RasterizerDesc& desc,
                                      std::shared_ptr<RasterizerState>* state) {
  if (state == nullptr) return kInvalidArgument;
  *state = nullptr;
  if (const Hresult fault = Fault(FaultKind::StateObject); Failed(fault)) return fault;
  *state = std::make_shared<RasterizerState>(RasterizerState{desc});
  return kOk;
}

Hresult Device::CreateDepthStencilState(const DepthStencilDesc& desc,
                                        std::shared_ptr<DepthStencilState>* state) {
  if (state == nullptr) return kInvalidArgument;
  *state = nullptr;
  if (const Hresult fault = Fault(FaultKind::StateObject); Failed(fault)) return fault;
  *state = std::make_shared<DepthStencilState>(DepthStencilState{desc});
  return kOk;
}

Hresult Device::CreateSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>* state) {
  if (state == nullptr) return kInvalidArgument;
  *state = nullptr;
  if (const Hresult fault = Fault(FaultKind::Sampler); Failed(fault)) return fault;
  *state = std::make_shared<SamplerState>(SamplerState{desc});
  return kOk;
}

Hresult Device::CreateDeferredContext(std::shared_ptr<DeviceContext>* context) {
  if (context == nullptr) return kInvalidArgument;
  *context = nullptr;
  if (const Hresult fault = Fault(FaultKind::DeferredContext); Failed(fault)) return fault;
  // Whoever holds a deferred context also holds the device.
  *context = std::make_shared<DeviceContext>(*this, true, shared_from_this());
  return kOk;
}

Hresult Device::CreateQuery(std::shared_ptr<Query>* query) {
  if (query == nullptr) return kInvalidArgument;
  *query = nullptr;
  if (const Hresult fault = Fault(FaultKind::Query); Failed(fault)) return fault;
  *query = std::make_shared<Query>();
  return kOk;
}

Hresult Device::CreateFence(std::uint64_t initialValue, std::shared_ptr<Fence>* fence) {
  if (fence == nullptr) return kInvalidArgument;
  *fence = nullptr;
  if (const Hresult fault = Fault(FaultKind::Fence); Failed(fault)) return fault;
  *fence = std::make_shared<Fence>(initialValue);
  return kOk;
}

Hresult Device::CreateSharedHandle(const std::shared_ptr<Resource>& resource,
                                   SharedHandle* handle) {
  if (handle == nullptr) return kInvalidArgument;
  *handle = 0;
  if (const Hresult fault = Fault(FaultKind::SharedHandle); Failed(fault)) return fault;
  if (!resource || (resource->Desc().miscFlags & kMiscSharedNtHandle) == 0) return kInvalidArgument;
  *handle = soft::CreateSharedHandle(resource);
  return kOk;
}

Hresult Device::CreateSharedHandle(const std::shared_ptr<Fence>& fence, SharedHandle* handle) {
  if (handle == nullptr) return kInvalidArgument;
  *handle = 0;
  if (const Hresult fault = Fault(FaultKind::SharedHandle); Failed(fault)) return fault;
  if (!fence) return kInvalidArgument;
  *handle = soft::CreateSharedHandle(fence);
  return kOk;
}

Hresult Device::OpenSharedResource(SharedHandle handle, std::shared_ptr<Resource>* resource) {
  if (resource == nullptr) return kInvalidArgument;
  *resource = nullptr;
  if (const Hresult fault = Fault(FaultKind::OpenShared); Failed(fault)) return fault;
  *resource = soft::OpenSharedResource(handle);
  return *resource ? kOk : kInvalidArgument;
}

Hresult Device::OpenSharedFence(SharedHandle handle, std::shared_ptr<Fence>* fence) {
  if (fence == nullptr) return kInvalidArgument;
  *fence = nullptr;
  if (const Hresult fault = Fault(FaultKind::OpenShared); Failed(fault)) return fault;
  *fence = soft::OpenSharedFence(handle);
  return *fence ? kOk : kInvalidArgument;
}

DeviceContext::DeviceContext(Device& device, bool deferred, std::shared_ptr<Device> owner)
    : owner_(std::move(owner)), device_(device), deferred_(deferred) {}

DeviceContext::~DeviceContext() = default;

void DeviceContext::ClearState() {
  target_.reset();
  blend_.reset();
  blendFactor_ = {};
  depthStencil_.reset();
  viewport_.reset();
  scissor_.reset();
  rasterizer_.reset();
  topology_ = Topology::Undefined;
  vertexBuffer_.reset();
  vertexStride_ = 0;
  vertexOffset_ = 0;
  vertexShader_.reset();
  pixelShader_.reset();
  vertexConstants_ = {};
  pixelConstants_ = {};
  pixelTextures_ = {};
  pixelSamplers_ = {};
}

void DeviceContext::OMSetRenderTarget(std::shared_ptr<RenderTargetView> target) {
  target_ = std::move(target);
}
void DeviceContext::OMSetBlendState(std::shared_ptr<BlendState> state, const Float4& factor) {
  blend_ = std::move(state);
  blendFactor_ = factor;
}
void DeviceContext::OMSetDepthStencilState(std::shared_ptr<DepthStencilState> state) {
  depthStencil_ = std::move(state);
}
void DeviceContext::RSSetViewport(const Viewport& viewport) {
  viewport_ = viewport;
}
void DeviceContext::RSSetScissorRect(const Rect& rect) {
  scissor_ = rect;
}
void DeviceContext::RSSetState(std::shared_ptr<RasterizerState> state) {
  rasterizer_ = std::move(state);
}
void DeviceContext::IASetPrimitiveTopology(Topology topology) {
  topology_ = topology;
}
void DeviceContext::IASetVertexBuffer(std::shared_ptr<Resource> buffer, std::uint32_t stride,
                                      std::uint32_t offset) {
  vertexBuffer_ = std::move(buffer);
  vertexStride_ = stride;
  vertexOffset_ = offset;
}
void DeviceContext::VSSetShader(std::shared_ptr<VertexShader> shader) {
  vertexShader_ = std::move(shader);
}
void DeviceContext::PSSetShader(std::shared_ptr<PixelShader> shader) {
  pixelShader_ = std::move(shader);
}
void DeviceContext::VSSetConstantBuffer(std::size_t slot, std::shared_ptr<Resource> buffer) {
  if (slot < kConstantSlots) vertexConstants_[slot] = std::move(buffer);
}
void DeviceContext::PSSetConstantBuffer(std::size_t slot, std::shared_ptr<Resource> buffer) {
  if (slot < kConstantSlots) pixelConstants_[slot] = std::move(buffer);
}
void DeviceContext::PSSetShaderResource(std::size_t slot,
                                        std::shared_ptr<ShaderResourceView> view) {
  if (slot < kTextureSlots) pixelTextures_[slot] = std::move(view);
}
void DeviceContext::PSSetSampler(std::size_t slot, std::shared_ptr<SamplerState> sampler) {
  if (slot < kSamplerSlots) pixelSamplers_[slot] = std::move(sampler);
}

void DeviceContext::Issue(Command command) {
  if (deferred_) {
    recorded_.push_back(std::move(command));
    return;
  }
  std::vector<Command> single;
  single.push_back(std::move(command));
  SubmitCommands(device_.GetExecutor(), std::move(single));
}

Pass DeviceContext::CapturePass(std::uint32_t vertexCount, std::uint32_t startVertex,
                                std::uint32_t instanceCount, std::uint32_t startInstance) const {
  Pass pass;
  pass.vertexShader = vertexShader_;
  pass.pixelShader = pixelShader_;
  for (std::size_t i = 0; i < kConstantSlots; ++i) {
    if (vertexConstants_[i]) pass.vertexStage.constants[i] = vertexConstants_[i]->Contents();
    if (pixelConstants_[i]) pass.pixelStage.constants[i] = pixelConstants_[i]->Contents();
  }
  pass.pixelStage.textures = pixelTextures_;
  pass.pixelStage.samplers = pixelSamplers_;
  pass.target = target_;
  if (viewport_) pass.viewport = *viewport_;
  if (rasterizer_ && rasterizer_->desc.scissor && scissor_) pass.scissor = scissor_;
  if (blend_) pass.blend = blend_->desc;
  pass.blendFactor = blendFactor_;
  pass.topology = topology_;
  if (vertexBuffer_) {
    pass.vertexBuffer = vertexBuffer_->Contents();
    pass.vertexBufferOffset = vertexOffset_;
    pass.vertexStride = vertexStride_;
  }
  pass.vertexCount = vertexCount;
  pass.startVertex = startVertex;
  pass.instanceCount = instanceCount;
  pass.startInstance = startInstance;
  return pass;
}

void DeviceContext::Draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
  DrawInstanced(vertexCount, 1, startVertex, 0);
}

void DeviceContext::DrawInstanced(std::uint32_t verticesPerInstance, std::uint32_t instanceCount,
                                  std::uint32_t startVertex, std::uint32_t startInstance) {
  if (!target_ || !pixelShader_ || !vertexShader_ || verticesPerInstance == 0 ||
      instanceCount == 0) {
    return;
  }
  Command command;
  for (const auto& view : pixelTextures_) {
    if (view) AddUnique(command.reads, view->resource);
  }
  AddUnique(command.writes, target_->resource);
  auto pass = std::make_shared<const Pass>(
      CapturePass(verticesPerInstance, startVertex, instanceCount, startInstance));
  command.run = [pass] { ExecutePass(*pass); };
  command.pass = pass;
  Issue(std::move(command));
}

void DeviceContext::ClearRenderTargetView(const std::shared_ptr<RenderTargetView>& view,
                                          const Float4& color) {
  if (!view) return;
  Command command;
  AddUnique(command.writes, view->resource);
  command.run = [view, color] { ClearTarget(*view, color); };
  Issue(std::move(command));
}

void DeviceContext::CopyResource(const std::shared_ptr<Resource>& destination,
                                 const std::shared_ptr<Resource>& source) {
  if (!destination || !source || destination == source) return;
  if (destination->IsBuffer() != source->IsBuffer()) return;
  Command command;
  AddUnique(command.reads, source);
  AddUnique(command.writes, destination);
  if (destination->IsBuffer()) {
    auto contents = source->Contents();
    command.run = [destination, contents] {
      std::byte* data = destination->StableBufferData();
      if (data != nullptr && contents) {
        std::memcpy(data, contents->data(),
                    std::min<std::size_t>(contents->size(), destination->Desc().width));
      }
    };
  } else {
    command.run = [destination, source] { CopyTexture(*destination, *source); };
  }
  Issue(std::move(command));
}

void DeviceContext::UpdateSubresource(const std::shared_ptr<Resource>& resource,
                                      std::uint32_t subresource, const void* data,
                                      std::size_t rowPitch, std::size_t depthPitch) {
  if (!resource || data == nullptr) return;
  if (resource->IsBuffer()) {
    auto bytes = std::make_shared<Resource::Bytes>(resource->Desc().width);
    std::memcpy(bytes->data(), data, bytes->size());
    resource->SetContents(std::move(bytes));
    return;
  }
  if (subresource >= resource->SubresourceCount()) return;
  const Subresource& sub = resource->Sub(subresource);
  const std::size_t sourceDepthPitch = depthPitch != 0 ? depthPitch : rowPitch * sub.height;
  const std::size_t size = sub.depthPitch * sub.depth;
  // Every byte is written below (rows shorter than the texture's pitch get zeroes in their
  // tail), so a reused buffer needs no clearing first.
  std::shared_ptr<UploadBufferPool> pool = device_.UploadBuffers();
  std::shared_ptr<std::byte[]> copy = pool->Take(size);
  const auto* source = static_cast<const std::byte*>(data);
  if (rowPitch == sub.rowPitch && sourceDepthPitch == sub.depthPitch &&
      sub.depthPitch == sub.height * sub.rowPitch) {
    std::memcpy(copy.get(), source, size);
  } else {
    const std::size_t row = std::min(rowPitch, sub.rowPitch);
    for (std::uint32_t z = 0; z < sub.depth; ++z) {
      for (std::uint32_t y = 0; y < sub.height; ++y) {
        std::byte* to = copy.get() + z * sub.depthPitch + y * sub.rowPitch;
        std::memcpy(to, source + z * sourceDepthPitch + y * rowPitch, row);
        std::memset(to + row, 0, sub.rowPitch - row);
      }
      const std::size_t written = static_cast<std::size_t>(sub.height) * sub.rowPitch;
      std::memset(copy.get() + z * sub.depthPitch + written, 0, sub.depthPitch - written);
    }
  }
  Command command;
  AddUnique(command.writes, resource);
  command.run = [resource, subresource, copy = std::move(copy), size, pool = std::move(pool)] {
    std::memcpy(resource->Data(subresource), copy.get(), size);
    pool->Give(copy, size);
  };
  Issue(std::move(command));
}

void DeviceContext::GenerateMips(const std::shared_ptr<ShaderResourceView>& view) {
  if (!view || !view->resource || (view->resource->Desc().miscFlags & kMiscGenerateMips) == 0)
    return;
  Command command;
  AddUnique(command.writes, view->resource);
  command.run = [view] {
    Resource& r = *view->resource;
    const std::uint32_t last = view->mostDetailedMip + view->mipLevels;
    for (std::uint32_t mip = view->mostDetailedMip + 1; mip < last; ++mip) {
      DownsampleLevel(r, mip - 1, mip, view->format);
    }
  };
  Issue(std::move(command));
}

Hresult DeviceContext::Map(const std::shared_ptr<Resource>& resource, std::uint32_t subresource,
                           MapType type, MappedSubresource* mapped) {
  if (!resource || mapped == nullptr) return kInvalidArgument;
  *mapped = {};
  if (const auto fault = device_.Faults().Take(FaultKind::Map)) return *fault;
  const TextureDesc& desc = resource->Desc();
  if (resource->IsBuffer()) {
    if (type != MapType::WriteDiscard || desc.usage != Usage::Dynamic) return kInvalidArgument;
    auto bytes = std::make_shared<Resource::Bytes>(desc.width);
    mapped->data = bytes->data();
    mapped->rowPitch = desc.width;
    mapped->depthPitch = desc.width;
    mappedBuffers_[resource.get()] = std::move(bytes);
    return kOk;
  }
  if (deferred_ || desc.usage != Usage::Staging || subresource >= resource->SubresourceCount()) {
    return kInvalidArgument;
  }
  const bool reads = type == MapType::Read || type == MapType::ReadWrite;
  if (reads && (desc.cpuAccessFlags & kCpuAccessRead) == 0) return kInvalidArgument;
  if (!reads && (desc.cpuAccessFlags & kCpuAccessWrite) == 0) return kInvalidArgument;
  if (!resource->WaitForPendingWrite(kMapWait)) return kDxgiWasStillDrawing;
  const Subresource& sub = resource->Sub(subresource);
  mapped->data = resource->Data(subresource);
  mapped->rowPitch = sub.rowPitch;
  mapped->depthPitch = sub.depthPitch;
  return kOk;
}

void DeviceContext::Unmap(const std::shared_ptr<Resource>& resource, std::uint32_t) {
  if (!resource || !resource->IsBuffer()) return;
  const auto it = mappedBuffers_.find(resource.get());
  if (it == mappedBuffers_.end()) return;
  resource->SetContents(std::move(it->second));
  mappedBuffers_.erase(it);
}

Hresult DeviceContext::FinishCommandList(bool, std::shared_ptr<CommandList>* list) {
  if (list == nullptr || !deferred_) return kInvalidArgument;
  *list = nullptr;
  if (const auto fault = device_.Faults().Take(FaultKind::FinishCommandList)) {
    recorded_.clear();
    ClearState();
    return *fault;
  }
  auto made = std::make_shared<CommandList>();
  made->commands_ = std::move(recorded_);
  recorded_.clear();
  ClearState();
  *list = std::move(made);
  return kOk;
}

void DeviceContext::ExecuteCommandList(const std::shared_ptr<CommandList>& list,
                                       bool restoreState) {
  if (!list || deferred_) return;
  if (!list->commands_.empty()) SubmitCommands(device_.GetExecutor(), list->commands_);
  if (!restoreState) ClearState();
}

void DeviceContext::Flush() {}

Hresult DeviceContext::Signal(const std::shared_ptr<Fence>& fence, std::uint64_t value) {
  if (!fence || deferred_) return kInvalidArgument;
  if (const auto fault = device_.Faults().Take(FaultKind::FenceSignal)) return *fault;
  Command command;
  command.run = [fence, value] { fence->Signal(value); };
  Issue(std::move(command));
  return kOk;
}

Hresult DeviceContext::Wait(const std::shared_ptr<Fence>& fence, std::uint64_t value) {
  if (!fence || deferred_) return kInvalidArgument;
  Command command;
  command.run = [fence, value] {
    // A queue waits for as long as it takes, but gives up when its device goes away.
    const Executor* self = Executor::Current();
    while (!fence->WaitFor(value, std::chrono::milliseconds(20))) {
      if (self == nullptr || self->Stopping()) return;
    }
  };
  Issue(std::move(command));
  return kOk;
}

void DeviceContext::End(const std::shared_ptr<Query>& query) {
  if (!query) return;
  const std::uint64_t generation = query->issued_.fetch_add(1) + 1;
  Command command;
  command.run = [query, generation] {
    std::uint64_t reached = query->reached_.load();
    while (reached < generation && !query->reached_.compare_exchange_weak(reached, generation)) {
    }
  };
  Issue(std::move(command));
}

Hresult DeviceContext::GetData(const std::shared_ptr<Query>& query) {
  if (!query) return kInvalidArgument;
  return query->Reached() ? kOk : kFalse;
}

}  // namespace crl::gpu::soft
