#include "audio/dsp/spectral_denoiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace crl::dsp {
namespace {

std::vector<float> Noise(size_t samples, float amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> out(samples);
  for (float& v : out)
    v = uniform(random);
  return out;
}

double Rms(const float* samples, size_t count) {
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

TEST(FftTest, ImpulseIsFlatAndInverseRestores) {
  std::vector<float> re(16, 0.0f), im(16, 0.0f);
  re[0] = 1.0f;
  Fft(re.data(), im.data(), 16, false);
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(re[k], 1.0f, 1e-6);
    EXPECT_NEAR(im[k], 0.0f, 1e-6);
  }
  const std::vector<float> signal = Noise(512, 1.0f, 3);
  std::vector<float> r = signal, i(512, 0.0f);
  Fft(r.data(), i.data(), 512, false);
  // A cosine of 4 cycles lands in bins 4 and 508.
  std::vector<float> cre(512), cim(512, 0.0f);
  for (int n = 0; n < 512; ++n)
    cre[n] = std::cos(2.0 * M_PI * 4 * n / 512);
  Fft(cre.data(), cim.data(), 512, false);
  EXPECT_NEAR(cre[4], 256.0f, 1e-2);
  EXPECT_NEAR(cre[508], 256.0f, 1e-2);
  EXPECT_NEAR(cre[5], 0.0f, 1e-2);
  Fft(r.data(), i.data(), 512, true);
  for (int n = 0; n < 512; ++n)
    EXPECT_NEAR(r[n], signal[n], 1e-5);
}

TEST(SpectralDenoiserTest, ConfigureRefusesRatesChannelsAndStrengths) {
  struct Case {
    int32_t rate;
    int32_t channels;
    float strength;
    bool ok;
  };
  const Case cases[] = {{7999, 1, 1.0f, false},   {192001, 1, 1.0f, false}, {8000, 1, 1.0f, true},
                        {192000, 64, 1.0f, true}, {48000, 65, 1.0f, false}, {48000, 0, 1.0f, false},
                        {48000, 2, NAN, false},   {48000, 2, 7.0f, true}};
  for (const Case& c : cases) {
    SpectralDenoiser denoiser;
    DenoiseSettings settings;
    settings.strength = c.strength;
    EXPECT_EQ(denoiser.Configure(c.rate, c.channels, settings), c.ok)
        << c.rate << " Hz, " << c.channels << " channels";
    std::vector<float> frame(64, 0.5f);
    EXPECT_EQ(denoiser.Process(frame.data(), frame.data(), 1), c.ok ? 1 : 0);
  }
}

TEST(SpectralDenoiserTest, StrengthZeroDelaysByExactly512Frames) {
  SpectralDenoiser denoiser;
  DenoiseSettings settings;
  settings.strength = 0.0f;
  ASSERT_TRUE(denoiser.Configure(48000, 2, settings));
  const std::vector<float> in = Noise(2 * 4096, 0.5f, 7);
  std::vector<float> out(in.size());
  ASSERT_EQ(denoiser.Process(in.data(), out.data(), 4096), 4096);
  for (size_t i = 0; i < 2 * 512; ++i)
    ASSERT_NEAR(out[i], 0.0f, 1e-6) << i;
  for (size_t i = 2 * 512; i < in.size(); ++i)
    ASSERT_NEAR(out[i], in[i - 2 * 512], 1e-5) << i;
}

TEST(SpectralDenoiserTest, AnyCallSizesGiveTheSameOutputInPlace) {
  DenoiseSettings settings;
  SpectralDenoiser whole, pieces;
  ASSERT_TRUE(whole.Configure(48000, 1, settings));
  ASSERT_TRUE(pieces.Configure(48000, 1, settings));
  const std::vector<float> in = Noise(5000, 0.3f, 11);
  std::vector<float> expected(in.size());
  whole.Process(in.data(), expected.data(), 5000);
  std::vector<float> buffer = in;
  const int64_t sizes[] = {1, 255, 1, 700, 3, 256, 512, 1000};
  int64_t at = 0;
  for (size_t k = 0; at < 5000; ++k) {
    const int64_t n = std::min<int64_t>(sizes[k % 8], 5000 - at);
    pieces.Process(buffer.data() + at, buffer.data() + at, n);
    at += n;
  }
  EXPECT_EQ(buffer, expected);
}

TEST(SpectralDenoiserTest, SteadyNoiseIsTurnedDown) {
  SpectralDenoiser denoiser;
  ASSERT_TRUE(denoiser.Configure(48000, 1, DenoiseSettings()));
  const std::vector<float> in = Noise(96000, 0.1f, 5);
  std::vector<float> out(in.size());
  denoiser.Process(in.data(), out.data(), 96000);
  EXPECT_LT(Rms(out.data() + 48000, 48000), 0.7 * Rms(in.data() + 48000, 48000));
  const DenoiseProfile learned = denoiser.ExportProfile();
  EXPECT_EQ(learned.sampleRate, 48000);
  EXPECT_GT(learned.magnitude[100], 1e-3f);
}

TEST(SpectralDenoiserTest, ProfilesAreResampledToTheRateOrRefused) {
  DenoiseProfile profile;
  for (int i = 0; i < 257; ++i)
    profile.magnitude[i] = static_cast<float>(i);
  struct Case {
    int32_t rate;
    int bin;
    float value;
  };
  const Case cases[] = {{96000, 127, 254.0f},
                        {96000, 128, 256.0f},
                        {96000, 129, 1e-6f},
                        {24000, 3, 1.5f},
                        {48000, 200, 200.0f}};
  for (const Case& c : cases) {
    SpectralDenoiser denoiser;
    ASSERT_TRUE(denoiser.Configure(c.rate, 1, DenoiseSettings()));
    ASSERT_TRUE(denoiser.LoadProfile(profile));
    EXPECT_FLOAT_EQ(denoiser.ExportProfile().magnitude[c.bin], c.value) << c.rate << " " << c.bin;
  }

  SpectralDenoiser denoiser;
  EXPECT_FALSE(denoiser.LoadProfile(profile)) << "not configured";
  ASSERT_TRUE(denoiser.Configure(48000, 1, DenoiseSettings()));
  for (const float bad : {NAN, -1.0f, 1000001.0f}) {
    DenoiseProfile damaged = profile;
    damaged.magnitude[17] = bad;
    EXPECT_FALSE(denoiser.LoadProfile(damaged)) << bad;
    EXPECT_FLOAT_EQ(denoiser.ExportProfile().magnitude[17], 1e-6f);
  }
  DenoiseProfile slow = profile;
  slow.sampleRate = 7999;
  EXPECT_FALSE(denoiser.LoadProfile(slow));
}

}  // namespace
}  // namespace crl::dsp
