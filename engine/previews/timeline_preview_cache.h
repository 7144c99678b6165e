#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "engine/previews/plan_hasher.h"
#include "media/previews/playback_preview_index.h"

namespace rhv::media {

// What the previews folder holds: its non-empty preview files, by key text.
struct TimelinePreviewInventory {
  std::uint64_t totalBytes = 0;
  std::uint64_t fileCount = 0;
  std::set<std::string> keys;
  std::map<std::string, std::uint64_t> sizes;
};

// The folder of playback preview files, one Matroska file per render-plan key. Nothing about the
// folder is remembered in memory: every question goes to the file system, so files deleted
// behind the store's back simply stop being found. What it remembers is which files a sweep must
// spare: the one being played, the ones the render lane writes, the ones the current plan shows.
//
// Lock order: the file lock (all folder work, and changes of the current and pinned marks)
// before the store lock (the fields). PathForKey and IsProtected take only the store lock, so
// work under the file lock may call them.
class TimelinePreviewCache {
 public:
  using KeySet = std::set<std::string>;

  // Forgets every mark, then creates the folder (a failure shows later as an empty folder).
  void Configure(const std::filesystem::path& folder, std::uint64_t byteLimit);
  void SetByteLimit(std::uint64_t bytes);  // 0: no limit
  std::filesystem::path PathForKey(const RenderPlanKey& key) const;
  bool IsProtected(const std::filesystem::path& path) const;
  void SetPinned(const RenderPlanKey& key, bool pinned);
  // An empty key (or none) clears the mark. True when the mark changed.
  bool SetCurrent(const std::optional<RenderPlanKey>& key);
  void SetReferenced(KeySet keys);
  // Deletes the key's file unless it is protected; true when a file went.
  bool Discard(const RenderPlanKey& key);
  // Marks the key's file as just used, so a sweep takes it last.
  void Touch(const RenderPlanKey& key);
  // Every Recommended segment whose non-empty file exists becomes Ready with that file.
  PlaybackPreviewIndex AttachExisting(PlaybackPreviewIndex plan) const;
  TimelinePreviewInventory Inventory() const;
  // Deletes unprotected files, least recently used first, until the folder fits its limit.
  // Returns the bytes left, which stay above the limit when protected files alone exceed it.
  std::uint64_t Sweep() const;
  // Forgets every mark and deletes every preview file, protected or not, until cancel answers
  // true. Returns the bytes deleted.
  std::uint64_t Clear(const std::function<bool()>& cancel);

  std::uint64_t ByteLimit() const;

 private:
  std::filesystem::path Folder() const;

  mutable std::mutex fileMutex_;
  mutable std::mutex storeMutex_;
  std::filesystem::path folder_;
  std::uint64_t byteLimit_ = 0;
  std::optional<std::string> current_;
  KeySet pinned_;
  KeySet referenced_;
};

// Whether the path is a regular file itself: never a folder, never a symbolic link.
bool IsPlainPreviewFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);

}  // namespace rhv::media
