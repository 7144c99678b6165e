#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/runtime/runtime_software.h"
#include "gpu/software/pipeline.h"

namespace crl::gpu {

namespace {

// Root constants of both pipelines: 2 / width, 2 / height, -1, -1, then (interface batches)
// the draw's first instance and the scale.
struct RootConstants {
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float offsetX = -1.0f;
  float offsetY = -1.0f;
  std::uint32_t firstInstance = 0;
  float scale = 1.0f;
};
static_assert(sizeof(RootConstants) == 24);

constexpr std::size_t kRootSlot = 0;
constexpr std::size_t kInstanceSlot = 1;
constexpr std::size_t kRegionSlot = 2;
constexpr std::size_t kAtlasSlot = 2;
constexpr std::size_t kDrawTextureSlot = 3;
constexpr std::size_t kTransformSlot = 4;

soft::ConstantBlock Block(const void* data, std::size_t bytes) {
  const auto* begin = static_cast<const std::byte*>(data);
  return std::make_shared<const std::vector<std::byte>>(begin, begin + bytes);
}

// Pixel positions to clip space, y downwards on the target.
void ToClip(const RootConstants& root, float px, float py, soft::VertexOutput& out) {
  out.x = px * root.scaleX + root.offsetX;
  out.y = -(py * root.scaleY + root.offsetY);
}

soft::VertexOutput PrimitiveVertexRun(const soft::VertexInput& input, std::uint32_t vertexId,
                                      std::uint32_t) {
  soft::VertexOutput out;
  const RootConstants* root = input.bindings->Block<RootConstants>(kRootSlot);
  const std::size_t offset = static_cast<std::size_t>(vertexId) * input.stride;
  if (root == nullptr || input.vertices == nullptr ||
      offset + sizeof(PrimitiveVertex) > input.vertexBytes) {
    return out;
  }
  PrimitiveVertex vertex;
  std::memcpy(&vertex, input.vertices + offset, sizeof vertex);
  ToClip(*root, vertex.x, vertex.y, out);
  for (std::size_t i = 0; i < 4; ++i)
    out.varyings[i] = vertex.color[i];
  return out;
}

void PrimitivePixel(const soft::StageBindings&, const soft::Span& span, soft::Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    out[x - span.x0] = {span.Varying(0, x), span.Varying(1, x), span.Varying(2, x),
                        span.Varying(3, x)};
  }
}

// The instance record and its region (the last one when its index runs past the list); false
// when the instance is not in the batch.
bool ReadInstance(const soft::StageBindings& bindings, std::uint64_t index, UiInstance& instance,
                  UiRegion& region) {
  const soft::ConstantBlock& instances = bindings.constants[kInstanceSlot];
  const soft::ConstantBlock& regions = bindings.constants[kRegionSlot];
  if (!instances || !regions || regions->size() < sizeof(UiRegion) ||
      (index + 1) * sizeof(UiInstance) > instances->size()) {
    return false;
  }
  std::memcpy(&instance, instances->data() + index * sizeof(UiInstance), sizeof instance);
  const std::uint64_t regionCount = regions->size() / sizeof(UiRegion);
  std::memcpy(&region,
              regions->data() +
                  std::min<std::uint64_t>(instance.region, regionCount - 1) * sizeof(UiRegion),
              sizeof region);
  return true;
}

// Interface quads: each instance becomes a four-vertex strip over its rectangle, moved by its
// region's offset and scaled. Varyings: u, v, the instance number.
soft::VertexOutput UiVertexRun(const soft::VertexInput& input, std::uint32_t vertexId,
                               std::uint32_t instanceId) {
  soft::VertexOutput out;
  const RootConstants* root = input.bindings->Block<RootConstants>(kRootSlot);
  if (root == nullptr) return out;
  const std::uint64_t index = static_cast<std::uint64_t>(root->firstInstance) + instanceId;
  UiInstance instance;
  UiRegion region;
  if (!ReadInstance(*input.bindings, index, instance, region)) return out;
  const float cx = (vertexId & 1u) != 0 ? 1.0f : 0.0f;
  const float cy = (vertexId & 2u) != 0 ? 1.0f : 0.0f;
  const float px = (instance.rect[0] + region.offset[0] + cx * instance.rect[2]) * root->scale;
  const float py = (instance.rect[1] + region.offset[1] + cy * instance.rect[3]) * root->scale;
  ToClip(*root, px, py, out);
  out.varyings[0] = instance.uv[0] + cx * (instance.uv[2] - instance.uv[0]);
  out.varyings[1] = instance.uv[1] + cy * (instance.uv[3] - instance.uv[1]);
  out.varyings[2] = static_cast<float>(index);
  return out;
}

soft::Float4 ApplyTransform(const soft::StageBindings& bindings, std::uint32_t index,
                            const soft::Float4& c) {
  const soft::ConstantBlock& block = bindings.constants[kTransformSlot];
  const std::uint64_t count = block ? block->size() / sizeof(UiTransform) : 0;
  if (count == 0) return c;
  UiTransform t;
  std::memcpy(&t, block->data() + std::min<std::uint64_t>(index, count - 1) * sizeof t, sizeof t);
  const float in[4] = {c.r, c.g, c.b, c.a};
  float o[4];
  for (int row = 0; row < 4; ++row) {
    o[row] = t.bias[static_cast<std::size_t>(row)];
    for (int col = 0; col < 4; ++col)
      o[row] += t.matrix[static_cast<std::size_t>(row * 4 + col)] * in[col];
  }
  return {o[0], o[1], o[2], o[3]};
}

void UiPixel(const soft::StageBindings& bindings, const soft::Span& span, soft::Float4* out) {
  const soft::ShaderResourceView* atlas = bindings.Texture(kAtlasSlot);
  const soft::ShaderResourceView* texture = bindings.Texture(kDrawTextureSlot);
  const soft::SamplerState* sampler = bindings.Sampler(0);
  const auto index = static_cast<std::uint64_t>(std::lround(span.Varying(2, span.x0)));
  UiInstance instance;
  UiRegion region;
  if (!ReadInstance(bindings, index, instance, region)) {
    std::fill(out, out + (span.x1 - span.x0), soft::Float4{});
    return;
  }
  const float y = static_cast<float>(span.y) + 0.5f;
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    const float px = static_cast<float>(x) + 0.5f;
    if (px < region.clip[0] || px >= region.clip[2] || y < region.clip[1] || y >= region.clip[3]) {
      out[x - span.x0] = {};  // nothing: the blend keeps the target
      continue;
    }
    soft::Float4 c{instance.color[0], instance.color[1], instance.color[2], instance.color[3]};
    const float u = span.Varying(0, x);
    const float v = span.Varying(1, x);
    if ((instance.flags & kUiSampleAtlas) != 0)
      c.a *= atlas != nullptr ? soft::Sample(*atlas, sampler, u, v).r : 0.0f;
    if ((instance.flags & kUiSampleTexture) != 0) {
      const soft::Float4 t =
          texture != nullptr ? soft::Sample(*texture, sampler, u, v) : soft::Float4{};
      c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    out[x - span.x0] = ApplyTransform(bindings, instance.transform, c);
  }
}

const soft::VertexKernel kPrimitiveVertex{"runtime primitive vertex", false, 4, PrimitiveVertexRun};
const soft::PixelKernel kPrimitivePixel{"runtime primitive pixel", PrimitivePixel};
const soft::VertexKernel kUiVertex{"runtime ui vertex", false, 3, UiVertexRun};
const soft::PixelKernel kUiPixel{"runtime ui pixel", UiPixel};

std::shared_ptr<soft::ShaderResourceView> ViewOf(const ResourceHandle& handle) {
  std::shared_ptr<soft::Resource> resource = ResourceOf(handle);
  if (!resource) return nullptr;
  auto view = std::make_shared<soft::ShaderResourceView>();
  view->format = resource->Desc().format;
  view->resource = std::move(resource);
  return view;
}

// A pass over the whole target with the given kernels.
soft::Pass BasePass(const std::shared_ptr<soft::Resource>& target, const soft::VertexKernel& vs,
                    const soft::PixelKernel& ps) {
  soft::Pass pass;
  pass.vertexShader = std::make_shared<soft::VertexShader>(soft::VertexShader{&vs});
  pass.pixelShader = std::make_shared<soft::PixelShader>(soft::PixelShader{&ps});
  pass.target = std::make_shared<soft::RenderTargetView>();
  pass.target->resource = target;
  pass.target->format = target->Desc().format;
  const soft::Subresource& top = target->Sub(0);
  pass.viewport = {0.0f, 0.0f, static_cast<float>(top.width), static_cast<float>(top.height),
                   0.0f, 1.0f};
  pass.scissor =
      soft::Rect{0, 0, static_cast<std::int32_t>(top.width), static_cast<std::int32_t>(top.height)};
  return pass;
}

RootConstants RootFor(const soft::Resource& target) {
  RootConstants root;
  root.scaleX = 2.0f / static_cast<float>(target.Sub(0).width);
  root.scaleY = 2.0f / static_cast<float>(target.Sub(0).height);
  return root;
}

}  // namespace

bool RuntimeSoftware::EnsurePipeline(bool ui) {
  if (ui && !EnsureDescriptorCapacity(0)) {
    // The interface pipeline draws without a descriptor ring only when one cannot be made;
    // the draws then bind no textures.
  }
  std::lock_guard lock(pipelineMutex_);
  bool& made = ui ? pipelines_.ui : pipelines_.primitive;
  if (made) return true;
  // A failed creation leaves the pipeline absent, so the next call tries again.
  if (device_->Faults().Take(soft::FaultKind::StateObject)) return false;
  made = true;
  if (options_.debugNames != 0) debugNamed_.fetch_add(2);
  return true;
}

bool RuntimeSoftware::EnsureDescriptorCapacity(std::uint64_t draws) {
  std::lock_guard lock(pipelineMutex_);
  const std::uint64_t needed = std::max<std::uint64_t>(3 * draws, kMinDescriptorPairs);
  if (pipelines_.capacity != 0 && pipelines_.capacity >= needed) return true;
  if (device_->Faults().Take(soft::FaultKind::DescriptorHeap)) return pipelines_.capacity != 0;
  if (pipelines_.capacity != 0) ++pipelines_.retired;
  pipelines_.capacity = static_cast<std::uint32_t>(needed);
  pipelines_.cursor.store(0);
  return true;
}

std::uint32_t RuntimeSoftware::NextDescriptorPair() {
  std::lock_guard lock(pipelineMutex_);
  if (pipelines_.capacity == 0) return 0;
  return pipelines_.cursor.fetch_add(1) % pipelines_.capacity;
}

std::uint32_t RuntimeSoftware::DescriptorPairCapacity() const {
  std::lock_guard lock(pipelineMutex_);
  return pipelines_.capacity;
}

std::uint64_t RuntimeSoftware::RetiredDescriptorRings() const {
  std::lock_guard lock(pipelineMutex_);
  return pipelines_.retired;
}

SubmitTicket RuntimeSoftware::DrawPrimitives(const ResourceHandle& target,
                                             const std::array<float, 4>& clearColor,
                                             const PrimitiveVertex* vertices, std::uint64_t count) {
  const std::shared_ptr<soft::Resource> resource = Alive() ? ResourceOf(target) : nullptr;
  if (!resource || vertices == nullptr || count == 0 || !EnsurePipeline(false))
    return SubmitTicket::Invalid();
  const std::uint64_t bytes = count * sizeof(PrimitiveVertex);
  const std::optional<UploadAllocation> upload = AllocateUpload(bytes, 16);
  if (!upload) return SubmitTicket::Invalid();
  std::memcpy(upload->cpu, vertices, bytes);
  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) {
    ui_.refusedCommandList.fetch_add(1);
    return SubmitTicket::Invalid();
  }
  return DrawInto(resource, clearColor, *acquired, [&](RecordedList& list, soft::Pass pass) {
    const RootConstants root = RootFor(*resource);
    pass.vertexShader = std::make_shared<soft::VertexShader>(soft::VertexShader{&kPrimitiveVertex});
    pass.pixelShader = std::make_shared<soft::PixelShader>(soft::PixelShader{&kPrimitivePixel});
    pass.vertexStage.constants[kRootSlot] = Block(&root, sizeof root);
    pass.vertexBuffer = Block(upload->cpu, bytes);
    pass.vertexStride = sizeof(PrimitiveVertex);
    pass.vertexCount = static_cast<std::uint32_t>(count);
    pass.topology = soft::Topology::TriangleList;
    list.Add({[pass] { soft::ExecutePass(pass); }, {}, {resource}});
  });
}

SubmitTicket RuntimeSoftware::DrawInto(const std::shared_ptr<soft::Resource>& resource,
                                       const std::array<float, 4>& clearColor,
                                       const AcquiredList& acquired, const DrawRecorder& draw) {
  RecordedList& list = *acquired.list;
  list.Transition(*resource, ResourceState::Common, ResourceState::RenderTarget);
  const std::optional<RenderTargetSlot> slot = AcquireRenderTargetSlot();
  if (!slot) {
    Abandon(acquired);
    return SubmitTicket::Invalid();
  }
  soft::Pass base = BasePass(resource, kPrimitiveVertex, kPrimitivePixel);
  const soft::Float4 color{clearColor[0], clearColor[1], clearColor[2], clearColor[3]};
  list.Add({[view = base.target, color] { soft::ClearTarget(*view, color); }, {}, {resource}});
  draw(list, base);
  list.Transition(*resource, ResourceState::RenderTarget, ResourceState::Common);
  const SubmitTicket ticket = Submit(acquired);
  if (ticket.IsValid()) CommitUpload(ticket);
  ReleaseRenderTargetSlot(*slot, ticket);
  return ticket;
}

SubmitTicket RuntimeSoftware::SubmitUiBatch(const ResourceHandle& target,
                                            const std::array<float, 4>& clearColor,
                                            const UiBatch& batch) {
  ui_.attempts.fetch_add(1);
  const std::shared_ptr<soft::Resource> resource = Alive() ? ResourceOf(target) : nullptr;
  if (!resource) {
    ui_.refusedTarget.fetch_add(1);
    return SubmitTicket::Invalid();
  }
  if (batch.instances == nullptr || batch.instanceCount == 0 || batch.draws == nullptr ||
      batch.drawCount == 0 || batch.regions == nullptr || batch.regionCount == 0) {
    ui_.refusedEmpty.fetch_add(1);
    return SubmitTicket::Invalid();
  }
  if (!EnsurePipeline(true)) {
    ui_.refusedPipeline.fetch_add(1);
    return SubmitTicket::Invalid();
  }
  const bool haveDescriptors = EnsureDescriptorCapacity(batch.drawCount);

  static const UiTransform kIdentity = [] {
    UiTransform t;
    t.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return t;
  }();
  const bool defaultTransform = batch.transforms == nullptr || batch.transformCount == 0;
  const UiTransform* transforms = defaultTransform ? &kIdentity : batch.transforms;
  const std::uint64_t transformCount = defaultTransform ? 1 : batch.transformCount;
  const std::uint64_t instanceBytes = batch.instanceCount * sizeof(UiInstance);
  const std::uint64_t regionBytes = batch.regionCount * sizeof(UiRegion);
  const std::uint64_t transformBytes = transformCount * sizeof(UiTransform);
  // Each piece goes through the upload ring, as a GPU backend's root views would read it; the
  // recorded passes keep their own copies, so nothing later can change what they draw.
  const auto upload = [&](const void* data, std::uint64_t bytes,
                          std::atomic<std::uint64_t>& refused) -> soft::ConstantBlock {
    const std::optional<UploadAllocation> allocation = AllocateUpload(bytes, 16);
    if (!allocation) {
      refused.fetch_add(1);
      return nullptr;
    }
    std::memcpy(allocation->cpu, data, bytes);
    return Block(allocation->cpu, bytes);
  };
  const soft::ConstantBlock instances = upload(batch.instances, instanceBytes, ui_.refusedUploadA);
  if (!instances) return SubmitTicket::Invalid();
  const soft::ConstantBlock regions = upload(batch.regions, regionBytes, ui_.refusedUploadB);
  if (!regions) return SubmitTicket::Invalid();
  const soft::ConstantBlock transformBlock = upload(transforms, transformBytes, ui_.refusedUploadA);
  if (!transformBlock) return SubmitTicket::Invalid();

  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) {
    ui_.refusedCommandList.fetch_add(1);
    return SubmitTicket::Invalid();
  }
  const std::shared_ptr<soft::ShaderResourceView> atlas = ViewOf(batch.atlas);
  auto sampler = std::make_shared<soft::SamplerState>();
  return DrawInto(resource, clearColor, *acquired, [&](RecordedList& list, soft::Pass pass) {
    RootConstants root = RootFor(*resource);
    root.scale = batch.scale > 0.0f ? batch.scale : 1.0f;
    pass.vertexShader = std::make_shared<soft::VertexShader>(soft::VertexShader{&kUiVertex});
    pass.pixelShader = std::make_shared<soft::PixelShader>(soft::PixelShader{&kUiPixel});
    pass.topology = soft::Topology::TriangleStrip;
    pass.blend.enable = true;
    pass.blend.source = soft::BlendFactor::SourceAlpha;
    pass.blend.destination = soft::BlendFactor::InverseSourceAlpha;
    pass.blend.sourceAlpha = soft::BlendFactor::One;
    pass.blend.destinationAlpha = soft::BlendFactor::InverseSourceAlpha;
    pass.vertexStage.constants[kInstanceSlot] = instances;
    pass.vertexStage.constants[kRegionSlot] = regions;
    pass.pixelStage.constants[kInstanceSlot] = instances;
    pass.pixelStage.constants[kRegionSlot] = regions;
    pass.pixelStage.constants[kTransformSlot] = transformBlock;
    pass.pixelStage.samplers[0] = sampler;
    pass.vertexCount = 4;
    for (std::uint64_t d = 0; d < batch.drawCount; ++d) {
      const UiDraw& draw = batch.draws[d];
      if (draw.instanceCount == 0 ||
          static_cast<std::uint64_t>(draw.firstInstance) + draw.instanceCount >
              batch.instanceCount) {
        continue;
      }
      std::shared_ptr<soft::ShaderResourceView> texture;
      if (draw.textureIndex != 0xFFFFFFFFu && draw.textureIndex < batch.textureCount &&
          batch.textures != nullptr) {
        texture = ViewOf(batch.textures[draw.textureIndex]);
      }
      // The pair of descriptors is taken for its place in the ring; the pass carries its own
      // bindings, so a pair rewritten after the ring wraps cannot change a draw in flight.
      if (haveDescriptors) NextDescriptorPair();
      soft::Pass drawPass = pass;
      drawPass.pixelStage.textures[kAtlasSlot] = atlas;
      drawPass.pixelStage.textures[kDrawTextureSlot] = texture;
      root.firstInstance = draw.firstInstance;
      drawPass.vertexStage.constants[kRootSlot] = Block(&root, sizeof root);
      drawPass.instanceCount = draw.instanceCount;
      std::vector<std::shared_ptr<soft::Resource>> reads;
      if (atlas) reads.push_back(atlas->resource);
      if (texture) reads.push_back(texture->resource);
      list.Add({[drawPass] { soft::ExecutePass(drawPass); }, std::move(reads), {resource}});
    }
  });
}

}  // namespace crl::gpu
