#include "audio/analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/dsp/spectral_denoiser.h"

namespace crl::audio {

bool IsPowerOfTwo(uint64_t n) {
  return n >= 2 && (n & (n - 1)) == 0;
}

void FftInPlace(std::span<float> re, std::span<float> im) {
  if (re.size() < 2 || im.size() != re.size() || !IsPowerOfTwo(re.size())) return;
  // One transform serves the de-noiser and the analyses: the same butterflies and the same
  // twiddle recurrence, so both see identical spectra.
  crl::dsp::Fft(re.data(), im.data(), static_cast<int>(re.size()), false);
}

SpectrumAnalyzer::SpectrumAnalyzer(uint32_t sampleRate, uint64_t fftSize)
    : sample_rate_(sampleRate), fft_size_(fftSize) {
  if (sampleRate == 0 || !IsPowerOfTwo(fftSize)) return;
  const size_t n = static_cast<size_t>(fftSize);
  window_.resize(n);
  if (n == 2) {
    window_ = {1.0f, 1.0f};
  } else {
    for (size_t i = 0; i < n; ++i) {
      window_[i] = 0.5f - 0.5f * std::cos(2.0f * static_cast<float>(M_PI) * static_cast<float>(i) /
                                          static_cast<float>(n - 1));
    }
  }
  for (const float w : window_)
    window_sum_ += w;
  real_.resize(n);
  imaginary_.resize(n);
  power_sums_.assign(n / 2 + 1, 0.0);
  valid_ = window_sum_ > 0.0f;
}

void SpectrumAnalyzer::Reset() {
  std::fill(power_sums_.begin(), power_sums_.end(), 0.0);
  block_count_ = 0;
}

bool SpectrumAnalyzer::Analyze(std::span<const float> block) {
  if (!valid_ || block.size() != fft_size_) return false;
  const size_t n = block.size();
  for (size_t i = 0; i < n; ++i) {
    real_[i] = window_[i] * block[i];
    imaginary_[i] = 0.0f;
  }
  FftInPlace(real_, imaginary_);
  for (size_t k = 0; k <= n / 2; ++k) {
    const float scale = (k == 0 || k == n / 2) ? 1.0f : 2.0f;
    const float magnitude = std::hypot(real_[k], imaginary_[k]) * scale / window_sum_;
    power_sums_[k] += static_cast<double>(magnitude) * magnitude;
  }
  ++block_count_;
  return true;
}

PowerSpectrum SpectrumAnalyzer::Spectrum() const {
  PowerSpectrum s;
  s.sampleRate = sample_rate_;
  s.fftSize = fft_size_;
  s.blockCount = block_count_;
  s.meanPower.resize(power_sums_.size(), 0.0f);
  if (block_count_ > 0) {
    for (size_t k = 0; k < power_sums_.size(); ++k) {
      s.meanPower[k] = static_cast<float>(power_sums_[k] / static_cast<double>(block_count_));
    }
  }
  return s;
}

bool BandLayout::Valid() const {
  return count >= 1 && count <= 4096 && std::isfinite(minimum) && std::isfinite(maximum) &&
         minimum > 0.0f && minimum < maximum;
}

double BandLayout::Edge(uint32_t i) const {
  if (!Valid() || i > count) return 0.0;
  if (i == 0) return minimum;
  if (i == count) return maximum;
  return minimum * std::pow(static_cast<double>(maximum) / minimum, static_cast<double>(i) / count);
}

double BandLayout::Position(double frequency) const {
  if (!Valid() || !(frequency > 0.0)) return 0.0;
  return std::log(frequency / minimum) * count / std::log(static_cast<double>(maximum) / minimum);
}

BandLayout DefaultFeatureBandLayout() {
  return {64, 30.0f, 16000.0f};
}

float PowerToUnit(double power, float floorDb, float ceilingDb) {
  if (!(ceilingDb > floorDb) || !(power > 1e-30)) return 0.0f;
  const double x =
      (10.0 * std::log10(power) - floorDb) / (static_cast<double>(ceilingDb) - floorDb);
  if (x <= 0.0) return 0.0f;
  if (x >= 1.0) return 1.0f;
  return static_cast<float>(x);
}

float AmplitudeToUnit(double amplitude, float floorDb, float ceilingDb) {
  return PowerToUnit(amplitude * amplitude, floorDb, ceilingDb);
}

float LerpClamped(float t, float low, float high) {
  if (!(high > low)) return low;
  return low + (high - low) * std::clamp(t, 0.0f, 1.0f);
}

bool ComputeBandLevels(const PowerSpectrum& spectrum, const BandLayout& layout,
                       std::span<float> out, float floorDb, float ceilingDb) {
  const uint64_t n = spectrum.fftSize;
  if (spectrum.sampleRate == 0 || n < 2 || spectrum.meanPower.size() != n / 2 + 1 ||
      spectrum.blockCount == 0 || !layout.Valid() || out.size() != layout.count) {
    return false;
  }
  const double width = static_cast<double>(spectrum.sampleRate) / static_cast<double>(n);
  if (!(width > 0.0)) return false;
  const int64_t top = static_cast<int64_t>(n / 2);
  for (uint32_t i = 0; i < layout.count; ++i) {
    const double lo = layout.Edge(i) / width;
    if (!(static_cast<double>(top) > lo)) {
      out[i] = 0.0f;
      continue;
    }
    int64_t first = static_cast<int64_t>(std::floor(lo + 0.5));
    int64_t last = static_cast<int64_t>(std::floor(layout.Edge(i + 1) / width + 0.5));
    last = std::min(std::max(last, first), top);
    first = std::clamp<int64_t>(first, 0, top);
    double sum = 0.0;
    for (int64_t k = first; k <= last; ++k)
      sum += spectrum.meanPower[static_cast<size_t>(k)];
    out[i] = PowerToUnit(sum / static_cast<double>(last - first + 1), floorDb, ceilingDb);
  }
  return true;
}

bool ResampleBands(std::span<const float> source, const BandLayout& sourceLayout,
                   const BandLayout& targetLayout, std::span<float> target) {
  if (!sourceLayout.Valid() || !targetLayout.Valid() || source.size() != sourceLayout.count ||
      target.size() != targetLayout.count) {
    return false;
  }
  const double count = sourceLayout.count;
  for (uint32_t i = 0; i < targetLayout.count; ++i) {
    const double t = std::max(sourceLayout.Position(targetLayout.Edge(i)), 0.0);
    const double u = std::min(sourceLayout.Position(targetLayout.Edge(i + 1)), count);
    if (!(t < u)) {
      target[i] = 0.0f;
      continue;
    }
    double sum = 0.0;
    double weights = 0.0;
    const int64_t from = static_cast<int64_t>(std::floor(t));
    const int64_t to = static_cast<int64_t>(std::ceil(u)) - 1;
    for (int64_t c = from; c <= to && c < static_cast<int64_t>(count); ++c) {
      const double weight =
          std::min(static_cast<double>(c + 1), u) - std::max(static_cast<double>(c), t);
      if (weight <= 0.0) continue;
      sum += weight * source[static_cast<size_t>(c)];
      weights += weight;
    }
    target[i] = weights > 0.0 ? static_cast<float>(sum / weights) : 0.0f;
  }
  return true;
}

void SmoothBands(std::span<float> values, float amount, std::span<float> scratch) {
  if (values.size() <= 2 || !(amount > 0.0f) || scratch.size() < values.size()) return;
  const float x = std::min(amount, 1.0f);
  const float a = x / 4.0f;
  const float b = 1.0f - 2.0f * a;
  const int passes = 1 + static_cast<int>(2.0f * x + 0.0001f);
  const size_t n = values.size();
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t j = 0; j < n; ++j) {
      const float left = values[j == 0 ? 0 : j - 1];
      const float right = values[j + 1 == n ? j : j + 1];
      scratch[j] = b * values[j] + a * left + a * right;
    }
    std::copy_n(scratch.begin(), n, values.begin());
  }
}

}  // namespace crl::audio
