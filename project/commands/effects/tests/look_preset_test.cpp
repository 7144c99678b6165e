#include "project/commands/effects/look_preset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "catalog/effects/effect_types.h"
#include "catalog/looks/look_preset_effects.h"
#include "catalog/looks/look_presets.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithHistory;

// V1: the fixture's clip with Step Rate 901 and Aperture 904 (a Look a case adds is 910);
// `graded` 200-300 with Look 902 (mask 7, inverted), Transform 905 and Look 903. A1: an audio
// clip.
struct LookProject : TimelineProject {
  std::uint64_t graded = 0;
  std::uint64_t sound = 0;

  LookProject() {
    graded = Place(videoTrackId, ClipKind::Video, 200, 100);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(clipId, [](Clip& clip) { clip.effects = {BareEffect(10, 901), BareEffect(123, 904)}; });
    Modify(graded, [](Clip& clip) {
      clip.effects = {BareEffect(18, 902), BareEffect(0, 905), BareEffect(18, 903)};
      clip.effects[0].maskId = 7;
      clip.effects[0].maskInverted = true;
    });
    project.AdoptId(910);
  }

  // (type, id) in order, and which preset the first Look holds exactly (-1: none).
  std::pair<std::vector<std::pair<std::int32_t, std::uint64_t>>, std::int32_t> Of(
      std::uint64_t id) const {
    std::vector<std::pair<std::int32_t, std::uint64_t>> stack;
    std::int32_t preset = -1;
    for (const Effect& effect : FindClip(id)->effects) {
      stack.emplace_back(static_cast<std::int32_t>(effect.type), effect.id);
      if (effect.type == EffectType{18} && preset == -1 && effect.enabled)
        preset = IdentifyLookPreset(effect);
    }
    return {stack, preset};
  }
};

using LookPresetStack = std::vector<std::pair<std::int32_t, std::uint64_t>>;

std::unique_ptr<crl::Command<Project>> Apply(const LookProject& d, std::vector<std::uint64_t> ids,
                                             int index = 0) {
  return ApplyLookPreset(d.sequenceId, std::move(ids), index);
}

const EditCase<LookProject> kLookPresetCases[] = {
    {"a clip without a Look gains one before its placement effects",
     [](auto& d) { return Apply(d, {d.clipId}); },
     Applies{[](const auto& d) { return d.Of(d.clipId); },
             std::pair{LookPresetStack{{10, 901}, {18, 911}, {123, 904}}, 0}}},
    {"two Looks become one with the first one's id and mask",
     [](auto& d) { return Apply(d, {d.graded}); },
     Applies{[](const auto& d) {
               const Effect& look = d.FindClip(d.graded)->effects.back();
               return std::tuple{d.Of(d.graded).first, look.maskId, look.maskInverted};
             },
             std::tuple{LookPresetStack{{0, 905}, {18, 902}}, std::uint64_t{7}, true}}},
    {"a disabled Look holding the preset is switched on",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) {
         Effect look = *MakeLookPresetEffect(LookPresets()[0].name, 910);
         look.enabled = false;
         InsertEffectInStageOrder(clip.effects, look);
       });
       return Apply(d, {d.clipId});
     },
     Applies{[](const auto& d) { return d.FindClip(d.clipId)->effects[1].enabled; }, true}},
    {"a keyed Look loses its keys",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) {
         Effect look = *MakeLookPresetEffect(LookPresets()[0].name, 910);
         look.params[0].value.SetKeyValue(0, look.params[0].value.constant, Interpolation::Linear);
         InsertEffectInStageOrder(clip.effects, look);
       });
       return Apply(d, {d.clipId});
     },
     Applies{
         [](const auto& d) { return d.FindClip(d.clipId)->effects[1].params[0].value.keys.size(); },
         std::size_t{0}}},
    {"the preset the clip already holds",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) {
         InsertEffectInStageOrder(clip.effects, *MakeLookPresetEffect(LookPresets()[0].name, 910));
       });
       return Apply(d, {d.clipId});
     },
     ChangesNothing{}},
    {"audio clips only", [](auto& d) { return Apply(d, {d.sound}); }, ChangesNothing{}},
    {"clips on locked tracks only",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Apply(d, {d.clipId, d.graded});
     },
     ChangesNothing{}},
};

TEST(LookPresetTest, Edits) {
  CheckEdits(kLookPresetCases);
}

TEST(LookPresetTest, TheSamePresetTwiceIsOneStep) {
  WithHistory<LookProject> d;
  ASSERT_EQ(d.Execute(Apply(d, {d.clipId, d.graded}, 3)), crl::kCommandApplied);
  EXPECT_EQ(d.Execute(Apply(d, {d.clipId, d.graded}, 3)), crl::kCommandNoChange);
  EXPECT_EQ(d.HistoryCount(), 1u);
}

TEST(LookPresetTest, CommandsAndLabels) {
  const int count = static_cast<int>(LookPresets().size());
  EXPECT_EQ(ApplyLookPreset(1, {}, 0), nullptr);
  EXPECT_EQ(ApplyLookPreset(1, {2}, -1), nullptr);
  EXPECT_EQ(ApplyLookPreset(1, {2}, count), nullptr);
  EXPECT_EQ(ApplyLookPreset(1, {2}, count - 1)->Label(),
            u"Apply Look " + std::u16string(LookPresets().back().name));
}

}  // namespace
}  // namespace rhv::project::commands
