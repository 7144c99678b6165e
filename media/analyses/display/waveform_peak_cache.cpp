#include "media/analyses/display/waveform_peak_cache.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace rhv::media {

namespace {

// The entry with the smallest stamp, the first in key order on ties.
template <typename Map>
typename Map::iterator LeastRecentlyUsed(Map& map) {
  auto oldest = map.begin();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it->second.used < oldest->second.used) oldest = it;
  }
  return oldest;
}

}  // namespace

void WaveformPeakCache::RequestInto(std::map<StreamKey, PeakEntry>& entries,
                                    std::set<StreamKey>& pending, std::uint64_t mediaId,
                                    std::int32_t stream, bool bands) {
  if (mediaId == 0) return;
  const StreamKey key{mediaId, stream};
  if (entries.count(key) != 0 || !pending.insert(key).second) return;
  const bool force = forceMarks_.erase(mediaId) != 0;
  requests_.push_back(PeakCacheRequest{mediaId, stream, false, bands, force});
}

void WaveformPeakCache::Request(std::uint64_t mediaId, std::int32_t stream) {
  RequestInto(peaks_, pendingPeaks_, mediaId, stream, false);
}

void WaveformPeakCache::RequestBands(std::uint64_t mediaId, std::int32_t stream) {
  RequestInto(bands_, pendingBands_, mediaId, stream, true);
}

const crl::audio::PeakPyramid* WaveformPeakCache::Find(std::uint64_t mediaId, std::int32_t stream) {
  const auto it = peaks_.find({mediaId, stream});
  if (it == peaks_.end()) return nullptr;
  it->second.used = Stamp();
  return &it->second.pyramid;
}

const crl::audio::PeakPyramid* WaveformPeakCache::FindBands(std::uint64_t mediaId,
                                                            std::int32_t stream) {
  const auto it = bands_.find({mediaId, stream});
  if (it == bands_.end()) return nullptr;
  it->second.used = Stamp();
  return &it->second.pyramid;
}

bool WaveformPeakCache::HasFailed(std::uint64_t mediaId, std::int32_t stream) const {
  const auto it = peaks_.find({mediaId, stream});
  return it != peaks_.end() && it->second.pyramid.complete && it->second.pyramid.Empty();
}

bool WaveformPeakCache::RetryFailed(std::uint64_t mediaId, std::int32_t stream) {
  if (mediaId == 0 || !HasFailed(mediaId, stream)) return false;
  const StreamKey key{mediaId, stream};
  peaks_.erase(key);
  pendingPeaks_.erase(key);
  pendingPeaks_.insert(key);
  requests_.push_back(PeakCacheRequest{mediaId, stream, false, false, false});
  ++revision_;
  return true;
}

void WaveformPeakCache::StoreInto(std::map<StreamKey, PeakEntry>& entries,
                                  std::set<StreamKey>& pending, std::uint64_t mediaId,
                                  std::int32_t stream, crl::audio::PeakPyramid pyramid,
                                  const std::optional<MediaSourceIdentity>& identity) {
  if (pyramid.Empty() && !pyramid.complete) return;  // an early progress snapshot
  if (identity) {
    const auto recorded = identities_.find(mediaId);
    if (recorded == identities_.end()) {
      identities_.emplace(mediaId, *identity);
    } else if (recorded->second != *identity) {
      return;  // made from an older version of the file
    }
  }
  const bool complete = pyramid.complete;
  PeakEntry& entry = entries[{mediaId, stream}];
  entry.pyramid = std::move(pyramid);
  entry.used = Stamp();
  if (complete) pending.erase({mediaId, stream});
  ++revision_;
  Trim();
}

void WaveformPeakCache::StorePeaks(std::uint64_t mediaId, std::int32_t stream,
                                   crl::audio::PeakPyramid pyramid,
                                   const std::optional<MediaSourceIdentity>& identity) {
  StoreInto(peaks_, pendingPeaks_, mediaId, stream, std::move(pyramid), identity);
}

void WaveformPeakCache::StoreBands(std::uint64_t mediaId, std::int32_t stream,
                                   crl::audio::PeakPyramid pyramid,
                                   const std::optional<MediaSourceIdentity>& identity) {
  StoreInto(bands_, pendingBands_, mediaId, stream, std::move(pyramid), identity);
}

void WaveformPeakCache::DropPeaks(std::uint64_t mediaId, bool force) {
  std::erase_if(peaks_, [mediaId](const auto& e) { return e.first.first == mediaId; });
  std::erase_if(bands_, [mediaId](const auto& e) { return e.first.first == mediaId; });
  std::erase_if(pendingPeaks_,
                [mediaId](const StreamKey& k) { return k.first == mediaId && k.second != -1; });
  std::erase_if(pendingBands_, [mediaId](const StreamKey& k) { return k.first == mediaId; });
  std::erase_if(requests_, [mediaId](const PeakCacheRequest& r) {
    return r.mediaId == mediaId && !r.filmstrip;
  });
  if (force) {
    forceMarks_.insert(mediaId);
  } else {
    forceMarks_.erase(mediaId);
  }
}

bool WaveformPeakCache::NoteSourceIdentity(const rhv::project::MediaItem& item) {
  if (item.id == 0) return !item.offline;
  const MediaSourceIdentity identity = MediaSourceIdentityOf(item);
  const auto recorded = identities_.find(item.id);
  if (recorded == identities_.end()) {
    identities_.emplace(item.id, identity);
  } else if (recorded->second != identity) {
    DropPeaks(item.id, true);
    identities_[item.id] = identity;
    ++revision_;
  }
  return !item.offline;
}

bool WaveformPeakCache::SyncSourceIdentities(const rhv::project::Project& project) {
  bool changed = false;
  for (auto it = identities_.begin(); it != identities_.end();) {
    const rhv::project::MediaItem* item = project.FindMedia(it->first);
    if (item == nullptr) {
      DropPeaks(it->first, false);
      it = identities_.erase(it);
      changed = true;
      continue;
    }
    const MediaSourceIdentity current = MediaSourceIdentityOf(*item);
    if (current != it->second) {
      DropPeaks(it->first, true);
      it->second = current;
      changed = true;
    }
    ++it;
  }
  if (changed) ++revision_;
  return changed;
}

FilmstripCacheEntry& WaveformPeakCache::FilmstripEntry(std::uint64_t mediaId) {
  return filmstrips_[mediaId];
}

void WaveformPeakCache::TakeFilmstripPath(FilmstripCacheEntry& entry, std::uint64_t mediaId,
                                          const std::u16string& path) {
  if (path.empty()) return;
  if (!entry.path.empty() && entry.path != path) {
    entry.complete = false;
    entry.stale = true;
    entry.path = path;
    pendingPeaks_.erase({mediaId, -1});
    if (pendingPeaks_.insert({mediaId, -1}).second)
      requests_.push_back(PeakCacheRequest{mediaId, 0, true, false, true});
  } else if (entry.path.empty()) {
    entry.path = path;
  }
}

void WaveformPeakCache::SetSourcePath(std::uint64_t mediaId, const std::u16string& path) {
  if (mediaId == 0) return;
  FilmstripCacheEntry& entry = FilmstripEntry(mediaId);
  TakeFilmstripPath(entry, mediaId, path);
  if (!entry.complete && pendingPeaks_.insert({mediaId, -1}).second)
    requests_.push_back(PeakCacheRequest{mediaId, 0, true, false, false});
}

void WaveformPeakCache::NoteFilmstripSourcePath(std::uint64_t mediaId,
                                                const std::u16string& path) {
  if (mediaId == 0 || path.empty()) return;
  TakeFilmstripPath(FilmstripEntry(mediaId), mediaId, path);
}

void WaveformPeakCache::RefreshFilmstrip(std::uint64_t mediaId) {
  FilmstripCacheEntry& entry = FilmstripEntry(mediaId);
  entry.complete = false;
  entry.stale = true;
  pendingPeaks_.erase({mediaId, -1});
  if (pendingPeaks_.insert({mediaId, -1}).second)
    requests_.push_back(PeakCacheRequest{mediaId, 0, true, false, true});
  ++revision_;
}

const FilmstripCacheEntry* WaveformPeakCache::FindFilmstrip(std::uint64_t mediaId) {
  const auto it = filmstrips_.find(mediaId);
  if (it == filmstrips_.end() || !it->second.hasData) return nullptr;
  it->second.used = Stamp();
  return &it->second;
}

bool WaveformPeakCache::FilmstripFailed(std::uint64_t mediaId) const {
  const auto it = filmstrips_.find(mediaId);
  return it != filmstrips_.end() && it->second.failed;
}

bool WaveformPeakCache::FilmstripStale(std::uint64_t mediaId) const {
  const auto it = filmstrips_.find(mediaId);
  return it != filmstrips_.end() && it->second.stale;
}

const FilmstripTile* WaveformPeakCache::NearestFilmstripTile(std::uint64_t mediaId,
                                                             std::int64_t ticks) {
  const auto it = filmstrips_.find(mediaId);
  if (it == filmstrips_.end() || it->second.tiles.empty()) return nullptr;
  it->second.used = Stamp();
  const FilmstripTile* nearest = nullptr;
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  for (const FilmstripTile& tile : it->second.tiles) {
    if (!tile.pixels || tile.width <= 0 || tile.height <= 0) continue;
    const std::uint64_t distance = tile.time > ticks
                                       ? static_cast<std::uint64_t>(tile.time) - ticks
                                       : static_cast<std::uint64_t>(ticks) - tile.time;
    if (nearest == nullptr || distance < best) {
      nearest = &tile;
      best = distance;
    }
  }
  return nearest;
}

void WaveformPeakCache::StoreFilmstrip(std::uint64_t mediaId, const FilmstripInfo& header,
                                       const std::vector<FilmstripTile>& tiles, bool complete) {
  FilmstripCacheEntry& entry = FilmstripEntry(mediaId);
  entry.failed = false;
  entry.hasData = true;
  if (entry.stale && !tiles.empty()) {
    entry.tiles.clear();
    entry.header = FilmstripInfo{};
    entry.stale = false;
  }
  std::vector<crl::Color> previousColors = std::move(entry.header.colors);
  entry.header = header;
  if (header.colors.empty()) entry.header.colors = std::move(previousColors);
  for (const FilmstripTile& tile : tiles) {
    const auto same = std::find_if(entry.tiles.begin(), entry.tiles.end(),
                                   [&tile](const FilmstripTile& t) { return t.index == tile.index; });
    if (same != entry.tiles.end()) {
      same->time = tile.time;
      same->width = tile.width;
      same->height = tile.height;
      same->pixels = tile.pixels;
    } else {
      entry.tiles.push_back(tile);
    }
  }
  entry.complete = complete;
  entry.used = Stamp();
  if (complete) pendingPeaks_.erase({mediaId, -1});
  ++revision_;
  Trim();
}

void WaveformPeakCache::MarkFilmstripFailed(std::uint64_t mediaId) {
  FilmstripCacheEntry& entry = FilmstripEntry(mediaId);
  entry.complete = true;
  entry.failed = true;
  entry.used = Stamp();
  pendingPeaks_.erase({mediaId, -1});
  ++revision_;
  Trim();
}

void WaveformPeakCache::RequestThumbnail(const GeneratedClipJob& job) {
  const auto it = thumbnails_.find(job.key);
  if (it != thumbnails_.end() && it->second.pixels && it->second.width > 0 &&
      it->second.height > 0) {
    return;
  }
  if (pendingThumbnails_.insert(job.key).second) thumbnailRequests_.push_back(job);
}

const ThumbnailCacheEntry* WaveformPeakCache::FindThumbnail(const GeneratedClipKey& key) {
  const auto it = thumbnails_.find(key);
  if (it == thumbnails_.end() || !it->second.pixels || it->second.width <= 0 ||
      it->second.height <= 0) {
    return nullptr;
  }
  it->second.used = Stamp();
  return &it->second;
}

void WaveformPeakCache::StoreThumbnail(const GeneratedClipKey& key,
                                       const GeneratedClipThumbnail& result) {
  if (!result.pixels || result.width <= 0 || result.height <= 0) {
    pendingThumbnails_.erase(key);
    return;
  }
  ThumbnailCacheEntry& entry = thumbnails_[key];
  if (thumbnailBytes_ >= entry.bytes) thumbnailBytes_ -= entry.bytes;
  entry.bytes = static_cast<std::uint64_t>(result.width) * result.height * 4;
  entry.pixels = result.pixels;
  entry.width = result.width;
  entry.height = result.height;
  entry.color = result.color;
  entry.used = Stamp();
  thumbnailBytes_ += entry.bytes;
  pendingThumbnails_.erase(key);
  ++revision_;
  Trim();
}

void WaveformPeakCache::ClearThumbnails() {
  thumbnails_.clear();
  thumbnailRequests_.clear();
  pendingThumbnails_.clear();
  thumbnailBytes_ = 0;
  ++revision_;
}

void WaveformPeakCache::Trim() {
  while (peaks_.size() > kMaxPeaks) {
    const auto oldest = LeastRecentlyUsed(peaks_);
    const StreamKey key = oldest->first;
    peaks_.erase(oldest);
    pendingPeaks_.erase(key);
    ForgetIdentityIfUnused(key.first);
  }
  while (bands_.size() > kMaxBands) {
    const auto oldest = LeastRecentlyUsed(bands_);
    const StreamKey key = oldest->first;
    bands_.erase(oldest);
    pendingBands_.erase(key);
    ForgetIdentityIfUnused(key.first);
  }
  while (filmstrips_.size() > kMaxFilmstrips) {
    const auto oldest = LeastRecentlyUsed(filmstrips_);
    pendingPeaks_.erase({oldest->first, -1});
    filmstrips_.erase(oldest);
  }
  while (thumbnailBytes_ > kThumbnailBudget && !thumbnails_.empty()) {
    const auto oldest = LeastRecentlyUsed(thumbnails_);
    thumbnailBytes_ -= std::min(thumbnailBytes_, oldest->second.bytes);
    pendingThumbnails_.erase(oldest->first);
    thumbnails_.erase(oldest);
  }
}

void WaveformPeakCache::ForgetIdentityIfUnused(std::uint64_t mediaId) {
  auto ofMedia = [mediaId](const auto& key) { return key.first == mediaId; };
  for (const auto& [key, entry] : peaks_) {
    if (ofMedia(key)) return;
  }
  for (const auto& [key, entry] : bands_) {
    if (ofMedia(key)) return;
  }
  for (const StreamKey& key : pendingPeaks_) {
    if (key.first == mediaId && key.second != -1) return;
  }
  for (const StreamKey& key : pendingBands_) {
    if (ofMedia(key)) return;
  }
  if (forceMarks_.count(mediaId) != 0) return;
  identities_.erase(mediaId);
}

void WaveformPeakCache::MarkCutoutPending(std::uint64_t mediaId) {
  if (mediaId == 0 || cutoutDone_.count(mediaId) != 0 || cutoutFailed_.count(mediaId) != 0)
    return;
  if (cutoutPending_.insert(mediaId).second) ++revision_;
}

void WaveformPeakCache::MarkCutoutFailed(std::uint64_t mediaId) {
  if (mediaId == 0) return;
  const bool removed = cutoutPending_.erase(mediaId) != 0;
  const bool added = cutoutFailed_.insert(mediaId).second;
  if (removed || added) ++revision_;
}

void WaveformPeakCache::MarkCutoutDone(std::uint64_t mediaId) {
  const bool failed = cutoutFailed_.erase(mediaId) != 0;
  const bool pending = cutoutPending_.erase(mediaId) != 0;
  const bool added = cutoutDone_.insert(mediaId).second;
  if (failed || pending || added) ++revision_;
}

bool WaveformPeakCache::IsCutoutPending(std::uint64_t mediaId) const {
  return cutoutPending_.count(mediaId) != 0 && cutoutDone_.count(mediaId) == 0;
}

std::vector<std::uint64_t> WaveformPeakCache::SyncCutoutClips(
    const std::vector<CutoutClipUse>& clips) {
  std::map<std::uint64_t, std::uint64_t> current;
  std::set<std::uint64_t> changed;
  for (const CutoutClipUse& use : clips) {
    if (use.clipId == 0 || use.mediaId == 0) continue;
    current[use.clipId] = use.mediaId;
    const auto recorded = cutoutIdentities_.find(use.mediaId);
    if (recorded == cutoutIdentities_.end()) {
      cutoutIdentities_.emplace(use.mediaId, use.identity);
    } else if (recorded->second != use.identity) {
      recorded->second = use.identity;
      changed.insert(use.mediaId);
    }
    const auto failedClip = failedCutoutClips_.find(use.clipId);
    if (failedClip != failedCutoutClips_.end()) {
      if (failedClip->second == use.mediaId) changed.insert(use.mediaId);
      failedCutoutClips_.erase(failedClip);
    }
  }
  for (const auto& [clipId, mediaId] : cutoutClips_) {
    if (current.count(clipId) == 0 && cutoutFailed_.count(mediaId) != 0)
      failedCutoutClips_[clipId] = mediaId;
  }
  cutoutClips_ = std::move(current);
  bool removed = false;
  for (const std::uint64_t mediaId : changed) {
    removed = (cutoutPending_.erase(mediaId) != 0) | removed;
    removed = (cutoutDone_.erase(mediaId) != 0) | removed;
    removed = (cutoutFailed_.erase(mediaId) != 0) | removed;
  }
  if (removed) ++revision_;
  return {changed.begin(), changed.end()};
}

void WaveformPeakCache::ClearCutoutStates() {
  const bool any = !cutoutPending_.empty() || !cutoutDone_.empty() || !cutoutFailed_.empty();
  cutoutPending_.clear();
  cutoutDone_.clear();
  cutoutFailed_.clear();
  cutoutIdentities_.clear();
  cutoutClips_.clear();
  failedCutoutClips_.clear();
  if (any) ++revision_;
}

}  // namespace rhv::media
