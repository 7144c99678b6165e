#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/probe/import_probe.h"
#include "media/probe_store/probe_store.h"
#include "platform/threads/worker_pool.h"

namespace rhv::media {

// Probes media files in the background so that no owner opens a file with FFmpeg on its own
// thread. Owners queue paths with a generation of their own and a tag, poll the completed probes,
// and abandon a wave of probes by raising the minimum generation. With a probe store attached,
// each probe asks the store first and stores every successful fresh result in it. Every method
// may be called from any thread.
class MediaProbeQueue {
 public:
  struct Job {
    std::uint64_t generation = 0;
    std::u16string path;
    std::uint64_t tag = 0;
  };
  struct Completed {
    std::uint64_t generation = 0;
    std::uint64_t tag = 0;
    MediaProbeResult result;  // a failed probe carries its error text
    bool fromCache = false;
  };

  MediaProbeQueue(std::uint64_t workers, std::uint64_t capacity);
  // Waiting and undelivered probes are dropped; running ones finish first.
  ~MediaProbeQueue();
  MediaProbeQueue(const MediaProbeQueue&) = delete;
  MediaProbeQueue& operator=(const MediaProbeQueue&) = delete;

  // Attaches, replaces or (with null) removes the store; running probes keep the one they took.
  void SetCache(std::shared_ptr<MediaProbeCache> cache);
  // False for an empty path, a generation below the minimum, or a full queue.
  bool Enqueue(std::uint64_t generation, std::u16string path, std::uint64_t tag);
  // The finished probes in completion order, each once.
  std::vector<Completed> TakeCompleted();
  // Probes of lower generations vanish, also those still running when they finish.
  void DiscardBefore(std::uint64_t generation);

 private:
  std::optional<Completed> RunJob(Job job);

  std::mutex mutex_;
  std::shared_ptr<MediaProbeCache> cache_;
  // Last: destroyed first, while the store reference still exists for running probes.
  std::unique_ptr<crl::platform::WorkerPool<Job, Completed>> pool_;
};

}  // namespace rhv::media
