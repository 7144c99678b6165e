#include "audio/analysis/voice_activity.h"

#include <algorithm>
#include <cmath>

namespace crl::audio {
namespace {

constexpr size_t kFrame = 512;
constexpr uint32_t kRate = 16000;
constexpr double kFrameSeconds = 512.0 / 16000.0;

float GoertzelPower(const float* x, float omega) {
  const float k = 2.0f * std::cos(omega);
  float s1 = 0.0f;  // s(n-1)
  float s2 = 0.0f;  // s(n-2)
  for (size_t n = 0; n < kFrame; ++n) {
    const float s = x[n] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

uint8_t ToByte(float p) {
  if (p <= 0.0f) return 0;
  if (p >= 1.0f) return 255;
  return static_cast<uint8_t>(p * 255.0f + 0.5f);
}

}  // namespace

float ScoreVoiceFrame(const float* x, float& smoothed) {
  double energy = 0.0;
  for (size_t i = 0; i < kFrame; ++i)
    energy += static_cast<double>(x[i]) * x[i];
  const double rms = std::sqrt(energy / kFrame);
  int crossings = 0;
  for (size_t i = 1; i < kFrame; ++i) {
    if ((x[i - 1] >= 0.0f) != (x[i] >= 0.0f)) ++crossings;
  }
  const float tone = GoertzelPower(x, 0.13744469f) + GoertzelPower(x, 1.0995575f);
  const float score = (std::log(static_cast<float>(rms) + 1e-6f) + 4.2f) * 2.4f +
                      std::max(tone, 0.0f) / static_cast<float>(512.0 * energy + 1e-8) * 1.8f -
                      (static_cast<float>(crossings) / 512.0f) * 3.2f;
  float p;
  if (score > 16.0f) {
    p = 1.0f;
  } else if (score < -16.0f) {
    p = 0.0f;
  } else {
    p = 1.0f / (1.0f + std::exp(-score));
  }
  smoothed = 0.62f * smoothed + 0.38f * p;
  return smoothed;
}

void VadTrackBuilder::PushSamples(const float* samples, size_t frameCount, uint32_t channels,
                                  uint32_t sampleRate) {
  if (samples == nullptr || frameCount == 0 || channels == 0 || sampleRate == 0) return;
  if (sampleRate == kRate && channels == 1) {
    buffer_.insert(buffer_.end(), samples, samples + frameCount);
    count_ += frameCount;
    ScoreFrames();
    return;
  }
  if (input_rate_ != 0 && input_rate_ != sampleRate) {
    input_.clear();
    position_ = 0.0;
  }
  input_rate_ = sampleRate;
  for (size_t f = 0; f < frameCount; ++f) {
    double sum = 0.0;
    for (uint32_t c = 0; c < channels; ++c)
      sum += samples[f * channels + c];
    input_.push_back(static_cast<float>(sum / channels));
  }
  const double step = static_cast<double>(sampleRate) / kRate;
  size_t emitted = 0;
  while (position_ + 1.0 < static_cast<double>(input_.size())) {
    const size_t m = static_cast<size_t>(position_);
    const double t = position_ - static_cast<double>(m);
    buffer_.push_back(static_cast<float>(input_[m] + (input_[m + 1] - input_[m]) * t));
    ++emitted;
    position_ += step;
  }
  if (position_ >= 1.0) {
    const size_t k = static_cast<size_t>(position_);
    if (input_.size() >= k) {
      input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(k));
      position_ -= static_cast<double>(k);
    }
  }
  if (emitted > 0) {
    count_ += emitted;
    ScoreFrames();
  }
}

void VadTrackBuilder::ScoreFrames() {
  size_t at = 0;
  while (buffer_.size() - at >= kFrame) {
    frames_.push_back(ToByte(ScoreVoiceFrame(buffer_.data() + at, smoothed_)));
    at += kFrame;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

VadTrack VadTrackBuilder::Finish(bool complete) {
  if (!buffer_.empty()) {
    buffer_.resize(kFrame, 0.0f);
    frames_.push_back(ToByte(ScoreVoiceFrame(buffer_.data(), smoothed_)));
  }
  VadTrack track;
  track.sampleRate = kRate;
  track.sampleCount = count_;
  track.complete = complete;
  track.frames = std::move(frames_);
  *this = VadTrackBuilder();
  return track;
}

std::vector<SilenceRange> FindSilences(const VadTrack& track, const SilenceParams& params) {
  std::vector<SilenceRange> ranges;
  if (track.frames.empty() || track.sampleRate != kRate) return ranges;
  const float threshold = std::clamp(params.threshold, 0.05f, 0.95f);
  const float release =
      params.releaseThreshold > threshold ? threshold : std::max(params.releaseThreshold, 0.02f);
  const auto value = [&](size_t f) { return static_cast<float>(track.frames[f]) / 255.0f; };
  std::vector<std::pair<size_t, size_t>> runs;
  bool silent = value(0) < threshold;
  size_t start = 0;
  for (size_t f = 0; f < track.frames.size(); ++f) {
    if (!silent) {
      if (value(f) < release) {
        silent = true;
        start = f;
      }
    } else if (value(f) >= threshold) {
      if (f > start) runs.emplace_back(start, f);
      silent = false;
    }
  }
  if (silent) runs.emplace_back(start, track.frames.size());
  const double duration = static_cast<double>(track.sampleCount) / kRate;
  const double minimum = std::max(params.minimumSilenceSeconds, 0.0);
  const double before = std::max(params.keepBeforeSeconds, 0.0);
  const double after = std::max(params.keepAfterSeconds, 0.0);
  const double mergeGap = std::max(params.mergeGapSeconds, 0.0);
  size_t previousEnd = 0;  // end frame of the run behind the last range
  for (const auto& [first, end] : runs) {
    double s = static_cast<double>(first) * kFrameSeconds;
    double e = std::min(static_cast<double>(end) * kFrameSeconds, duration);
    if (e - s + 1e-12 < minimum) continue;
    s += before;
    e -= after;
    if (e <= s) continue;
    // Speech shorter than the merge gap between two pauses is cut with them.
    if (!ranges.empty() && static_cast<double>(first - previousEnd) * kFrameSeconds < mergeGap) {
      ranges.back().end = e;
    } else {
      ranges.push_back({s, e});
    }
    previousEnd = end;
  }
  return ranges;
}

SilenceAtResult SilenceAt(const VadTrack& track, double seconds, const SilenceParams& params) {
  if (!std::isfinite(seconds) || track.frames.empty()) return {};
  for (const SilenceRange& range : FindSilences(track, params)) {
    if (range.start <= seconds && seconds < range.end) {
      return {true, range.end, range.end - seconds};
    }
  }
  return {};
}

}  // namespace crl::audio
