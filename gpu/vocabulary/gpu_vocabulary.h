#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crl::gpu {

// The records every operation of the GPU runtime passes: plain values, freely copied.

inline constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNoAdapter = 0xFFFFFFFFu;

// Names one object of one runtime: textures by number, queues by slot, swap-chain buffers by
// 0xF0000000 plus their index.
struct ObjectId {
  std::uint64_t runtimeId = 0;
  std::uint32_t epoch = 0;
  std::uint32_t adapterIndex = kNoAdapter;
  std::uint32_t slot = kNoSlot;
  std::uint32_t generation = 0;

  bool IsValid() const { return slot != kNoSlot && runtimeId != 0 && adapterIndex != kNoAdapter; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

struct RuntimeIdentity {
  std::uint64_t runtimeId = 0;
  std::uint32_t epoch = 0;
  std::uint32_t adapterIndex = 0;
  friend bool operator==(const RuntimeIdentity&, const RuntimeIdentity&) = default;
};

// Keeps a GPU resource alive; the runtime keeps no table of what it handed out.
class ResourceLease {
 public:
  virtual ~ResourceLease() = default;
  virtual RuntimeIdentity Identity() const = 0;
  virtual bool IsValid() const = 0;
  virtual std::uint64_t ByteSize() const = 0;
};

struct ResourceHandle {
  ObjectId id;
  std::shared_ptr<const ResourceLease> lease;

  // Usable: a valid id with a lease that reports itself valid.
  bool IsUsable() const { return id.IsValid() && lease && lease->IsValid(); }
};

// Work submitted to a queue: the queue's id and the fence value signalled after the work.
struct SubmitTicket {
  ObjectId queue;
  std::uint64_t value = 0;

  bool IsValid() const { return queue.IsValid(); }
  static SubmitTicket Invalid() { return {}; }
};

enum class QueueKind : std::uint8_t {
  Direct = 0,
  Compute = 1,
  Copy = 2,
  VideoDecode = 3,
  VideoProcess = 4,
  VideoEncode = 5,
};
inline constexpr std::size_t kQueueKindCount = 6;

enum class TicketStatus : std::uint8_t { Pending = 0, Complete = 1, Abandoned = 2, Invalid = 3 };

struct MemoryInfo {
  std::uint64_t localBudget = 0;  // 0: unknown
  std::uint64_t localUsage = 0;
  std::uint64_t localReservation = 0;
  std::uint64_t localAvailableForReservation = 0;  // left zero by this backend
  std::uint64_t reserved = 0;                      // left zero by this backend
  std::uint32_t refusedTextures = 0;
  std::uint64_t nonLocalBudget = 0;
  std::uint64_t nonLocalUsage = 0;
};

enum class MemoryPressure : std::uint8_t { None = 0, Soft = 1, Trimming = 2, Critical = 3 };

// From usage / local budget: 0.85 and up critical, 0.80 trimming, 0.70 soft; an unknown budget
// gives none.
MemoryPressure PressureOf(const MemoryInfo& memory);

// How readily a texture request is refused as memory runs short: 0 never, 1 and 2 when the
// projected usage would reach 85 % of the budget, 3 at 80 %, 4 at 70 %, 5 and above always.
using BudgetClass = std::uint8_t;
// Whether a request of that class and size passes (the threshold must be strictly above the
// projected ratio). An unknown (0) budget never refuses.
bool BudgetAllows(BudgetClass budgetClass, std::uint64_t usage, std::uint64_t requestBytes,
                  std::uint64_t budget);

enum class TextureFormat : std::uint16_t {
  None = 0,
  B8G8R8A8Unorm = 1,
  B8G8R8A8UnormSrgb = 2,
  R8G8B8A8Unorm = 3,
  R8G8B8A8UnormSrgb = 4,
  R10G10B10A2Unorm = 5,
  R16G16B16A16Float = 6,
  R16G16B16A16Unorm = 7,
  R32G32B32A32Float = 8,
  R8Unorm = 9,
  R16Unorm = 10,
  R16Uint = 11,
  R16Float = 12,
  R32Uint = 13,
  R32Float = 14,
  R8G8Unorm = 15,
  R16G16Unorm = 16,
  R16G16Float = 17,
  Nv12 = 18,
  P010 = 19,
  D32Float = 20,
  D24UnormS8Uint = 21,
};

inline constexpr std::uint32_t kUsageRenderTarget = 2;
inline constexpr std::uint32_t kUsageUnorderedAccess = 8;

struct TextureDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t dimension = 0;  // 0 and 1 are accepted
  TextureFormat format = TextureFormat::None;
  std::uint32_t usage = 0;
  std::uint16_t mipLevels = 1;
  std::uint16_t arraySize = 1;
  std::uint8_t sampleCount = 1;
  BudgetClass budgetClass = 0;
  const char* ownerTag = nullptr;
  const char* debugName = nullptr;
};

struct RuntimeOptions {
  std::uint8_t adapterPreference = 0;  // 0 automatic, 1 avoid discrete adapters, 2 software
  std::int32_t adapterIndex = -1;      // -1 automatic
  std::uint8_t reserved0[3] = {};
  std::uint8_t enableDebugLayer = 0;
  std::uint8_t enableGpuValidation = 0;
  std::uint8_t enableDred = 0;
  std::uint8_t debugNames = 0;
  std::uint8_t reserved1[4] = {};
};

enum class AdapterKind : std::uint8_t { Discrete = 0, Integrated = 1, Software = 2, Unknown = 3 };

inline constexpr std::uint32_t kUnknownPci = 0xFFFFFFFFu;

struct AdapterInfo {
  std::int32_t index = -1;
  std::string name;
  AdapterKind kind = AdapterKind::Unknown;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::string driverVersion;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
  std::uint64_t luid = 0;  // low part, then the high part in the upper 32 bits
  std::uint32_t pciBus = kUnknownPci;
  std::uint32_t pciDevice = kUnknownPci;
  std::uint32_t pciFunction = kUnknownPci;
  std::uint32_t subSysId = 0;
  std::uint32_t revision = 0;
  std::uint32_t outputCount = 0;
  bool duplicate = false;
};

enum class VideoCodec : std::uint8_t {
  H264 = 0,
  HevcMain = 1,
  HevcMain10 = 2,
  Av1Profile0 = 3,
  Vp9Profile0 = 5,
  Vp9Profile2 = 6,
  Mpeg2 = 7,
  Vc1 = 8,
};

struct AdapterCapabilities : AdapterInfo {
  std::uint32_t featureLevelMajor = 0;
  std::uint32_t featureLevelMinor = 0;
  std::uint32_t shaderModelMajor = 0;
  std::uint32_t shaderModelMinor = 0;
  std::uint32_t bindingTier = 0;
  bool rootSignature11 = false;
  bool enhancedBarriers = false;
  bool waveOps = false;
  std::uint32_t waveLaneCountMin = 0;
  std::uint32_t waveLaneCountMax = 0;
  bool native16BitShaderOps = false;
  bool typedUavLoadAdditionalFormats = false;
  std::uint32_t resourceHeapTier = 0;
  std::uint32_t tiledResourcesTier = 0;
  bool bindlessCapable = false;
  bool uma = false;
  bool cacheCoherentUma = false;
  bool videoDevice = false;
  std::vector<VideoCodec> decodeCodecs;
  std::vector<VideoCodec> encodeCodecs;
  std::uint32_t agilityVersionBuilt = 0;
  std::uint32_t agilityVersionLoaded = 0;
  bool packagedRuntime = false;
  bool debugLayerRequested = false;
  bool debugLayerActive = false;
};

struct RuntimeError {
  std::uint8_t code =
      0;  // 0 none, 1 no usable adapter or device, 4 adapter gone, 7 runtime missing
  std::string message;
  std::vector<std::string> details;
  AdapterInfo adapter;
};

}  // namespace crl::gpu
