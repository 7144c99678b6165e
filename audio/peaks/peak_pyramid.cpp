#include "audio/peaks/peak_pyramid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "audio/peaks/binary_fields.h"
#include "platform/files/atomic_publish.h"

namespace crl::audio {
namespace {

constexpr uint32_t kMaxSampleRate = 768000;
constexpr uint32_t kMaxChannels = 64;
constexpr uint32_t kMaxLevels = 32;
constexpr float kLowCrossover = 250.0f;
constexpr float kHighCrossover = 4000.0f;

uint64_t BlocksFor(uint64_t frames, uint32_t blockSize) {
  return frames / blockSize + (frames % blockSize != 0 ? 1 : 0);
}

bool ValidEntry(const Peak& p) {
  return std::isfinite(p.min) && std::isfinite(p.max) && std::isfinite(p.rms) && p.min <= p.max &&
         p.rms >= 0.0f;
}

bool ValidShape(const PeakPyramid& y, bool bands) {
  if (y.sampleRate < 1 || y.sampleRate > kMaxSampleRate) return false;
  if (bands ? y.channels != 3 : (y.channels < 1 || y.channels > kMaxChannels)) return false;
  if (y.levels.empty() || y.levels.size() > kMaxLevels) return false;
  uint32_t previous = 0;
  for (const PeakLevel& level : y.levels) {
    if (level.blockSize <= previous) return false;
    previous = level.blockSize;
    if (level.entries.size() % y.channels != 0) return false;
    if (level.entries.size() / y.channels != BlocksFor(y.frames, level.blockSize)) return false;
    for (const Peak& p : level.entries) {
      if (!ValidEntry(p)) return false;
    }
  }
  return true;
}

// The header after magic and version; the caller writes those.
bool WriteFile(const std::filesystem::path& path, const PeakPyramid& y, const char* magic,
               bool bands) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
  }
  return crl::platform::WriteFileAtomically(path, [&](const std::filesystem::path& temporary) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(magic, 4);
    WriteU32LE(out, 1);
    WriteU32LE(out, y.sampleRate);
    WriteU32LE(out, y.channels);
    WriteU64LE(out, y.frames);
    WriteU32LE(out, static_cast<uint32_t>(y.levels.size()));
    WriteU32LE(out, y.complete ? 1 : 0);
    if (bands) {
      WriteFloatLE(out, kLowCrossover);
      WriteFloatLE(out, kHighCrossover);
    }
    for (const PeakLevel& level : y.levels) {
      WriteU32LE(out, level.blockSize);
      WriteU32LE(out, 0);
      WriteU64LE(out, level.entries.size() / y.channels);
      for (const Peak& p : level.entries) {
        WriteFloatLE(out, p.min);
        WriteFloatLE(out, p.max);
        WriteFloatLE(out, p.rms);
      }
    }
    out.flush();
    return static_cast<bool>(out);
  });
}

std::optional<PeakPyramid> ReadFile(const std::filesystem::path& path, const char* magic,
                                    bool bands) {
  const uint64_t header_size = bands ? 40 : 32;
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec || size < header_size) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  char read_magic[4];
  uint32_t version = 0, level_count = 0, complete = 0;
  PeakPyramid y;
  if (!in.read(read_magic, 4) || !ReadU32LE(in, version) || !ReadU32LE(in, y.sampleRate) ||
      !ReadU32LE(in, y.channels) || !ReadU64LE(in, y.frames) || !ReadU32LE(in, level_count) ||
      !ReadU32LE(in, complete)) {
    return std::nullopt;
  }
  if (std::memcmp(read_magic, magic, 4) != 0 || version != 1 || y.sampleRate < 1 ||
      y.sampleRate > kMaxSampleRate || level_count < 1 || level_count > kMaxLevels ||
      complete > 1) {
    return std::nullopt;
  }
  if (bands ? y.channels != 3 : (y.channels < 1 || y.channels > kMaxChannels)) return std::nullopt;
  if (bands) {
    float low = 0.0f, high = 0.0f;
    if (!ReadFiniteFloat(in, low) || !ReadFiniteFloat(in, high) || low != kLowCrossover ||
        high != kHighCrossover) {
      return std::nullopt;
    }
  }
  y.complete = complete == 1;
  uint64_t consumed = header_size;
  uint32_t previous = 0;
  for (uint32_t l = 0; l < level_count; ++l) {
    PeakLevel level;
    uint32_t reserved = 0;
    uint64_t blocks = 0;
    if (!ReadU32LE(in, level.blockSize) || !ReadU32LE(in, reserved) || !ReadU64LE(in, blocks)) {
      return std::nullopt;
    }
    if (reserved != 0 || level.blockSize <= previous ||
        blocks != BlocksFor(y.frames, level.blockSize)) {
      return std::nullopt;
    }
    previous = level.blockSize;
    // Sizes from the file are checked against the file before anything is allocated for them.
    if (blocks > std::numeric_limits<uint64_t>::max() / y.channels) return std::nullopt;
    const uint64_t entries = blocks * y.channels;
    if (entries > (std::numeric_limits<uint64_t>::max() - consumed - 16) / 12) return std::nullopt;
    consumed += 16 + 12 * entries;
    if (consumed > size) return std::nullopt;
    level.entries.resize(static_cast<size_t>(entries));
    for (Peak& p : level.entries) {
      const bool read = bands
                            ? ReadFiniteFloat(in, p.min) && ReadFiniteFloat(in, p.max) &&
                                  ReadFiniteFloat(in, p.rms)
                            : ReadFloatLE(in, p.min) && ReadFloatLE(in, p.max) && ReadFloatLE(in, p.rms);
      if (!read || !ValidEntry(p)) return std::nullopt;
    }
    y.levels.push_back(std::move(level));
  }
  if (consumed != size) return std::nullopt;
  if (!ValidShape(y, bands)) return std::nullopt;
  return y;
}

}  // namespace

const Peak* PeakPyramid::PeakAt(size_t level, uint64_t block, uint32_t channel) const {
  if (level >= levels.size() || channel >= channels) return nullptr;
  const std::vector<Peak>& entries = levels[level].entries;
  if (block >= entries.size() / std::max<uint32_t>(channels, 1)) return nullptr;
  return &entries[static_cast<size_t>(block * channels + channel)];
}

uint64_t PeakPyramid::BlockIndex(uint64_t frame, size_t level) const {
  if (levels.empty()) return 0;
  const uint32_t size = levels[std::min(level, levels.size() - 1)].blockSize;
  return size == 0 ? 0 : frame / size;
}

bool PeakPyramid::Empty() const {
  return channels == 0 || levels.empty() || levels[0].entries.empty();
}

double PeakPyramid::BlockSize(size_t level) const {
  if (levels.empty()) return 0.0;
  return static_cast<double>(levels[std::min(level, levels.size() - 1)].blockSize);
}

size_t PeakPyramid::LevelForScale(double framesPerUnit) const {
  size_t chosen = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (static_cast<double>(levels[i].blockSize) > framesPerUnit) break;
    chosen = i;
  }
  return chosen;
}

PeakPyramidBuilder::PeakPyramidBuilder(uint32_t sampleRate, uint32_t channels,
                                       const std::vector<uint32_t>& blockSizes)
    : sample_rate_(std::max<uint32_t>(sampleRate, 1)), channels_(std::max<uint32_t>(channels, 1)) {
  uint32_t last = 0;
  for (const uint32_t size : blockSizes) {
    if (size == 0 || size <= last) continue;
    last = size;
    LevelBuilder level;
    level.blockSize = size;
    levels_.push_back(std::move(level));
  }
  if (levels_.empty()) levels_.push_back(LevelBuilder{});
  for (LevelBuilder& level : levels_) {
    level.minimum.assign(channels_, std::numeric_limits<float>::infinity());
    level.maximum.assign(channels_, -std::numeric_limits<float>::infinity());
    level.sumOfSquares.assign(channels_, 0.0);
  }
}

void PeakPyramidBuilder::Push(const float* samples, uint64_t frameCount) {
  if (samples == nullptr || frameCount == 0) return;
  for (LevelBuilder& level : levels_) {
    for (uint64_t f = 0; f < frameCount; ++f) {
      const float* frame = samples + f * channels_;
      for (uint32_t c = 0; c < channels_; ++c) {
        const float x = std::isfinite(frame[c]) ? frame[c] : 0.0f;
        level.minimum[c] = std::min(level.minimum[c], x);
        level.maximum[c] = std::max(level.maximum[c], x);
        level.sumOfSquares[c] += static_cast<double>(x) * x;
      }
      if (++level.count == level.blockSize) {
        for (uint32_t c = 0; c < channels_; ++c) {
          level.entries.push_back(
              {level.minimum[c], level.maximum[c],
               static_cast<float>(std::sqrt(level.sumOfSquares[c] / level.count))});
          level.minimum[c] = std::numeric_limits<float>::infinity();
          level.maximum[c] = -std::numeric_limits<float>::infinity();
          level.sumOfSquares[c] = 0.0;
        }
        level.count = 0;
      }
    }
  }
  frames_ += frameCount;
}

PeakPyramid PeakPyramidBuilder::Finish(bool complete) const {
  PeakPyramid y;
  y.sampleRate = sample_rate_;
  y.channels = channels_;
  y.frames = frames_;
  y.complete = complete;
  for (const LevelBuilder& level : levels_) {
    PeakLevel out;
    out.blockSize = level.blockSize;
    out.entries = level.entries;
    if (level.count > 0) {
      for (uint32_t c = 0; c < channels_; ++c) {
        out.entries.push_back({level.minimum[c], level.maximum[c],
                               static_cast<float>(std::sqrt(level.sumOfSquares[c] / level.count))});
      }
    }
    y.levels.push_back(std::move(out));
  }
  return y;
}

bool IsValidPeakPyramid(const PeakPyramid& pyramid) {
  return ValidShape(pyramid, false);
}
bool IsValidBandPeaks(const PeakPyramid& pyramid) {
  return ValidShape(pyramid, true);
}

std::optional<PeakPyramid> ReadPeakFile(const std::filesystem::path& path) {
  return ReadFile(path, "CRPK", false);
}
bool WritePeakFile(const std::filesystem::path& path, const PeakPyramid& pyramid) {
  return IsValidPeakPyramid(pyramid) && WriteFile(path, pyramid, "CRPK", false);
}
std::optional<PeakPyramid> ReadBandPeakFile(const std::filesystem::path& path) {
  return ReadFile(path, "CRBP", true);
}
bool WriteBandPeakFile(const std::filesystem::path& path, const PeakPyramid& pyramid) {
  return IsValidBandPeaks(pyramid) && WriteFile(path, pyramid, "CRBP", true);
}

}  // namespace crl::audio
