#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/software/device.h"

namespace crl::gpu {

// The state a texture is in for the work recorded on it. Every texture rests in Common between
// submissions; the software device needs no barriers, but recording them keeps the lists in the
// shape a real GPU backend needs and lets tests see what was recorded.
enum class ResourceState : std::uint8_t {
  Common,
  RenderTarget,
  CopyDestination,
  CopySource,
  PixelShaderResource,
  UnorderedAccess,
};

struct TransitionRecord {
  std::uint64_t resource = 0;  // the software resource's number
  ResourceState before = ResourceState::Common;
  ResourceState after = ResourceState::Common;
  friend bool operator==(const TransitionRecord&, const TransitionRecord&) = default;
};

// The one command list of a queue kind, reset onto a pooled allocator for each submission.
class RecordedList {
 public:
  void Add(soft::Command command) { commands_.push_back(std::move(command)); }
  void Transition(const soft::Resource& resource, ResourceState before, ResourceState after);

 private:
  friend class RuntimeSoftware;
  std::vector<soft::Command> commands_;
  std::vector<TransitionRecord> transitions_;
};

struct AcquiredList {
  RecordedList* list = nullptr;
  std::uint64_t allocatorIndex = 0;
  QueueKind kind = QueueKind::Direct;
};

// Memory that upload work reads while it runs: kept alive by the commands that read it.
struct UploadMemory {
  std::unique_ptr<std::byte[]> bytes;
  std::uint64_t size = 0;
  soft::MemoryReservation reservation;
};

struct UploadAllocation {
  std::byte* cpu = nullptr;
  std::shared_ptr<UploadMemory> buffer;
  std::uint64_t offset = 0;
};

struct RenderTargetSlot {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

// A texture made by the runtime (or opened from a shared handle, or a swap-chain buffer).
class TextureLease final : public ResourceLease {
 public:
  TextureLease(RuntimeIdentity identity, std::shared_ptr<soft::Resource> resource,
               std::uint64_t byteSize)
      : identity_(identity), resource_(std::move(resource)), byteSize_(byteSize) {}
  RuntimeIdentity Identity() const override { return identity_; }
  bool IsValid() const override { return resource_ != nullptr; }
  std::uint64_t ByteSize() const override { return byteSize_; }
  const std::shared_ptr<soft::Resource>& Resource() const { return resource_; }

 private:
  const RuntimeIdentity identity_;
  const std::shared_ptr<soft::Resource> resource_;
  const std::uint64_t byteSize_;
};

// A texture made elsewhere whose validity depends on an outside owner (a decoded picture).
class ExternalTextureLease final : public ResourceLease {
 public:
  ExternalTextureLease(RuntimeIdentity identity, std::shared_ptr<soft::Resource> resource,
                       std::shared_ptr<const void> owner)
      : identity_(identity), owner_(std::move(owner)), resource_(std::move(resource)) {}
  // The owner goes first, then the resource.
  ~ExternalTextureLease() override { owner_.reset(); }
  RuntimeIdentity Identity() const override { return identity_; }
  bool IsValid() const override { return resource_ != nullptr; }
  std::uint64_t ByteSize() const override { return 0; }
  const std::shared_ptr<soft::Resource>& Resource() const { return resource_; }

 private:
  const RuntimeIdentity identity_;
  std::shared_ptr<const void> owner_;
  const std::shared_ptr<soft::Resource> resource_;
};

// The software resource behind a handle: null unless the handle is usable.
std::shared_ptr<soft::Resource> ResourceOf(const ResourceHandle& handle);

// What the diagnostics report is built from; the report itself is a pure function of it.
struct ReportInputs {
  AdapterCapabilities capabilities;
  std::uint32_t epoch = 0;
  bool available = false;
  MemoryInfo memory;
  MemoryPressure pressure = MemoryPressure::None;
  std::uint64_t allocatorsPooled = 0;
  std::uint64_t allocatorsCreated = 0;
  std::uint64_t uiAttempts = 0;
  std::uint64_t uiRefusedTarget = 0;
  std::uint64_t uiRefusedEmpty = 0;
  std::uint64_t uiRefusedPipeline = 0;
  std::uint64_t uiRefusedCommandList = 0;
  std::uint64_t uiRefusedUploadA = 0;
  std::uint64_t uiRefusedUploadB = 0;
  std::vector<QueueDescription> queues;  // present queues, Direct first
};
std::string BuildReport(const ReportInputs& inputs);

// The runtime on the software device. Every queue kind has its own in-order executor thread
// and fence; tickets, the allocator pool, the render-target slots and the upload ring follow
// the same rules a Direct3D 12 backend keeps, so that pending and abandoned work behave alike.
class RuntimeSoftware final : public GpuRuntime {
 public:
  static constexpr std::uint64_t kRingBytes = 67108864;  // 64 MiB
  static constexpr std::uint32_t kRenderTargetSlots = 64;
  static constexpr std::uint32_t kMinDescriptorPairs = 1024;

  // Queues are made on the device, so that tests can make their creation fail.
  static std::shared_ptr<RuntimeSoftware> Make(std::shared_ptr<soft::Device> device,
                                               const AdapterCapabilities& capabilities,
                                               const RuntimeOptions& options);
  RuntimeSoftware(std::shared_ptr<soft::Device> device, const AdapterCapabilities& capabilities,
                  const RuntimeOptions& options);
  ~RuntimeSoftware() override;

  // GpuRuntime.
  const AdapterCapabilities& Capabilities() const override { return capabilities_; }
  RuntimeIdentity Identity() const override;
  std::uint32_t Epoch() const override { return epoch_; }
  bool IsDeviceHealthy() const override { return Alive(); }
  MemoryInfo QueryMemory() const override;
  gpu::MemoryPressure MemoryPressure() const override;
  bool FitsBudget(BudgetClass budgetClass, std::uint64_t bytes) const override;
  void SetBudgetOverride(std::uint64_t bytes) override { budgetOverride_.store(bytes); }
  bool HasQueue(QueueKind kind) const override;
  ObjectId QueueId(QueueKind kind) const override;
  QueueDescription DescribeQueue(const ObjectId& queue) const override;
  SubmitTicket Signal(QueueKind kind) override;
  TicketStatus Status(const SubmitTicket& ticket) const override;
  bool AllComplete(const SubmitTicket* tickets, std::uint64_t count) const override;
  TicketStatus Wait(const SubmitTicket& ticket, std::uint32_t milliseconds) override;
  bool QueueWait(QueueKind kind, const SubmitTicket& ticket) override;
  ResourceHandle CreateTexture(const TextureDesc& desc) override;
  bool SupportsFormat(TextureFormat format) const override {
    return static_cast<std::uint16_t>(format) != 0;
  }
  ResourceHandle ReservedCreate() override { return {}; }
  SubmitTicket ReservedSubmit() override { return SubmitTicket::Invalid(); }
  ObjectId CreateRenderPipeline(const void* description, std::string* error) override;
  void Reserved() override {}
  SubmitTicket ClearTexture(const ResourceHandle& texture,
                            const std::array<float, 4>& rgba) override;
  SubmitTicket DrawPrimitives(const ResourceHandle& target, const std::array<float, 4>& clearColor,
                              const PrimitiveVertex* vertices, std::uint64_t count) override;
  SubmitTicket SubmitUiBatch(const ResourceHandle& target, const std::array<float, 4>& clearColor,
                             const UiBatch& batch) override;
  bool ReadbackTexture(const ResourceHandle& texture, std::vector<std::byte>& pixels,
                       std::uint32_t milliseconds) override;
  SubmitTicket UploadTexture(const ResourceHandle& texture, const void* rows,
                             std::uint64_t sourceRowPitch, std::uint64_t rowCount) override;
  SubmitTicket ExecuteFrameGraph(const FrameGraphPlan& plan, const FrameGraphDesc& graph,
                                 const std::vector<ResourceHandle>& imported,
                                 const PassCallback& callback) override;
  std::uint64_t CommandAllocatorCount() const override;
  std::uint64_t ReservedQuery() const override { return 0; }
  std::uint32_t AddListener(std::function<void()> callback) override;
  void RemoveListener(std::uint32_t id) override;
  bool MarkDeviceLost() override { return alive_.exchange(0) != 0; }
  std::string Describe() const override;
  void SetDebugName(const std::string& name) override;

  // Machinery of the drawing, copying and presenting operations.
  bool Alive() const { return alive_.load() != 0; }
  soft::Device& Device() { return *device_; }
  std::optional<AcquiredList> AcquireList(QueueKind kind);
  // Closes and runs the list on its queue; the invalid ticket when closing fails or the kind
  // has no queue.
  SubmitTicket Submit(const AcquiredList& acquired);
  // Closes the list without running it (the work recorded so far is dropped).
  void Abandon(const AcquiredList& acquired);
  // Queue-side fence operations: a signal, or a wait that holds the queue (not the CPU) until
  // the fence reaches the value. False when the kind has no queue.
  bool QueueSignalFence(QueueKind kind, const std::shared_ptr<soft::Fence>& fence,
                        std::uint64_t value);
  bool QueueWaitFence(QueueKind kind, const std::shared_ptr<soft::Fence>& fence,
                      std::uint64_t value);
  std::optional<UploadAllocation> AllocateUpload(std::uint64_t bytes, std::uint64_t alignment);
  void CommitUpload(const SubmitTicket& ticket);
  std::optional<RenderTargetSlot> AcquireRenderTargetSlot();
  void ReleaseRenderTargetSlot(const RenderTargetSlot& slot, const SubmitTicket& ticket);
  std::uint32_t NextTextureNumber();
  ObjectId TextureId(std::uint32_t number) const;
  const std::shared_ptr<soft::Executor>& QueueExecutor(QueueKind kind) const;
  // What the last submission of the kind recorded, for tests.
  std::vector<TransitionRecord> LastTransitions(QueueKind kind) const;
  std::uint32_t DebugNameCount() const { return debugNamed_.load(); }
  const std::string& DeviceName() const { return debugName_; }
  // The shader-visible descriptor ring of interface batches: pairs and retired rings.
  std::uint32_t DescriptorPairCapacity() const;
  std::uint64_t RetiredDescriptorRings() const;

  // Submit counters of interface batches.
  struct UiCounters {
    std::atomic<std::uint64_t> attempts{0};
    std::atomic<std::uint64_t> refusedTarget{0};
    std::atomic<std::uint64_t> refusedEmpty{0};
    std::atomic<std::uint64_t> refusedPipeline{0};
    std::atomic<std::uint64_t> refusedCommandList{0};
    std::atomic<std::uint64_t> refusedUploadA{0};
    std::atomic<std::uint64_t> refusedUploadB{0};
  };
  const UiCounters& Ui() const { return ui_; }

 private:
  struct Queue {
    bool present = false;
    QueueKind kind = QueueKind::Direct;
    std::shared_ptr<soft::Executor> executor;
    std::shared_ptr<soft::Fence> fence;
    ObjectId id;
    std::atomic<std::uint64_t> lastSignaled{0};
  };
  struct PoolEntry {
    SubmitTicket ticket;
    QueueKind kind = QueueKind::Direct;
  };
  struct Region {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    SubmitTicket ticket;
  };
  struct Dedicated {
    std::shared_ptr<UploadMemory> buffer;
    SubmitTicket ticket;
  };
  struct Slot {
    std::uint32_t generation = 1;
    bool inUse = false;
    SubmitTicket ticket;
  };
  struct Pipelines {
    bool primitive = false;
    bool ui = false;
    std::uint32_t capacity = 0;  // descriptor pairs
    std::uint64_t retired = 0;
    std::atomic<std::uint32_t> cursor{0};
  };

  const Queue* QueueOf(const SubmitTicket& ticket) const;
  // Finished: the queue matches and the work ran, or it belongs to an older epoch or a lost
  // device. Unknown queues and invalid tickets are not finished.
  bool Finished(const SubmitTicket& ticket) const;
  bool EnsurePipeline(bool ui);
  bool EnsureDescriptorCapacity(std::uint64_t draws);
  std::uint32_t NextDescriptorPair();
  std::optional<UploadAllocation> AllocateDedicated(std::uint64_t bytes);
  // Clears the target in a render-target slot, lets `draw` add its passes (given a pass over
  // the whole target), submits, commits the upload and hands the slot the ticket.
  using DrawRecorder = std::function<void(RecordedList& list, soft::Pass base)>;
  SubmitTicket DrawInto(const std::shared_ptr<soft::Resource>& resource,
                        const std::array<float, 4>& clearColor, const AcquiredList& acquired,
                        const DrawRecorder& draw);

  std::shared_ptr<soft::Device> device_;
  AdapterCapabilities capabilities_;
  RuntimeOptions options_;
  const std::uint64_t runtimeId_;
  const std::uint32_t epoch_ = 1;
  std::atomic<std::uint8_t> alive_{1};
  std::atomic<std::uint64_t> budgetOverride_{0};
  std::atomic<std::uint32_t> refusedTextures_{0};
  std::array<Queue, kQueueKindCount> queues_;

  mutable std::mutex poolMutex_;
  std::vector<PoolEntry> pool_;
  std::atomic<std::uint64_t> allocatorsCreated_{0};
  std::array<std::unique_ptr<RecordedList>, kQueueKindCount> lists_;
  std::array<std::vector<TransitionRecord>, kQueueKindCount> lastTransitions_;
  UiCounters ui_;

  mutable std::mutex slotMutex_;
  bool slotHeap_ = false;
  std::array<Slot, kRenderTargetSlots> slots_;

  std::mutex ringMutex_;
  std::shared_ptr<UploadMemory> ring_;
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  std::deque<Region> inFlight_;
  Region current_;
  std::vector<Dedicated> dedicated_;
  bool lastUploadDedicated_ = false;

  mutable std::mutex pipelineMutex_;
  Pipelines pipelines_;

  std::mutex leaseMutex_;
  std::uint32_t nextTexture_ = 1;

  std::mutex listenerMutex_;
  std::vector<std::pair<std::uint32_t, std::function<void()>>> listeners_;
  std::uint32_t nextListener_ = 1;

  std::string debugName_;
  std::atomic<std::uint32_t> debugNamed_{0};
};

// The software runtime behind a runtime pointer, or null for another kind of runtime.
RuntimeSoftware* AsSoftware(GpuRuntime* runtime);

// Mapping of the runtime's texture formats to the device's; Unknown for 0 and values above 21.
soft::Format DeviceFormat(TextureFormat format);

}  // namespace crl::gpu
