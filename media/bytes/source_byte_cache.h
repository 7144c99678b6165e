#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "media/ffmpeg/media_input.h"
#include "platform/files/file_identity.h"

namespace rhv::media {

struct SourceByteCacheStats {
  std::uint64_t requestedBudget = 0;
  std::uint64_t bytesUsed = 0;
  std::uint64_t entries = 0;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t evictions = 0;
};

// Whole source files held in memory as shared, immutable bytes, so decoders read from RAM while
// the program renders, prefetches or exports. Files enter only through ReadSourceFileBytes;
// decoders take them with Take and read the file themselves when it answers empty. An entry is
// keyed by the path together with the file's identity, so a changed file is never served from
// stale bytes. Least recently used entries leave first when the byte budget is short.
//
// Any thread may call in. Reading and allocating happen outside every lock; reservations keep two
// concurrent reads from promising the same room twice.
class SourceByteCache final : public SourceBytesProvider {
 public:
  explicit SourceByteCache(std::uint64_t budget = 0);
  ~SourceByteCache() override;
  SourceByteCache(const SourceByteCache&) = delete;
  SourceByteCache& operator=(const SourceByteCache&) = delete;

  // The entry's bytes (marking it used), else the bytes the last successful read left for the
  // next consumer; either way that hand-off reference is consumed. Empty: read the file itself.
  SharedMediaBytes Take(std::u16string_view path) override;
  // Forgets the path's current entry (not counted as an eviction) and its hand-off reference.
  void Invalidate(std::u16string_view path);
  // Records the budget and lets the budget thread apply it, so the caller never waits on the
  // entry lock.
  void RequestBudget(std::uint64_t budget);
  // Applies a budget at once, evicting what no longer fits.
  void SetBudget(std::uint64_t budget);
  std::uint64_t RequestedBudget() const { return requestedBudget_.load(); }
  SourceByteCacheStats Stats() const;
  // Drops every entry and hand-off reference; reads in progress keep their reservations.
  void Clear();

  // The path in normal form, then "#" size, "#" last-write time and "#" change time, and for a
  // valid identity "#" volume and "#" file id. Paths are not case-folded: on Linux two names that
  // differ in case are two files.
  static std::u16string MakeKey(std::u16string_view path, const crl::platform::FileIdentity& id);

  // Test seam: called by ReadSourceFileBytes while it holds a reservation, before it reads.
  void SetReservedHookForTesting(std::function<void()> hook);

 private:
  friend bool ReadSourceFileBytes(SourceByteCache& cache, std::u16string_view path,
                                  std::uint64_t limit);
  class Reservation;
  struct Entry {
    SharedMediaBytes bytes;
    std::uint64_t size = 0;
    std::uint64_t lastUse = 0;
  };

  // All with entryMutex_ held.
  SharedMediaBytes FindLocked(const std::u16string& key);
  bool TouchLocked(const std::u16string& key);
  bool RoomForLocked(std::uint64_t cost) const;
  void MakeRoomLocked(std::uint64_t cost);
  void TrimLocked();
  void EvictOldestLocked();
  bool InsertLocked(const std::u16string& key, SharedMediaBytes bytes, std::uint64_t cost);

  void Park(const std::u16string& key, SharedMediaBytes bytes);
  SharedMediaBytes Unpark(const std::u16string& key);
  void BudgetThreadMain();

  mutable std::mutex entryMutex_;
  std::unordered_map<std::u16string, Entry> entries_;
  std::uint64_t budget_ = 0;
  std::uint64_t bytesUsed_ = 0;
  std::uint64_t bytesReserved_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
  std::uint64_t evictions_ = 0;
  std::function<void()> reservedHook_;

  std::mutex handOffMutex_;
  std::unordered_map<std::u16string, SharedMediaBytes> handOff_;

  std::atomic<std::uint64_t> requestedBudget_{0};
  std::mutex budgetThreadMutex_;
  std::condition_variable budgetWake_;
  bool wake_ = false;
  bool stop_ = false;
  std::thread budgetThread_;
};

// Makes a file resident in the cache, leaving its bytes for the next Take. A file above `limit`
// (0: no limit) is not held: only its first `limit` bytes are read, to warm the system's file
// cache. False, with nothing left behind, when the file cannot be read whole, changes while it
// is read, or does not fit the budget; the caller then reads the file itself.
bool ReadSourceFileBytes(SourceByteCache& cache, std::u16string_view path, std::uint64_t limit);

}  // namespace rhv::media
