#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/filmstrips/filmstrip_file.h"
#include "project/clips/media_item.h"

namespace rhv::media {

struct FilmstripRequest {
  std::uint64_t owner = 0;
  std::uint64_t generation = 0;
  std::uint64_t id = 0;
  rhv::project::MediaItem item;
};

// A partial update carries one freshly built tile; the final update of a request is `complete`
// and carries either every tile read from a finished cache file, or none (they went out as
// partial updates) with the stored geometry and colours, or the error of a failed build.
struct FilmstripUpdate {
  std::uint64_t owner = 0;
  std::uint64_t id = 0;
  FilmstripInfo info;  // info.colors: one per available tile; empty in partial updates
  std::vector<FilmstripTile> tiles;
  bool complete = false;
  std::string error;
};

// Produces filmstrips on one background worker: each request is served from its cache file when
// that is complete and still fits the item, else built, with every tile posted as it appears.
// The owner drains the updates on its own thread. Cancelled requests deliver nothing more and
// leave no cache file behind. After each build, and when idle on request, the folder is trimmed
// to the byte budget. Must not be destroyed from its own worker (a builder or tile callback).
class FilmstripQueue {
 public:
  using Builder =
      std::function<bool(const rhv::project::MediaItem& item, const std::u16string& cachePath,
                         const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                         std::string* error, std::int32_t tiles)>;

  // Tiles per strip are kept within 1..128; an empty builder means BuildFilmstrip. Throws
  // std::system_error when the worker cannot start.
  FilmstripQueue(std::u16string cacheFolder, std::uint64_t budget, std::int32_t tilesPerStrip,
                 Builder builder = {});
  ~FilmstripQueue();
  FilmstripQueue(const FilmstripQueue&) = delete;
  FilmstripQueue& operator=(const FilmstripQueue&) = delete;

  // False while stopping or when the same (owner, id) is pending. `append` false serves it next.
  bool Enqueue(std::uint64_t id, const rhv::project::MediaItem& item, std::uint64_t owner,
               bool append);
  void Cancel(std::uint64_t id);
  void CancelAll();
  std::vector<FilmstripUpdate> TakeCompleted();
  // Trims the cache folder once nothing is waiting to be built.
  void RequestTrim();

 private:
  void WorkerMain();
  void PublishTile(const FilmstripRequest& request, const FilmstripInfo& plan,
                   const FilmstripTile& tile);
  void TrimCache();
  void ForgetGeneration(std::uint64_t id);
  bool IsCurrent(const FilmstripRequest& request) const;
  // Drops the request's state once it is finished or discarded (mutex held).
  void Finish(const FilmstripRequest& request);

  const std::u16string folder_;
  const std::uint64_t budget_;
  const std::int32_t tilesPerStrip_;
  const Builder builder_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> pending_;  // (owner, id)
  std::deque<FilmstripRequest> queue_;
  std::vector<FilmstripUpdate> completed_;
  std::set<std::uint64_t> active_;
  std::map<std::uint64_t, std::uint64_t> generations_;
  std::uint64_t currentId_ = 0;
  std::atomic<bool> cancelCurrent_{false};
  bool trimRequested_ = false;
  bool stopping_ = false;
  bool idleTrimmed_ = false;
  std::thread worker_;
};

}  // namespace rhv::media
