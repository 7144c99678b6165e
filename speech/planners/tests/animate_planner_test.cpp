#include "speech/planners/animate_planner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"
#include "speech/planners/tests/analysed_sound.h"
#include "speech/planners/tests/status_rows.h"

namespace rhv::project::commands {
namespace {

using project::testing::Frames;
using project::testing::kFps25;
using project::testing::kSecond;
using project::testing::TimelineProject;

constexpr std::int64_t kBeat = 25 * project::testing::kFrame;  // one second

// The fixture's picture (V1, 0-4 s) animated from a sound on A1 over the same stretch; the sound
// is the spoken pauses, its media carries beats once a second from 0.5 s on stream 0.
struct Animating : TimelineProject {
  std::uint64_t sound = 0;
  testing::TestEnvelopes envelopes;
  ParameterRef opacity{ParamId::Opacity, 0, {}};

  Animating() {
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    MediaBeats beats;
    for (int second = 0; second < 40; ++second)
      beats.ticks.push_back(second * kBeat + kBeat / 2);
    project.MutableMedia(avMediaId)->beats = beats;
    envelopes.Set(avMediaId, testing::SpokenPauses());
  }

  AnimateFromAudioPlan Plan(const AnimateFromAudioSettings& settings,
                            std::vector<std::uint64_t> sources = {}) {
    if (sources.empty()) sources = {sound};
    return PlanAnimateFromAudio(Seq(), project, clipId, opacity, sources, settings, envelopes);
  }
};

using Keys = std::vector<std::tuple<std::int64_t, double, Interpolation>>;

Keys Read(const AnimateFromAudioPlan& plan) {
  Keys keys;
  for (const CurveKey& key : plan.keys)
    keys.emplace_back(key.time, key.value, key.interpolation);
  return keys;
}

AnimateFromAudioSettings Beats(double decay) {
  AnimateFromAudioSettings settings;
  settings.rangeMin = 10;
  settings.rangeMax = 90;
  settings.pulseDecay = decay;
  return settings;
}

TEST(AnimatePlannerTest, PulsesOnTheBeats) {
  Animating d;
  const double decay = 0.15;
  const std::int64_t fall = static_cast<std::int64_t>(decay * kSecond);
  const AnimateFromAudioPlan plan = d.Plan(Beats(decay));
  ASSERT_EQ(plan.status, AnimateStatus::Ok);
  EXPECT_EQ(plan.beatCount, 4u);
  EXPECT_EQ(plan.wantedKeyCount, 9u);
  const Keys expected{{0, 10.0, Interpolation::Hold},
                      {kBeat / 2, 90.0, Interpolation::Linear},
                      {kBeat / 2 + fall, 10.0, Interpolation::Hold},
                      {kBeat + kBeat / 2, 90.0, Interpolation::Linear},
                      {kBeat + kBeat / 2 + fall, 10.0, Interpolation::Hold},
                      {2 * kBeat + kBeat / 2, 90.0, Interpolation::Linear},
                      {2 * kBeat + kBeat / 2 + fall, 10.0, Interpolation::Hold},
                      {3 * kBeat + kBeat / 2, 90.0, Interpolation::Linear},
                      {3 * kBeat + kBeat / 2 + fall, 10.0, Interpolation::Hold}};
  EXPECT_EQ(Read(plan), expected);
}

TEST(AnimatePlannerTest, PulseShapesAtTheEdges) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> beats;
    double decay;
    Keys expected;
  };
  const Case cases[] = {
      {"a beat at the start needs no rest key", {0, kBeat}, 0.1,
       {{0, 90.0, Interpolation::Linear},
        {kBeat / 10, 10.0, Interpolation::Hold},
        {kBeat, 90.0, Interpolation::Linear},
        {kBeat + kBeat / 10, 10.0, Interpolation::Hold}}},
      {"beats closer than the decay stay up between them", {kBeat, kBeat + kBeat / 20}, 0.1,
       {{0, 10.0, Interpolation::Hold},
        {kBeat, 90.0, Interpolation::Linear},
        {kBeat + kBeat / 20, 90.0, Interpolation::Linear},
        {kBeat + kBeat / 20 + kBeat / 10, 10.0, Interpolation::Hold}}},
      {"no decay: beat keys only", {kBeat}, 0.0,
       {{0, 10.0, Interpolation::Hold}, {kBeat, 90.0, Interpolation::Linear}}},
      {"a decay past the end falls at the end", {4 * kBeat - 1}, 0.5,
       {{0, 10.0, Interpolation::Hold},
        {4 * kBeat - 1, 90.0, Interpolation::Linear},
        {4 * kBeat, 10.0, Interpolation::Hold}}},
  };
  for (const Case& c : cases) {
    Animating d;
    d.project.MutableMedia(d.avMediaId)->beats->ticks = c.beats;
    EXPECT_EQ(Read(d.Plan(Beats(c.decay))), c.expected) << c.name;
  }
}

TEST(AnimatePlannerTest, BeatsFromSeveralSourcesCountOnce) {
  Animating d;
  const std::uint64_t a2 = d.AddTrack(TrackKind::Audio);
  // The same beats again, and some outside the source clip or the target.
  const std::uint64_t twin = d.Place(a2, ClipKind::Audio, 0, 150);
  const AnimateFromAudioPlan plan = d.Plan(Beats(0.1), {d.sound, twin});
  EXPECT_EQ(plan.beatCount, 4u) << "beats past the 4 s target are ignored; equal ticks count once";
}

TEST(AnimatePlannerTest, BeatCountLimit) {
  for (const int beats : {1999, 2000}) {
    Animating d;
    std::vector<std::int64_t> ticks;
    for (int i = 0; i < beats; ++i)
      ticks.push_back(static_cast<std::int64_t>(i) * Frames(100) / 2000);
    d.project.MutableMedia(d.avMediaId)->beats->ticks = ticks;
    const AnimateFromAudioPlan plan = d.Plan(Beats(0.0));
    EXPECT_EQ(plan.wantedKeyCount, static_cast<std::uint64_t>(2 * beats + 1));
    EXPECT_EQ(plan.status, beats == 1999 ? AnimateStatus::Ok : AnimateStatus::TooManyKeys);
  }
}

TEST(AnimatePlannerTest, LoudnessKeysAtTheSpacingAndTheEnd) {
  Animating d;
  AnimateFromAudioSettings settings;
  settings.drive = 1;
  // 2.05 s at 10 keys a second: 0, 0.1, ..., 2.0 and 2.05.
  d.Modify(d.clipId, [](Clip& c) { c.timelineDuration = 205 * kSecond / 100; });
  const AnimateFromAudioPlan plan = d.Plan(settings);
  ASSERT_EQ(plan.status, AnimateStatus::Ok);
  EXPECT_EQ(plan.keys.size(), 22u);
  EXPECT_EQ(plan.wantedKeyCount, 22u);
  EXPECT_EQ(plan.keys.back().time, 205 * kSecond / 100);
  EXPECT_GT(plan.keys[5].value, 0.9) << "speech at 0.5 s is near the loud level";
  EXPECT_EQ(plan.keys.back().value, 0.0) << "silence at 2.05 s";
  d.Modify(d.clipId, [](Clip& c) { c.timelineDuration = 2 * kSecond; });
  EXPECT_EQ(d.Plan(settings).keys.size(), 21u) << "a whole number of spacings: no duplicate last key";
  settings.keysPerSecond = 1;
  d.Modify(d.clipId, [](Clip& c) { c.timelineDuration = 4001 * kSecond; });
  EXPECT_EQ(d.Plan(settings).status, AnimateStatus::TooManyKeys);
}

TEST(AnimatePlannerTest, Statuses) {
  struct Case {
    const char* name;
    std::function<AnimateFromAudioPlan(Animating&)> plan;
    AnimateStatus status;
  };
  AnimateFromAudioSettings loudness;
  loudness.drive = 1;
  const Case cases[] = {
      {"no target",
       [](Animating& d) {
         return PlanAnimateFromAudio(d.Seq(), d.project, 4242, d.opacity, {d.sound}, {}, d.envelopes);
       },
       AnimateStatus::NoTarget},
      {"a locked target",
       [](Animating& d) {
         d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
         return d.Plan({});
       },
       AnimateStatus::Locked},
      {"a parameter the picture lacks",
       [](Animating& d) {
         d.opacity.param = ParamId::Volume;
         return d.Plan({});
       },
       AnimateStatus::NoParameter},
      {"an effect that is not there",
       [](Animating& d) {
         d.opacity.effectId = 77;
         return d.Plan({});
       },
       AnimateStatus::NoParameter},
      {"a source that never plays under the clip",
       [](Animating& d) {
         const std::uint64_t late = d.Place(d.AddTrack(TrackKind::Audio), ClipKind::Audio, 200, 10);
         return d.Plan({}, {late});
       },
       AnimateStatus::NoOverlap},
      {"no sound among the sources", [](Animating& d) { return d.Plan({}, {d.clipId}); },
       AnimateStatus::NoSource},
      {"no beat analysis of the source's stream",
       [](Animating& d) {
         d.project.MutableMedia(d.avMediaId)->beats->streamIndex = 1;
         return d.Plan({});
       },
       AnimateStatus::NoBeats},
      {"loudness while the analysis runs",
       [loudness](Animating& d) {
         d.envelopes = {};
         d.envelopes.SetPending(d.avMediaId, 3.0);
         return d.Plan(loudness);
       },
       AnimateStatus::Analyzing},
      {"loudness without an analysis",
       [loudness](Animating& d) {
         d.envelopes = {};
         return d.Plan(loudness);
       },
       AnimateStatus::NoAnalysis},
  };
  for (const Case& c : cases) {
    Animating d;
    EXPECT_EQ(c.plan(d).status, c.status) << c.name;
  }
}

TEST(AnimatePlannerTest, StatusNamesAndTexts) {
  const testing::StatusRow table[] = {
      {0, "ok", u""},
      {1, "no_target", u"Select the clip to animate first."},
      {2, "no_parameter", u"This clip does not carry that parameter."},
      {3, "no_source", u"Choose a sound to drive from: this clip has no linked audio."},
      {4, "no_overlap", u"The chosen sound never plays under this clip."},
      {5, "no_beats",
       u"The sound has no beat analysis. Turn on Show Beats for the audio clip first, then come "
       u"back."},
      {6, "analyzing", u"Analyzing the sound..."},
      {7, "no_analysis",
       u"The sound has not been analyzed. Play it once, or run Analyze Audio Features on its "
       u"media."},
      {8, "too_many_keys",
       u"That is more than 4000 keys. Use a shorter span or fewer keys per second."},
      {9, "locked", u"The clip is on a locked track. Unlock it first."},
      {10, "ok", u""},
      {-1, "ok", u""},
  };
  testing::ExpectStatusTable<AnimateStatus>(table, AnimateStatusName, AnimateStatusText);
}

TEST(AnimatePlannerTest, SourceLists) {
  Animating d;
  EXPECT_EQ(ListAudioSourceClips(d.Seq(), d.sound), std::vector<std::uint64_t>{d.sound});
  EXPECT_TRUE(ListAudioSourceClips(d.Seq(), d.clipId).empty());
  d.Modify(d.clipId, [](Clip& c) { c.linkGroupId = 9; });
  d.Modify(d.sound, [](Clip& c) { c.linkGroupId = 9; });
  EXPECT_EQ(ListAudioSourceClips(d.Seq(), d.clipId), std::vector<std::uint64_t>{d.sound});
  EXPECT_EQ(ListTrackAudioClips(d.Seq(), d.clipId, d.audioTrackId), std::vector<std::uint64_t>{d.sound});
  EXPECT_TRUE(ListTrackAudioClips(d.Seq(), 4242, d.audioTrackId).empty());
  EXPECT_EQ(LoudnessAt(crl::audio::FeatureTrack{}, 1.0, 0.0), 0.0);
}

}  // namespace
}  // namespace rhv::project::commands
