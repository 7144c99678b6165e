#include "engine/render/effect_results.h"

#include <gtest/gtest.h>

#include <vector>

#include "catalog/effects/make_effect.h"
#include "project/clips/testing/clip_builders.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;

rhv::project::Effect EffectResultsBrightness(double brightness) {
  rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{2}, 31);
  rhv::project::EffectParam* param = effect.FindParam(u"Brightness");
  if (param != nullptr) param->value.constant = brightness;
  return effect;
}

// A clip of a 320 x 240 file on the timeline from 0 for two seconds.
ProgramLayer EffectResultsLayer(std::int64_t sourceTime) {
  ProgramLayer layer;
  layer.media.id = 4;
  layer.media.path = u"/media/a.mp4";
  layer.media.width = 320;
  layer.media.height = 240;
  layer.clip.id = 3;
  layer.clip.timelineDuration = 2 * kSecond;
  layer.sourceTime = sourceTime;
  return layer;
}

TEST(EffectResultsTest, OnlyPlainMediaLayersWithAnActiveEffectQualify) {
  struct Case {
    const char* name;
    void (*change)(ProgramFramePlan&, ProgramLayer&);
    bool exact;
    bool playing;
    bool applies;
  };
  const Case cases[] = {
      {"a paused frame with an effect", [](ProgramFramePlan&, ProgramLayer&) {}, false, false,
       true},
      {"an exact frame", [](ProgramFramePlan&, ProgramLayer&) {}, true, false, false},
      {"a playing video", [](ProgramFramePlan&, ProgramLayer&) {}, false, true, false},
      {"a playing still",
       [](ProgramFramePlan&, ProgramLayer& l) { l.media.stillImage = true; }, false, true, true},
      {"a playing frozen clip",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.freezeFrame = true; }, false, true, true},
      {"under a preview effect",
       [](ProgramFramePlan& p, ProgramLayer&) { p.effectPreview = EffectResultsBrightness(10); },
       false, false, false},
      {"a title", [](ProgramFramePlan&, ProgramLayer& l) { l.isTitle = 1; }, false, false, false},
      {"a generated layer",
       [](ProgramFramePlan&, ProgramLayer& l) { l.compositeKind = LayerCompositeKind::Generated; },
       false, false, false},
      {"a nested sequence's clip",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.kind = rhv::project::ClipKind::Nested; },
       false, false, false},
      {"a disabled effect",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.effects[0].enabled = false; }, false, false,
       false},
      {"a neutral effect",
       [](ProgramFramePlan&, ProgramLayer& l) { l.clip.effects[0] = EffectResultsBrightness(0); },
       false, false, false},
      {"an audio effect",
       [](ProgramFramePlan&, ProgramLayer& l) {
         l.clip.effects[0] = rhv::project::MakeEffect(rhv::project::EffectType{42}, 5);
       },
       false, false, false},
  };
  for (const Case& c : cases) {
    ProgramFramePlan plan;
    ProgramLayer layer = EffectResultsLayer(0);
    layer.clip.effects.push_back(EffectResultsBrightness(40));
    c.change(plan, layer);
    EXPECT_EQ(EffectResultsApply(plan, layer, c.exact, c.playing), c.applies) << c.name;
  }
}

TEST(EffectResultsTest, KeysFollowWhatTheChainDrawsAndFramesOnlyWhenItMovesByItself) {
  ProgramFramePlan plan;
  plan.time = Frames(5);
  ProgramLayer layer = EffectResultsLayer(Frames(5));
  layer.clip.effects.push_back(EffectResultsBrightness(40));
  const std::uint64_t base = EffectChainKey(plan, layer, 320, 240);
  ProgramFramePlan later = plan;
  later.time = Frames(6);
  EXPECT_EQ(EffectChainKey(later, layer, 320, 240), base) << "a still chain keys alike";
  EXPECT_NE(EffectResultKey(base, Frames(5), 320, 240), EffectResultKey(base, Frames(6), 320, 240));
  EXPECT_NE(EffectResultKey(base, Frames(5), 320, 240), EffectResultKey(base, Frames(5), 160, 120));

  ProgramLayer brighter = layer;
  brighter.clip.effects[0] = EffectResultsBrightness(50);
  EXPECT_NE(EffectChainKey(plan, brighter, 320, 240), base);
  ProgramLayer otherFile = layer;
  otherFile.media.path = u"/elsewhere.mp4";
  EXPECT_NE(EffectChainKey(plan, otherFile, 320, 240), base);
  ProgramFramePlan deeper = plan;
  deeper.bitsPerComponent = 10;
  EXPECT_NE(EffectChainKey(deeper, layer, 320, 240), base);
  ProgramLayer withNeutral = layer;
  withNeutral.clip.effects.push_back(EffectResultsBrightness(0));
  EXPECT_EQ(EffectChainKey(plan, withNeutral, 320, 240), base) << "neutral effects draw nothing";

  // A burned-in timecode draws a new text every frame, even over a still.
  ProgramLayer stamped = layer;
  stamped.clip.effects.push_back(rhv::project::MakeEffect(rhv::project::EffectType{12}, 8));
  EXPECT_NE(EffectChainKey(plan, stamped, 320, 240), EffectChainKey(later, stamped, 320, 240));
}

}  // namespace
}  // namespace rhv::engine
