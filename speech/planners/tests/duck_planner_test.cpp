#include "speech/planners/duck_planner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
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

// A voice on A1 (the spoken pauses over source 0-4.5 s: speech to 2 s, from 3 s to 4 s and from
// 4.3 s) and music on A2 over the same 4.5 s.
struct Ducking : TimelineProject {
  std::uint64_t voice = 0;
  std::uint64_t a2 = 0;
  std::uint64_t musicMedia = 0;
  std::uint64_t music = 0;
  testing::TestEnvelopes envelopes;

  Ducking() {
    voice = Place(audioTrackId, ClipKind::Audio, 0, 112);
    a2 = AddTrack(TrackKind::Audio);
    MediaItem song;
    song.path = u"/music/song.wav";
    song.audioStreams = 1;
    song.duration = 300 * kSecond;
    musicMedia = project.AddMedia(song, 0).id;
    music = Place(a2, ClipKind::Audio, 0, 112, musicMedia);
    envelopes.Set(avMediaId, testing::SpokenPauses());
  }

  DuckSettings Settings() const {
    DuckSettings settings;
    settings.voiceTrackId = audioTrackId;
    settings.detection = 1;
    settings.hold = 0.5;
    return settings;
  }
  DuckPlan Plan(const DuckSettings& settings) {
    return PlanDuckUnder(Seq(), project, {music}, settings, envelopes);
  }
};

std::vector<std::pair<double, double>> KeysInSeconds(const DuckClip& clip) {
  std::vector<std::pair<double, double>> keys;
  for (const CurveKey& key : clip.keys)
    keys.emplace_back(static_cast<double>(key.time) / static_cast<double>(kSecond), key.value);
  return keys;
}

TEST(DuckPlannerTest, TheMusicRidesDownUnderThePhrases) {
  Ducking d;
  const DuckPlan plan = d.Plan(d.Settings());
  ASSERT_EQ(plan.status, DuckStatus::Ok);
  ASSERT_EQ(plan.spans.size(), 2u) << "the phrases 0.3 s apart merge under a hold of 0.5 s";
  ASSERT_EQ(plan.clips.size(), 1u);
  const auto keys = KeysInSeconds(plan.clips[0]);
  // Down from the start (the phrase starts within the attack), held 0.5 s after the first
  // phrase; the second phrase's attack starts before the release ends, so the music stays down;
  // the speech runs past the music's end.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], std::pair(0.0, -12.0));
  EXPECT_NEAR(keys[1].first, 2.5, 0.02);
  EXPECT_EQ(keys[1].second, -12.0);
  EXPECT_NEAR(keys[2].first, 4.48, 1e-9);
  EXPECT_EQ(keys[2].second, -12.0);
  EXPECT_EQ(plan.clips[0].spanCount, 2);
  EXPECT_FALSE(plan.clips[0].replacesKeyframes);
  EXPECT_FALSE(plan.levelFallback);
  EXPECT_EQ(plan.clips[0].keys[0].interpolation, Interpolation::Linear);
  EXPECT_EQ(plan.clips[0].keys[0].outHandleX, 0.33);
}

TEST(DuckPlannerTest, AShortHoldLetsTheMusicUpBetweenPhrases) {
  Ducking d;
  DuckSettings settings = d.Settings();
  settings.hold = 0.1;
  settings.release = 0.1;
  settings.attack = 0.1;
  const DuckPlan plan = d.Plan(settings);
  ASSERT_EQ(plan.status, DuckStatus::Ok);
  EXPECT_EQ(plan.spans.size(), 3u);
  const auto keys = KeysInSeconds(plan.clips[0]);
  // (0, down), (2.1, down), (2.2, up), (2.9, up), (3.0, down), (4.1, down), (4.2, up) ...
  ASSERT_GE(keys.size(), 5u);
  EXPECT_EQ(keys[2].second, 0.0);
  EXPECT_NEAR(keys[3].first, 2.9, 0.02);
  EXPECT_EQ(keys[3].second, 0.0);
  EXPECT_EQ(keys[4].second, -12.0);
}

TEST(DuckPlannerTest, StatusesAndFallbacks) {
  struct Case {
    const char* name;
    std::function<DuckPlan(Ducking&)> plan;
    DuckStatus status;
  };
  const Case cases[] = {
      {"no music", [](Ducking& d) { return PlanDuckUnder(d.Seq(), d.project, {}, d.Settings(), d.envelopes); },
       DuckStatus::NoMusic},
      {"the music's own track as the voice",
       [](Ducking& d) {
         DuckSettings settings = d.Settings();
         settings.voiceTrackId = d.a2;
         return d.Plan(settings);
       },
       DuckStatus::NoVoiceTrack},
      {"a voice track that is no sound track",
       [](Ducking& d) {
         DuckSettings settings = d.Settings();
         settings.voiceTrackId = d.videoTrackId;
         return d.Plan(settings);
       },
       DuckStatus::NoVoiceTrack},
      {"every music clip locked",
       [](Ducking& d) {
         d.SetTrack(d.a2, [](Track::Data& t) { t.locked = true; });
         return d.Plan(d.Settings());
       },
       DuckStatus::Locked},
      {"no voice under the music",
       [](Ducking& d) {
         d.Modify(d.voice, [](Clip& c) { c.timelineStart = Frames(200); });
         return d.Plan(d.Settings());
       },
       DuckStatus::NoVoiceClips},
      {"the voice still being analysed",
       [](Ducking& d) {
         d.envelopes = {};
         d.envelopes.SetPending(d.avMediaId, 2.0);
         return d.Plan(d.Settings());
       },
       DuckStatus::Analyzing},
      {"the voice never analysed",
       [](Ducking& d) {
         d.envelopes = {};
         return d.Plan(d.Settings());
       },
       DuckStatus::NoAnalysis},
      {"speech detection waiting for its voice activity",
       [](Ducking& d) {
         d.envelopes = {};
         d.envelopes.Set(d.avMediaId, testing::SpokenPauses(), false);
         d.envelopes.SetVoicePending(d.avMediaId);
         DuckSettings settings = d.Settings();
         settings.detection = 0;
         return d.Plan(settings);
       },
       DuckStatus::Analyzing},
      {"no speech where the voice is silent",
       [](Ducking& d) {
         d.Modify(d.voice, [](Clip& c) {
           c.sourceIn = 9 * kSecond + Frames(5);
           c.sourceOut = c.sourceIn + Frames(65);
           c.UpdateTimelineDuration(kFps25);
         });
         return d.Plan(d.Settings());
       },
       DuckStatus::NoSpeech},
  };
  for (const Case& c : cases) {
    Ducking d;
    EXPECT_EQ(c.plan(d).status, c.status) << c.name;
  }
  Ducking fallback;
  fallback.envelopes = {};
  fallback.envelopes.Set(fallback.avMediaId, testing::SpokenPauses(), false);
  DuckSettings speech = fallback.Settings();
  speech.detection = 0;
  const DuckPlan plan = fallback.Plan(speech);
  EXPECT_EQ(plan.status, DuckStatus::Ok);
  EXPECT_TRUE(plan.levelFallback) << "the level stands in for the missing voice activity";
}

TEST(DuckPlannerTest, KeyedMusicIsRatedFromItsStartAndReplacedWhole) {
  Ducking d;
  d.Modify(d.music, [](Clip& c) {
    c.audio.gainDb.SetKeyValue(0, -4.0, Interpolation::Linear);
    c.audio.gainDb.SetKeyValue(Frames(50), 2.0, Interpolation::Linear);
  });
  const DuckPlan plan = d.Plan(d.Settings());
  ASSERT_EQ(plan.clips.size(), 1u);
  EXPECT_TRUE(plan.clips[0].replacesKeyframes);
  EXPECT_EQ(plan.clips[0].baseDb, -4.0);
  EXPECT_EQ(plan.clips[0].keys[0].value, -16.0);
}

// Voice activity switching every two frames (64 ms) between silence and speech, `cycles` times,
// starting silent: each phrase makes four keys but the last, which makes three.
crl::audio::VadTrack Chatter(int cycles) {
  crl::audio::VadTrack track;
  track.complete = true;
  for (int i = 0; i < cycles; ++i)
    track.frames.insert(track.frames.end(), {0, 0, 255, 255});
  track.sampleCount = track.frames.size() * 512;
  return track;
}

TEST(DuckPlannerTest, AtMost4000KeysOnOneClip) {
  for (const int cycles : {1000, 1001}) {
    Ducking d;
    const std::int64_t length = static_cast<std::int64_t>(cycles) * 128 * kSecond / 1000;
    d.Modify(d.voice, [length](Clip& c) {
      c.sourceOut = length;
      c.timelineDuration = length;
    });
    d.Modify(d.music, [length](Clip& c) { c.timelineDuration = length; c.sourceOut = length; });
    testing::AnalysedSound chatter{testing::SpokenPauses().features, Chatter(cycles)};
    d.envelopes.Set(d.avMediaId, chatter);
    DuckSettings settings = d.Settings();
    settings.detection = 0;
    settings.attack = 0;
    settings.hold = 0;
    settings.release = 0;
    const DuckPlan plan = d.Plan(settings);
    if (cycles == 1000) {
      ASSERT_EQ(plan.status, DuckStatus::Ok);
      EXPECT_EQ(plan.clips[0].keys.size(), 4000u);
    } else {
      EXPECT_EQ(plan.status, DuckStatus::TooManyKeys);
      EXPECT_TRUE(plan.clips.empty());
    }
  }
}

TEST(DuckPlannerTest, TheSuggestedVoiceTrackIsTheOneThatSpeaks) {
  Ducking d;
  EXPECT_EQ(SuggestDuckVoiceTrack(d.Seq(), {d.music}, d.envelopes), d.audioTrackId);
  const std::uint64_t a3 = d.AddTrack(TrackKind::Audio);
  d.envelopes = {};
  EXPECT_EQ(SuggestDuckVoiceTrack(d.Seq(), {d.voice, d.music}, d.envelopes), a3)
      << "no track shows speech: the first other track";
  EXPECT_EQ(SuggestDuckVoiceTrack(d.Seq(), {d.voice, d.music, 4242}, d.envelopes), a3);
  Sequence empty;
  EXPECT_EQ(SuggestDuckVoiceTrack(empty, {}, d.envelopes), 0u);
}

TEST(DuckPlannerTest, StatusNamesAndTexts) {
  const testing::StatusRow table[] = {
      {0, "ok", u""},
      {1, "no_music", u"Select the music clip first."},
      {2, "no_voice_track", u"Choose a voice track other than the music's own."},
      {3, "no_voice_clips", u"The voice track has no audio under the music."},
      {4, "analyzing", u"Analyzing the voice track..."},
      {5, "no_analysis",
       u"The voice track has not been analyzed. Play it once, or run Analyze Audio Features on "
       u"its media."},
      {6, "no_speech", u"No speech was found under the music. Try Level, or choose another track."},
      {7, "locked", u"The music is on a locked track. Unlock it first."},
      {8, "too_many_keys",
       u"That is more than 4000 volume keyframes on one clip. Use a longer Hold, or duck a "
       u"shorter stretch of music."},
      {9, "ok", u""},
      {-1, "ok", u""},
  };
  testing::ExpectStatusTable<DuckStatus>(table, DuckStatusName, DuckStatusText);
}

}  // namespace
}  // namespace rhv::project::commands
