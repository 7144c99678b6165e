#include "gpu/governor/media_work_governor.h"

#include <chrono>
#include <thread>
#include <utility>

namespace rhv::media {
namespace {

constexpr std::uint32_t kKindMask = 0x3Fu;

std::optional<MediaWorkKind> TopOf(std::uint32_t mask) {
  mask &= kKindMask;
  if (mask == 0) return std::nullopt;
  return static_cast<MediaWorkKind>(__builtin_ctz(mask));
}

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count() /
                                    1'000'000);
}

bool WaitsForHoldOff(MediaWorkKind kind) {
  return static_cast<std::int32_t>(kind) >= 2;
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

}  // namespace

MediaWorkGovernor::MediaWorkGovernor(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)) {}

void MediaWorkGovernor::SetActive(MediaWorkKind kind, bool active) {
  const auto number = static_cast<std::int32_t>(kind);
  if (number < 0 || number > 5) return;
  std::lock_guard lock(mutex_);
  const std::uint32_t before = active_.load(std::memory_order_relaxed);
  const std::uint32_t bit = 1u << number;
  const std::uint32_t after = active ? (before | bit) : (before & ~bit);
  if (after == before) return;
  const std::optional<MediaWorkKind> oldTop = TopOf(before);
  const std::optional<MediaWorkKind> newTop = TopOf(after);
  active_.store(after, std::memory_order_release);
  // Only a higher kind ending hands the device down to background work, and then it waits.
  if (newTop && WaitsForHoldOff(*newTop) && oldTop &&
      static_cast<std::int32_t>(*oldTop) < static_cast<std::int32_t>(*newTop)) {
    resumeTime_.store(clock_() + kHoldOffMilliseconds, std::memory_order_release);
  }
}

std::optional<MediaWorkKind> MediaWorkGovernor::TopKind() const {
  return TopOf(active_.load(std::memory_order_acquire));
}

bool MediaWorkGovernor::IsForegroundExportActive() const {
  return (active_.load(std::memory_order_acquire) & 1u) != 0;
}

bool MediaWorkGovernor::MayRun(MediaWorkKind kind) const {
  const std::optional<MediaWorkKind> top = TopKind();
  if (!top || *top != kind) return false;
  if (!WaitsForHoldOff(kind)) return true;
  return clock_() >= resumeTime_.load(std::memory_order_acquire);
}

bool WaitForTurn(const MediaWorkGovernor* governor, MediaWorkKind kind,
                 const std::atomic<bool>* cancel) {
  if (Cancelled(cancel)) return false;
  if (governor == nullptr) return true;
  while (!governor->MayRun(kind)) {
    if (Cancelled(cancel)) return false;
    // sleep_for measures against the steady clock and sleeps the rest after an early wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !Cancelled(cancel);
}

const char* KindName(MediaWorkKind kind) {
  switch (kind) {
    case MediaWorkKind::ForegroundExport:
      return "foreground_export";
    case MediaWorkKind::Playback:
      return "playback";
    case MediaWorkKind::SequencePreviewRender:
      return "sequence_preview_render";
    case MediaWorkKind::BackgroundExport:
      return "background_export";
    case MediaWorkKind::OptimizeMedia:
      return "optimize_media";
    case MediaWorkKind::Transcription:
      return "transcription";
  }
  return "unknown";
}

}  // namespace rhv::media
