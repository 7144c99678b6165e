#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/analyses/cutout/cutout_still.h"
#include "media/analyses/identity/media_source_identity.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// What a finished build reports to the UI thread; `message` is empty on success.
struct CutoutFinished {
  std::uint64_t mediaId = 0;
  MediaSourceIdentity identity;
  std::string message;
};

// Builds the Cutout still of each media item that asks for one, once per identity, on one
// below-normal worker; stills come from the cache folder's ".cutout" files when they are there
// and are written there after a build. Ready and failed identities stay until Clear (a failed one
// also until every media id that failed it is cancelled), so a failure is retried only when the
// user turns Cutout off and on again. Find may be called from any thread; everything else belongs
// to the UI thread. Must not be destroyed from its own builder.
class CutoutQueue {
 public:
  using Builder = std::function<std::optional<CutoutStill>(
      const rhv::project::MediaItem& item, const std::atomic<bool>* cancel, std::string* message)>;

  // Creates the cache folder (a failure only makes every later write fail). An empty builder
  // means BuildCutoutStill. Throws std::system_error when the worker cannot start.
  explicit CutoutQueue(std::u16string cacheFolder, Builder builder = {});
  ~CutoutQueue();
  CutoutQueue(const CutoutQueue&) = delete;
  CutoutQueue& operator=(const CutoutQueue&) = delete;

  // False, changing nothing, while stopping, when the identity is ready or failed, or when the id
  // is already queued.
  bool Request(std::uint64_t mediaId, const rhv::project::MediaItem& item);
  // Drops the id's queued work and results and forgets its failures; a running build of it is
  // interrupted and what it made is thrown away, its fresh cache file included.
  void Cancel(std::uint64_t mediaId);
  // Forgets every still, failure, job and result; stills already handed out stay valid.
  void Clear();
  bool IsPending(std::uint64_t mediaId) const;
  std::shared_ptr<const CutoutStill> Find(const MediaSourceIdentity& identity) const;
  std::vector<CutoutFinished> TakeFinished();
  // While set (playback runs) the worker waits in 16 ms steps before it starts a build.
  void SetHold(bool hold);

 private:
  struct Job {
    std::uint64_t generation = 0;
    std::uint64_t mediaId = 0;
    rhv::project::MediaItem item;
  };

  void WorkerMain();
  void RunJob(const Job& job);
  bool IsCurrent(const Job& job) const;

  const std::u16string folder_;
  const Builder builder_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<CutoutFinished> finished_;
  std::map<MediaSourceIdentity, std::shared_ptr<const CutoutStill>> ready_;
  std::map<MediaSourceIdentity, std::set<std::uint64_t>> failed_;
  std::set<std::uint64_t> queued_;
  std::set<std::uint64_t> running_;
  std::map<std::uint64_t, std::uint64_t> generations_;
  bool stopping_ = false;
  std::atomic<bool> hold_{false};
  std::atomic<bool> interrupt_{false};
  std::thread worker_;
};

}  // namespace rhv::media
