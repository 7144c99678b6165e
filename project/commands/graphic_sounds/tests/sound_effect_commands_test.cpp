#include "project/commands/graphic_sounds/sound_effect_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/sounds/graphic_sounds.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/records/transition.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::kSecond;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

// One second of sound whose moment is half a second in.
const bool kRegistered =
    RegisterGraphicSounds({{"fx_hit", u"Hit", u"/sounds/hit.wav", 48000, 2, 48000, 24000}});

// V1: the fixture's clip 0-100 and a second clip 100-150 with a dissolve of 10 frames at the
// cut; A1 is empty.
struct SoundProject : TimelineProject {
  std::uint64_t next = 0;
  std::uint64_t dissolve = 0;

  SoundProject() {
    next = Place(videoTrackId, ClipKind::Video, 100, 50);
    dissolve = AddTransition(videoTrackId, 100, 1, 10);
  }
  const Transition& Dissolve() const { return *TrackById(videoTrackId).FindTransition(dissolve); }
  // The transition's sound and whether its media item is the sound's.
  std::pair<std::string, bool> DissolveSound() const {
    const MediaItem* media = project.FindMedia(Dissolve().soundMediaId);
    return {Dissolve().soundId, media != nullptr && media->bundledSoundId == Dissolve().soundId};
  }
};

// Every clip of every audio track: its track's place, span and where its source starts.
using PlacedSound = std::tuple<std::size_t, Span, std::int64_t>;
std::vector<PlacedSound> Sounds(const SoundProject& d) {
  std::vector<PlacedSound> sounds;
  const std::vector<Track>& tracks = d.Seq().TracksOfKind(TrackKind::Audio);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    for (const ClipHandle& clip : *tracks[i]->clips)
      sounds.emplace_back(i, Span{clip->timelineStart, clip->timelineDuration}, clip->sourceIn);
  }
  return sounds;
}

const auto kSounds = [](const auto& d) { return Sounds(d); };
const auto kDissolveSound = [](const auto& d) { return d.DissolveSound(); };

const EditCase<SoundProject> kCases[] = {
    {"a sound effect lines its moment up with the time",
     [](auto& d) { return AddSoundEffect(d.sequenceId, "fx_hit", 2 * kSecond, nullptr); },
     Applies{kSounds, std::vector{PlacedSound{0, Span{kSecond * 3 / 2, kSecond}, 0}}}},
    {"a sound effect whose moment is nearer the start than its lead is cut at 0",
     [](auto& d) { return AddSoundEffect(d.sequenceId, "fx_hit", kSecond / 5, nullptr); },
     Applies{kSounds, std::vector{PlacedSound{0, Span{0, kSecond * 7 / 10}, kSecond * 3 / 10}}}},
    {"a sound effect exactly its lead after the start",
     [](auto& d) { return AddSoundEffect(d.sequenceId, "fx_hit", kSecond / 2, nullptr); },
     Applies{kSounds, std::vector{PlacedSound{0, Span{0, kSecond}, 0}}}},
    {"a second sound effect over the first goes on a new track with the same media item",
     [](auto& d) {
       EXPECT_TRUE(AddSoundEffect(d.sequenceId, "fx_hit", kSecond, nullptr)->Apply(d.project));
       d.project.SetModified(false);
       return AddSoundEffect(d.sequenceId, "fx_hit", kSecond, nullptr);
     },
     Applies{[](const auto& d) { return std::pair{Sounds(d), d.project.media().size()}; },
             std::pair{std::vector{PlacedSound{0, Span{kSecond / 2, kSecond}, 0},
                                   PlacedSound{1, Span{kSecond / 2, kSecond}, 0}},
                       std::size_t{3}}}},
    {"a sound effect while A1 is locked",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return AddSoundEffect(d.sequenceId, "fx_hit", kSecond, nullptr);
     },
     Applies{kSounds, std::vector{PlacedSound{1, Span{kSecond / 2, kSecond}, 0}}}},
    {"a sound effect at a negative time",
     [](auto& d) { return AddSoundEffect(d.sequenceId, "fx_hit", -1, nullptr); }, Refuses{}},
    {"a sound the program lacks",
     [](auto& d) { return AddSoundEffect(d.sequenceId, "fx_none", 0, nullptr); }, Refuses{}},
    {"a sound effect on a sequence that is gone",
     [](auto&) { return AddSoundEffect(9999, "fx_hit", 0, nullptr); }, Refuses{}},

    {"a transition's sound",
     [](auto& d) { return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit"); },
     Applies{kDissolveSound, std::pair{std::string("fx_hit"), true}}},
    {"no sound for a silent transition",
     [](auto& d) { return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, ""); },
     ChangesNothing{}},
    {"the sound it plays",
     [](auto& d) {
       EXPECT_TRUE(SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit")
                       ->Apply(d.project));
       d.project.SetModified(false);
       return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit");
     },
     ChangesNothing{}},
    {"the sound it plays, from a media item that is offline",
     [](auto& d) {
       EXPECT_TRUE(SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit")
                       ->Apply(d.project));
       d.project.MutableMedia(d.Dissolve().soundMediaId)->offline = true;
       d.project.SetModified(false);
       return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit");
     },
     Applies{kDissolveSound, std::pair{std::string("fx_hit"), true}}},
    {"silence for a transition with a sound",
     [](auto& d) {
       EXPECT_TRUE(SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit")
                       ->Apply(d.project));
       d.project.SetModified(false);
       return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "");
     },
     Applies{[](const auto& d) { return std::pair{d.Dissolve().soundId, d.Dissolve().soundMediaId}; },
             std::pair{std::string(), std::uint64_t{0}}}},
    {"a sound for an audio crossfade",
     [](auto& d) {
       d.Place(d.audioTrackId, ClipKind::Audio, 0, 50);
       d.Place(d.audioTrackId, ClipKind::Audio, 50, 50);
       const std::uint64_t crossfade =
           d.AddTransition(d.audioTrackId, 50, kConstantPowerTransition, 10);
       return SetTransitionSound(d.sequenceId, d.audioTrackId, crossfade, "fx_hit");
     },
     Refuses{}},
    {"a sound for a transition on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_hit");
     },
     Refuses{}},
    {"a sound the program lacks for a transition",
     [](auto& d) { return SetTransitionSound(d.sequenceId, d.videoTrackId, d.dissolve, "fx_no"); },
     Refuses{}},
    {"a sound for a transition that is gone",
     [](auto& d) { return SetTransitionSound(d.sequenceId, d.videoTrackId, 9999, "fx_hit"); },
     Refuses{}},
};

TEST(SoundEffectCommandsTest, Cases) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kCases);
}

TEST(SoundEffectCommandsTest, TheNewClipIsReported) {
  ASSERT_TRUE(kRegistered);
  SoundProject d;
  const auto id = std::make_shared<std::uint64_t>(0);
  ASSERT_TRUE(AddSoundEffect(d.sequenceId, "fx_hit", kSecond, id)->Apply(d.project));
  const Clip* clip = d.FindClip(*id);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->kind, ClipKind::Audio);
  EXPECT_EQ(clip->name, u"Hit");
  EXPECT_EQ(d.project.FindMedia(clip->sourceId)->bundledSoundId, "fx_hit");
}

}  // namespace
}  // namespace rhv::project::commands
