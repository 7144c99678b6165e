#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace crl::audio {

struct Peak {
  float min = 0.0f;
  float max = 0.0f;
  float rms = 0.0f;
};

struct PeakLevel {
  uint32_t blockSize = 0;
  std::vector<Peak> entries;  // block by block, channel by channel within a block
};

// The waveform summary every waveform is drawn from: per block size, per block and channel, the
// minimum, maximum and RMS of the samples.
struct PeakPyramid {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint64_t frames = 0;
  std::vector<PeakLevel> levels;  // finest first
  bool complete = false;          // false for a partial pyramid handed out while building

  const Peak* PeakAt(size_t level, uint64_t block, uint32_t channel) const;
  uint64_t BlockIndex(uint64_t frame, size_t level) const;
  bool Empty() const;
  double BlockSize(size_t level) const;
  size_t LevelForScale(double framesPerUnit) const;
};

// Makes a pyramid from interleaved samples as they stream in; every level folds the raw samples.
class PeakPyramidBuilder {
 public:
  PeakPyramidBuilder(uint32_t sampleRate, uint32_t channels,
                     const std::vector<uint32_t>& blockSizes);
  void Push(const float* samples, uint64_t frameCount);
  // Everything pushed so far, open blocks closed as shorter last blocks; the builder goes on.
  PeakPyramid Finish(bool complete) const;

 private:
  struct LevelBuilder {
    uint32_t blockSize = 1;
    uint32_t count = 0;
    std::vector<float> minimum;
    std::vector<float> maximum;
    std::vector<double> sumOfSquares;
    std::vector<Peak> entries;
  };
  uint32_t sample_rate_;
  uint32_t channels_;
  uint64_t frames_ = 0;
  std::vector<LevelBuilder> levels_;
};

bool IsValidPeakPyramid(const PeakPyramid& pyramid);
bool IsValidBandPeaks(const PeakPyramid& pyramid);

// Peak files ("CRPK") and band-peak files ("CRBP", three bands split at 250 Hz and 4000 Hz).
// The readers answer none on any doubt, so that the caller rebuilds; the writers check first
// and replace the file in one step, leaving an existing file as it was on failure.
std::optional<PeakPyramid> ReadPeakFile(const std::filesystem::path& path);
bool WritePeakFile(const std::filesystem::path& path, const PeakPyramid& pyramid);
std::optional<PeakPyramid> ReadBandPeakFile(const std::filesystem::path& path);
bool WriteBandPeakFile(const std::filesystem::path& path, const PeakPyramid& pyramid);

}  // namespace crl::audio
