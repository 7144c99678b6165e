#include "project/commands/audio_edits/parameter_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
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
using testing::Refuses;
using testing::TimelineProject;

CurveKey Key(std::int64_t frame, double value) {
  return {Frames(frame), value, Interpolation::Linear};
}

// The SmallProject picture with its position keyed at frames 0 and 50 and a path key on each,
// an effect with a number parameter, and a sound clip on A1 at a base volume of -3 dB.
struct Keyed : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t effectId = 0;

  Keyed() {
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    effectId = project.NextId();
    Modify(clipId, [this](Clip& c) {
      c.motion.positionX.SetKey(Key(0, 10));
      c.motion.positionX.SetKey(Key(50, 20));
      c.motion.EnsureSpatialKey(0);
      c.motion.EnsureSpatialKey(Frames(50));
      Effect effect = testing::BareEffect(0, effectId);
      EffectParam amount;
      amount.name = u"Amount";
      amount.value = Curve(0.5);
      effect.params.push_back(amount);
      c.effects.push_back(effect);
    });
    Modify(sound, [](Clip& c) { c.audio.gainDb = Curve(-3.0); });
  }

  std::vector<std::int64_t> PathKeys() const {
    std::vector<std::int64_t> times;
    for (const SpatialPositionKey& key : FindClip(clipId)->motion.positionSpatial)
      times.push_back(key.time);
    return times;
  }
};

ParameterKeyBatch Batch(std::uint64_t clipId, ParamId param, std::vector<CurveKey> keys) {
  return {clipId, param, 0, {}, std::move(keys)};
}

std::vector<ParameterKeyBatch> One(ParameterKeyBatch batch) {
  std::vector<ParameterKeyBatch> batches;
  batches.push_back(std::move(batch));
  return batches;
}

const EditCase<Keyed> kKeyCases[] = {
    {"new position keys bring the path's keys with them",
     [](auto& d) {
       return ReplaceParameterKeys(d.sequenceId,
                                   One(Batch(d.clipId, ParamId::PositionX, {Key(0, 1), Key(30, 2)})), {});
     },
     Applies{[](const auto& d) { return d.PathKeys(); }, std::vector<std::int64_t>{0, Frames(30)}}},
    {"an effect parameter's keys leave the path alone",
     [](auto& d) {
       ParameterKeyBatch batch{d.clipId, ParamId::PositionX, d.effectId, u"Amount", {Key(0, 1), Key(10, 0)}};
       return ReplaceParameterKeys(d.sequenceId, One(std::move(batch)), {});
     },
     Applies{[](const auto& d) {
               return std::pair{d.FindClip(d.clipId)->effects[0].params[0].value.keys.size(),
                                d.PathKeys()};
             },
             std::pair{std::size_t{2}, std::vector<std::int64_t>{0, Frames(50)}}}},
    {"a later key on the same tick wins",
     [](auto& d) {
       return ReplaceParameterKeys(d.sequenceId, One(Batch(d.clipId, ParamId::Opacity, {Key(5, 1), Key(5, 7)})), {});
     },
     Applies{[](const auto& d) { return d.FindClip(d.clipId)->opacity.opacity.ValueAt(Frames(5)); }, 7.0}},
    {"the curve's own keys change nothing",
     [](auto& d) {
       return ReplaceParameterKeys(d.sequenceId, One(Batch(d.clipId, ParamId::PositionX, {Key(50, 20), Key(0, 10)})), {});
     },
     ChangesNothing{}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return ReplaceParameterKeys(d.sequenceId, One(Batch(d.clipId, ParamId::Opacity, {Key(0, 1)})), {});
     },
     Refuses{}},
    {"a parameter the clip does not carry is passed over",
     [](auto& d) {
       return ReplaceParameterKeys(d.sequenceId, One(Batch(d.clipId, ParamId::Volume, {Key(0, 1)})), {});
     },
     ChangesNothing{}},
    {"animating an effect parameter keys it and keeps its constant",
     [](auto& d) {
       const ParameterRef amount{ParamId::PositionX, d.effectId, u"Amount"};
       return AnimateFromAudio(d.sequenceId, d.clipId, amount, {Key(0, 0), Key(5, 1), Key(10, 0)},
                               u"Amount");
     },
     Applies{[](const auto& d) {
               const Curve& amount = d.FindClip(d.clipId)->effects[0].params[0].value;
               return std::pair{amount.constant, amount.ValueAt(Frames(5))};
             },
             std::pair{0.5, 1.0}}},
    {"a ducked ride replaces the volume curve with its base as the constant",
     [](auto& d) {
       return DuckUnder(d.sequenceId, {DuckClip{d.sound, -6.0, false, 1, {Key(0, -18), Key(10, -6)}},
                                       DuckClip{d.clipId, 0.0, false, 0, {}}});
     },
     Applies{[](const auto& d) {
               const Curve& volume = d.FindClip(d.sound)->audio.gainDb;
               return std::pair{volume.constant, volume.keys.size()};
             },
             std::pair{-6.0, std::size_t{2}}}},
};

TEST(ReplaceParameterKeysTest, Cases) {
  CheckEdits(kKeyCases);
}

TEST(ReplaceParameterKeysTest, LimitsAndLabels) {
  std::vector<CurveKey> many;
  for (int i = 0; i < 4001; ++i)
    many.push_back(Key(i, 0));
  EXPECT_EQ(ReplaceParameterKeys(1, One(Batch(2, ParamId::Opacity, many)), {}), nullptr);
  many.pop_back();
  EXPECT_NE(ReplaceParameterKeys(1, One(Batch(2, ParamId::Opacity, many)), {}), nullptr);
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(ReplaceParameterKeys(1, One(Batch(2, ParamId::Opacity, {Key(0, bad)})), {}), nullptr);
  EXPECT_EQ(ReplaceParameterKeys(1, {}, {}), nullptr);
  EXPECT_EQ(ReplaceParameterKeys(1, One(Batch(2, ParamId::Opacity, {Key(0, 1)})), {})->Label(),
            u"Replace Keyframes");
  const ParameterRef opacity{ParamId::Opacity, 0, {}};
  EXPECT_EQ(AnimateFromAudio(1, 2, opacity, {Key(0, 1)}, u"Opacity")->Label(),
            u"Animate Opacity from Audio");
  EXPECT_EQ(AnimateFromAudio(1, 2, opacity, {Key(0, 1)}, {})->Label(),
            u"Animate Parameter from Audio");
  EXPECT_EQ(AnimateFromAudio(1, 2, opacity, {}, u"Opacity"), nullptr);
  EXPECT_EQ(DuckUnder(1, {DuckClip{2, 0.0, false, 0, {}}}), nullptr);
  EXPECT_EQ(DuckUnder(1, {DuckClip{2, 0.0, false, 0, {Key(0, 1)}}})->Label(), u"Duck Under");
}

}  // namespace
}  // namespace rhv::project::commands
