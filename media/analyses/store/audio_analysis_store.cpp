#include "media/analyses/store/audio_analysis_store.h"

#include <utility>

namespace rhv::media {

AudioAnalysisKey MakeAudioAnalysisKey(const rhv::project::MediaItem& item,
                                      std::int32_t streamIndex) {
  return AudioAnalysisKey{item.identityHigh,
                          item.identityLow,
                          item.fileSize,
                          static_cast<std::uint64_t>(item.sourceWriteStamp),
                          static_cast<std::uint64_t>(item.sourceChangeStamp),
                          streamIndex,
                          item.path};
}

AudioAnalysisKey MakeAudioAnalysisKeyFromResult(const FeatureQueue::Result& result,
                                                std::int32_t streamIndex) {
  const MediaSourceIdentity& source = result.source;
  return AudioAnalysisKey{source.identityHigh,     source.identityLow,       source.fileSize,
                          source.sourceWriteStamp, source.sourceChangeStamp, streamIndex,
                          source.path};
}

AudioAnalysisStore::AudioAnalysisStore(std::uint64_t budget)
    : budget_(budget == 0 ? kDefaultBudget : budget) {}

AudioAnalysisStore::Entry* AudioAnalysisStore::Touch(const AudioAnalysisKey& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  recency_.splice(recency_.end(), recency_, it->second.recency);
  return &it->second;
}

void AudioAnalysisStore::Request(std::uint64_t mediaId, const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  if (Touch(key) != nullptr) return;
  pending_[key] = mediaId;
}

std::vector<AudioAnalysisRequest> AudioAnalysisStore::TakeRequests() {
  std::lock_guard lock(mutex_);
  std::vector<AudioAnalysisRequest> requests;
  requests.reserve(pending_.size());
  for (auto& [key, mediaId] : pending_) requests.push_back(AudioAnalysisRequest{mediaId, key});
  pending_.clear();
  return requests;
}

void AudioAnalysisStore::CancelRequests(std::uint64_t mediaId) {
  std::lock_guard lock(mutex_);
  std::erase_if(pending_, [mediaId](const auto& entry) { return entry.second == mediaId; });
}

bool AudioAnalysisStore::HasError(const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  const Entry* entry = Touch(key);
  return entry != nullptr && !entry->error.empty();
}

std::string AudioAnalysisStore::ErrorText(const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  const Entry* entry = Touch(key);
  return entry != nullptr ? entry->error : std::string();
}

std::shared_ptr<const crl::audio::FeatureTrack> AudioAnalysisStore::Find(
    const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  const Entry* entry = Touch(key);
  return entry != nullptr ? entry->features : nullptr;
}

std::shared_ptr<const crl::audio::VadTrack> AudioAnalysisStore::FindVad(
    const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  const Entry* entry = Touch(key);
  return entry != nullptr ? entry->voice : nullptr;
}

void AudioAnalysisStore::StoreFeatures(const AudioAnalysisKey& key,
                                       std::shared_ptr<const crl::audio::FeatureTrack> features,
                                       std::shared_ptr<const crl::audio::VadTrack> voice) {
  if (!features) return;
  std::lock_guard lock(mutex_);
  Put(key, std::move(features), std::move(voice), {});
}

void AudioAnalysisStore::StoreFailure(const AudioAnalysisKey& key, std::string error) {
  if (error.empty()) error = "That audio could not be analyzed.";
  std::lock_guard lock(mutex_);
  Put(key, nullptr, nullptr, std::move(error));
}

void AudioAnalysisStore::Put(const AudioAnalysisKey& key,
                             std::shared_ptr<const crl::audio::FeatureTrack> features,
                             std::shared_ptr<const crl::audio::VadTrack> voice,
                             std::string error) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = entries_.emplace(key, Entry{}).first;
    it->second.recency = recency_.insert(recency_.end(), key);
  } else {
    total_ -= it->second.bytes;
    recency_.splice(recency_.end(), recency_, it->second.recency);
  }
  Entry& entry = it->second;
  entry.features = std::move(features);
  entry.voice = std::move(voice);
  entry.error = std::move(error);
  entry.bytes = (entry.features ? entry.features->MemoryBytes() : 0) +
                (entry.voice ? entry.voice->frames.size() : 0) + entry.error.capacity() +
                2 * key.path.capacity() + 219;
  total_ += entry.bytes;
  pending_.erase(key);
  ++revision_;
  Trim();
}

void AudioAnalysisStore::Trim() {
  while (total_ > budget_ && entries_.size() > 1) {
    const auto oldest = entries_.find(recency_.front());
    total_ -= oldest->second.bytes;
    entries_.erase(oldest);
    recency_.pop_front();
  }
}

void AudioAnalysisStore::Remove(const AudioAnalysisKey& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  total_ -= it->second.bytes;
  recency_.erase(it->second.recency);
  entries_.erase(it);
  pending_.erase(key);
  ++revision_;
}

void AudioAnalysisStore::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  recency_.clear();
  pending_.clear();
  total_ = 0;
  ++revision_;
}

std::uint64_t AudioAnalysisStore::TotalBytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::uint64_t AudioAnalysisStore::Revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

}  // namespace rhv::media
