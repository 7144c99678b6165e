#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/peaks/peak_pyramid.h"
#include "gpu/generated_clips/generated_clip_queue.h"
#include "media/analyses/identity/media_source_identity.h"
#include "media/filmstrips/filmstrip_file.h"
#include "project/model/project.h"

namespace rhv::media {

struct PeakCacheRequest {
  std::uint64_t mediaId = 0;
  std::int32_t stream = 0;
  bool filmstrip = false;
  bool bands = false;
  bool force = false;
};

struct FilmstripCacheEntry {
  FilmstripInfo header;
  std::vector<FilmstripTile> tiles;
  std::u16string path;
  bool hasData = false;
  bool stale = false;
  bool complete = false;
  bool failed = false;
  std::uint64_t used = 0;
};

struct ThumbnailCacheEntry {
  std::shared_ptr<const std::vector<std::byte>> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
  std::uint64_t used = 0;
  std::uint64_t bytes = 0;
};

struct CutoutClipUse {
  std::uint64_t clipId = 0;
  std::uint64_t mediaId = 0;
  MediaSourceIdentity identity;
};

// The UI thread's store of what views draw from background media work: waveform and band peaks,
// filmstrips, generated-clip thumbnails and Cutout states, each bounded, with the requests views
// file for what is missing. Every change of stored data advances the revision; filing and
// taking requests do not. No lock, no thread: UI thread only.
class WaveformPeakCache {
 public:
  static constexpr std::size_t kMaxPeaks = 256;
  static constexpr std::size_t kMaxBands = 128;
  static constexpr std::size_t kMaxFilmstrips = 64;
  static constexpr std::uint64_t kThumbnailBudget = 33554432;

  // Peaks and band peaks.
  void Request(std::uint64_t mediaId, std::int32_t stream);
  void RequestBands(std::uint64_t mediaId, std::int32_t stream);
  const crl::audio::PeakPyramid* Find(std::uint64_t mediaId, std::int32_t stream);
  const crl::audio::PeakPyramid* FindBands(std::uint64_t mediaId, std::int32_t stream);
  bool HasFailed(std::uint64_t mediaId, std::int32_t stream) const;
  bool RetryFailed(std::uint64_t mediaId, std::int32_t stream);
  void StorePeaks(std::uint64_t mediaId, std::int32_t stream, crl::audio::PeakPyramid pyramid,
                  const std::optional<MediaSourceIdentity>& identity);
  void StoreBands(std::uint64_t mediaId, std::int32_t stream, crl::audio::PeakPyramid pyramid,
                  const std::optional<MediaSourceIdentity>& identity);
  void DropPeaks(std::uint64_t mediaId, bool force);
  bool NoteSourceIdentity(const rhv::project::MediaItem& item);
  bool SyncSourceIdentities(const rhv::project::Project& project);
  std::vector<PeakCacheRequest> TakeRequests() { return std::exchange(requests_, {}); }

  // Filmstrips.
  void SetSourcePath(std::uint64_t mediaId, const std::u16string& path);
  void NoteFilmstripSourcePath(std::uint64_t mediaId, const std::u16string& path);
  void RefreshFilmstrip(std::uint64_t mediaId);
  const FilmstripCacheEntry* FindFilmstrip(std::uint64_t mediaId);
  bool FilmstripFailed(std::uint64_t mediaId) const;
  bool FilmstripStale(std::uint64_t mediaId) const;
  const FilmstripTile* NearestFilmstripTile(std::uint64_t mediaId, std::int64_t ticks);
  void StoreFilmstrip(std::uint64_t mediaId, const FilmstripInfo& header,
                      const std::vector<FilmstripTile>& tiles, bool complete);
  void MarkFilmstripFailed(std::uint64_t mediaId);

  // Generated-clip thumbnails.
  void RequestThumbnail(const GeneratedClipJob& job);
  const ThumbnailCacheEntry* FindThumbnail(const GeneratedClipKey& key);
  void StoreThumbnail(const GeneratedClipKey& key, const GeneratedClipThumbnail& result);
  void CancelThumbnail(const GeneratedClipKey& key) { pendingThumbnails_.erase(key); }
  std::vector<GeneratedClipJob> TakeThumbnailRequests() {
    return std::exchange(thumbnailRequests_, {});
  }
  void ClearThumbnails();
  std::uint64_t ThumbnailBytes() const { return thumbnailBytes_; }

  // Cutout states.
  void MarkCutoutPending(std::uint64_t mediaId);
  void MarkCutoutFailed(std::uint64_t mediaId);
  void MarkCutoutDone(std::uint64_t mediaId);
  bool IsCutoutPending(std::uint64_t mediaId) const;
  bool CutoutFailed(std::uint64_t mediaId) const { return cutoutFailed_.count(mediaId) != 0; }
  std::vector<std::uint64_t> SyncCutoutClips(const std::vector<CutoutClipUse>& clips);
  void ClearCutoutStates();

  std::uint64_t Revision() const { return revision_; }

 private:
  using StreamKey = std::pair<std::uint64_t, std::int32_t>;
  struct PeakEntry {
    crl::audio::PeakPyramid pyramid;
    std::uint64_t used = 0;
  };
  struct ThumbnailOrder {
    bool operator()(const GeneratedClipKey& a, const GeneratedClipKey& b) const {
      return std::tie(a.kind, a.hash, a.height) < std::tie(b.kind, b.hash, b.height);
    }
  };

  void RequestInto(std::map<StreamKey, PeakEntry>& entries, std::set<StreamKey>& pending,
                   std::uint64_t mediaId, std::int32_t stream, bool bands);
  void StoreInto(std::map<StreamKey, PeakEntry>& entries, std::set<StreamKey>& pending,
                 std::uint64_t mediaId, std::int32_t stream, crl::audio::PeakPyramid pyramid,
                 const std::optional<MediaSourceIdentity>& identity);
  FilmstripCacheEntry& FilmstripEntry(std::uint64_t mediaId);
  // The path handling of SetSourcePath.
  void TakeFilmstripPath(FilmstripCacheEntry& entry, std::uint64_t mediaId,
                         const std::u16string& path);
  void Trim();
  void ForgetIdentityIfUnused(std::uint64_t mediaId);
  std::uint64_t Stamp() { return ++useCounter_; }

  std::map<StreamKey, PeakEntry> peaks_;
  std::map<StreamKey, PeakEntry> bands_;
  std::map<std::uint64_t, FilmstripCacheEntry> filmstrips_;
  std::map<GeneratedClipKey, ThumbnailCacheEntry, ThumbnailOrder> thumbnails_;
  std::vector<GeneratedClipJob> thumbnailRequests_;
  std::set<GeneratedClipKey, ThumbnailOrder> pendingThumbnails_;
  std::uint64_t thumbnailBytes_ = 0;
  std::vector<PeakCacheRequest> requests_;
  std::set<StreamKey> pendingPeaks_;
  std::set<StreamKey> pendingBands_;
  std::map<std::uint64_t, MediaSourceIdentity> identities_;
  std::set<std::uint64_t> forceMarks_;
  std::set<std::uint64_t> cutoutPending_;
  std::set<std::uint64_t> cutoutDone_;
  std::set<std::uint64_t> cutoutFailed_;
  std::map<std::uint64_t, MediaSourceIdentity> cutoutIdentities_;
  std::map<std::uint64_t, std::uint64_t> cutoutClips_;
  std::map<std::uint64_t, std::uint64_t> failedCutoutClips_;
  std::uint64_t revision_ = 0;
  std::uint64_t useCounter_ = 0;
};

}  // namespace rhv::media
