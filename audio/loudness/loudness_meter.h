#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// One channel's K-weighting: the high-shelf pre-filter, then the high-pass of ITU-R BS.1770.
class KWeightingFilter {
 public:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double Run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };

  explicit KWeightingFilter(int32_t sampleRate);
  double Process(double x) { return highPass.Run(shelf.Run(x)); }

  Biquad shelf;
  Biquad highPass;
};

// 4× oversampled peak over all channels.
class TruePeakMeter {
 public:
  explicit TruePeakMeter(int32_t channels);
  void Push(int32_t channel, float sample);
  double Peak() const { return peak_; }

 private:
  std::array<std::array<double, 16>, 4> taps_{};
  // Per channel the last 16 samples twice over, so that the 16 newest, newest first, always lie
  // side by side from position_[c] on without shifting anything.
  std::vector<std::array<float, 32>> history_;
  std::vector<int> position_;
  double peak_ = 0.0;
};

struct ClipLoudnessMeasurement {
  float integratedLufs = -160.0f;
  float shortTermMaxLufs = -160.0f;
  float momentaryMaxLufs = -160.0f;
  float truePeakDbtp = -160.0f;
  float samplePeakDb = -160.0f;
  uint64_t measuredFrames = 0;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  std::string error;
  bool canceled = false;
};

// Loudness after ITU-R BS.1770 and EBU R 128: K-weighting, channel weights, 400 ms gating
// blocks with the absolute and the relative gate, the loudest 400 ms and 3 s windows, true peak
// and sample peak.
class LoudnessMeter {
 public:
  LoudnessMeter(int32_t sampleRate, int32_t channels);
  // Non-finite samples are ignored.
  void AddFrames(const float* frames, uint64_t frameCount);
  // Fills the loudness fields, measuredFrames, channels and sampleRate.
  void Finish(ClipLoudnessMeasurement& measurement);

 private:
  int32_t sample_rate_;
  int32_t channels_;
  uint64_t sub_block_frames_;
  std::vector<KWeightingFilter> filters_;
  std::vector<double> weights_;
  TruePeakMeter true_peak_;
  std::vector<double> sub_blocks_;
  double sub_block_sum_ = 0.0;
  uint64_t sub_block_count_ = 0;
  uint64_t total_frames_ = 0;
  double sample_peak_ = 0.0;
};

using OpenClipDecoder = rhv::engine::OpenClipAudioDecoder;

// A clip's trimmed source range with its gain curve applied (no fades, pan or effects).
ClipLoudnessMeasurement MeasureClipLoudness(const project::Clip& clip,
                                            const project::MediaItem& item,
                                            const std::atomic<bool>* cancel,
                                            const std::function<void(double)>& progress,
                                            const OpenClipDecoder& open);

}  // namespace rhv::media
