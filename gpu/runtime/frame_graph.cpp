#include <algorithm>
#include <cstring>

#include "gpu/runtime/runtime_software.h"
#include "gpu/software/pipeline.h"

namespace crl::gpu {

namespace {

// The state each access kind needs; none above 5.
std::optional<ResourceState> StateFor(std::uint8_t kind) {
  switch (kind) {
    case 0:
      return ResourceState::CopySource;
    case 1:
      return ResourceState::PixelShaderResource;
    case 2:
    case 4:
      return ResourceState::RenderTarget;
    case 3:
      return ResourceState::UnorderedAccess;
    case 5:
      return ResourceState::CopyDestination;
    default:
      return std::nullopt;
  }
}

void CopyWhole(soft::Resource& destination, const soft::Resource& source) {
  const std::uint32_t count = std::min(destination.SubresourceCount(), source.SubresourceCount());
  for (std::uint32_t i = 0; i < count; ++i) {
    const soft::Subresource& d = destination.Sub(i);
    const soft::Subresource& s = source.Sub(i);
    const std::size_t bytes = std::min(d.rowPitch, s.rowPitch);
    for (std::uint32_t y = 0; y < std::min(d.height, s.height); ++y)
      std::memcpy(destination.RowPointer(i, y), source.RowPointer(i, y), bytes);
  }
}

}  // namespace

SubmitTicket RuntimeSoftware::ExecuteFrameGraph(const FrameGraphPlan& plan,
                                                const FrameGraphDesc& graph,
                                                const std::vector<ResourceHandle>& imported,
                                                const PassCallback& callback) {
  if (!Alive() || !plan.problems.empty()) return SubmitTicket::Invalid();
  const std::size_t count = graph.resources.size();
  std::vector<ResourceHandle> resolved(count);
  for (std::size_t i = 0; i < count; ++i) {
    const FrameGraphResource& declared = graph.resources[i];
    if (declared.transient == 0) {
      if (i < imported.size()) resolved[i] = imported[i];
      continue;
    }
    TextureDesc desc;
    desc.width = declared.width;
    desc.height = declared.height;
    desc.format = declared.format;
    desc.usage = declared.usage;
    desc.budgetClass = 2;
    desc.ownerTag = "frame graph";
    desc.debugName = declared.name.c_str();
    resolved[i] = CreateTexture(desc);
    if (!resolved[i].IsUsable()) return SubmitTicket::Invalid();
  }
  const std::optional<AcquiredList> acquired = AcquireList(QueueKind::Direct);
  if (!acquired) return SubmitTicket::Invalid();
  RecordedList& list = *acquired->list;

  std::vector<ResourceState> states(count, ResourceState::Common);
  const auto lookup = [&](std::uint32_t index) -> std::shared_ptr<soft::Resource> {
    return index < count ? ResourceOf(resolved[index]) : nullptr;
  };
  const auto moveTo = [&](std::uint32_t index, ResourceState state) {
    const std::shared_ptr<soft::Resource> resource = lookup(index);
    if (!resource || states[index] == state) return;
    list.Transition(*resource, states[index], state);
    states[index] = state;
  };
  std::vector<RenderTargetSlot> slots;

  for (const std::uint32_t passIndex : plan.order) {
    if (passIndex >= graph.passes.size()) continue;
    const std::vector<FrameGraphAccess>& accesses = graph.passes[passIndex].accesses;
    std::vector<ResourceHandle> handles;
    handles.reserve(accesses.size());
    for (const FrameGraphAccess& access : accesses)
      handles.push_back(access.resource < count ? resolved[access.resource] : ResourceHandle{});
    PassResult result;
    if (callback) result = callback(PassContext{passIndex, handles.data(), handles.size()});
    for (const FrameGraphAccess& access : accesses) {
      if (const std::optional<ResourceState> state = StateFor(access.kind))
        moveTo(access.resource, *state);
    }
    const auto accessIndex = [&](std::int32_t index) {
      return index >= 0 && static_cast<std::size_t>(index) < accesses.size();
    };
    if (accessIndex(result.clearAccess)) {
      const std::shared_ptr<soft::Resource> target =
          ResourceOf(handles[static_cast<std::size_t>(result.clearAccess)]);
      if (target) {
        if (const std::optional<RenderTargetSlot> slot = AcquireRenderTargetSlot()) {
          auto view = std::make_shared<soft::RenderTargetView>();
          view->resource = target;
          view->format = target->Desc().format;
          const soft::Float4 color{result.clearColor[0], result.clearColor[1], result.clearColor[2],
                                   result.clearColor[3]};
          list.Add({[view, color] { soft::ClearTarget(*view, color); }, {}, {target}});
          slots.push_back(*slot);
        }
      }
    }
    if (accessIndex(result.copySourceAccess) && accessIndex(result.copyDestAccess)) {
      const FrameGraphAccess& from = accesses[static_cast<std::size_t>(result.copySourceAccess)];
      const FrameGraphAccess& to = accesses[static_cast<std::size_t>(result.copyDestAccess)];
      moveTo(from.resource, ResourceState::CopySource);
      moveTo(to.resource, ResourceState::CopyDestination);
      const std::shared_ptr<soft::Resource> source =
          ResourceOf(handles[static_cast<std::size_t>(result.copySourceAccess)]);
      const std::shared_ptr<soft::Resource> destination =
          ResourceOf(handles[static_cast<std::size_t>(result.copyDestAccess)]);
      if (source && destination) {
        list.Add(
            {[destination, source] { CopyWhole(*destination, *source); }, {source}, {destination}});
      }
    }
  }
  for (std::uint32_t i = 0; i < count; ++i)
    moveTo(i, ResourceState::Common);
  const SubmitTicket ticket = Submit(*acquired);
  for (const RenderTargetSlot& slot : slots)
    ReleaseRenderTargetSlot(slot, ticket);
  return ticket;
}

}  // namespace crl::gpu
