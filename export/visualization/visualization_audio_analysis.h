#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/features/feature_track.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::media {
class AudioAnalysisStore;
}

namespace rhv::exporting {

// One sound that a music visualization of the export draws from.
struct VisualizationAudioSource {
  std::uint64_t mediaId = 0;
  project::MediaItem mediaItem;
  std::int32_t streamIndex = 0;
};

// Appends, in the order found and each (media id, stream) once, the sounds that the enabled
// visualizations of the sequence draw from, following nested sequences up to 8 levels below
// it. `visited` holds the sequences on the current nesting path only, so a sequence used twice
// is walked twice but never inside itself.
void CollectVisualizationAudioSources(const project::Project& project,
                                      const project::Sequence& sequence,
                                      std::vector<VisualizationAudioSource>& sources,
                                      std::set<std::uint64_t>& visited, int depth);

// What the analysis needs of the export job that runs it.
struct VisualizationAnalysisJob {
  // The queue's cancel flag, read without a lock (may be null).
  const std::atomic<bool>* cancel = nullptr;
  // Sets the queue's stage text under its status lock (may be empty).
  std::function<void(const std::u16string& stage)> setStage;
  // The folder of feature cache files; empty: analyses are neither read nor kept there.
  std::u16string featureCacheFolder;
  // Builds one sound's features; empty means the media layer's feature builder.
  std::function<std::optional<crl::audio::FeatureTrack>(
      const project::MediaItem& item, std::int32_t streamIndex, const std::atomic<bool>* cancel,
      std::string* error)>
      build;
};

// Puts a finished analysis of every sound that a visualization of the sequence draws from into
// the job's store before the export renders: sounds already there are skipped, the feature
// cache serves when it holds a readable file, anything else is analysed (and kept in the cache
// folder when one is named). False on cancel (no message) or when a sound cannot be analysed,
// with a sentence that names it.
bool AnalyzeVisualizationAudio(const VisualizationAnalysisJob& job,
                               const project::Project& project,
                               const project::Sequence& sequence, media::AudioAnalysisStore& store,
                               std::u16string* error);

}  // namespace rhv::exporting
