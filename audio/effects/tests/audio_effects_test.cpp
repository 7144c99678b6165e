#include "audio/effects/audio_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "catalog/effects/make_effect.h"

namespace rhv::engine {
namespace {

constexpr int32_t kRate = 48000;
constexpr int64_t kFrameTicks = 254016000000 / kRate;

project::Effect Effect(int32_t type, uint64_t id) {
  return project::MakeEffect(static_cast<project::EffectType>(type), id);
}

project::Curve& Param(project::Effect& effect, std::u16string_view name) {
  project::EffectParam* param = effect.FindParam(name);
  EXPECT_NE(param, nullptr);
  return param->value;
}

// A Denoise that only delays: Strength keyed at 0 keeps it active.
project::Effect DelayingDenoise(uint64_t id) {
  project::Effect denoise = Effect(71, id);
  Param(denoise, u"Strength").SetKeyValue(0, 0.0, project::Interpolation::Hold);
  return denoise;
}

TEST(AudioEffectLatencyTest, EachActiveDenoiseAddsHalfAFrameOfAnalysis) {
  struct Case {
    const char* what;
    std::vector<project::Effect> effects;
    int32_t rate;
    int32_t channels;
    int64_t latency;
  };
  project::Effect silent = Effect(71, 3);
  Param(silent, u"Strength") = project::Curve(0.0);
  project::Effect disabled = Effect(71, 4);
  disabled.enabled = false;
  const std::vector<Case> cases = {
      {"two active", {Effect(71, 1), Effect(71, 2)}, kRate, 2, 1024},
      {"strength 0 without keys", {silent}, kRate, 2, 0},
      {"disabled", {disabled}, kRate, 2, 0},
      {"keyed strength", {DelayingDenoise(5)}, kRate, 2, 512},
      {"rate too low", {Effect(71, 1)}, 7999, 2, 0},
      {"rate too high", {Effect(71, 1)}, 192001, 2, 0},
      {"65 channels", {Effect(71, 1)}, kRate, 65, 0},
      {"other effects", {Effect(42, 1), Effect(44, 2)}, kRate, 2, 0},
  };
  for (const Case& c : cases) {
    project::Clip clip;
    clip.effects = c.effects;
    EXPECT_EQ(AudioEffectLatency(clip, c.rate, c.channels), c.latency) << c.what;
  }
}

TEST(DesignBiquadTest, PassBandsAreUnityAndValuesAreClamped) {
  struct Case {
    bool highPass;
    double cutoff;
    double q;
    double dcGain;
    double nyquistGain;
  };
  const Case cases[] = {{false, 1000, 0.7, 1.0, 0.0},
                        {true, 1000, 0.7, 0.0, 1.0},
                        {false, NAN, NAN, 1.0, 0.0},
                        {true, 1e9, 0.7, 0.0, 1.0},
                        {false, -5, 100, 1.0, 0.0}};
  for (const Case& c : cases) {
    const BiquadCoefficients q = DesignBiquad(c.highPass, c.cutoff, c.q, kRate);
    const double dc = (q.b0 + q.b1 + q.b2) / (1.0 + q.a1 + q.a2);
    const double nyquist = (q.b0 - q.b1 + q.b2) / (1.0 - q.a1 + q.a2);
    EXPECT_NEAR(dc, c.dcGain, 0.02) << c.cutoff;  // float coefficients at 20 Hz
    EXPECT_NEAR(nyquist, c.nyquistGain, 1e-3) << c.cutoff;
    EXPECT_TRUE(std::isfinite(q.b0) && std::isfinite(q.a1) && std::isfinite(q.a2));
  }
}

TEST(ProcessAudioEffectsTest, FiltersAndCompressorTouchTheFirstEightChannelsGainAll) {
  struct Case {
    int32_t type;
    bool allChannels;
  };
  const Case cases[] = {{44, false}, {43, false}, {45, false}, {42, true}};
  for (const Case& c : cases) {
    project::Clip clip;
    clip.effects.push_back(Effect(c.type, 1));
    if (c.type == 42) Param(clip.effects[0], u"Gain") = project::Curve(-6.0);
    if (c.type == 45) Param(clip.effects[0], u"Threshold") = project::Curve(-40.0);
    std::vector<float> block(64 * 10);
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = (i / 10) % 2 == 0 ? 0.9f : -0.9f;
    const std::vector<float> before = block;
    AudioEffectStates states;
    ProcessAudioEffects(states, clip, {0, 1, kRate}, block.data(), 64, 10);
    for (int ch = 0; ch < 10; ++ch) {
      const bool changed = block[630 + ch] != before[630 + ch];
      EXPECT_EQ(changed, ch < 8 || c.allChannels) << "type " << c.type << " channel " << ch;
    }
    EXPECT_EQ(states.size(), 1u);
  }
}

TEST(ProcessAudioEffectsTest, ANonFiniteFilterResultSilencesAndRestartsTheFilter) {
  project::Clip clip;
  clip.effects.push_back(Effect(44, 9));
  AudioEffectStates states;
  std::vector<float> poisoned = {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  ProcessAudioEffects(states, clip, {0, 1, kRate}, poisoned.data(), 3, 1);
  EXPECT_EQ(poisoned[1], 0.0f);
  // From rest again: the third sample comes out as a fresh filter's first would.
  AudioEffectStates fresh;
  std::vector<float> alone = {0.25f};
  ProcessAudioEffects(fresh, clip, {2, 1, kRate}, alone.data(), 1, 1);
  EXPECT_EQ(poisoned[2], alone[0]);
}

TEST(ProcessAudioEffectsTest, CompressorBelowItsThresholdAppliesOnlyTheMakeup) {
  project::Clip clip;
  clip.effects.push_back(Effect(45, 2));
  Param(clip.effects[0], u"Threshold") = project::Curve(0.0);
  Param(clip.effects[0], u"Makeup") = project::Curve(6.0);
  std::vector<float> block(480, 0.5f);
  AudioEffectStates states;
  ProcessAudioEffects(states, clip, {0, 1, kRate}, block.data(), 480, 1);
  for (float v : block)
    ASSERT_NEAR(v, 0.5f * 1.9952623f, 1e-5);

  // Above it, the level over the threshold is divided by the ratio once the envelope settles.
  Param(clip.effects[0], u"Threshold") = project::Curve(-12.0);
  Param(clip.effects[0], u"Makeup") = project::Curve(0.0);
  std::vector<float> loud(48000, 1.0f);
  AudioEffectStates again;
  ProcessAudioEffects(again, clip, {0, 1, kRate}, loud.data(), 48000, 1);
  EXPECT_NEAR(20.0 * std::log10(loud.back()), -9.0, 0.05);  // 0 dB in, 12 dB over ÷ 4
}

TEST(ProcessAudioEffectsTest, KeyframesBeforeADenoiseAreReadAtTheSourceTimeOfTheirSamples) {
  // A gain that drops to silence at clip frame 1000, before a Denoise that delays by 512: the
  // gain sees the samples of frame i + 512, and the output, delayed by 512, drops at frame 1000.
  project::Clip clip;
  clip.effects.push_back(Effect(42, 1));
  Param(clip.effects[0], u"Gain").SetKeyValue(0, 0.0, project::Interpolation::Hold);
  Param(clip.effects[0], u"Gain")
      .SetKeyValue(1000 * kFrameTicks, -200.0, project::Interpolation::Hold);
  clip.effects.push_back(DelayingDenoise(2));
  const int64_t latency = AudioEffectLatency(clip, kRate, 1);
  ASSERT_EQ(latency, 512);
  AudioEffectStates states;
  // The pre-roll: 512 frames before the block, output discarded.
  std::vector<float> preroll(512, 1.0f);
  ProcessAudioEffects(states, clip, {-latency, 1, kRate}, preroll.data(), 512, 1);
  std::vector<float> block(2048, 1.0f);
  ProcessAudioEffects(states, clip, {0, 1, kRate}, block.data(), 2048, 1);
  EXPECT_NEAR(block[0], 1.0f, 1e-4);
  EXPECT_NEAR(block[999], 1.0f, 1e-4);
  EXPECT_NEAR(block[1100], 0.0f, 1e-4);
  EXPECT_NEAR(block[2047], 0.0f, 1e-4);
}

TEST(ProcessAudioEffectsTest, StatesFollowTheStack) {
  project::Clip clip;
  clip.effects = {Effect(44, 1), Effect(45, 2), Effect(10, 3)};
  AudioEffectStates states;
  std::vector<float> block(64, 0.5f);
  ProcessAudioEffects(states, clip, {0, 1, kRate}, block.data(), 64, 1);
  EXPECT_EQ(states.size(), 2u);  // the picture effect has none

  clip.effects[0].enabled = false;
  ProcessAudioEffects(states, clip, {64, 1, kRate}, block.data(), 64, 1);
  EXPECT_EQ(states.count(1), 0u);

  const EffectDspState* kept = states.at(2).get();
  clip.effects.erase(clip.effects.begin() + 1);
  clip.effects.push_back(Effect(42, 4));
  clip.effects.push_back(Effect(42, 5));
  ProcessAudioEffects(states, clip, {128, 1, kRate}, block.data(), 64, 1);
  EXPECT_EQ(states.count(2), 0u);
  EXPECT_EQ(states.size(), 2u);
  (void)kept;

  // A new profile restarts the effect's memory.
  clip.effects = {Effect(71, 7)};
  ProcessAudioEffects(states, clip, {0, 1, kRate}, block.data(), 64, 1);
  const EffectDspState* first = states.at(7).get();
  ASSERT_NE(first->denoiser, nullptr);
  clip.effects[0].denoiseProfile = std::make_shared<crl::dsp::DenoiseProfile>();
  ProcessAudioEffects(states, clip, {64, 1, kRate}, block.data(), 64, 1);
  EXPECT_EQ(states.at(7)->profile, clip.effects[0].denoiseProfile);
  EXPECT_EQ(states.at(7)->denoisedFrames, 64u);
  ResetAudioEffectStates(states);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace rhv::engine
