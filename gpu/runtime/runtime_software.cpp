#include "gpu/runtime/runtime_software.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "gpu/adapters/adapter_descriptions.h"
#include "gpu/software/memory_budget.h"

namespace crl::gpu {

namespace {

std::atomic<std::uint64_t> g_nextRuntimeId{1};

bool Faulted(soft::Device& device, soft::FaultKind kind) {
  return device.Faults().Take(kind).has_value();
}

bool ServedBySoftwareDevice(QueueKind kind) {
  return kind == QueueKind::Direct || kind == QueueKind::Compute || kind == QueueKind::Copy;
}

}  // namespace

void RecordedList::Transition(const soft::Resource& resource, ResourceState before,
                              ResourceState after) {
  transitions_.push_back({resource.Id(), before, after});
}

std::shared_ptr<soft::Resource> ResourceOf(const ResourceHandle& handle) {
  if (!handle.IsUsable()) return nullptr;
  if (const auto* lease = dynamic_cast<const TextureLease*>(handle.lease.get()))
    return lease->Resource();
  if (const auto* lease = dynamic_cast<const ExternalTextureLease*>(handle.lease.get()))
    return lease->Resource();
  return nullptr;
}

RuntimeSoftware* AsSoftware(GpuRuntime* runtime) {
  return dynamic_cast<RuntimeSoftware*>(runtime);
}

std::shared_ptr<RuntimeSoftware> RuntimeSoftware::Make(std::shared_ptr<soft::Device> device,
                                                       const AdapterCapabilities& capabilities,
                                                       const RuntimeOptions& options) {
  return std::make_shared<RuntimeSoftware>(std::move(device), capabilities, options);
}

RuntimeSoftware::RuntimeSoftware(std::shared_ptr<soft::Device> device,
                                 const AdapterCapabilities& capabilities,
                                 const RuntimeOptions& options)
    : device_(std::move(device)),
      capabilities_(capabilities),
      options_(options),
      runtimeId_(g_nextRuntimeId.fetch_add(1)) {
  std::uint32_t slot = 0;
  for (std::size_t k = 0; k < kQueueKindCount; ++k) {
    Queue& queue = queues_[k];
    queue.kind = static_cast<QueueKind>(k);
    // The software device has no video engines: it is a machine without video queues, so no
    // executor is started for work it could never run.
    if (!ServedBySoftwareDevice(queue.kind)) continue;
    // A kind whose queue or fence cannot be made stays absent; the next kind follows.
    if (Faulted(*device_, soft::FaultKind::CommandQueue)) continue;
    if (Faulted(*device_, soft::FaultKind::Fence)) continue;
    queue.executor =
        std::make_shared<soft::Executor>(std::string("crl::gpu ") + QueueKindName(queue.kind));
    queue.fence = std::make_shared<soft::Fence>(0);
    queue.id = ObjectId{runtimeId_, epoch_, static_cast<std::uint32_t>(capabilities_.index), slot++,
                        epoch_};
    queue.present = true;
    if (options_.debugNames != 0) debugNamed_.fetch_add(2);
  }
  // Without the render-target heap no slot can be taken; nothing else fails for it.
  slotHeap_ = !Faulted(*device_, soft::FaultKind::DescriptorHeap);
}

RuntimeSoftware::~RuntimeSoftware() {
  {
    std::lock_guard lock(listenerMutex_);
    listeners_.clear();
  }
  // Queued work holds what it reads and writes; the executors run it and stop.
  for (Queue& queue : queues_)
    queue.executor.reset();
}

RuntimeIdentity RuntimeSoftware::Identity() const {
  return {runtimeId_, epoch_, static_cast<std::uint32_t>(capabilities_.index)};
}

MemoryInfo RuntimeSoftware::QueryMemory() const {
  MemoryInfo memory;
  const soft::MemoryBudget& budget = soft::MemoryBudget::Process();
  memory.localBudget = budget.Budget();
  memory.localUsage = budget.Usage();
  if (const std::uint64_t override = budgetOverride_.load(); override != 0)
    memory.localBudget = override;
  memory.refusedTextures = refusedTextures_.load();
  return memory;
}

gpu::MemoryPressure RuntimeSoftware::MemoryPressure() const {
  return PressureOf(QueryMemory());
}

bool RuntimeSoftware::FitsBudget(BudgetClass budgetClass, std::uint64_t bytes) const {
  const MemoryInfo memory = QueryMemory();
  return BudgetAllows(budgetClass, memory.localUsage, bytes, memory.localBudget);
}

bool RuntimeSoftware::HasQueue(QueueKind kind) const {
  const auto k = static_cast<std::size_t>(kind);
  return k < kQueueKindCount && queues_[k].present;
}

ObjectId RuntimeSoftware::QueueId(QueueKind kind) const {
  return HasQueue(kind) ? queues_[static_cast<std::size_t>(kind)].id : ObjectId{};
}

QueueDescription RuntimeSoftware::DescribeQueue(const ObjectId& id) const {
  for (const Queue& queue : queues_) {
    if (queue.present && queue.id == id) {
      QueueDescription description;
      description.id = queue.id;
      description.kind = queue.kind;
      description.lastSignaled = queue.lastSignaled.load();
      description.completed = queue.fence->CompletedValue();
      return description;
    }
  }
  return {};
}

const std::shared_ptr<soft::Executor>& RuntimeSoftware::QueueExecutor(QueueKind kind) const {
  static const std::shared_ptr<soft::Executor> none;
  return HasQueue(kind) ? queues_[static_cast<std::size_t>(kind)].executor : none;
}

SubmitTicket RuntimeSoftware::Signal(QueueKind kind) {
  if (!HasQueue(kind) || !Alive()) return SubmitTicket::Invalid();
  Queue& queue = queues_[static_cast<std::size_t>(kind)];
  // A failed signal still uses up its value.
  const std::uint64_t value = queue.lastSignaled.fetch_add(1) + 1;
  if (Faulted(*device_, soft::FaultKind::FenceSignal)) return SubmitTicket::Invalid();
  queue.executor->Submit([fence = queue.fence, value] { fence->Signal(value); });
  return {queue.id, value};
}

const RuntimeSoftware::Queue* RuntimeSoftware::QueueOf(const SubmitTicket& ticket) const {
  if (!ticket.IsValid()) return nullptr;
  for (const Queue& queue : queues_) {
    if (queue.present && queue.id.slot == ticket.queue.slot &&
        queue.id.generation == ticket.queue.generation &&
        queue.id.runtimeId == ticket.queue.runtimeId) {
      return &queue;
    }
  }
  return nullptr;
}

TicketStatus RuntimeSoftware::Status(const SubmitTicket& ticket) const {
  const Queue* queue = QueueOf(ticket);
  if (queue == nullptr) return TicketStatus::Invalid;
  if (ticket.queue.epoch != epoch_ || !Alive()) return TicketStatus::Abandoned;
  if (ticket.value > queue->lastSignaled.load()) return TicketStatus::Invalid;
  return queue->fence->CompletedValue() >= ticket.value ? TicketStatus::Complete
                                                        : TicketStatus::Pending;
}

bool RuntimeSoftware::Finished(const SubmitTicket& ticket) const {
  const Queue* queue = QueueOf(ticket);
  if (queue == nullptr) return false;
  if (ticket.queue.epoch != epoch_ || !Alive()) return true;
  return ticket.value <= queue->lastSignaled.load() &&
         queue->fence->CompletedValue() >= ticket.value;
}

bool RuntimeSoftware::AllComplete(const SubmitTicket* tickets, std::uint64_t count) const {
  if (count > 8) count = 8;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (QueueOf(tickets[i]) == nullptr || !Finished(tickets[i])) return false;
  }
  return true;
}

TicketStatus RuntimeSoftware::Wait(const SubmitTicket& ticket, std::uint32_t milliseconds) {
  const TicketStatus status = Status(ticket);
  if (status != TicketStatus::Pending) return status;
  const Queue* queue = QueueOf(ticket);
  if (queue == nullptr) return TicketStatus::Invalid;
  if (queue->fence->WaitFor(ticket.value, std::chrono::milliseconds(milliseconds)))
    return TicketStatus::Complete;
  return Status(ticket);
}

bool RuntimeSoftware::QueueWait(QueueKind kind, const SubmitTicket& ticket) {
  if (!HasQueue(kind) || !ticket.IsValid()) return false;
  const Queue* waited = QueueOf(ticket);
  if (waited == nullptr || ticket.queue.runtimeId != runtimeId_) return false;
  return QueueWaitFence(kind, waited->fence, ticket.value);
}

bool RuntimeSoftware::QueueSignalFence(QueueKind kind, const std::shared_ptr<soft::Fence>& fence,
                                       std::uint64_t value) {
  if (!HasQueue(kind) || !fence) return false;
  queues_[static_cast<std::size_t>(kind)].executor->Submit(
      [fence, value] { fence->Signal(value); });
  return true;
}

bool RuntimeSoftware::QueueWaitFence(QueueKind kind, const std::shared_ptr<soft::Fence>& fence,
                                     std::uint64_t value) {
  if (!HasQueue(kind) || !fence) return false;
  queues_[static_cast<std::size_t>(kind)].executor->Submit([fence, value] {
    // A queue waits for as long as it takes, but gives up when the runtime goes away.
    const soft::Executor* self = soft::Executor::Current();
    while (!fence->WaitFor(value, std::chrono::milliseconds(20))) {
      if (self == nullptr || self->Stopping()) return;
    }
  });
  return true;
}

ObjectId RuntimeSoftware::CreateRenderPipeline(const void*, std::string* error) {
  if (error != nullptr)
    *error = "This GPU backend does not implement render pipeline creation yet.";
  return {};
}

std::uint64_t RuntimeSoftware::CommandAllocatorCount() const {
  std::lock_guard lock(poolMutex_);
  return pool_.size();
}

std::uint32_t RuntimeSoftware::AddListener(std::function<void()> callback) {
  std::lock_guard lock(listenerMutex_);
  const std::uint32_t id = nextListener_++;
  listeners_.emplace_back(id, std::move(callback));
  return id;
}

void RuntimeSoftware::RemoveListener(std::uint32_t id) {
  std::lock_guard lock(listenerMutex_);
  const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [id](const auto& entry) { return entry.first == id; });
  if (it != listeners_.end()) listeners_.erase(it);
}

void RuntimeSoftware::SetDebugName(const std::string& name) {
  if (options_.debugNames == 0) return;
  debugName_ = name;
  debugNamed_.fetch_add(1);
}

std::optional<AcquiredList> RuntimeSoftware::AcquireList(QueueKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  std::lock_guard lock(poolMutex_);
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    const PoolEntry& entry = pool_[i];
    if (entry.kind != kind) continue;
    if (!entry.ticket.IsValid() || Finished(entry.ticket) ||
        Status(entry.ticket) == TicketStatus::Abandoned) {
      found = i;
      break;
    }
  }
  if (!found) {
    if (Faulted(*device_, soft::FaultKind::CommandAllocator)) return std::nullopt;
    pool_.push_back({SubmitTicket::Invalid(), kind});
    allocatorsCreated_.fetch_add(1);
    found = pool_.size() - 1;
  }
  if (k >= kQueueKindCount) return std::nullopt;
  // Resetting the cached list, or making it the first time, can fail like any creation.
  if (Faulted(*device_, soft::FaultKind::CommandList)) return std::nullopt;
  if (!lists_[k]) lists_[k] = std::make_unique<RecordedList>();
  lists_[k]->commands_.clear();
  lists_[k]->transitions_.clear();
  return AcquiredList{lists_[k].get(), *found, kind};
}

SubmitTicket RuntimeSoftware::Submit(const AcquiredList& acquired) {
  RecordedList& list = *acquired.list;
  std::vector<soft::Command> commands = std::move(list.commands_);
  list.commands_.clear();
  if (Faulted(*device_, soft::FaultKind::CloseCommandList)) return SubmitTicket::Invalid();
  SubmitTicket ticket;
  if (HasQueue(acquired.kind)) {
    const Queue& queue = queues_[static_cast<std::size_t>(acquired.kind)];
    if (!commands.empty()) soft::SubmitCommands(queue.executor, std::move(commands));
    ticket = Signal(acquired.kind);
  }
  std::lock_guard lock(poolMutex_);
  if (acquired.allocatorIndex < pool_.size()) pool_[acquired.allocatorIndex].ticket = ticket;
  lastTransitions_[static_cast<std::size_t>(acquired.kind)] = std::move(list.transitions_);
  list.transitions_.clear();
  return ticket;
}

void RuntimeSoftware::Abandon(const AcquiredList& acquired) {
  acquired.list->commands_.clear();
  acquired.list->transitions_.clear();
}

std::vector<TransitionRecord> RuntimeSoftware::LastTransitions(QueueKind kind) const {
  std::lock_guard lock(poolMutex_);
  return lastTransitions_[static_cast<std::size_t>(kind)];
}

namespace {

std::shared_ptr<UploadMemory> MakeUploadMemory(soft::Device& device, std::uint64_t bytes) {
  if (Faulted(device, soft::FaultKind::Buffer)) return nullptr;
  auto memory = std::make_shared<UploadMemory>();
  memory->reservation = soft::MemoryReservation(bytes);
  if (!memory->reservation.Held()) return nullptr;
  memory->bytes = std::make_unique_for_overwrite<std::byte[]>(bytes);
  memory->size = bytes;
  return memory;
}

}  // namespace

std::optional<UploadAllocation> RuntimeSoftware::AllocateUpload(std::uint64_t bytes,
                                                                std::uint64_t alignment) {
  std::lock_guard lock(ringMutex_);
  if (!ring_) {
    ring_ = MakeUploadMemory(*device_, kRingBytes);
    if (!ring_) return std::nullopt;
  }
  if (bytes == 0) return std::nullopt;
  if (bytes > kRingBytes) return AllocateDedicated(bytes);
  while (!inFlight_.empty()) {
    const Region& oldest = inFlight_.front();
    if (!Finished(oldest.ticket)) break;
    tail_ = oldest.end;
    inFlight_.pop_front();
  }
  if (alignment == 0) alignment = 1;
  std::uint64_t offset = (head_ + alignment - 1) & ~(alignment - 1);
  if (offset + bytes > kRingBytes) offset = 0;
  // Work in flight reads the span from the tail to the end of the newest region, which may
  // run over the ring's end. Space is given only outside it: a wrapped request must also end
  // before the tail when the tail is at 0 or the span itself has wrapped, or it would
  // overwrite bytes that queued copies have yet to read.
  if (!inFlight_.empty()) {
    const std::uint64_t newest = inFlight_.back().end;
    const std::uint64_t start = tail_ == kRingBytes ? 0 : tail_;
    const bool fits = newest > start ? (offset >= newest || offset + bytes <= start)
                                     : (offset >= newest && offset + bytes <= start);
    if (!fits) return std::nullopt;
  }
  current_ = {offset, offset + bytes, SubmitTicket::Invalid()};
  head_ = offset + bytes;
  lastUploadDedicated_ = false;
  return UploadAllocation{ring_->bytes.get() + offset, ring_, offset};
}

std::optional<UploadAllocation> RuntimeSoftware::AllocateDedicated(std::uint64_t bytes) {
  for (std::size_t i = dedicated_.size(); i-- > 0;) {
    if (dedicated_[i].ticket.IsValid() && Finished(dedicated_[i].ticket))
      dedicated_.erase(dedicated_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  auto buffer = MakeUploadMemory(*device_, bytes);
  if (!buffer) return std::nullopt;
  dedicated_.push_back({buffer, SubmitTicket::Invalid()});
  lastUploadDedicated_ = true;
  return UploadAllocation{buffer->bytes.get(), buffer, 0};
}

void RuntimeSoftware::CommitUpload(const SubmitTicket& ticket) {
  std::lock_guard lock(ringMutex_);
  if (lastUploadDedicated_) {
    lastUploadDedicated_ = false;
    if (!dedicated_.empty()) dedicated_.back().ticket = ticket;
    return;
  }
  current_.ticket = ticket;
  inFlight_.push_back(current_);
}

std::optional<RenderTargetSlot> RuntimeSoftware::AcquireRenderTargetSlot() {
  std::lock_guard lock(slotMutex_);
  if (!slotHeap_) return std::nullopt;
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    Slot& slot = slots_[i];
    if (slot.inUse) {
      if (!slot.ticket.IsValid() || !Finished(slot.ticket)) continue;
      slot.inUse = false;
      ++slot.generation;
    }
    slot.inUse = true;
    slot.ticket = SubmitTicket::Invalid();
    return RenderTargetSlot{i, slot.generation};
  }
  return std::nullopt;
}

void RuntimeSoftware::ReleaseRenderTargetSlot(const RenderTargetSlot& taken,
                                              const SubmitTicket& ticket) {
  std::lock_guard lock(slotMutex_);
  if (taken.slot >= kRenderTargetSlots) return;
  Slot& slot = slots_[taken.slot];
  if (slot.generation != taken.generation) return;
  if (ticket.IsValid()) {
    slot.ticket = ticket;  // stays in use until the work finishes
  } else {
    slot.inUse = false;
    ++slot.generation;
  }
}

std::uint32_t RuntimeSoftware::NextTextureNumber() {
  std::lock_guard lock(leaseMutex_);
  return nextTexture_++;
}

ObjectId RuntimeSoftware::TextureId(std::uint32_t number) const {
  return {runtimeId_, epoch_, static_cast<std::uint32_t>(capabilities_.index), number, 1};
}

std::string RuntimeSoftware::Describe() const {
  ReportInputs inputs;
  inputs.capabilities = capabilities_;
  inputs.epoch = epoch_;
  inputs.available = Alive() && device_ != nullptr;
  inputs.memory = QueryMemory();
  inputs.pressure = PressureOf(QueryMemory());
  {
    std::lock_guard lock(poolMutex_);
    inputs.allocatorsPooled = pool_.size();
    inputs.allocatorsCreated = allocatorsCreated_.load();
  }
  inputs.uiAttempts = ui_.attempts.load();
  inputs.uiRefusedTarget = ui_.refusedTarget.load();
  inputs.uiRefusedEmpty = ui_.refusedEmpty.load();
  inputs.uiRefusedPipeline = ui_.refusedPipeline.load();
  inputs.uiRefusedCommandList = ui_.refusedCommandList.load();
  inputs.uiRefusedUploadA = ui_.refusedUploadA.load();
  inputs.uiRefusedUploadB = ui_.refusedUploadB.load();
  for (const Queue& queue : queues_) {
    if (queue.present) inputs.queues.push_back(DescribeQueue(queue.id));
  }
  return BuildReport(inputs);
}

}  // namespace crl::gpu
