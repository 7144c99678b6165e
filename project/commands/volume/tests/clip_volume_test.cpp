#include "project/commands/volume/clip_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::TimelineProject;
using testing::WithQuickHistory;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A1: `loud` 0-100 at a constant +10 dB, and `keyed` 100-150 with hold keys at +12 and -20 dB;
// both of the two-channel interview. A2, locked: `locked`. V1: the fixture's picture clip.
struct VolumeProject : TimelineProject {
  std::uint64_t loud = 0;
  std::uint64_t keyed = 0;
  std::uint64_t locked = 0;

  VolumeProject() {
    loud = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(loud, [](Clip& clip) { clip.audio.gainDb = Curve(10.0); });
    keyed = Place(audioTrackId, ClipKind::Audio, 100, 50);
    Modify(keyed, [](Clip& clip) {
      clip.audio.gainDb.SetKeyValue(0, 12.0, Interpolation::Hold);
      clip.audio.gainDb.SetKeyValue(Frames(10), -20.0, Interpolation::Hold);
    });
    const std::uint64_t a2 = AddTrack(TrackKind::Audio);
    locked = Place(a2, ClipKind::Audio, 0, 50);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }

  const Curve& Gain(std::uint64_t id) const { return FindClip(id)->audio.gainDb; }
  std::vector<std::pair<double, Interpolation>> Keys(std::uint64_t id) const {
    std::vector<std::pair<double, Interpolation>> keys;
    for (const CurveKey& key : Gain(id).keys)
      keys.emplace_back(key.value, key.interpolation);
    return keys;
  }
  std::vector<double> Levels(std::uint64_t id) const { return FindClip(id)->audio.channelLevels; }
};

using Keys = std::vector<std::pair<double, Interpolation>>;
using Levels = std::vector<double>;

const EditCase<VolumeProject> kCases[] = {
    {"a nudge stops at the top of the range",
     [](auto& d) { return AdjustClipGain(d.sequenceId, {d.loud}, 6.0); },
     Applies{[](const auto& d) { return d.Gain(d.loud).constant; }, 12.0}},
    {"a nudge at the top of the range",
     [](auto& d) {
       d.Modify(d.loud, [](Clip& clip) { clip.audio.gainDb = Curve(12.0); });
       return AdjustClipGain(d.sequenceId, {d.loud}, 6.0);
     },
     ChangesNothing{}},
    {"a nudge of keys already at the top, though the constant could move",
     [](auto& d) {
       d.Modify(d.keyed, [](Clip& clip) {
         clip.audio.gainDb.SetKeyValue(Frames(10), 12.0, Interpolation::Hold);
       });
       return AdjustClipGain(d.sequenceId, {d.keyed}, 1.0);
     },
     ChangesNothing{}},
    {"a nudge down lowers every key and keeps how it moves",
     [](auto& d) { return AdjustClipGain(d.sequenceId, {d.keyed}, -3.0); },
     Applies{[](const auto& d) { return d.Keys(d.keyed); },
             Keys{{9.0, Interpolation::Hold}, {-23.0, Interpolation::Hold}}}},
    {"a nudge of picture and locked clips only",
     [](auto& d) {
       return AdjustClipGain(d.sequenceId, {d.clipId, d.locked}, 3.0);
     },
     ChangesNothing{}},
    {"a gain set past the top is stored at the top",
     [](auto& d) { return SetClipGain(d.sequenceId, {d.loud}, 20.0); },
     Applies{[](const auto& d) { return d.Gain(d.loud).constant; }, 12.0}},
    {"a gain set below the bottom is stored at the bottom",
     [](auto& d) { return SetClipGain(d.sequenceId, {d.loud}, -100.0); },
     Applies{[](const auto& d) { return d.Gain(d.loud).constant; }, -60.0}},
    {"a gain set on a keyed curve leaves a constant",
     [](auto& d) { return SetClipGain(d.sequenceId, {d.keyed}, 0.0); },
     Applies{[](const auto& d) {
               return std::pair{d.Keys(d.keyed), d.Gain(d.keyed).constant};
             },
             std::pair{Keys{}, 0.0}}},
    {"loudness offsets of nothing, not a number and a missing clip",
     [](auto& d) {
       return NormalizeClipLoudness(d.sequenceId, {{d.loud, 0.0}, {d.loud, kNaN}, {9999, 3.0}});
     },
     ChangesNothing{}},
    {"a loudness offset per clip",
     [](auto& d) {
       return NormalizeClipLoudness(d.sequenceId, {{d.loud, -4.5}, {d.keyed, 0.0}});
     },
     Applies{[](const auto& d) { return d.Gain(d.loud).constant; }, 5.5}},
    {"a channel level on a stereo clip without levels",
     [](auto& d) { return SetClipChannelLevel(d.sequenceId, {d.loud}, 1, 0.5); },
     Applies{[](const auto& d) { return d.Levels(d.loud); }, Levels{1.0, 0.5}}},
    {"a channel set back to full level leaves no levels",
     [](auto& d) {
       d.Modify(d.loud, [](Clip& clip) { clip.audio.channelLevels = {1.0, 0.5}; });
       return SetClipChannelLevel(d.sequenceId, {d.loud}, 1, 1.0);
     },
     Applies{[](const auto& d) { return d.Levels(d.loud); }, Levels{}}},
    {"a channel the media does not have",
     [](auto& d) { return SetClipChannelLevel(d.sequenceId, {d.loud}, 2, 0.5); }, ChangesNothing{}},
    {"media read as mono has one channel",
     [](auto& d) {
       d.project.MutableMedia(d.avMediaId)->interpretation.audioChannels =
           AudioChannelMapping::Mono;
       d.project.SetModified(false);
       return SetClipChannelLevel(d.sequenceId, {d.loud}, 1, 0.5);
     },
     ChangesNothing{}},
    {"a level above full counts as full",
     [](auto& d) { return SetClipChannelLevel(d.sequenceId, {d.loud}, 0, 1.5); }, ChangesNothing{}},
};

TEST(ClipVolumeTest, Commands) {
  CheckEdits(kCases);
}

TEST(ClipVolumeTest, NoCommandForUnusableArguments) {
  EXPECT_EQ(AdjustClipGain(1, {}, 1.0), nullptr);
  EXPECT_EQ(AdjustClipGain(1, {2}, 0.0), nullptr);
  EXPECT_EQ(SetClipGain(1, {}, 1.0), nullptr);
  EXPECT_EQ(NormalizeClipLoudness(1, {}), nullptr);
  EXPECT_EQ(SetClipChannelLevel(1, {2}, 64, 0.5), nullptr);
  EXPECT_EQ(SetClipChannelLevel(1, {2}, -1, 0.5), nullptr);
  EXPECT_EQ(SetClipChannelLevel(1, {2}, 0, kInf), nullptr);
  // A gain that is not a number would be stored as it is: clamping lets it through.
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(AdjustClipGain(1, {2}, bad), nullptr);
    EXPECT_EQ(SetClipGain(1, {2}, bad), nullptr);
  }
}

TEST(ClipVolumeTest, Labels) {
  EXPECT_EQ(AdjustClipGain(1, {2}, 1.0)->Label(), u"Clip Volume +1.0 dB");
  EXPECT_EQ(AdjustClipGain(1, {2}, -0.25)->Label(), u"Clip Volume -0.2 dB");
  EXPECT_EQ(SetClipGain(1, {2}, 20.0)->Label(), u"Clip Volume +12.0 dB");
  EXPECT_EQ(NormalizeClipLoudness(1, {{2, 1.0}})->Label(), u"Normalize Loudness");
  EXPECT_EQ(SetClipChannelLevel(1, {2}, 1, 0.5)->Label(), u"Set Channel 2 Level");
}

TEST(ClipVolumeTest, NudgesOfOneSelectionAndDirectionUndoInOneStep) {
  WithQuickHistory<VolumeProject> d;
  for (int i = 0; i < 3; ++i)
    d.PushApplied(AdjustClipGain(d.sequenceId, {d.loud, d.keyed}, -1.0));
  EXPECT_EQ(d.HistoryCount(), 1u);
  EXPECT_EQ(d.history.Commands().back()->Label(), u"Clip Volume -1.0 dB");
  EXPECT_EQ(d.Gain(d.loud).constant, 7.0);
  d.PushApplied(AdjustClipGain(d.sequenceId, {d.loud, d.keyed}, 1.0));
  d.PushApplied(AdjustClipGain(d.sequenceId, {d.keyed, d.loud}, 1.0));
  EXPECT_EQ(d.HistoryCount(), 3u) << "another direction or another order is another step";
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Gain(d.loud).constant, 10.0);
}

TEST(ClipVolumeTest, LoudnessPlans) {
  const std::tuple<const char*, double, double, double, double, LoudnessGainPlan> table[] = {
      {"the true peak limits the gain", -23, -1, -14, -1, {0, 9, true}},
      {"room under the ceiling", -23, -12, -14, -1, {9, 9, false}},
      {"nothing measurable", -200, -1, -14, -1, {0, 0, false}},
      {"a loudness that is not a number", kNaN, -1, -14, -1, {0, 0, false}},
      {"a target that is not finite", -23, -1, kInf, -1, {0, 0, false}},
      {"no measured peak", -23, kNaN, -14, -1, {9, 9, false}},
  };
  for (const auto& [name, integrated, peak, target, ceiling, plan] : table) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PlanLoudnessGain(integrated, peak, target, ceiling), plan);
  }
}

}  // namespace
}  // namespace rhv::project::commands
