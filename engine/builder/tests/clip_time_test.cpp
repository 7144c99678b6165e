#include "engine/builder/clip_time.h"

#include <vector>

#include <gtest/gtest.h>

#include "project/clips/testing/clip_builders.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;
using rhv::project::testing::kFps25;

rhv::project::Effect Effect(std::int32_t type, std::vector<rhv::project::EffectParam> params) {
  rhv::project::Effect effect;
  effect.type = rhv::project::EffectType{type};
  effect.params = std::move(params);
  return effect;
}

rhv::project::EffectParam Param(std::u16string name, double value,
                                std::vector<std::int64_t> keyTimes = {}) {
  rhv::project::EffectParam param;
  param.name = std::move(name);
  param.value.constant = value;
  std::vector<rhv::project::CurveKey> keys;
  for (const std::int64_t time : keyTimes) {
    rhv::project::CurveKey key;
    key.time = time;
    keys.push_back(key);
  }
  param.value.keys = rhv::project::CowArray<rhv::project::CurveKey>(std::move(keys));
  return param;
}

// A 100-frame clip placed at frame 50.
rhv::project::Clip HundredFrames() {
  return rhv::project::testing::FrameClip(1, rhv::project::ClipKind::Video, 50, 100, 9);
}

TEST(ClipTimeTest, FrameSelectionEffectsPickTheShownFrame) {
  struct Case {
    const char* name;
    std::vector<rhv::project::Effect> effects;
    std::int64_t frame;     // of the sequence, from the clip start
    std::int64_t expected;  // frames from the clip start
  };
  const std::vector<Case> cases = {
      {"no effect", {}, 37, 37},
      {"previous hold, none set: the first frame",
       {Effect(11, {Param(u"Mode", 0), Param(u"Holds", 0)})}, 37, 0},
      {"next hold, none set: the last frame",
       {Effect(11, {Param(u"Mode", 1), Param(u"Holds", 0)})}, 37, -1},
      {"previous hold",
       {Effect(11, {Param(u"Mode", 0), Param(u"Holds", 0, {Frames(10), Frames(30), Frames(60)})})},
       37, 30},
      {"next hold",
       {Effect(11, {Param(u"Mode", 1), Param(u"Holds", 0, {Frames(10), Frames(30), Frames(60)})})},
       37, 60},
      {"five frames a second at 25", {Effect(10, {Param(u"Rate", 5)})}, 37, 35},
      {"a rate above the sequence's changes nothing", {Effect(10, {Param(u"Rate", 50)})}, 37, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rhv::project::Clip clip = HundredFrames();
    clip.effects = c.effects;
    const std::int64_t shown = RetimeClipTime(clip, Frames(50 + c.frame), kFps25);
    const std::int64_t expected = c.expected < 0 ? Frames(100) - 1 : Frames(c.expected);
    EXPECT_EQ(shown - Frames(50), expected);
  }
  rhv::project::Clip frozen = HundredFrames();
  frozen.freezeFrame = true;
  frozen.effects = {Effect(11, {Param(u"Mode", 0)})};
  EXPECT_EQ(RetimeClipTime(frozen, Frames(87), kFps25), Frames(87));
}

TEST(ClipTimeTest, SourceTimesCarryOnPastEitherEnd) {
  rhv::project::Clip clip = HundredFrames();
  clip.sourceIn = Frames(20);
  clip.sourceOut = Frames(120);
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(60), 0, false), Frames(30));
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(45), 0, false), Frames(15));
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(155), 0, false), Frames(125));
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(155), Frames(122), true), Frames(122) - 1);
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(0), Frames(122), true), 0);
  clip.speed.reverse = true;
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(45), 0, false), Frames(125));
  EXPECT_EQ(SourceTimeWithHandles(clip, Frames(155), 0, false), Frames(15));
}

TEST(ClipTimeTest, ComposedPlacementsStackOuterOverInner) {
  const LayerPlacement outer{100, 50, 10, 20, 2, 3, 90};
  const LayerPlacement inner{30, 40, 5, 6, 0.5f, 0.5f, 15};
  const LayerPlacement composed = ComposePlacement(outer, inner);
  // (30 - 10) x 2 = 40 and (40 - 20) x 3 = 60, turned a quarter: (-60, 40).
  EXPECT_NEAR(composed.positionX, 40.0f, 1e-3f);
  EXPECT_NEAR(composed.positionY, 90.0f, 1e-3f);
  EXPECT_EQ(composed.anchorX, 5.0f);
  EXPECT_EQ(composed.anchorY, 6.0f);
  EXPECT_EQ(composed.scaleX, 1.0f);
  EXPECT_EQ(composed.scaleY, 1.5f);
  EXPECT_EQ(composed.rotationDegrees, 105.0f);
}

}  // namespace
}  // namespace rhv::engine
