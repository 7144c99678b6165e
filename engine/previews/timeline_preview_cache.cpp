#include "engine/previews/timeline_preview_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "engine/previews/preview_segment_analysis.h"
#include "platform/files/sibling_names.h"
#include "platform/storage/folder_trim.h"

namespace rhv::media {
namespace {

constexpr std::u16string_view kPreviewExtension = u".mkv";

std::string PreviewKeyTextOf(const std::filesystem::path& path) {
  return path.stem().string();
}

// The key whose protection a file shares: its own, or for the temporary sibling the render lane's
// export writes first ("<key>.tmp-<hex>.mkv") the key of the file it becomes. A sweep must not
// take a pinned segment's file away while it is still being written.
std::string PreviewOwnerKeyOf(const std::filesystem::path& path) {
  const std::string stem = PreviewKeyTextOf(path);
  const std::size_t mark = stem.find(".tmp-");
  if (mark != std::string::npos) {
    const std::string owner = stem.substr(0, mark);
    std::filesystem::path target = path.parent_path() / owner;
    target += path.extension();
    if (crl::platform::IsTemporarySiblingOf(path, target)) return owner;
  }
  return stem;
}

}  // namespace

bool IsPlainPreviewFile(const std::filesystem::path& path, std::uint64_t* size) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void TimelinePreviewCache::Configure(const std::filesystem::path& folder,
                                     std::uint64_t byteLimit) {
  {
    std::lock_guard lock(storeMutex_);
    folder_ = folder;
    byteLimit_ = byteLimit;
    current_.reset();
    pinned_.clear();
    referenced_.clear();
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

void TimelinePreviewCache::SetByteLimit(std::uint64_t bytes) {
  std::lock_guard lock(storeMutex_);
  byteLimit_ = bytes;
}

std::uint64_t TimelinePreviewCache::ByteLimit() const {
  std::lock_guard lock(storeMutex_);
  return byteLimit_;
}

std::filesystem::path TimelinePreviewCache::Folder() const {
  std::lock_guard lock(storeMutex_);
  return folder_;
}

std::filesystem::path TimelinePreviewCache::PathForKey(const RenderPlanKey& key) const {
  std::lock_guard lock(storeMutex_);
  return folder_ / (FormatRenderPlanKey(key) + ".mkv");
}

bool TimelinePreviewCache::IsProtected(const std::filesystem::path& path) const {
  const std::string key = PreviewOwnerKeyOf(path);
  std::lock_guard lock(storeMutex_);
  return (current_ && *current_ == key) || pinned_.contains(key) || referenced_.contains(key);
}

void TimelinePreviewCache::SetPinned(const RenderPlanKey& key, bool pinned) {
  // Waiting for the file lock means no discard or sweep that could miss the mark is running.
  std::lock_guard files(fileMutex_);
  std::lock_guard lock(storeMutex_);
  if (pinned) {
    pinned_.insert(FormatRenderPlanKey(key));
  } else {
    pinned_.erase(FormatRenderPlanKey(key));
  }
}

bool TimelinePreviewCache::SetCurrent(const std::optional<RenderPlanKey>& key) {
  std::optional<std::string> next;
  if (key && !key->IsEmpty()) next = FormatRenderPlanKey(*key);
  std::lock_guard files(fileMutex_);
  std::lock_guard lock(storeMutex_);
  if (next == current_) return false;
  current_ = std::move(next);
  return true;
}

void TimelinePreviewCache::SetReferenced(KeySet keys) {
  std::lock_guard lock(storeMutex_);
  referenced_ = std::move(keys);
}

bool TimelinePreviewCache::Discard(const RenderPlanKey& key) {
  std::lock_guard files(fileMutex_);
  const std::filesystem::path path = PathForKey(key);
  if (IsProtected(path)) return false;
  std::error_code error;
  return std::filesystem::remove(path, error) && !error;
}

void TimelinePreviewCache::Touch(const RenderPlanKey& key) {
  std::lock_guard files(fileMutex_);
  const std::filesystem::path path = PathForKey(key);
  if (!IsPlainPreviewFile(path)) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

PlaybackPreviewIndex TimelinePreviewCache::AttachExisting(PlaybackPreviewIndex plan) const {
  std::lock_guard files(fileMutex_);
  for (PlaybackPreviewSegment& segment : plan.segments) {
    if (segment.state != static_cast<std::int32_t>(TimelinePreviewSegmentState::Recommended)) {
      continue;
    }
    const std::filesystem::path path = PathForKey(SegmentKey(segment));
    std::uint64_t size = 0;
    if (IsPlainPreviewFile(path, &size) && size != 0) {
      segment.path = path.u16string();
      segment.state = static_cast<std::int32_t>(TimelinePreviewSegmentState::Ready);
    }
  }
  return plan;
}

TimelinePreviewInventory TimelinePreviewCache::Inventory() const {
  std::lock_guard files(fileMutex_);
  TimelinePreviewInventory inventory;
  for (const auto& entry : crl::platform::ScanFolder(Folder(), kPreviewExtension, nullptr)) {
    if (entry.size == 0) continue;
    std::string key = PreviewKeyTextOf(entry.path);
    inventory.totalBytes += entry.size;
    ++inventory.fileCount;
    inventory.sizes[key] = entry.size;
    inventory.keys.insert(std::move(key));
  }
  return inventory;
}

std::uint64_t TimelinePreviewCache::Sweep() const {
  std::lock_guard files(fileMutex_);
  const std::uint64_t limit = ByteLimit();
  return crl::platform::TrimFolder(
      Folder(), limit, kPreviewExtension,
      [this](const std::filesystem::path& path) { return IsProtected(path); });
}

std::uint64_t TimelinePreviewCache::Clear(const std::function<bool()>& cancel) {
  std::lock_guard files(fileMutex_);
  std::filesystem::path folder;
  {
    std::lock_guard lock(storeMutex_);
    folder = folder_;
    current_.reset();
    pinned_.clear();
    referenced_.clear();
  }
  return crl::platform::ClearFolder(folder, kPreviewExtension, {}, cancel);
}

}  // namespace rhv::media
