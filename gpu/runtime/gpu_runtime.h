#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/vocabulary/gpu_vocabulary.h"

namespace crl::gpu {

// A queue as the diagnostics and tests see it.
struct QueueDescription {
  ObjectId id;
  std::uint8_t reserved = 0;
  QueueKind kind = QueueKind::Direct;
  std::uint64_t lastSignaled = 0;
  std::uint64_t completed = 0;
};

// One vertex of DrawPrimitives: a pixel position and a straight colour (24 bytes).
struct PrimitiveVertex {
  float x = 0.0f;
  float y = 0.0f;
  std::array<float, 4> color{};
};
static_assert(sizeof(PrimitiveVertex) == 24);

// One quad of an interface batch (80 bytes), read by the vertex and pixel kernels.
//   rect: left, top, width, height in pixels before `scale`;
//   color: straight RGBA multiplied into whatever the quad shows;
//   uv: left, top, right, bottom texture coordinates of the atlas or the draw's texture;
//   region: index of the clip region record; transform: index of the colour transform record;
//   flags: kUiSampleAtlas multiplies alpha by the atlas's red channel (glyph coverage),
//          kUiSampleTexture multiplies by the draw texture's colour.
struct UiInstance {
  std::array<float, 4> rect{};
  std::array<float, 4> color{};
  std::array<float, 4> uv{};
  std::uint32_t region = 0;
  std::uint32_t transform = 0;
  std::uint32_t flags = 0;
  std::uint32_t reserved0 = 0;
  std::array<float, 4> reserved1{};
};
static_assert(sizeof(UiInstance) == 80);
inline constexpr std::uint32_t kUiSampleAtlas = 1;
inline constexpr std::uint32_t kUiSampleTexture = 2;

// A clip region (32 bytes): the clip rectangle (left, top, right, bottom, in pixels after
// `scale`) and an offset (x, y) added to every quad of the region before scaling; the last two
// floats are unused.
struct UiRegion {
  std::array<float, 4> clip{};
  std::array<float, 4> offset{};
};
static_assert(sizeof(UiRegion) == 32);

// A colour transform (80 bytes): out = matrix x colour + bias, on straight colour.
struct UiTransform {
  std::array<float, 16> matrix{};  // row-major
  std::array<float, 4> bias{};
};
static_assert(sizeof(UiTransform) == 80);

struct UiDraw {
  std::uint32_t firstInstance = 0;
  std::uint32_t instanceCount = 0;
  std::uint32_t textureIndex = 0xFFFFFFFFu;  // 0xFFFFFFFF: none
};
static_assert(sizeof(UiDraw) == 12);

struct UiBatch {
  const UiInstance* instances = nullptr;
  std::uint64_t instanceCount = 0;
  ResourceHandle atlas;
  const void* unused = nullptr;
  const ResourceHandle* textures = nullptr;
  std::uint64_t textureCount = 0;
  const UiTransform* transforms = nullptr;
  std::uint64_t transformCount = 0;
  const UiRegion* regions = nullptr;
  std::uint64_t regionCount = 0;
  const UiDraw* draws = nullptr;
  std::uint64_t drawCount = 0;
  float scale = 1.0f;  // values not above 0 mean 1
};

// Frame graphs: resources and passes, planned elsewhere and run by ExecuteFrameGraph.
struct FrameGraphResource {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::None;
  std::uint8_t transient = 0;  // non-zero: made by the runtime for one execution
  std::uint32_t usage = 0;
};

// How a pass touches a resource: 0 copy source, 1 sampled, 2 and 4 render target, 3 storage,
// 5 copy destination; larger kinds need no state.
struct FrameGraphAccess {
  std::uint32_t resource = 0;
  std::uint8_t kind = 0;
};

struct FrameGraphPass {
  std::string name;
  std::vector<FrameGraphAccess> accesses;
};

struct FrameGraphDesc {
  std::vector<FrameGraphResource> resources;
  std::vector<FrameGraphPass> passes;
};

struct FrameGraphPlan {
  std::vector<std::uint32_t> order;
  std::vector<std::string> problems;  // must be empty to execute
};

struct PassContext {
  std::uint32_t passIndex = 0;
  const ResourceHandle* handles = nullptr;  // one per access, in access order
  std::uint64_t handleCount = 0;
};

struct PassResult {
  std::int32_t clearAccess = -1;
  std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::int32_t copySourceAccess = -1;
  std::int32_t copyDestAccess = -1;
};

using PassCallback = std::function<PassResult(const PassContext&)>;

// The framework's GPU runtime: one object per opened adapter, through which the interface
// renderer draws, uploads, reads back and orders work with tickets. Failures are values: empty
// handles, invalid tickets, false.
class GpuRuntime {
 public:
  virtual ~GpuRuntime() = default;

  virtual const AdapterCapabilities& Capabilities() const = 0;
  virtual RuntimeIdentity Identity() const = 0;
  virtual std::uint32_t Epoch() const = 0;
  virtual bool IsDeviceHealthy() const = 0;
  virtual MemoryInfo QueryMemory() const = 0;
  virtual gpu::MemoryPressure MemoryPressure() const = 0;
  // True when the budget is unknown.
  virtual bool FitsBudget(BudgetClass budgetClass, std::uint64_t bytes) const = 0;
  // Replaces the local budget of QueryMemory while non-zero.
  virtual void SetBudgetOverride(std::uint64_t bytes) = 0;
  virtual bool HasQueue(QueueKind kind) const = 0;
  virtual ObjectId QueueId(QueueKind kind) const = 0;
  virtual QueueDescription DescribeQueue(const ObjectId& queue) const = 0;
  virtual SubmitTicket Signal(QueueKind kind) = 0;
  virtual TicketStatus Status(const SubmitTicket& ticket) const = 0;
  // At most eight tickets; every one complete (or of an older epoch, or the device lost).
  virtual bool AllComplete(const SubmitTicket* tickets, std::uint64_t count) const = 0;
  virtual TicketStatus Wait(const SubmitTicket& ticket, std::uint32_t milliseconds) = 0;
  // Makes the queue of the kind wait (on the queue, not the CPU) for the ticket.
  virtual bool QueueWait(QueueKind kind, const SubmitTicket& ticket) = 0;
  virtual ResourceHandle CreateTexture(const TextureDesc& desc) = 0;
  virtual bool SupportsFormat(TextureFormat format) const = 0;
  virtual ResourceHandle ReservedCreate() = 0;
  virtual SubmitTicket ReservedSubmit() = 0;
  // No pipeline creation in this backend: the empty id, with a sentence in `error` when given.
  virtual ObjectId CreateRenderPipeline(const void* description, std::string* error) = 0;
  virtual void Reserved() = 0;
  virtual SubmitTicket ClearTexture(const ResourceHandle& texture,
                                    const std::array<float, 4>& rgba) = 0;
  virtual SubmitTicket DrawPrimitives(const ResourceHandle& target,
                                      const std::array<float, 4>& clearColor,
                                      const PrimitiveVertex* vertices, std::uint64_t count) = 0;
  virtual SubmitTicket SubmitUiBatch(const ResourceHandle& target,
                                     const std::array<float, 4>& clearColor,
                                     const UiBatch& batch) = 0;
  // Fills `pixels` with tightly packed rows; false on any failure or at the timeout.
  virtual bool ReadbackTexture(const ResourceHandle& texture, std::vector<std::byte>& pixels,
                               std::uint32_t milliseconds) = 0;
  virtual SubmitTicket UploadTexture(const ResourceHandle& texture, const void* rows,
                                     std::uint64_t sourceRowPitch, std::uint64_t rowCount) = 0;
  virtual SubmitTicket ExecuteFrameGraph(const FrameGraphPlan& plan, const FrameGraphDesc& graph,
                                         const std::vector<ResourceHandle>& imported,
                                         const PassCallback& callback) = 0;
  virtual std::uint64_t CommandAllocatorCount() const = 0;
  virtual std::uint64_t ReservedQuery() const = 0;
  // Ids from 1 upward; this backend never calls the listeners.
  virtual std::uint32_t AddListener(std::function<void()> callback) = 0;
  virtual void RemoveListener(std::uint32_t id) = 0;
  // Clears the alive flag; answers whether it was set.
  virtual bool MarkDeviceLost() = 0;
  virtual std::string Describe() const = 0;
  virtual void SetDebugName(const std::string& name) = 0;
};

// Opens a runtime on the adapter the options choose. Null on failure, with the reason in
// `error` when one is given (on success only its code is set, to 0).
std::shared_ptr<GpuRuntime> CreateRuntime(const RuntimeOptions& options,
                                          RuntimeError* error = nullptr);
// The adapters in enumeration order (high-performance first), enumerated afresh each call.
std::vector<AdapterInfo> ListAdapters();

// The "--gpu-warp" switch: set by the command-line handling, it allows the software adapter as
// CRL_GPU_ALLOW_WARP=1 does.
void SetSoftwareAdapterSwitch(bool on);

}  // namespace crl::gpu
