#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/hardware/hardware_decode_session.h"

namespace rhv::media::testing {

// A hardware decode device that answers from its script and records every request, for tests of
// hardware decode sessions and of the decoder's fallbacks. Decoding itself stays in software:
// with `framesAreHardware` every decoded frame is reported as a hardware picture, which is how a
// test makes imports (and so the hardware path) fail.
class ScriptedDecodeDevice final : public HardwareDecodeDevice {
 public:
  struct Script {
    bool hasVideoDecoder = true;
    bool offersDecoder = true;
    bool allocateContext = true;
    bool initializeContext = true;
    bool allocatePool = true;
    bool initializePool = true;
    bool framesAreHardware = false;
    bool importValid = true;
  };

  explicit ScriptedDecodeDevice(Script script) : script_(script) {}

  bool HasVideoDecoder() override { return Record("HasVideoDecoder", script_.hasVideoDecoder); }
  bool OffersDecoderFor(int /*codecId*/) override {
    return Record("OffersDecoderFor", script_.offersDecoder);
  }
  std::shared_ptr<void> AllocateDeviceContext() override {
    if (!Record("AllocateDeviceContext", script_.allocateContext)) return nullptr;
    return Token("ReleaseDeviceContext");
  }
  bool InitializeDeviceContext(void* /*context*/) override {
    return Record("InitializeDeviceContext", script_.initializeContext);
  }
  void AttachDeviceContext(void* /*context*/, AVCodecContext* /*codec*/) override {
    Record("AttachDeviceContext", true);
  }
  std::shared_ptr<void> AllocateFramePool(void* /*context*/,
                                          const HardwareFramePoolRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      poolRequests_.push_back(request);
    }
    if (!Record("AllocateFramePool", script_.allocatePool)) return nullptr;
    return Token("ReleaseFramePool");
  }
  bool InitializeFramePool(void* /*pool*/, AVCodecContext* /*codec*/) override {
    return Record("InitializeFramePool", script_.initializePool);
  }
  std::optional<HardwareFrameDescriptor> DescribeFrame(const AVFrame& /*frame*/) override {
    if (!script_.framesAreHardware) return std::nullopt;
    static int resource = 0;
    static int fence = 0;
    return HardwareFrameDescriptor{&resource, 3, &fence, 42};
  }
  ImportedDecodeTexture ImportTexture(const ExternalTextureDescription& description) override {
    Record("ImportTexture", true);
    ImportedDecodeTexture texture;
    if (!script_.importValid) return texture;
    texture.handle = 7;
    texture.width = description.width;
    texture.height = description.height;
    texture.format = description.format;
    texture.lease = description.owner;
    texture.leaseValid = true;
    return texture;
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<HardwareFramePoolRequest> PoolRequests() const {
    std::lock_guard lock(mutex_);
    return poolRequests_;
  }

 private:
  bool Record(const char* call, bool answer) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    return answer;
  }
  // A handle whose release is recorded.
  std::shared_ptr<void> Token(const char* releaseCall) {
    return std::shared_ptr<void>(new int(0), [this, releaseCall](void* p) {
      delete static_cast<int*>(p);
      Record(releaseCall, true);
    });
  }

  const Script script_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<HardwareFramePoolRequest> poolRequests_;
};

// Fills the process-wide decode configuration for one test and empties it again.
class ScopedDecodeConfig {
 public:
  ScopedDecodeConfig(std::shared_ptr<HardwareDecodeDevice> device,
                     std::unique_ptr<DecodeMemoryBudget> budget, std::int32_t extraFrames = 0) {
    HardwareDecodeConfig& config = HardwareDecodeConfig::Get();
    std::lock_guard lock(config.mutex);
    config.runtime = std::move(device);
    config.budget = std::move(budget);
    config.extraFrames = extraFrames;
  }
  ~ScopedDecodeConfig() {
    HardwareDecodeConfig& config = HardwareDecodeConfig::Get();
    std::lock_guard lock(config.mutex);
    config.runtime.reset();
    config.budget.reset();
    config.extraFrames = 0;
  }
  ScopedDecodeConfig(const ScopedDecodeConfig&) = delete;
  ScopedDecodeConfig& operator=(const ScopedDecodeConfig&) = delete;
};

}  // namespace rhv::media::testing
