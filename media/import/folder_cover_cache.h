#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rhv::media {

// A directory looked at while choosing covers, with its last-write time (100-nanosecond units
// since 1601-01-01 UTC).
struct FolderCoverStamp {
  std::u16string directory;
  std::int64_t modified = 0;
};

struct FolderCoverEntry {
  std::vector<FolderCoverStamp> stamps;
  std::vector<std::u16string> covers;
  bool valid = false;  // set by Load
};

// The last-write time of a path, following links; 0 when it cannot be read.
std::int64_t DirectoryModifiedTime(const std::u16string& path);

// The media explorer's folder covers kept on disk, one small JSON file per folder, believed only
// while every recorded directory keeps its recorded time. Trimmed to a byte budget every 64th
// save, least recently used first. A save carries the generation its job began in, so a job that
// began before Suspend cannot write a stale entry. Reports no errors: Load answers invalid, Save
// false.
class FolderCoverCache {
 public:
  FolderCoverCache(std::u16string cacheFolder, std::uint64_t budget);

  FolderCoverEntry Load(const std::u16string& folder);
  bool Save(const std::u16string& folder, const FolderCoverEntry& entry, std::uint64_t generation);
  std::uint64_t Generation() const;
  void Suspend();
  void Resume();

  // The cover file of a folder: a hash of its lexically normal path (letter case kept: two
  // folders that differ only in case are two folders here).
  std::u16string CoverFilePath(const std::u16string& folder) const;

 private:
  void Trim();

  const std::u16string folder_;
  const std::uint64_t budget_;
  std::atomic<std::uint64_t> saves_{0};
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool suspended_ = false;
};

}  // namespace rhv::media
