#pragma once

#include <compare>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"
#include "media/analyses/features/feature_queue.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Names one stream of one version of a file: a changed file gets a new key.
struct AudioAnalysisKey {
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t sourceWriteStamp = 0;
  std::uint64_t sourceChangeStamp = 0;
  std::int32_t streamIndex = 0;
  std::u16string path;

  friend bool operator==(const AudioAnalysisKey&, const AudioAnalysisKey&) = default;
  friend std::strong_ordering operator<=>(const AudioAnalysisKey&,
                                          const AudioAnalysisKey&) = default;
};

AudioAnalysisKey MakeAudioAnalysisKey(const rhv::project::MediaItem& item,
                                      std::int32_t streamIndex);
AudioAnalysisKey MakeAudioAnalysisKeyFromResult(const FeatureQueue::Result& result,
                                                std::int32_t streamIndex);

struct AudioAnalysisRequest {
  std::uint64_t mediaId = 0;
  AudioAnalysisKey key;
};

// Finished audio analyses (features with speech activity, or why the analysis failed) kept in
// memory within a byte budget, least recently used out first, and the requests for the missing
// ones. Every call locks, so render workers may look up while the UI thread stores; tracks are
// immutable and shared, so a reader keeps one safely after its entry is evicted.
class AudioAnalysisStore {
 public:
  static constexpr std::uint64_t kDefaultBudget = 67108864;

  // A budget of 0 means kDefaultBudget.
  explicit AudioAnalysisStore(std::uint64_t budget = 0);

  // A present key is only marked used; a missing one is asked for (by the latest media id).
  void Request(std::uint64_t mediaId, const AudioAnalysisKey& key);
  std::vector<AudioAnalysisRequest> TakeRequests();
  void CancelRequests(std::uint64_t mediaId);

  // The analysis finished and failed.
  bool HasError(const AudioAnalysisKey& key);
  std::string ErrorText(const AudioAnalysisKey& key);
  std::shared_ptr<const crl::audio::FeatureTrack> Find(const AudioAnalysisKey& key);
  std::shared_ptr<const crl::audio::VadTrack> FindVad(const AudioAnalysisKey& key);

  // Ignored without a feature track.
  void StoreFeatures(const AudioAnalysisKey& key,
                     std::shared_ptr<const crl::audio::FeatureTrack> features,
                     std::shared_ptr<const crl::audio::VadTrack> voice);
  // An empty text stores "That audio could not be analyzed.".
  void StoreFailure(const AudioAnalysisKey& key, std::string error);
  void Remove(const AudioAnalysisKey& key);
  void Clear();

  std::uint64_t TotalBytes() const;
  std::uint64_t Revision() const;

 private:
  struct Entry {
    std::shared_ptr<const crl::audio::FeatureTrack> features;
    std::shared_ptr<const crl::audio::VadTrack> voice;
    std::string error;
    std::uint64_t bytes = 0;
    std::list<AudioAnalysisKey>::iterator recency;
  };

  void Put(const AudioAnalysisKey& key, std::shared_ptr<const crl::audio::FeatureTrack> features,
           std::shared_ptr<const crl::audio::VadTrack> voice, std::string error);
  void Trim();
  // The entry, marked most recently used; null when absent (mutex held).
  Entry* Touch(const AudioAnalysisKey& key);

  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::map<AudioAnalysisKey, Entry> entries_;
  std::list<AudioAnalysisKey> recency_;  // least recently used first
  std::map<AudioAnalysisKey, std::uint64_t> pending_;
  std::uint64_t total_ = 0;
  std::uint64_t revision_ = 1;
};

}  // namespace rhv::media
