#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What crosses between a video capture source, its frame ring and the session that records or
// previews it: formats, frames in CPU memory, and the source interface itself.
namespace rhv::media::capture {

// Steady-clock time (CLOCK_MONOTONIC, the clock of the audio devices too) in nanoseconds.
std::int64_t SteadyNanos();

struct CaptureVideoFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t frameRateNumerator = 0;
  std::int64_t frameRateDenominator = 1;

  bool IsValid() const {
    return width > 0 && height > 0 && frameRateNumerator != 0 && frameRateDenominator != 0;
  }
  bool SameSize(const CaptureVideoFormat& other) const {
    return width == other.width && height == other.height;
  }
  friend bool operator==(const CaptureVideoFormat&, const CaptureVideoFormat&) = default;
};

enum class CapturePixelFormat : std::int32_t {
  Bgra = 0,  // one plane, 4 bytes a pixel: blue, green, red, alpha
  Nv12 = 1,  // a luma plane, then interleaved chroma at half height
};

// Rows a frame of the height holds in its byte buffer: the height, and half again for NV12.
std::int64_t FrameRows(CapturePixelFormat format, std::int32_t height);

struct CaptureFrame;
struct CaptureFrameView;

// How a picture kept outside CPU memory is reached. No source of this platform makes one; the
// hooks keep the contract of frames that carry one.
struct CaptureGpuPayloadOps {
  bool (*map)(void* payload, CaptureFrameView& view, const CaptureFrame& frame) = nullptr;
  void (*release)(void* payload) = nullptr;
  void (*unmap)(void* payload) = nullptr;
};

// Holds a payload and releases it when emptied or replaced.
class CaptureGpuPayload {
 public:
  CaptureGpuPayload() = default;
  CaptureGpuPayload(void* payload, const CaptureGpuPayloadOps* ops) : payload_(payload), ops_(ops) {}
  ~CaptureGpuPayload() { Reset(); }
  CaptureGpuPayload(const CaptureGpuPayload&) = delete;
  CaptureGpuPayload& operator=(const CaptureGpuPayload&) = delete;
  CaptureGpuPayload(CaptureGpuPayload&& other) noexcept;
  CaptureGpuPayload& operator=(CaptureGpuPayload&& other) noexcept;

  void Reset();
  bool Empty() const { return payload_ == nullptr; }
  void* Payload() const { return payload_; }
  const CaptureGpuPayloadOps* Ops() const { return ops_; }

 private:
  void* payload_ = nullptr;
  const CaptureGpuPayloadOps* ops_ = nullptr;
};

// One slot of a frame ring. The ring owns it and its buffer, which is reused from lap to lap.
struct CaptureFrame {
  std::int64_t timestamp = 0;  // ticks since the take's start
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes per row of the first plane
  CapturePixelFormat pixelFormat = CapturePixelFormat::Bgra;
  std::vector<std::uint8_t> bytes;
  CaptureGpuPayload gpuPayload;
};

struct CaptureTransportStats {
  std::string transport;
  std::int64_t callbackMaxUs = 0;
  std::int64_t transferMaxUs = 0;
  std::int32_t transferQueueMax = 0;
};

// What a session passes to the display and window sources.
struct CaptureSourceOptions {
  bool captureCursor = true;
};

class CaptureFrameRing;

// One picture source turned into a stream of frames by a worker thread of its own. A session
// starts it with a format and a ring and from then on only polls.
class VideoCaptureSource {
 public:
  virtual ~VideoCaptureSource() = default;
  // Stores the take start even while running (later frames follow it); true when running.
  virtual bool Start(const CaptureVideoFormat& format, CaptureFrameRing* ring,
                     std::int64_t takeStart, std::string* error) = 0;
  // Ends and joins the worker, then releases the device.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  virtual std::optional<CapturePixelFormat> PreferredPixelFormat() const { return std::nullopt; }
  virtual std::optional<CaptureVideoFormat> DeliveredFormat() const { return std::nullopt; }
  // Frames the source itself lost or had to repeat.
  virtual std::int64_t DroppedFrameCount() const { return 0; }
  virtual CaptureTransportStats TransportStats() const { return {}; }
  virtual bool IsReconnecting() const { return false; }
  virtual std::int32_t ReconnectCount() const { return 0; }
  // Not empty: the capture service stores it as the source's device id.
  virtual std::string ResolvedDeviceId() const { return {}; }
  // The live explanation of the source's state.
  virtual std::string StatusText() const { return {}; }
  // Why the worker ended by itself.
  virtual std::string StopReason() const = 0;
  // A new size the source asks the session to accept.
  virtual std::optional<CaptureVideoFormat> PendingFormatChange() const { return std::nullopt; }
  virtual void ApplyFormat(const CaptureVideoFormat&) {}
};

// Seconds per frame of the format; a 60th of a second when the rate is unusable.
double FramePeriodSeconds(const CaptureVideoFormat& format);
// When tick k of a paced worker is due: base + k × period, truncated to whole nanoseconds.
std::int64_t TickDueNanos(std::int64_t base, std::int64_t tick, double periodSeconds);
// One sleep towards the time, in whole milliseconds rounded up and at most a day; the caller
// looks at its stop flag after each one.
void SleepTowards(std::int64_t due);
// Ticks from the take's start to `now`, rounded half away from zero.
std::int64_t TicksSince(std::int64_t takeStart, std::int64_t now);

}  // namespace rhv::media::capture
