#include <algorithm>
#include <cmath>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

// Fractions are kept to hundredths, so per-frame reports of tiny changes announce nothing.
float HundredthsOf(float fraction) {
  if (!std::isfinite(fraction)) fraction = 0.0f;
  return std::round(std::clamp(fraction, 0.0f, 1.0f) * 100.0f) / 100.0f;
}

}  // namespace

void EditorContext::SetAudioMeterLevels(std::int32_t channels, const std::vector<float>& levels,
                                        bool reset, std::uint32_t clipBits, bool flag1,
                                        bool flag2) {
  AudioMeterSnapshot next = meters_;
  if (channels >= 1) next.channels = channels;
  next.channels = std::clamp(next.channels, 1, AudioMeterSnapshot::kMaxChannels);
  next.levels.fill(0.0f);
  for (std::int32_t channel = 0; channel < next.channels; ++channel) {
    const auto at = static_cast<std::size_t>(channel);
    const float level = at < levels.size() ? levels[at] : 0.0f;
    next.levels[at] = std::isfinite(level) && level > 0.0f ? level : 0.0f;
    if ((clipBits >> channel) & 1u) next.clipped[at] = 1;
  }
  next.reset = reset;
  next.flag1 = flag1;
  next.flag2 = flag2;
  if (!reset && !meters_.reset && next.levels == meters_.levels &&
      next.clipped == meters_.clipped && next.channels == meters_.channels &&
      next.flag1 == meters_.flag1 && next.flag2 == meters_.flag2) {
    return;
  }
  ++next.updates;
  meters_ = next;
  RaiseEvent(Event::AudioMetersChanged);
}

bool EditorContext::SetAudioMeterRange(std::int32_t decibels) {
  constexpr std::array<std::int32_t, 6> kRanges = {24, 48, 60, 72, 96, 120};
  if (std::find(kRanges.begin(), kRanges.end(), decibels) == kRanges.end()) return false;
  if (decibels != meterRangeDb_) {
    meterRangeDb_ = decibels;
    RaiseEvent(Event::AudioMetersChanged);
  }
  return true;
}

void EditorContext::SetOptimizedMediaProgress(std::uint64_t jobKey, float first, float second,
                                              std::vector<std::uint64_t> mediaIds) {
  std::sort(mediaIds.begin(), mediaIds.end());
  mediaIds.erase(std::unique(mediaIds.begin(), mediaIds.end()), mediaIds.end());
  OptimizedMediaProgress next{jobKey, HundredthsOf(first), HundredthsOf(second),
                              std::move(mediaIds)};
  if (next == optimized_) return;
  optimized_ = std::move(next);
  RaiseEvent(Event::OptimizedMediaProgressChanged);
}

void EditorContext::SetPlaybackPreviewProgress(std::int32_t state, std::int64_t done,
                                               std::int64_t total, bool flag) {
  const PlaybackPreviewProgress next{state, done, total, flag};
  if (next == previewProgress_) return;
  previewProgress_ = next;
  RaiseEvent(Event::PlaybackPreviewsChanged);
}

void EditorContext::SetMediaProbeProgress(std::int64_t done, std::int64_t total) {
  if (done == probeDone_ && total == probeTotal_) return;
  probeDone_ = done;
  probeTotal_ = total;
  RaiseEvent(Event::ProjectChanged);
}

void EditorContext::SetMonitorHover(std::uint64_t clipId, bool active, std::int32_t mode) {
  if (clipId == monitorHover_.clipId && active == monitorHover_.active &&
      mode == monitorHover_.mode) {
    return;
  }
  if (clipId != monitorHover_.clipId || mode != monitorHover_.mode) monitorHover_.elapsed = 0.0f;
  monitorHover_.clipId = clipId;
  monitorHover_.active = active;
  monitorHover_.mode = mode;
  if (mode == 0 || clipId == 0) monitorHover_.highlight = 0;
  RaiseEvent(Event::MonitorHoverChanged);
}

void EditorContext::SetTimelineHover(std::uint64_t itemId, float fraction, std::int64_t value) {
  const TimelineHoverLink next{itemId, HundredthsOf(fraction), value};
  if (next == timelineHover_) return;
  timelineHover_ = next;
  RaiseEvent(Event::TimelineHoverChanged);
}

}  // namespace rhv::app
