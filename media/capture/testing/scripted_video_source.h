#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/frames/source_format_state.h"

namespace rhv::media::capture::testing {

// A video source for tests: a worker puts a frame of one colour into the ring every few
// milliseconds, stamped like a real source. The test can ask it for another size (which it
// offers as a pending change, as displays and windows do), stop it as if the device went away,
// and read how it was started.
class ScriptedVideoSource final : public VideoCaptureSource {
 public:
  struct Script {
    std::uint8_t blue = 40;
    std::uint8_t green = 120;
    std::uint8_t red = 200;
    CapturePixelFormat pixelFormat = CapturePixelFormat::Bgra;
    std::string startError;  // not empty: Start fails with it
    std::optional<CaptureVideoFormat> delivered;
    std::string resolvedDeviceId;
    std::string statusText;
    int intervalMs = 5;
  };

  explicit ScriptedVideoSource(Script script) : script_(std::move(script)) {}
  ~ScriptedVideoSource() override { Stop(); }

  bool Start(const CaptureVideoFormat& format, CaptureFrameRing* ring, std::int64_t takeStart,
             std::string* error) override {
    takeStart_ = takeStart;
    if (running_) return true;
    if (!script_.startError.empty()) {
      if (error != nullptr) *error = script_.startError;
      return false;
    }
    formats_.Reset(script_.delivered.value_or(format));
    ring_ = ring;
    stop_ = false;
    running_ = true;
    started_ = format;
    worker_ = std::thread([this] { Work(); });
    return true;
  }
  void Stop() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
  }
  bool IsRunning() const override { return running_; }
  std::optional<CapturePixelFormat> PreferredPixelFormat() const override {
    return script_.pixelFormat == CapturePixelFormat::Nv12
               ? std::optional<CapturePixelFormat>(CapturePixelFormat::Nv12)
               : std::nullopt;
  }
  std::optional<CaptureVideoFormat> DeliveredFormat() const override { return script_.delivered; }
  std::string ResolvedDeviceId() const override { return script_.resolvedDeviceId; }
  std::string StatusText() const override { return script_.statusText; }
  std::string StopReason() const override { return texts_.StopReason(); }
  std::optional<CaptureVideoFormat> PendingFormatChange() const override {
    return formats_.PendingFormatChange();
  }
  void ApplyFormat(const CaptureVideoFormat& format) override { formats_.ApplyFormat(format); }

  // The picture changes size; the session is asked to accept it.
  void Resize(std::int32_t width, std::int32_t height) { formats_.NoteSizeChange(width, height); }
  // The device goes away: the worker ends with the reason.
  void Vanish(const std::string& reason) {
    texts_.SetStopReason(reason);
    vanish_ = true;
  }
  CaptureVideoFormat StartedWith() const { return started_; }
  std::int64_t FramesMade() const { return made_; }

 private:
  void Work() {
    while (!stop_ && !vanish_) {
      const std::optional<CaptureVideoFormat> pending = formats_.PendingFormatChange();
      const CaptureVideoFormat format = formats_.Current();
      if (!pending) Produce(format.width, format.height);
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.intervalMs));
    }
    running_ = false;
  }
  void Produce(std::int32_t width, std::int32_t height) {
    CaptureFrame* slot = ring_->Acquire();
    if (slot == nullptr) return;
    const bool nv12 = script_.pixelFormat == CapturePixelFormat::Nv12;
    slot->width = width;
    slot->height = height;
    slot->pixelFormat = script_.pixelFormat;
    slot->stride = nv12 ? width : width * 4;
    slot->bytes.resize(static_cast<std::size_t>(slot->stride) * FrameRows(slot->pixelFormat, height));
    if (nv12) {
      std::memset(slot->bytes.data(), 128, slot->bytes.size());
    } else {
      for (std::size_t i = 0; i < slot->bytes.size(); i += 4) {
        slot->bytes[i] = script_.blue;
        slot->bytes[i + 1] = script_.green;
        slot->bytes[i + 2] = script_.red;
        slot->bytes[i + 3] = 255;
      }
    }
    slot->timestamp = TicksSince(takeStart_.load(), SteadyNanos());
    ring_->Commit();
    ++made_;
  }

  Script script_;
  std::atomic<std::int64_t> takeStart_{0};
  CaptureFrameRing* ring_ = nullptr;
  SourceFormatState formats_;
  SourceTexts texts_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> vanish_{false};
  std::atomic<std::int64_t> made_{0};
  CaptureVideoFormat started_;
};

}  // namespace rhv::media::capture::testing
