#include "export/visualization/visualization_audio_analysis.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "catalog/music_visualization/visualization_sources.h"
#include "media/analyses/features/audio_feature_builder.h"
#include "media/analyses/store/audio_analysis_store.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {
namespace {

constexpr int kVisualizationMaxDepth = 8;

bool VisualizationCanceled(const VisualizationAnalysisJob& job) {
  return job.cancel != nullptr && job.cancel->load(std::memory_order_relaxed);
}

}  // namespace

void CollectVisualizationAudioSources(const project::Project& project,
                                      const project::Sequence& sequence,
                                      std::vector<VisualizationAudioSource>& sources,
                                      std::set<std::uint64_t>& visited, int depth) {
  if (depth > kVisualizationMaxDepth) return;
  const std::uint64_t id = sequence->id;
  if (!visited.insert(id).second) return;
  for (const project::Track* track : sequence.Tracks()) {
    for (const project::ClipHandle& handle : *(*track)->clips) {
      const project::Clip& clip = *handle;
      if (!clip.enabled) continue;
      if (const project::Sequence* nested = project.FindSequence(clip.sourceId)) {
        CollectVisualizationAudioSources(project, *nested, sources, visited, depth + 1);
        continue;
      }
      if (!project::HasMusicVisualization(clip)) continue;
      const project::MediaItem* item = project.FindMedia(clip.sourceId);
      if (item == nullptr || item->audioStreams <= 0) continue;
      const bool listed =
          std::any_of(sources.begin(), sources.end(), [&](const VisualizationAudioSource& s) {
            return s.mediaId == clip.sourceId && s.streamIndex == clip.streamIndex;
          });
      if (!listed) sources.push_back({clip.sourceId, *item, clip.streamIndex});
    }
  }
  visited.erase(id);
}

bool AnalyzeVisualizationAudio(const VisualizationAnalysisJob& job,
                               const project::Project& project,
                               const project::Sequence& sequence, media::AudioAnalysisStore& store,
                               std::u16string* error) {
  std::vector<VisualizationAudioSource> sources;
  std::set<std::uint64_t> visited;
  CollectVisualizationAudioSources(project, sequence, sources, visited, 0);
  const size_t n = sources.size();
  for (size_t i = 0; i < n; ++i) {
    if (VisualizationCanceled(job)) return false;
    const VisualizationAudioSource& source = sources[i];
    const media::AudioAnalysisKey key =
        media::MakeAudioAnalysisKey(source.mediaItem, source.streamIndex);
    if (store.Find(key) != nullptr) continue;
    if (job.setStage) {
      job.setStage(n < 2 ? std::u16string(u"Analyzing Audio")
                         : u"Analyzing Audio (" + crl::platform::WidenText(std::to_string(i + 1)) +
                               u" of " + crl::platform::WidenText(std::to_string(n)) + u")");
    }
    std::filesystem::path cache;
    if (!job.featureCacheFolder.empty()) {
      cache = std::filesystem::path(
          media::FeatureCachePath(job.featureCacheFolder, source.mediaItem, source.streamIndex));
      if (std::optional<crl::audio::FeatureTrack> cached = crl::audio::ReadFeatureFile(cache)) {
        store.StoreFeatures(key, std::make_shared<const crl::audio::FeatureTrack>(std::move(*cached)),
                            nullptr);
        continue;
      }
    }
    std::string reason;
    std::optional<crl::audio::FeatureTrack> built;
    if (job.build) {
      built = job.build(source.mediaItem, source.streamIndex, job.cancel, &reason);
    } else {
      built = media::AudioFeatureBuilder::BuildForMedia(source.mediaItem, source.streamIndex, {},
                                                        job.cancel, &reason, nullptr, nullptr);
    }
    if (!built) {
      if (error != nullptr && !VisualizationCanceled(job)) {
        std::u16string text = u"The audio a Music Visualization draws could not be analyzed";
        if (!source.mediaItem.name.empty()) text += u" (" + source.mediaItem.name + u")";
        text += u".";
        if (!reason.empty()) text += u" " + crl::platform::WidenText(reason);
        *error = std::move(text);
      }
      return false;
    }
    // A cache file that cannot be written only costs the next export a decode.
    if (!cache.empty()) crl::audio::WriteFeatureFile(cache, *built);
    store.StoreFeatures(key, std::make_shared<const crl::audio::FeatureTrack>(std::move(*built)),
                        nullptr);
  }
  return true;
}

}  // namespace rhv::exporting
