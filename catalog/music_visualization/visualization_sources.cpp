#include "catalog/music_visualization/visualization_sources.h"

#include <algorithm>

#include "catalog/music_visualization/visualization_params.h"

namespace rhv::project {

bool HasMusicVisualization(const Clip& clip) {
  if (clip.kind == ClipKind::Visualization) return true;
  return std::any_of(clip.effects.begin(), clip.effects.end(), [](const Effect& effect) {
    return effect.enabled && effect.type == kMusicVisualizationEffectType;
  });
}

void AppendVisualizationAudioSources(std::span<const std::shared_ptr<const Clip>> clips,
                                     std::vector<VisualizationAudioSource>& sources) {
  for (const std::shared_ptr<const Clip>& clip : clips) {
    if (clip == nullptr || !clip->enabled || !HasMusicVisualization(*clip)) continue;
    if (clip->sourceId == 0) continue;
    const VisualizationAudioSource pair{clip->sourceId, clip->streamIndex};
    if (std::find(sources.begin(), sources.end(), pair) == sources.end()) sources.push_back(pair);
  }
}

}  // namespace rhv::project
