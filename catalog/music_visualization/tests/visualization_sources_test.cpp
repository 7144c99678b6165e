#include "catalog/music_visualization/visualization_sources.h"

#include <gtest/gtest.h>

#include "catalog/music_visualization/visualization_params.h"

namespace rhv::project {
namespace {

Effect Visualization(bool enabled) {
  Effect effect;
  effect.type = kMusicVisualizationEffectType;
  effect.enabled = enabled;
  return effect;
}

std::shared_ptr<const Clip> MakeClip(ClipKind kind, std::uint64_t source, std::int32_t stream,
                                     bool enabled = true, std::vector<Effect> effects = {}) {
  auto clip = std::make_shared<Clip>();
  clip->kind = kind;
  clip->sourceId = source;
  clip->streamIndex = stream;
  clip->enabled = enabled;
  clip->effects = std::move(effects);
  return clip;
}

TEST(VisualizationSourcesTest, HasMusicVisualization) {
  struct Case {
    ClipKind kind;
    std::vector<Effect> effects;
    bool expected;
  };
  Effect other;
  other.type = EffectType{41};
  const Case kCases[] = {
      {ClipKind::Visualization, {}, true},
      {ClipKind::Video, {}, false},
      {ClipKind::Video, {Visualization(true)}, true},
      {ClipKind::Audio, {other, Visualization(true)}, true},
      {ClipKind::Video, {Visualization(false)}, false},
      {ClipKind::Title, {other}, false},
  };
  for (const Case& c : kCases) {
    Clip clip;
    clip.kind = c.kind;
    clip.effects = c.effects;
    EXPECT_EQ(HasMusicVisualization(clip), c.expected);
  }
}

TEST(VisualizationSourcesTest, CollectsUniquePairsInFirstSeenOrder) {
  const std::vector<std::shared_ptr<const Clip>> track1{
      MakeClip(ClipKind::Visualization, 7, 0),
      MakeClip(ClipKind::Video, 8, 1, true, {Visualization(true)}),
      MakeClip(ClipKind::Visualization, 7, 0),  // same source and stream: once
      MakeClip(ClipKind::Visualization, 7, 1),
      nullptr,
  };
  const std::vector<std::shared_ptr<const Clip>> track2{
      MakeClip(ClipKind::Visualization, 9, 0, false),                  // disabled clip
      MakeClip(ClipKind::Video, 10, 0),                                // no visualization
      MakeClip(ClipKind::Video, 11, 0, true, {Visualization(false)}),  // disabled effect
      MakeClip(ClipKind::Visualization, 0, 0),                         // no source
      MakeClip(ClipKind::Visualization, 8, 1),                         // seen on track 1
      MakeClip(ClipKind::Visualization, 12, 2),
  };
  std::vector<VisualizationAudioSource> sources;
  AppendVisualizationAudioSources(track1, sources);
  AppendVisualizationAudioSources(track2, sources);
  const std::vector<VisualizationAudioSource> expected{{7, 0}, {8, 1}, {7, 1}, {12, 2}};
  EXPECT_EQ(sources, expected);
}

}  // namespace
}  // namespace rhv::project
