#include "audio/analysis/onset_tempo.h"

#include <algorithm>
#include <cmath>

namespace crl::audio {
namespace {

constexpr size_t kBlock = 1024;
constexpr size_t kHop = 512;

}  // namespace

std::vector<float> RemoveLocalMean(const std::vector<float>& values, int64_t halfWidth) {
  const int64_t n = static_cast<int64_t>(values.size());
  std::vector<double> prefix(values.size() + 1, 0.0);
  for (size_t i = 0; i < values.size(); ++i)
    prefix[i + 1] = prefix[i] + values[i];
  std::vector<float> out(values.size());
  for (int64_t j = 0; j < n; ++j) {
    const int64_t lo = std::max<int64_t>(j - halfWidth, 0);
    const int64_t hi = std::min<int64_t>(j + halfWidth + 1, n);
    const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
    out[j] = static_cast<float>(std::max(values[j] - mean, 0.0));
  }
  return out;
}

OnsetTempoAnalyzer::OnsetTempoAnalyzer(uint32_t sampleRate) : sample_rate_(sampleRate) {
  if (sampleRate == 0) return;
  spectrum_ = std::make_unique<SpectrumAnalyzer>(sampleRate, kBlock);
  valid_ = spectrum_->Valid();
  buffer_.reserve(kBlock);
}

void OnsetTempoAnalyzer::PushSamples(std::span<const float> samples) {
  if (!valid_ || samples.empty()) return;
  total_samples_ += samples.size();
  buffer_.insert(buffer_.end(), samples.begin(), samples.end());
  if (buffer_.size() < kBlock) return;
  size_t offset = 0;
  while (buffer_.size() - offset >= kBlock) {
    AnalyzeBlock(buffer_.data() + offset);
    offset += kHop;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void OnsetTempoAnalyzer::AnalyzeBlock(const float* block) {
  spectrum_->Reset();
  if (!spectrum_->Analyze(std::span<const float>(block, kBlock))) return;
  const PowerSpectrum s = spectrum_->Spectrum();
  if (s.sampleRate == 0 || s.fftSize < 2 || s.meanPower.size() != kBlock / 2 + 1 ||
      s.blockCount == 0) {
    return;
  }
  std::vector<float> magnitudes(s.meanPower.size());
  for (size_t k = 0; k < magnitudes.size(); ++k) {
    magnitudes[k] = std::sqrt(std::max(s.meanPower[k], 0.0f));
  }
  double flux = 0.0;
  if (!previous_.empty()) {
    for (size_t k = 0; k < magnitudes.size(); ++k) {
      flux += std::max(magnitudes[k] - previous_[k], 0.0f);
    }
  }
  flux_.push_back(static_cast<float>(flux));
  previous_ = std::move(magnitudes);
}

std::vector<float> OnsetTempoAnalyzer::OnsetStrength() const {
  if (!valid_) return {};
  const int64_t half = static_cast<int64_t>(std::max(sample_rate_ / 512.0, 1.0));
  return RemoveLocalMean(flux_, half);
}

BeatDetectResult OnsetTempoAnalyzer::Estimate(const BeatDetectParams& p) const {
  if (!(p.minimumBpm >= 20.0) || !(p.minimumBpm < p.maximumBpm) || !(p.maximumBpm <= 400.0) ||
      !(p.sensitivity >= 0.0 && p.sensitivity <= 1.0) || !(p.markersPerBeat > 0.0) || !valid_) {
    return {};
  }
  const std::vector<float> x = OnsetStrength();
  const int64_t n = static_cast<int64_t>(x.size());
  if (n < 16) return {};
  const double c = sample_rate_ / 512.0;
  const int64_t shortest = static_cast<int64_t>(std::floor(60.0 * c / p.maximumBpm));
  const int64_t longest = static_cast<int64_t>(std::ceil(60.0 * c / p.minimumBpm));
  if (shortest < 1 || longest <= shortest || longest >= n) return {};

  const auto ac = [&](int64_t k) {
    if (k <= 0 || k >= n) return 0.0;
    double sum = 0.0;
    for (int64_t i = 0; i < n - k; ++i)
      sum += static_cast<double>(x[i]) * x[i + k];
    return sum / static_cast<double>(n - k);
  };
  double best = 0.0;
  int64_t best_lag = 0;
  double total = 0.0;
  int64_t count = 0;
  for (int64_t lag = shortest; lag <= longest; ++lag) {
    const double score = ac(lag) + 0.5 * ac(2 * lag) + 0.25 * ac(3 * lag);
    total += score;
    ++count;
    if (best_lag == 0 || score > best) {
      best = score;
      best_lag = lag;
    }
  }
  if (!(best > 0.0)) return {};
  const double mean_score = total / static_cast<double>(count);
  BeatDetectResult result;
  result.confidence = mean_score > 0.0 ? std::min((best - mean_score) / (best + 1e-9), 1.0) : 0.0;
  result.bpm = 60.0 * c / static_cast<double>(best_lag);

  int64_t phase = 0;
  double phase_sum = -1.0;
  for (int64_t offset = 0; offset < best_lag; ++offset) {
    double sum = 0.0;
    for (int64_t i = offset; i < n; i += best_lag)
      sum += x[i];
    if (sum > phase_sum) {
      phase_sum = sum;
      phase = offset;
    }
  }
  double mean = 0.0;
  for (const float v : x)
    mean += v;
  mean /= static_cast<double>(n);
  const double snap = mean * (1.5 * p.sensitivity + 0.5);
  const double radius = std::max(0.1 * static_cast<double>(best_lag), 1.0);
  std::vector<double> positions;
  for (int64_t w = phase; w < n; w += best_lag) {
    const int64_t lo = static_cast<int64_t>(std::max(static_cast<double>(w) - radius, 0.0));
    const int64_t hi =
        static_cast<int64_t>(std::min(static_cast<double>(w) + radius, static_cast<double>(n - 1)));
    int64_t candidate = w;
    float value = x[w];
    for (int64_t i = lo; i <= hi; ++i) {
      if (x[i] > value) {
        value = x[i];
        candidate = i;
      }
    }
    positions.push_back(static_cast<double>(value >= snap ? candidate : w));
  }
  const double count_positions = static_cast<double>(positions.size());
  for (int64_t step = 0;; ++step) {
    const double s = static_cast<double>(step) / p.markersPerBeat;
    if (!(s < count_positions)) break;
    const size_t k = static_cast<size_t>(std::floor(s));
    const double f = s - static_cast<double>(k);
    const double position = k + 1 < positions.size()
                                ? positions[k] + (positions[k + 1] - positions[k]) * f
                                : positions[k] + f * static_cast<double>(best_lag);
    const double time = position / c;
    if (result.beats.empty() || time > result.beats.back() + 1e-6) result.beats.push_back(time);
  }
  return result;
}

}  // namespace crl::audio
