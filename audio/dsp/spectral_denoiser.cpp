#include "audio/dsp/spectral_denoiser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace crl::dsp {

void Fft(float* real, float* imaginary, int size, bool inverse) {
  if (real == nullptr || imaginary == nullptr || size < 2 || (size & (size - 1)) != 0) return;
  for (int i = 1, j = 0; i < size; ++i) {
    int bit = size >> 1;
    for (; (j & bit) != 0; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imaginary[i], imaginary[j]);
    }
  }
  for (int length = 2; length <= size; length <<= 1) {
    const float angle =
        (inverse ? 2.0f : -2.0f) * static_cast<float>(M_PI) / static_cast<float>(length);
    const float step_re = std::cos(angle);
    const float step_im = std::sin(angle);
    const int half = length / 2;
    for (int start = 0; start < size; start += length) {
      float w_re = 1.0f;
      float w_im = 0.0f;
      for (int k = 0; k < half; ++k) {
        const int a = start + k;
        const int b = a + half;
        const float t_re = real[b] * w_re - imaginary[b] * w_im;
        const float t_im = real[b] * w_im + imaginary[b] * w_re;
        real[b] = real[a] - t_re;
        imaginary[b] = imaginary[a] - t_im;
        real[a] += t_re;
        imaginary[a] += t_im;
        const float next_re = w_re * step_re - w_im * step_im;
        w_im = w_re * step_im + w_im * step_re;
        w_re = next_re;
      }
    }
  }
  if (inverse) {
    const float scale = 1.0f / static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
      real[i] *= scale;
      imaginary[i] *= scale;
    }
  }
}

bool SpectralDenoiser::Configure(int32_t sampleRate, int32_t channels,
                                 const DenoiseSettings& settings) {
  if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 64 ||
      !std::isfinite(settings.strength)) {
    return false;
  }
  settings_ = settings;
  settings_.strength = std::clamp(settings.strength, 0.0f, 1.0f);
  sample_rate_ = sampleRate;
  channels_ = channels;
  for (int i = 0; i < kFrameSize; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFrameSize);
    window_[i] = static_cast<float>(std::sqrt(std::max(0.0, hann)));
  }
  const size_t per_channel = static_cast<size_t>(channels) * kFrameSize;
  input_.assign(per_channel, 0.0f);
  overlap_.assign(per_channel, 0.0f);
  ring_.assign(per_channel, 0.0f);
  spectra_.assign(static_cast<size_t>(channels) * 2 * kFrameSize, 0.0f);
  gains_.fill(1.0f);
  magnitudes_.fill(0.0f);
  noise_floor_.fill(1e-6f);
  previous_output_.assign(static_cast<size_t>(channels), 0.0f);
  filled_ = 0;
  output_available_ = kHop;
  output_read_ = 0;
  return true;
}

void SpectralDenoiser::SetSettings(const DenoiseSettings& settings) {
  if (!std::isfinite(settings.strength)) return;
  settings_ = settings;
  settings_.strength = std::clamp(settings.strength, 0.0f, 1.0f);
}

int64_t SpectralDenoiser::Process(const float* input, float* output, int64_t frames) {
  if (input == nullptr || output == nullptr || frames <= 0 || channels_ <= 0) return 0;
  const size_t channels = static_cast<size_t>(channels_);
  int64_t done = 0;
  while (done < frames) {
    const int64_t chunk = std::min<int64_t>(frames - done, kHop - filled_);
    const float* in = input + static_cast<size_t>(done) * channels;
    for (size_t c = 0; c < channels; ++c) {
      float* history = input_.data() + c * kFrameSize + kHop + filled_;
      for (int64_t i = 0; i < chunk; ++i)
        history[i] = in[static_cast<size_t>(i) * channels + c];
    }
    filled_ += static_cast<int32_t>(chunk);
    if (filled_ == kHop) {
      Hop();
      filled_ = 0;
    }
    // The chunk's input is consumed above before its output is written, so the two may alias.
    float* out = output + static_cast<size_t>(done) * channels;
    for (int64_t i = 0; i < chunk; ++i) {
      const int slot = (output_read_ + static_cast<int>(i)) % kFrameSize;
      for (size_t c = 0; c < channels; ++c) {
        out[static_cast<size_t>(i) * channels + c] = ring_[c * kFrameSize + slot];
      }
    }
    output_available_ -= static_cast<int32_t>(chunk);
    output_read_ = (output_read_ + static_cast<int32_t>(chunk)) % kFrameSize;
    done += chunk;
  }
  return frames;
}

void SpectralDenoiser::Hop() {
  const size_t channels = static_cast<size_t>(channels_);
  for (size_t c = 0; c < channels; ++c) {
    float* re = spectra_.data() + c * 2 * kFrameSize;
    float* im = re + kFrameSize;
    const float* history = input_.data() + c * kFrameSize;
    for (int i = 0; i < kFrameSize; ++i) {
      re[i] = history[i] * window_[i];
      im[i] = 0.0f;
    }
    Fft(re, im, kFrameSize, false);
  }
  double mean = 0.0;
  float peak = 0.0f;
  for (int k = 0; k < kBins; ++k) {
    float sum_re = 0.0f;
    float sum_im = 0.0f;
    for (size_t c = 0; c < channels; ++c) {
      sum_re += spectra_[c * 2 * kFrameSize + k];
      sum_im += spectra_[c * 2 * kFrameSize + kFrameSize + k];
    }
    const float m = std::sqrt(sum_re * sum_re + sum_im * sum_im) / static_cast<float>(channels);
    magnitudes_[k] = m;
    mean += static_cast<double>(m) * m;
    peak = std::max(peak, m * m);
  }
  mean /= kBins;
  const bool noise_like = peak < 20.0 * mean;
  const double half = mean * 0.5;
  const float strength = settings_.strength;
  const bool voice = settings_.voice;
  const float model_floor = settings_.fullBand != 0 ? 0.08f : 0.18f;
  for (int k = 0; k < kBins; ++k) {
    const float m = magnitudes_[k];
    float& floor = noise_floor_[k];
    if (m < floor || noise_like || half > static_cast<double>(m) * m) {
      floor += (m - floor) * (m < floor ? 0.1f : 0.05f);
    }
    float e = (m + 1e-8f) / (1.5f * floor + 1e-8f);
    float g;
    if (voice) {
      e = e / (1.2f + e);
      g = std::max(model_floor, e);
      if (k == 0) g *= 0.35f;
    } else {
      e = e / (0.6f + e);
      g = std::max(0.25f, e);
    }
    gains_[k] = (g - 1.0f) * strength + 1.0f;
  }
  const float emphasis = voice && settings_.fullBand != 0 ? strength * 0.12f : 0.0f;
  for (size_t c = 0; c < channels; ++c) {
    float* re = spectra_.data() + c * 2 * kFrameSize;
    float* im = re + kFrameSize;
    re[0] *= gains_[0];
    im[0] *= gains_[0];
    re[kHop] *= gains_[kHop];
    im[kHop] *= gains_[kHop];
    for (int k = 1; k < kHop; ++k) {
      re[k] *= gains_[k];
      im[k] *= gains_[k];
      re[kFrameSize - k] *= gains_[k];
      im[kFrameSize - k] *= gains_[k];
    }
    Fft(re, im, kFrameSize, true);
    float* overlap = overlap_.data() + c * kFrameSize;
    for (int i = 0; i < kFrameSize; ++i)
      overlap[i] += re[i] * window_[i];
    float* ring = ring_.data() + c * kFrameSize;
    float& previous = previous_output_[c];
    for (int n = 0; n < kHop; ++n) {
      const float x = overlap[n];
      const float y = emphasis > 0.0f ? x + emphasis * (x - previous) : x;
      previous = x;
      ring[(output_read_ + output_available_ + n) % kFrameSize] = y;
    }
    std::copy(overlap + kHop, overlap + kFrameSize, overlap);
    std::fill(overlap + kHop, overlap + kFrameSize, 0.0f);
    float* history = input_.data() + c * kFrameSize;
    std::copy(history + kHop, history + kFrameSize, history);
  }
  output_available_ += kHop;
}

bool SpectralDenoiser::LoadProfile(const DenoiseProfile& profile) {
  if (channels_ <= 0 || profile.sampleRate < 8000 || profile.sampleRate > 384000) return false;
  for (float value : profile.magnitude) {
    if (!std::isfinite(value) || value < 0.0f || value > 1000000.0f) return false;
  }
  for (int i = 0; i < kBins; ++i) {
    const double p = static_cast<double>(i) * sample_rate_ / profile.sampleRate;
    const int k = static_cast<int>(p);
    const double f = p - k;
    float value;
    if (k < kBins - 1) {
      value = static_cast<float>((1.0 - f) * profile.magnitude[k] + f * profile.magnitude[k + 1]);
    } else if (k == kBins - 1) {
      value = profile.magnitude[kBins - 1];
    } else {
      value = 1e-6f;
    }
    noise_floor_[i] = value;
  }
  return true;
}

DenoiseProfile SpectralDenoiser::ExportProfile() const {
  DenoiseProfile profile;
  profile.sampleRate = sample_rate_;
  std::copy(noise_floor_.begin(), noise_floor_.end(), profile.magnitude.begin());
  return profile;
}

}  // namespace crl::dsp
