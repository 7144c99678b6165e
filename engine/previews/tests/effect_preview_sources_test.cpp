#include "engine/previews/effect_preview_sources.h"

#include <gtest/gtest.h>

#include <memory>

namespace rhv::media {
namespace {

TEST(EffectPreviewSources, OnlyPictureEffectsArePreviewable) {
  const struct {
    std::int32_t type;
    bool previewable;
  } cases[] = {{1, true},  // Gaussian Blur
               {42, false}, {45, false}, {71, false},                 // sound
               {0, false},  {8, false},  {39, false}, {40, false},    // by name
               {78, false},                                           // Follow
               {46, false}, {69, false}, {72, false}, {77, false},    // backdrops
               {86, false}, {92, false}, {126, false}, {171, false}};
  for (const auto& c : cases) EXPECT_EQ(IsEffectPreviewable(c.type), c.previewable) << c.type;
}

TEST(EffectPreviewSources, SourceKeysFoldTheValuesAndWhetherThePictureIsUsable) {
  VideoFrame usable;
  usable.width = 4;
  usable.height = 4;
  usable.texture = std::make_shared<int>(0);
  VideoFrame empty = usable;
  empty.texture.reset();
  VideoFrame flat = usable;
  flat.height = 0;
  constexpr std::uint64_t P = 1099511628211ull;
  const std::uint64_t h = (((3 * P) ^ 5) * P ^ 7) * P;
  EXPECT_EQ(EffectPreviewSourceKey(3, 5, 7, nullptr), h);
  EXPECT_EQ(EffectPreviewSourceKey(3, 5, 7, &empty), h);
  EXPECT_EQ(EffectPreviewSourceKey(3, 5, 7, &flat), h);
  EXPECT_EQ(EffectPreviewSourceKey(3, 5, 7, &usable), h ^ 1);
  // Folding the key's own value in as the fifth value gives 0, which is never a key.
  const std::uint64_t look = (((((3 * P) ^ 5) * P ^ 7) * P ^ 1) * P ^ 9) * P;
  EXPECT_EQ(LookPreviewSourceKey(3, 5, 7, &usable, 9, 0), look);
  EXPECT_EQ(LookPreviewSourceKey(3, 5, 7, &usable, 9, look), 1u);
  EXPECT_NE(LookPreviewSourceKey(3, 5, 7, nullptr, 9, 0), look);
}

TEST(EffectPreviewSources, ThePreviewClipCarriesOneDefaultEffectCentred) {
  const rhv::project::Clip clip = MakeEffectPreviewClip(1, 128, 72);
  EXPECT_EQ(clip.id, 1u);
  EXPECT_EQ(clip.kind, rhv::project::ClipKind::Video);
  EXPECT_EQ(clip.sourceOut, 254016000000);
  EXPECT_EQ(clip.timelineDuration, 254016000000);
  ASSERT_EQ(clip.effects.size(), 1u);
  EXPECT_EQ(static_cast<std::int32_t>(clip.effects[0].type), 1);
  EXPECT_FALSE(clip.effects[0].params.empty());
  EXPECT_EQ(clip.motion.positionX.constant, 64.0);
  EXPECT_EQ(clip.motion.positionY.constant, 36.0);
}

}  // namespace
}  // namespace rhv::media
