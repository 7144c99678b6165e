#include "audio/features/feature_track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "audio/peaks/binary_fields.h"
#include "audio/peaks/peak_pyramid.h"
#include "platform/files/atomic_publish.h"

namespace crl::audio {
namespace {

constexpr size_t kHop = 512;
constexpr size_t kBlock = 2048;
constexpr uint64_t kMaxFrames = 8000000;
constexpr uint64_t kMaxBeats = 1000000;
constexpr uint32_t kMaxRate = 768000;
constexpr float kFloorDb = -90.0f;
constexpr float kCeilingDb = 0.0f;

uint8_t LevelByte(float unit) {
  if (unit <= 0.0f) return 0;
  if (unit >= 1.0f) return 255;
  return static_cast<uint8_t>(unit * 255.0f + 0.5f);
}

int8_t WaveByte(float v) {
  const float p = std::clamp(v, -1.0f, 1.0f) * 127.0f;
  return static_cast<int8_t>(p < 0.0f ? p - 0.5f : p + 0.5f);
}

}  // namespace

double FeatureTrack::DurationSeconds() const {
  return sampleRate == 0 ? 0.0 : static_cast<double>(totalSamples) / sampleRate;
}
double FeatureTrack::SecondsPerFrame() const {
  return sampleRate == 0 ? 0.0 : static_cast<double>(kHop) / sampleRate;
}
double FeatureTrack::FrameAt(double seconds) const {
  return sampleRate == 0 ? 0.0 : seconds / SecondsPerFrame();
}

bool FeatureTrack::IsValid() const {
  if (sampleRate < 1 || sampleRate > kMaxRate || (channels != 1 && channels != 2)) return false;
  const uint64_t f = peak.size();
  if (f > kMaxFrames || bands.size() != channels * f * kFeatureBands || rms.size() != channels * f ||
      onset.size() != f || waveform.size() != 16 * f) {
    return false;
  }
  if (beatGrid.beats.size() > kMaxBeats || !std::isfinite(beatGrid.bpm) ||
      !std::isfinite(beatGrid.confidence)) {
    return false;
  }
  for (size_t i = 0; i < beatGrid.beats.size(); ++i) {
    const double beat = beatGrid.beats[i];
    if (!std::isfinite(beat)) return false;
    if (i == 0 ? !(beat > -1.0) : !(beat > beatGrid.beats[i - 1])) return false;
  }
  return true;
}

uint64_t FeatureTrack::MemoryBytes() const {
  return 200 + 8 * beatGrid.beats.size() + 2 * onset.size() + bands.size() + rms.size() +
         peak.size() + waveform.size();
}

FeatureTrackBuilder::FeatureTrackBuilder(uint32_t sampleRate, uint32_t channels)
    : sample_rate_(sampleRate), channels_(channels) {
  if (sampleRate == 0 || sampleRate > kMaxRate || (channels != 1 && channels != 2)) return;
  analyzer_ = std::make_unique<SpectrumAnalyzer>(sampleRate, kBlock);
  onsets_ = std::make_unique<OnsetTempoAnalyzer>(sampleRate);
  valid_ = analyzer_->Valid();
  for (std::vector<float>& buffer : buffers_)
    buffer.reserve(4096);
}

void FeatureTrackBuilder::PushSamples(const float* samples, size_t frameCount) {
  if (!valid_ || samples == nullptr || frameCount == 0) return;
  pushed_ += frameCount;
  std::vector<float> mono(frameCount);
  for (size_t f = 0; f < frameCount; ++f) {
    float sum = 0.0f;
    for (uint32_t c = 0; c < channels_; ++c) {
      const float v = samples[f * channels_ + c];
      buffers_[c].push_back(v);
      sum += v;
    }
    mono[f] = sum / static_cast<float>(channels_);
  }
  onsets_->PushSamples(mono);
  while (buffers_[0].size() >= kBlock) {
    if (frames_.size() >= kMaxFrames) break;
    frames_.push_back(BuildFrame(*analyzer_, 0, buffers_[0].size()));
    for (uint32_t c = 0; c < channels_; ++c) {
      buffers_[c].erase(buffers_[c].begin(), buffers_[c].begin() + kHop);
    }
  }
}

FeatureFrame FeatureTrackBuilder::BuildFrame(SpectrumAnalyzer& analyzer, size_t offset,
                                             size_t available) const {
  FeatureFrame frame;
  std::array<float, kBlock> block{};
  std::array<float, kFeatureBands> levels{};
  const size_t span = std::min(available, kBlock);
  for (uint32_t c = 0; c < channels_; ++c) {
    const std::vector<float>& buffer = buffers_[c];
    for (size_t i = 0; i < kBlock; ++i) {
      block[i] = i < span && offset + i < buffer.size() ? buffer[offset + i] : 0.0f;
    }
    analyzer.Reset();
    levels.fill(0.0f);
    if (analyzer.Analyze(block)) {
      if (!ComputeBandLevels(analyzer.Spectrum(), DefaultFeatureBandLayout(), levels, kFloorDb,
                             kCeilingDb)) {
        levels.fill(0.0f);
      }
    }
    for (uint32_t b = 0; b < kFeatureBands; ++b)
      frame.bytes[64 * c + b] = LevelByte(levels[b]);
  }
  const size_t m = std::min(available, kHop);
  for (uint32_t c = 0; c < channels_; ++c) {
    double sum = 0.0;
    for (size_t i = 0; i < m && offset + i < buffers_[c].size(); ++i) {
      const double v = buffers_[c][offset + i];
      sum += v * v;
    }
    frame.bytes[128 + c] = LevelByte(AmplitudeToUnit(std::sqrt(sum / 512.0), kFloorDb, kCeilingDb));
  }
  float largest = 0.0f;
  for (size_t k = 0; k < 8; ++k) {
    bool any = false;
    float low = 0.0f;
    float high = 0.0f;
    for (size_t j = 0; j < 64 && 64 * k + j < m; ++j) {
      const size_t at = offset + 64 * k + j;
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels_; ++c) {
        if (at < buffers_[c].size()) sum += buffers_[c][at];
      }
      const float v = sum / static_cast<float>(channels_);
      if (!any) {
        low = high = v;
        any = true;
      } else {
        low = std::min(low, v);
        high = std::max(high, v);
      }
      largest = std::max(largest, std::fabs(v));
    }
    frame.bytes[131 + 2 * k] = static_cast<uint8_t>(WaveByte(low));
    frame.bytes[132 + 2 * k] = static_cast<uint8_t>(WaveByte(high));
  }
  frame.bytes[130] = LevelByte(AmplitudeToUnit(largest, kFloorDb, kCeilingDb));
  return frame;
}

FeatureTrack FeatureTrackBuilder::Finish(bool complete) const {
  FeatureTrack track;
  if (!valid_) return track;
  track.sampleRate = sample_rate_;
  track.channels = channels_;
  track.totalSamples = pushed_;
  track.complete = complete;
  std::vector<FeatureFrame> frames = frames_;
  const uint64_t expected = pushed_ / kHop + (pushed_ % kHop != 0 ? 1 : 0);
  if (frames.size() < expected) {
    SpectrumAnalyzer analyzer(sample_rate_, kBlock);
    const size_t held = buffers_[0].size();
    for (size_t i = 0; i < 6; ++i) {
      if (frames.size() >= kMaxFrames) break;
      const size_t offset = i * kHop;
      frames.push_back(BuildFrame(analyzer, offset, offset < held ? held - offset : 0));
      if (frames.size() >= expected) break;
    }
  }
  const size_t f_count = frames.size();
  const size_t channels = channels_;
  track.bands.resize(f_count * channels * kFeatureBands);
  track.rms.resize(f_count * channels);
  track.peak.resize(f_count);
  track.onset.assign(f_count, 0);
  track.waveform.resize(f_count * 16);
  std::array<uint64_t, 256> band_histogram{};
  std::array<uint64_t, 256> rms_histogram{};
  uint8_t band_max = 0;
  uint8_t rms_max = 0;
  for (size_t f = 0; f < f_count; ++f) {
    const uint8_t* bytes = frames[f].bytes;
    uint8_t frame_band = 0;
    uint8_t frame_rms = 0;
    for (size_t c = 0; c < channels; ++c) {
      std::memcpy(track.bands.data() + (f * channels + c) * kFeatureBands, bytes + 64 * c, kFeatureBands);
      track.rms[f * channels + c] = bytes[128 + c];
      frame_rms = std::max(frame_rms, bytes[128 + c]);
      for (size_t b = 0; b < kFeatureBands; ++b)
        frame_band = std::max(frame_band, bytes[64 * c + b]);
    }
    track.peak[f] = bytes[130];
    std::memcpy(track.waveform.data() + 16 * f, bytes + 131, 16);
    ++band_histogram[frame_band];
    ++rms_histogram[frame_rms];
    band_max = std::max(band_max, frame_band);
    rms_max = std::max(rms_max, frame_rms);
  }
  if (f_count > 0) {
    const auto percentile = [f_count](const std::array<uint64_t, 256>& histogram) {
      const uint64_t target = static_cast<uint64_t>(0.95 * static_cast<double>(f_count));
      uint64_t running = 0;
      for (int k = 0; k < 256; ++k) {
        running += histogram[k];
        if (running >= target) return k;
      }
      return 255;
    };
    track.maximumBand = band_max / 255.0f;
    track.maximumRms = rms_max / 255.0f;
    track.loudBand = static_cast<float>(percentile(band_histogram)) / 255.0f;
    track.loudRms = static_cast<float>(percentile(rms_histogram)) / 255.0f;
  }
  if (onsets_ != nullptr && onsets_->Valid()) {
    const std::vector<float> curve = onsets_->OnsetStrength();
    float strongest = 0.0f;
    for (const float v : curve)
      strongest = std::max(strongest, v);
    if (strongest > 0.0f) {
      const double scale = 65535.0 / strongest;
      for (size_t f = 0; f < std::min(curve.size(), f_count); ++f) {
        if (curve[f] <= 0.0f) continue;
        const double scaled = curve[f] * scale;
        track.onset[f] = scaled >= 65535.0 ? 65535 : static_cast<uint16_t>(scaled + 0.5);
      }
    }
    const BeatDetectResult beats = onsets_->Estimate({70, 180, 0.5, 1});
    if (beats.bpm > 0.0 && !beats.beats.empty()) {
      track.beatGrid.bpm = beats.bpm;
      track.beatGrid.confidence = beats.confidence;
      track.beatGrid.beats.assign(
          beats.beats.begin(), beats.beats.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                                         beats.beats.size(), kMaxBeats)));
    }
  }
  return track;
}

// --- The feature file -------------------------------------------------------------------------

namespace {

template <typename T>
bool GetBytes(std::istream& in, std::vector<T>& values) {
  return values.empty() ||
         static_cast<bool>(in.read(reinterpret_cast<char*>(values.data()),
                                   static_cast<std::streamsize>(values.size() * sizeof(T))));
}

}  // namespace

bool WriteFeatureFile(const std::filesystem::path& path, const FeatureTrack& track) {
  if (!track.IsValid()) return false;
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
  }
  return crl::platform::WriteFileAtomically(path, [&](const std::filesystem::path& temporary) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write("CRAF", 4);
    WriteU32LE(out, 1);
    WriteU32LE(out, track.sampleRate);
    WriteU32LE(out, kHop);
    WriteU32LE(out, kBlock);
    WriteU32LE(out, kFeatureBands);
    WriteFloatLE(out, 30.0f);
    WriteFloatLE(out, 16000.0f);
    WriteU32LE(out, 8);
    WriteU32LE(out, track.channels);
    WriteU32LE(out, track.complete ? 1 : 0);
    WriteU64LE(out, track.totalSamples);
    WriteU64LE(out, track.peak.size());
    WriteFloatLE(out, track.maximumBand);
    WriteFloatLE(out, track.loudBand);
    WriteFloatLE(out, track.maximumRms);
    WriteFloatLE(out, track.loudRms);
    WriteDoubleLE(out, track.beatGrid.bpm);
    WriteDoubleLE(out, track.beatGrid.confidence);
    WriteU64LE(out, track.beatGrid.beats.size());
    for (const double beat : track.beatGrid.beats)
      WriteDoubleLE(out, beat);
    out.write(reinterpret_cast<const char*>(track.bands.data()),
              static_cast<std::streamsize>(track.bands.size()));
    out.write(reinterpret_cast<const char*>(track.rms.data()),
              static_cast<std::streamsize>(track.rms.size()));
    out.write(reinterpret_cast<const char*>(track.peak.data()),
              static_cast<std::streamsize>(track.peak.size()));
    for (const uint16_t v : track.onset) {
      const unsigned char b[2] = {static_cast<unsigned char>(v),
                                  static_cast<unsigned char>(v >> 8)};
      out.write(reinterpret_cast<const char*>(b), 2);
    }
    out.write(reinterpret_cast<const char*>(track.waveform.data()),
              static_cast<std::streamsize>(track.waveform.size()));
    out.flush();
    return static_cast<bool>(out);
  });
}

std::optional<FeatureTrack> ReadFeatureFile(const std::filesystem::path& path) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec || size < 100) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  char magic[4];
  uint32_t version = 0, hop = 0, block = 0, bands = 0, pairs = 0, complete = 0;
  float low = 0.0f, high = 0.0f;
  uint64_t frames = 0, beats = 0;
  FeatureTrack t;
  if (!in.read(magic, 4) || !ReadU32LE(in, version) || !ReadU32LE(in, t.sampleRate) || !ReadU32LE(in, hop) ||
      !ReadU32LE(in, block) || !ReadU32LE(in, bands) || !ReadFiniteFloat(in, low) ||
      !ReadFiniteFloat(in, high) || !ReadU32LE(in, pairs) || !ReadU32LE(in, t.channels) ||
      !ReadU32LE(in, complete) || !ReadU64LE(in, t.totalSamples) || !ReadU64LE(in, frames) ||
      !ReadFiniteFloat(in, t.maximumBand) || !ReadFiniteFloat(in, t.loudBand) ||
      !ReadFiniteFloat(in, t.maximumRms) || !ReadFiniteFloat(in, t.loudRms) ||
      !ReadFiniteDouble(in, t.beatGrid.bpm) || !ReadFiniteDouble(in, t.beatGrid.confidence) ||
      !ReadU64LE(in, beats)) {
    return std::nullopt;
  }
  if (std::memcmp(magic, "CRAF", 4) != 0 || version != 1 || hop != kHop || block != kBlock ||
      bands != kFeatureBands || low != 30.0f || high != 16000.0f || pairs != 8 || t.sampleRate < 1 ||
      t.sampleRate > kMaxRate || (t.channels != 1 && t.channels != 2) || complete > 1 ||
      frames > kMaxFrames || beats > kMaxBeats) {
    return std::nullopt;
  }
  // Bounded above, so this cannot overflow; nothing is allocated before it matches.
  if (size != 100 + 8 * beats + frames * (65 * t.channels + 19)) return std::nullopt;
  t.complete = complete == 1;
  t.beatGrid.beats.resize(beats);
  for (double& beat : t.beatGrid.beats) {
    if (!ReadFiniteDouble(in, beat)) return std::nullopt;
  }
  t.bands.resize(64 * t.channels * frames);
  t.rms.resize(t.channels * frames);
  t.peak.resize(frames);
  std::vector<uint8_t> onset_bytes(2 * frames);
  t.waveform.resize(16 * frames);
  if (!GetBytes(in, t.bands) || !GetBytes(in, t.rms) || !GetBytes(in, t.peak) ||
      !GetBytes(in, onset_bytes) || !GetBytes(in, t.waveform)) {
    return std::nullopt;
  }
  t.onset.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    t.onset[f] = static_cast<uint16_t>(onset_bytes[2 * f] | onset_bytes[2 * f + 1] << 8);
  }
  if (!t.IsValid()) return std::nullopt;
  return t;
}

}  // namespace crl::audio
