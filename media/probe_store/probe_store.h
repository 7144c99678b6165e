#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/probe/import_probe.h"
#include "platform/files/file_identity.h"
#include "platform/json/json.h"
#include "platform/threads/worker_pool.h"

namespace rhv::media {

// Successful import probes kept on disk, one small JSON file per source file, so that an
// unchanged file is described again by one file read instead of FFmpeg. An entry is found by the
// file's identity (volume and file id), so a file renamed or moved on its volume keeps it; it is
// believed only while the file keeps the recorded size and last-write time (and, at the recorded
// path, the change time), and deleted otherwise. The folder is kept under a byte budget by
// evicting the entries written or used least recently. Never reports errors: a failed lookup is
// a counted miss, a failed store changes nothing. Thread-safe; one mutex serialises everything.
class MediaProbeCache {
 public:
  struct Statistics {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t writes = 0;
    std::uint64_t evictions = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t fileCount = 0;
  };
  // Runs before each entry is written (under the store's mutex).
  using WriteHook = std::function<void()>;

  explicit MediaProbeCache(WriteHook writeHook = {});
  ~MediaProbeCache();
  MediaProbeCache(const MediaProbeCache&) = delete;
  MediaProbeCache& operator=(const MediaProbeCache&) = delete;

  // Entries go to `folder`/probes (none when `folder` is empty); a budget of 0 disables lookups
  // and stores and empties the folder at the next rescan. Starts a new generation, whose first
  // operation rescans; a background pass is queued for it.
  void SetFolder(std::u16string folder, std::uint64_t budget);
  void Suspend() { suspended_ = true; }
  void Resume() { suspended_ = false; }
  // True and `out` filled when the path's file has a matching entry.
  bool Lookup(const std::u16string& path, MediaProbeResult* out);
  // Writes or replaces the path's entry from a successful probe.
  bool Store(const std::u16string& path, const MediaProbeResult& result);
  // Deletes every ".json" file of the folder (`cancel` is asked before each); the bytes deleted.
  std::uint64_t Clear(const std::function<bool()>& cancel = {});
  Statistics Stats() const;

  // The entry file's name: 16 hex digits of a hash of the volume and the file id.
  static std::u16string EntryName(std::uint64_t volumeSerial, std::u16string_view fileId);

 private:
  struct MaintenanceJob {
    std::uint64_t generation = 0;
  };

  std::filesystem::path EntryPath(const crl::platform::FileIdentity& identity) const;
  void Rescan();
  void RescanIfStale();
  bool RemoveEntryFile(const std::filesystem::path& path);

  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  std::uint64_t budget_ = 0;
  Statistics stats_;
  std::uint64_t generation_ = 0;
  std::uint64_t scannedGeneration_ = 0;
  std::atomic<bool> suspended_{false};
  WriteHook writeHook_;
  // Last: destroyed first, so a running rescan finishes while the rest still exists.
  std::unique_ptr<crl::platform::WorkerPool<MaintenanceJob, bool>> maintenance_;
};

// The entry's JSON for a probed item (writer) and the item an entry describes (reader), exposed
// for their tests. The reader refuses an entry of another kind or version, of another file state,
// or with impossible values; `lastWrite` is the file's current last-write time.
crl::platform::Json MakeProbeCacheEntry(const crl::platform::FileIdentity& identity,
                                        std::int64_t lastWrite,
                                        const rhv::project::MediaItem& item);
bool ReadProbeCacheEntry(const crl::platform::Json& entry, const std::u16string& path,
                         const crl::platform::FileIdentity& identity, std::int64_t lastWrite,
                         MediaProbeResult* out);
crl::platform::Json SourceColorToJson(const SourceColor& color);

}  // namespace rhv::media
