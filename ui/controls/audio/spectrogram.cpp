#include "ui/controls/audio/spectrogram.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp/spectral_denoiser.h"

namespace crl::ui {
namespace {

constexpr int32_t kWindow = 2048;
constexpr int32_t kHalf = kWindow / 2;

}  // namespace

Spectrogram ComputeSpectrogram(const float* samples, uint64_t sampleCount, uint16_t channels,
                               uint32_t sampleRate) {
  Spectrogram out;
  if (!samples || sampleCount == 0 || channels == 0 || sampleRate == 0) return out;
  const uint64_t frames = sampleCount / channels;
  if (frames == 0) return out;
  const auto columns = static_cast<size_t>(Spectrogram::kColumns);
  out.values.assign(columns * Spectrogram::kRows, 0.0f);
  const auto rate = static_cast<double>(sampleRate);
  out.lowest = static_cast<float>(std::max(rate / kWindow, 20.0));
  out.highest = static_cast<float>(std::max(rate * 0.5, 2.0 * out.lowest));

  std::vector<float> window(kWindow);
  double sum = 0;
  for (int32_t i = 0; i < kWindow; ++i) {
    window[static_cast<size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (kWindow - 1)));
    sum += window[static_cast<size_t>(i)];
  }
  const auto gain = static_cast<float>(2.0 / std::max(sum, 1.0));

  int32_t first[Spectrogram::kRows], last[Spectrogram::kRows];
  const double k = std::log(static_cast<double>(out.highest) / out.lowest);
  const double binScale = out.lowest * kWindow / rate;
  for (int32_t r = 0; r < Spectrogram::kRows; ++r) {
    const auto lo = static_cast<int64_t>(std::floor(std::exp((127.0 - r) / 128 * k) * binScale));
    const auto hi = static_cast<int64_t>(std::ceil(std::exp((128.0 - r) / 128 * k) * binScale));
    first[r] = static_cast<int32_t>(std::clamp<int64_t>(lo, 1, kHalf));
    last[r] = static_cast<int32_t>(std::clamp<int64_t>(hi, first[r], kHalf));
  }

  std::vector<float> re(kWindow), im(kWindow), magnitude(kHalf + 1);
  for (size_t c = 0; c < columns; ++c) {
    const auto centre = static_cast<int64_t>((frames - 1) * c / (columns - 1));
    for (int32_t j = 0; j < kWindow; ++j) {
      const int64_t frame = centre - kHalf + j;
      float value = 0;
      if (frame >= 0 && static_cast<uint64_t>(frame) < frames) {
        const float* at = samples + static_cast<uint64_t>(frame) * channels;
        for (uint16_t ch = 0; ch < channels; ++ch) value += at[ch];
        value /= channels;
      }
      re[static_cast<size_t>(j)] = value * window[static_cast<size_t>(j)];
      im[static_cast<size_t>(j)] = 0;
    }
    dsp::Fft(re.data(), im.data(), kWindow, false);
    for (int32_t b = 1; b <= kHalf; ++b) {
      const auto i = static_cast<size_t>(b);
      magnitude[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]) * gain;
    }
    for (int32_t r = 0; r < Spectrogram::kRows; ++r) {
      float m = 0;
      for (int32_t b = first[r]; b <= last[r]; ++b) m = std::max(m, magnitude[static_cast<size_t>(b)]);
      const float level =
          std::clamp((20 * std::log10(std::max(m, 1e-8f)) + 90) / 90, 0.0f, 1.0f);
      out.values[c + static_cast<size_t>(r) * columns] = std::pow(level, 0.8f);
    }
  }
  return out;
}

}  // namespace crl::ui
