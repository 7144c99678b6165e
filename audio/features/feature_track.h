#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/analysis/onset_tempo.h"
#include "audio/analysis/spectrum.h"

namespace crl::audio {

struct BeatGrid {
  double bpm = 0.0;
  double confidence = 0.0;
  std::vector<double> beats;  // seconds, strictly increasing
};

// The bands each frame of a feature track holds.
inline constexpr std::uint32_t kFeatureBands = 64;

// Per 512 samples: 64 band levels and an RMS level per channel, a peak level, an onset strength
// and eight waveform (min, max) pairs; for the stream, four summary levels and a beat grid.
// Levels are bytes on a −90 dB to 0 dB scale, waveform values signed bytes of ±127.
struct FeatureTrack {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint64_t totalSamples = 0;
  bool complete = false;
  float maximumBand = 0.0f;
  float loudBand = 0.0f;
  float maximumRms = 0.0f;
  float loudRms = 0.0f;
  BeatGrid beatGrid;
  std::vector<uint8_t> bands;  // (f × channels + c) × 64 + b
  std::vector<uint8_t> rms;    // f × channels + c
  std::vector<uint8_t> peak;   // f; its length is the frame count
  std::vector<uint16_t> onset;
  std::vector<int8_t> waveform;  // f × 16 + 2k (min), + 1 (max)

  double DurationSeconds() const;
  double SecondsPerFrame() const;
  double FrameAt(double seconds) const;
  bool IsValid() const;
  uint64_t MemoryBytes() const;

  // The 64 band levels at a time, between frames interpolated, held at the ends; false for a
  // track without frames, a span of another size or a time that is not a number.
  bool SampleBands(double seconds, std::span<float> out) const;
  // (minimum, maximum) pairs of consecutive time slices; (0, 0) where a slice misses the track.
  bool SampleWaveform(double startSeconds, double stepSeconds,
                      std::span<std::pair<float, float>> out) const;
};

// One frame before it is spread over the track's arrays.
struct FeatureFrame {
  uint8_t bytes[147] = {};
};

class FeatureTrackBuilder {
 public:
  FeatureTrackBuilder(uint32_t sampleRate, uint32_t channels);
  void PushSamples(const float* samples, size_t frameCount);
  // Builds the frames still owed and returns the track; the builder itself is left unchanged.
  FeatureTrack Finish(bool complete) const;

 private:
  FeatureFrame BuildFrame(SpectrumAnalyzer& analyzer, size_t offset, size_t available) const;

  uint32_t sample_rate_;
  uint32_t channels_;
  uint64_t pushed_ = 0;
  bool valid_ = false;
  std::vector<float> buffers_[2];
  std::vector<FeatureFrame> frames_;
  std::unique_ptr<SpectrumAnalyzer> analyzer_;
  std::unique_ptr<OnsetTempoAnalyzer> onsets_;
};

// Feature files ("CRAF", ".faf"): a track only when every check passes; the writer checks the
// track first and replaces the file in one step.
bool WriteFeatureFile(const std::filesystem::path& path, const FeatureTrack& track);
std::optional<FeatureTrack> ReadFeatureFile(const std::filesystem::path& path);

}  // namespace crl::audio
