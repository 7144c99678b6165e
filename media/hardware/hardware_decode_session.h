#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/hardware/decode_budget.h"

extern "C" {
struct AVCodecContext;
struct AVFrame;
}

namespace rhv::media {

// Texture formats the GPU runtime gives imported decoder pictures.
inline constexpr std::int32_t kRuntimeTextureNone = 0;
inline constexpr std::int32_t kRuntimeTextureNv12 = 1;
inline constexpr std::int32_t kRuntimeTextureP010 = 2;

// A decoder's picture as the hardware decoder hands it out: the resource, the picture's place in
// it, and the fence value the decoder signals when the picture is complete.
struct HardwareFrameDescriptor {
  void* resource = nullptr;
  std::uint32_t subresource = 0;
  void* fence = nullptr;
  std::uint64_t fenceValue = 0;
};

// What the GPU runtime is asked to import.
struct ExternalTextureDescription {
  void* resource = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t format = kRuntimeTextureNone;
  std::uint64_t bytes = 0;
  std::shared_ptr<void> owner;  // keeps the decoded picture alive while the texture is used
};

// The runtime's answer: a texture handle and a lease that keeps the resource and the owner alive.
struct ImportedDecodeTexture {
  std::uint64_t handle = 0;
  std::int32_t width = 0;
  std::int32_t height = -1;
  std::int32_t format = kRuntimeTextureNone;
  std::shared_ptr<void> lease;
  bool leaseValid = false;
};

struct HardwareFramePoolRequest {
  bool tenBit = false;  // P010 pictures; NV12 otherwise
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t initialPoolSize = 0;
};

// What a hardware decode session needs of the GPU runtime's device and of FFmpeg's hardware
// decoder on it. This platform has no hardware video decoding, so no component installs one and
// decoders take the software path; tests install a scripted one to drive the session and the
// decoder's fallbacks.
class HardwareDecodeDevice {
 public:
  virtual ~HardwareDecodeDevice() = default;
  // The runtime has a device and FFmpeg has a hardware decoder type for it.
  virtual bool HasVideoDecoder() = 0;
  // FFmpeg's decoder of this codec id offers the device type through a device context.
  virtual bool OffersDecoderFor(int codecId) = 0;
  // A device context on the runtime's device; null when it cannot be allocated.
  virtual std::shared_ptr<void> AllocateDeviceContext() = 0;
  virtual bool InitializeDeviceContext(void* context) = 0;
  // Gives the codec context a reference to the device context.
  virtual void AttachDeviceContext(void* context, AVCodecContext* codec) = 0;
  // A frame pool on the device context; null when it cannot be allocated.
  virtual std::shared_ptr<void> AllocateFramePool(void* context,
                                                  const HardwareFramePoolRequest& request) = 0;
  // Initialises the pool and installs it on the codec context, replacing any previous one.
  virtual bool InitializeFramePool(void* pool, AVCodecContext* codec) = 0;
  // The descriptor of a decoded frame that is this device's picture with a texture; nothing for
  // any other frame.
  virtual std::optional<HardwareFrameDescriptor> DescribeFrame(const AVFrame& frame) = 0;
  virtual ImportedDecodeTexture ImportTexture(const ExternalTextureDescription& description) = 0;
};

// A decoded hardware picture: the imported texture (empty when the import failed) and where to
// wait for it.
struct HardwareDecodedPicture {
  std::shared_ptr<const ImportedDecodeTexture> texture;
  std::uint32_t subresource = 0;
  void* fence = nullptr;
  std::uint64_t fenceValue = 0;
};

// The process-wide configuration of hardware decode sessions. It starts empty and nothing in the
// program fills it on this platform; sessions are opened only while it holds both a device and a
// budget. The mutex guards the members and the budget, and is held while sessions are opened and
// destroyed.
struct HardwareDecodeConfig {
  static HardwareDecodeConfig& Get();

  std::mutex mutex;
  std::shared_ptr<HardwareDecodeDevice> runtime;
  std::int32_t extraFrames = 0;
  std::unique_ptr<DecodeMemoryBudget> budget;
};

// One video decoder's hardware decode session: decode memory reserved in the budget before the
// device context is made, the decoder's frame pool, and the import of each decoded picture as a
// runtime texture without a copy. Closed, then open (the reservation is held from here), then
// pool created, then importing; it never reopens. Destruction in any state returns the
// reservation (with the configuration's mutex held by the caller).
class HardwareDecodeSession {
 public:
  HardwareDecodeSession() = default;
  ~HardwareDecodeSession();
  HardwareDecodeSession(const HardwareDecodeSession&) = delete;
  HardwareDecodeSession& operator=(const HardwareDecodeSession&) = delete;

  // False with a message in `error` (may be null); nothing stays reserved then.
  bool Open(std::shared_ptr<HardwareDecodeDevice> runtime, DecodeMemoryBudget* budget,
            const DecodeStreamInfo& stream, std::u16string* error);
  // Gives the codec context a reference to the session's device context.
  void AttachTo(AVCodecContext* codec);
  // Installs the frame pool on the codec context.
  bool CreateFramePool(AVCodecContext* codec, std::u16string* error);
  // Whether the frame is a picture of this session's decoder.
  bool IsHardwarePicture(const AVFrame& frame) const;
  // The frame as a runtime texture; an empty texture when it cannot be imported.
  HardwareDecodedPicture Import(const AVFrame& frame);

  bool IsOpen() const { return deviceContext_ != nullptr && width_ != 0; }
  const DecodeReservation& Reservation() const { return reservation_; }

 private:
  std::shared_ptr<HardwareDecodeDevice> runtime_;
  std::shared_ptr<void> deviceContext_;
  std::shared_ptr<void> framePool_;
  DecodeMemoryBudget* budget_ = nullptr;
  std::uint64_t reservationId_ = 0;
  DecodeReservation reservation_;
  std::int32_t bitDepth_ = 8;
  std::uint64_t pictureBytes_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace rhv::media
