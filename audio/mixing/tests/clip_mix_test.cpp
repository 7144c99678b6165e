#include "audio/mixing/clip_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rhv::engine {
namespace {

constexpr int32_t kRate = 1000;  // one frame per millisecond
constexpr int64_t kMs = 254016000000 / kRate;

project::Clip ClipAt(int64_t startMs, int64_t lengthMs) {
  project::Clip clip;
  clip.id = 11;
  clip.kind = project::ClipKind::Audio;
  clip.timelineStart = startMs * kMs;
  clip.timelineDuration = lengthMs * kMs;
  return clip;
}

// Mixes a block of ones into silence and answers what arrived.
std::vector<float> Mix(const project::Clip& clip, int channels, int64_t atMs, uint64_t frames,
                       const ClipTransitionPair* pair = nullptr,
                       const LiveClipOverride* live = nullptr, uint64_t containerId = 0,
                       const project::Curve* containerGain = nullptr) {
  std::vector<float> source(frames * channels, 1.0f);
  std::vector<float> bus(frames * channels, 0.0f);
  ClipMixRequest request;
  request.clip = &clip;
  request.source = source.data();
  request.destination = bus.data();
  request.frameCount = frames;
  request.channels = channels;
  request.timelineFrame = atMs;
  request.sampleRate = kRate;
  request.clipStartFrame = clip.timelineStart / kMs;
  request.transitions = pair;
  request.liveOverride = live;
  request.containerId = containerId;
  request.containerBaseGain = containerGain;
  MixClipIntoBus(request);
  return bus;
}

TEST(EqualPowerPanGainsTest, CentreIsThreeDecibelsDownOnEachSide) {
  struct Case {
    double pan;
    float left, right;
  };
  const Case cases[] = {{0, 0.70710677f, 0.70710677f},
                        {-100, 1.0f, 0.0f},
                        {100, 0.0f, 1.0f},
                        {-250, 1.0f, 0.0f},
                        {50, 0.38268343f, 0.92387953f}};
  for (const Case& c : cases) {
    const auto [left, right] = EqualPowerPanGains(c.pan);
    EXPECT_NEAR(left, c.left, 1e-6) << c.pan;
    EXPECT_NEAR(right, c.right, 1e-6) << c.pan;
  }
}

TEST(MixClipIntoBusTest, PanLevelsAndGain) {
  struct Case {
    const char* what;
    int channels;
    double gainDb;
    double pan;
    std::vector<double> levels;
    std::vector<float> frame;  // what one frame of ones becomes
  };
  const std::vector<Case> cases = {
      {"mono ignores the pan", 1, 0, -100, {}, {1.0f}},
      {"stereo centre", 2, 0, 0, {}, {0.70710677f, 0.70710677f}},
      {"a level of 0 mutes its channel", 2, 0, 0, {0.0}, {0.0f, 0.70710677f}},
      {"missing levels are unity, pan only on the first two", 3, 0, 100, {0.5}, {0.0f, 1.0f, 1.0f}},
      {"+6 dB", 1, 6, 0, {}, {1.9952623f}},
  };
  for (const Case& c : cases) {
    project::Clip clip = ClipAt(0, 1000);
    clip.audio.gainDb = project::Curve(c.gainDb);
    clip.audio.pan = project::Curve(c.pan);
    clip.audio.channelLevels = c.levels;
    const std::vector<float> bus = Mix(clip, c.channels, 10, 1);
    for (size_t j = 0; j < c.frame.size(); ++j)
      EXPECT_NEAR(bus[j], c.frame[j], 1e-6) << c.what;
  }
}

TEST(MixClipIntoBusTest, FadesHoldOutsideTheClipAndKeyedCurvesAreFollowed) {
  project::Clip clip = ClipAt(100, 100);
  clip.fadeIn = 10 * kMs;
  clip.fadeOut = 20 * kMs;
  const std::vector<float> head = Mix(clip, 1, 95, 10);  // 5 frames of handle, then the fade-in
  EXPECT_EQ(head[0], 0.0f);
  EXPECT_EQ(head[4], 0.0f);
  EXPECT_NEAR(head[5], 0.0f, 1e-6);
  EXPECT_NEAR(head[9], 0.4f, 1e-6);
  const std::vector<float> tail = Mix(clip, 1, 190, 15);
  EXPECT_NEAR(tail[0], 0.5f, 1e-6);
  EXPECT_EQ(tail[10], 0.0f);  // at and after the end: t = D
  EXPECT_EQ(tail[14], 0.0f);

  project::Clip keyed = ClipAt(0, 100);
  keyed.audio.gainDb.SetKeyValue(0, 0.0, project::Interpolation::Linear);
  keyed.audio.gainDb.SetKeyValue(10 * kMs, -20.0, project::Interpolation::Linear);
  const std::vector<float> ramp = Mix(keyed, 1, 0, 11);
  EXPECT_NEAR(ramp[0], 1.0f, 1e-6);
  EXPECT_NEAR(ramp[5], 0.31622776f, 1e-6);
  EXPECT_NEAR(ramp[10], 0.1f, 1e-6);
}

TEST(MixClipIntoBusTest, CrossfadesAtTheirMiddle) {
  struct Case {
    int32_t type;
    float outgoing, incoming;
  };
  const Case cases[] = {{55, 0.70710677f, 0.70710677f}, {56, 0.5f, 0.5f}, {12, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    std::vector<project::Transition> list(1);
    list[0].type = c.type;
    list[0].cutPoint = 100 * kMs;
    list[0].duration = 20 * kMs;
    list[0].outgoingClipId = 11;
    list[0].incomingClipId = 12;
    project::Clip a = ClipAt(0, 110);
    project::Clip b = ClipAt(90, 100);
    b.id = 12;
    const ClipTransitionPair pair_a = CollectClipTransitions(list, 11, 0, 200 * kMs);
    const ClipTransitionPair pair_b = CollectClipTransitions(list, 12, 0, 200 * kMs);
    ASSERT_EQ(pair_a.count, 1);
    EXPECT_NEAR(Mix(a, 1, 100, 1, &pair_a)[0], c.outgoing, 1e-6) << c.type;
    EXPECT_NEAR(Mix(b, 1, 100, 1, &pair_b)[0], c.incoming, 1e-6) << c.type;
  }
}

// Blocks are shaped per block where that is exact enough (a dB ramp as a geometric series,
// fades skipped where they are 1); every frame must still match the gain worked out for that
// frame alone: fade × 10^(dB ÷ 20) at its own tick.
TEST(MixClipIntoBusTest, EveryFrameMatchesItsOwnGainWhateverTheCurveDoesInTheBlock) {
  const auto ramp = [](std::initializer_list<std::pair<int64_t, double>> keys,
                       project::Interpolation interpolation = project::Interpolation::Linear) {
    project::Curve curve;
    for (const auto& [ms, db] : keys)
      curve.SetKeyValue(ms * kMs, db, interpolation);
    return curve;
  };
  struct Case {
    const char* what;
    project::Curve gain;
    int64_t atMs;
    int64_t step;
    int64_t fadeIn, fadeOut;  // ms
    bool liveFades;
  };
  const Case cases[] = {
      {"ramp over the whole block", ramp({{0, -30.0}, {2000, 6.0}}), 100, 1, 0, 0, false},
      {"key inside the block", ramp({{0, -30.0}, {150, 0.0}, {400, -60.0}}), 100, 1, 0, 0, false},
      {"key at the block's last frame", ramp({{0, -20.0}, {355, 3.0}, {900, -9.0}}), 100, 1, 0, 0,
       false},
      {"bezier", ramp({{0, -40.0}, {1000, 0.0}}, project::Interpolation::Bezier), 100, 1, 0, 0,
       false},
      {"hold stepping inside", ramp({{0, -12.0}, {200, 0.0}}, project::Interpolation::Hold), 100, 1,
       0, 0, false},
      {"hold stepping at the last frame",
       ramp({{0, -12.0}, {355, 0.0}}, project::Interpolation::Hold), 100, 1, 0, 0, false},
      {"before the first key", ramp({{800, -6.0}, {900, 0.0}}), 100, 1, 0, 0, false},
      {"after the last key", ramp({{0, -6.0}, {50, -1.0}}), 100, 1, 0, 0, false},
      {"backwards over a ramp", ramp({{0, -30.0}, {2000, 6.0}}), 900, -1, 0, 0, false},
      {"shuttle across a key", ramp({{0, -30.0}, {300, 0.0}, {2000, -10.0}}), 100, 3, 0, 0, false},
      {"fade in ending mid-block", project::Curve(-3.0), 0, 1, 120, 0, false},
      {"fade out starting mid-block", project::Curve(-3.0), 1800, 1, 0, 100, false},
      {"fades well away", ramp({{0, -30.0}, {2000, 6.0}}), 500, 1, 100, 100, false},
      {"dragged fade lengths", ramp({{0, -30.0}, {2000, 6.0}}), 0, 1, 300, 0, true},
  };
  constexpr uint64_t kFrames = 256;
  for (const Case& c : cases) {
    project::Clip clip = ClipAt(0, 2000);
    clip.audio.gainDb = c.gain;
    LiveClipOverride live;
    if (c.liveFades) {
      live.clipId = clip.id;
      live.fadeIn = c.fadeIn * kMs;
    } else {
      clip.fadeIn = c.fadeIn * kMs;
      clip.fadeOut = c.fadeOut * kMs;
    }
    std::vector<float> source(kFrames, 1.0f);
    std::vector<float> bus(kFrames, 0.0f);
    ClipMixRequest request;
    request.clip = &clip;
    request.source = source.data();
    request.destination = bus.data();
    request.frameCount = kFrames;
    request.channels = 1;
    request.timelineFrame = c.atMs;
    request.frameStep = c.step;
    request.sampleRate = kRate;
    request.liveOverride = c.liveFades ? &live : nullptr;
    MixClipIntoBus(request);
    for (uint64_t i = 0; i < kFrames; ++i) {
      const int64_t tick = (c.atMs + static_cast<int64_t>(i) * c.step) * kMs;
      const double fade =
          c.liveFades ? FadeGainWithLengths(clip, live.fadeIn, 0, tick) : clip.FadeGainAt(tick);
      const double expected = fade * std::pow(10.0, c.gain.ValueAt(tick) / 20.0);
      ASSERT_NEAR(bus[i], expected, 1e-6 * expected + 1e-9) << c.what << ", frame " << i;
    }
  }
}

TEST(CollectClipTransitionsTest, KeepsAtMostTwoOverlappingTheBlock) {
  std::vector<project::Transition> list(4);
  const int64_t cuts[] = {100, 200, 300, 400};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].type = 55;
    list[i].cutPoint = cuts[i] * kMs;
    list[i].duration = 20 * kMs;
    list[i].outgoingClipId = i % 2 == 0 ? 11 : 5;
    list[i].incomingClipId = i % 2 == 0 ? 5 : 11;
  }
  EXPECT_EQ(CollectClipTransitions(list, 11, 0, 95 * kMs).count, 1);  // 90..110 overlaps
  EXPECT_EQ(CollectClipTransitions(list, 11, 0, 90 * kMs).count, 0);  // ends before it starts
  EXPECT_EQ(CollectClipTransitions(list, 11, 110 * kMs, 190 * kMs).count, 0);
  const ClipTransitionPair all = CollectClipTransitions(list, 11, 0, 1000 * kMs);
  EXPECT_EQ(all.count, 2);
  EXPECT_EQ(all.transitions[1], &list[1]);
  EXPECT_EQ(CollectClipTransitions(list, 99, 0, 1000 * kMs).count, 0);
}

TEST(MixClipIntoBusTest, LiveOverridesWinOrScaleTheNestingClip) {
  project::Clip clip = ClipAt(0, 100);
  clip.audio.gainDb = project::Curve(-6.0);
  clip.fadeIn = 50 * kMs;

  LiveClipOverride live;
  live.clipId = 11;
  live.fadeIn = 0;  // the drag removed the fade; the clip's gain stays
  EXPECT_NEAR(Mix(clip, 1, 10, 1, nullptr, &live)[0], 0.50118723f, 1e-6);

  live.gainStorage = project::Curve(0.0);
  live.gain = &live.gainStorage;
  EXPECT_NEAR(Mix(clip, 1, 10, 1, nullptr, &live)[0], 1.0f, 1e-6);

  // Heard through a nesting clip whose gain is dragged from 0 to +6 dB: the clip keeps its own
  // values and the difference scales it.
  project::Clip inner = ClipAt(0, 100);
  live.gainStorage = project::Curve(6.0);
  const project::Curve stored(0.0);
  EXPECT_NEAR(Mix(inner, 1, 10, 1, nullptr, &live, 77, &stored)[0], 1.9952623f, 1e-5);
}

}  // namespace
}  // namespace rhv::engine
