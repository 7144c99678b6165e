#include "media/capture/frames/capture_frame.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/time/rational.h"

namespace rhv::media::capture {

std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t FrameRows(CapturePixelFormat format, std::int32_t height) {
  const std::int64_t rows = std::max(height, 0);
  return format == CapturePixelFormat::Nv12 ? rows + rows / 2 : rows;
}

CaptureGpuPayload::CaptureGpuPayload(CaptureGpuPayload&& other) noexcept
    : payload_(std::exchange(other.payload_, nullptr)), ops_(std::exchange(other.ops_, nullptr)) {}

CaptureGpuPayload& CaptureGpuPayload::operator=(CaptureGpuPayload&& other) noexcept {
  if (this != &other) {
    Reset();
    payload_ = std::exchange(other.payload_, nullptr);
    ops_ = std::exchange(other.ops_, nullptr);
  }
  return *this;
}

void CaptureGpuPayload::Reset() {
  void* payload = std::exchange(payload_, nullptr);
  const CaptureGpuPayloadOps* ops = std::exchange(ops_, nullptr);
  if (payload != nullptr && ops != nullptr && ops->release != nullptr) ops->release(payload);
}

double FramePeriodSeconds(const CaptureVideoFormat& format) {
  if (format.frameRateDenominator != 0) {
    const double rate = static_cast<double>(format.frameRateNumerator) /
                        static_cast<double>(format.frameRateDenominator);
    if (rate > 0) return 1.0 / rate;
  }
  return 1.0 / 60.0;
}

std::int64_t TickDueNanos(std::int64_t base, std::int64_t tick, double periodSeconds) {
  return base + static_cast<std::int64_t>(static_cast<double>(tick) * periodSeconds * 1e9);
}

void SleepTowards(std::int64_t due) {
  constexpr std::int64_t kDayMilliseconds = 86400000;
  const std::int64_t left = due - SteadyNanos();
  if (left <= 0) return;
  const std::int64_t milliseconds = std::min((left + 999999) / 1000000, kDayMilliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t TicksSince(std::int64_t takeStart, std::int64_t now) {
  const double ticks = static_cast<double>(now - takeStart) / 1e9 *
                       static_cast<double>(crl::kTicksPerSecond);
  return static_cast<std::int64_t>(ticks >= 0 ? ticks + 0.5 : ticks - 0.5);
}

}  // namespace rhv::media::capture
