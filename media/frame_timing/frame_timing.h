#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace rhv::media {

// What tells a file's versions apart within one run: its identity, size and times.
struct FileChangeKey {
  std::uint64_t volume = 0;
  std::uint64_t fileIdHash = 0;
  std::int64_t size = 0;
  std::int64_t lastWrite = 0;
  std::int64_t change = 0;
  bool valid = false;
  friend bool operator==(const FileChangeKey&, const FileChangeKey&) = default;
};
FileChangeKey FileChangeKeyOf(const std::u16string& path);

// The start time of every picture of a video as the container's timestamps give them, for
// stepping variable-rate video picture by picture. Empty `times` for constant-rate video and
// after a failed scan (`warning` then says why): readers use the declared frame rate.
struct FrameTimingIndex {
  FileChangeKey source;
  std::vector<std::int64_t> times;  // sorted, distinct, ticks
  std::int64_t end = 0;
  bool irregular = false;
  std::string warning;

  // The start of the picture showing at `time`; `time` itself before the first picture.
  std::int64_t FrameStartAt(std::int64_t time) const;
  // The start of the picture `count` pictures away from the one at `time`, clamped to the list.
  std::int64_t Step(std::int64_t time, std::int64_t count) const;
};

struct FrameTimingScan {
  FrameTimingIndex index;
  bool packetsRead = false;
  std::int64_t packetCount = 0;  // packets of every stream taken from the file
  bool stopped = false;          // ended early by its stop check; no times
  std::string error;
};

// Asked before the stream information is read and before every packet; true ends the scan.
using FrameTimingStop = std::function<bool()>;

// Reads the packet timestamps of the file's video stream (no decoding). A stream whose declared
// rates agree and whose timestamps are regular gets no times. At most `limit` pictures. A scan
// ended by `stop` keeps no times.
FrameTimingScan ScanFrameTiming(const std::u16string& path, std::int64_t limit,
                                const FrameTimingStop& stop = {});

// Sorts and de-duplicates `times`, then sets `irregular` and `end` from the gaps, the nominal
// picture duration (0 when unknown) and the largest packet end seen.
void FinishFrameTimingIndex(FrameTimingIndex& index, std::int64_t nominal, std::int64_t largestEnd);

// Frame timing indexes scanned on a worker thread (newest request first) and kept under a byte
// budget by path, least recently used leaving first. Find never waits for a scan; only a new
// request notices that a file changed. Destroying the cache or clearing it stops the scan under
// way at its next packet, and that scan stores nothing. Must not be destroyed on its own worker.
class FrameTimingCache {
 public:
  struct Statistics {
    std::uint64_t budget = 0;
    std::uint64_t bytesUsed = 0;
    std::uint64_t reserved = 0;
    std::uint64_t entries = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t evictions = 0;
    std::uint64_t evictFirstEntries = 0;
    std::uint64_t evictFirstBytes = 0;
    std::uint64_t evictFirstEvictions = 0;
    std::uint64_t spare = 0;
  };
  static constexpr std::uint64_t kBudget = 268435456;
  static constexpr std::int64_t kPictureLimit = 4000000;

  FrameTimingCache() = default;
  ~FrameTimingCache();
  FrameTimingCache(const FrameTimingCache&) = delete;
  FrameTimingCache& operator=(const FrameTimingCache&) = delete;

  void RequestScan(const std::u16string& path);
  std::shared_ptr<const FrameTimingIndex> Find(const std::u16string& path);
  // Drops every entry, every waiting request and the scan under way.
  void Clear();
  std::uint64_t Budget() const;
  std::uint64_t BytesUsed() const;
  std::uint64_t EntryCount() const;
  Statistics Stats() const;

  // Test seam: called by the worker each time a scan asks whether to stop, with that question.
  using ScanHook = std::function<void(const std::function<bool()>& stopRequested)>;
  void SetScanHookForTesting(ScanHook hook);

 private:
  struct Entry {
    std::shared_ptr<const FrameTimingIndex> index;
    std::uint64_t cost = 0;
    std::uint64_t lastUse = 0;
    bool evictFirst = false;
  };

  void ScanWorkerMain();
  // Refuses, too, when the cache was cleared since its clear count was `clears`.
  bool Insert(const std::u16string& path, std::shared_ptr<const FrameTimingIndex> index,
              std::uint64_t cost, bool evictFirst, std::uint64_t clears);
  void RemoveLocked(std::map<std::u16string, Entry>::iterator it);
  bool EvictOneLocked();

  mutable std::mutex cacheMutex_;
  std::map<std::u16string, Entry> entries_;
  std::uint64_t budget_ = kBudget;
  std::uint64_t lastUse_ = 0;
  Statistics stats_;

  std::mutex workerMutex_;
  std::condition_variable wake_;
  std::set<std::u16string> pending_;
  std::vector<std::u16string> stack_;
  std::thread worker_;
  ScanHook scanHook_;
  // Read by the scan between packets without the worker mutex; written under it.
  std::atomic<bool> stopping_{false};
  // Raised by Clear under both mutexes: a scan that began before a clear stores nothing.
  std::atomic<std::uint64_t> clears_{0};
};

}  // namespace rhv::media
