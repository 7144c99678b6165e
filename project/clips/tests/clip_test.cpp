#include "project/clips/clip.h"

#include <gtest/gtest.h>

namespace rhv::project {
namespace {

TEST(ClipTest, DefaultClipHasTheRecordDefaults) {
  const Clip clip;
  EXPECT_EQ(clip.id, 0u);
  EXPECT_EQ(clip.kind, ClipKind::Video);
  EXPECT_EQ(clip.backdrop.type, EffectType{46});
  EXPECT_EQ(clip.blankColor, (crl::Color{0, 0, 0, 1}));
  EXPECT_EQ(clip.speed.rate, (crl::Rational{1, 1}));
  EXPECT_FALSE(clip.speed.reverse);
  EXPECT_TRUE(clip.speed.preservePitch);
  EXPECT_TRUE(clip.enabled);
  EXPECT_EQ(clip.opacity.opacity.ValueAt(0), 100.0);
  EXPECT_EQ(clip.opacity.blendMode, BlendMode::Normal);
  EXPECT_EQ(clip.title, TitleText{});
  EXPECT_EQ(clip.motion, Motion{});
  EXPECT_EQ(clip.sourceIn, 0);
  EXPECT_EQ(clip.timelineDuration, 0);
  EXPECT_EQ(clip.fadeIn, 0);
  EXPECT_TRUE(clip.effects.empty());
  EXPECT_TRUE(clip.masks.empty());
}

TEST(ClipTest, FindEffectAndMaskTakeTheFirstWithTheId) {
  Clip clip;
  clip.effects.resize(3);
  clip.effects[0].id = 5;
  clip.effects[1].id = 0;
  clip.effects[2].id = 0;
  clip.masks.resize(2);
  clip.masks[0].id = 9;
  clip.masks[1].id = 9;
  EXPECT_EQ(clip.FindEffect(0), &clip.effects[1]);
  EXPECT_EQ(clip.FindEffect(5), &clip.effects[0]);
  EXPECT_EQ(clip.FindEffect(6), nullptr);
  const Clip& constClip = clip;
  EXPECT_EQ(constClip.FindMask(9), &clip.masks[0]);
  EXPECT_EQ(constClip.FindMask(1), nullptr);
}

}  // namespace
}  // namespace rhv::project
