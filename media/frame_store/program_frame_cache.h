#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "media/video/video_frame.h"

namespace rhv::media {

// What the frame cache needs of the shared graphics device: a copy of an 8-bit BGRA texture of
// exactly that size, owned by the copy; null when the source is not such a texture or the copy
// cannot be made. The GPU layer implements it; the cache never keeps the caller's texture.
class FrameTextureCopier {
 public:
  virtual ~FrameTextureCopier() = default;
  virtual std::shared_ptr<void> CopyTexture(const std::shared_ptr<void>& source, std::int32_t width,
                                            std::int32_t height) = 0;
};

// Source pictures the program renderer has decoded and converted, kept least recently used first
// under a byte budget, keyed by a 64-bit key of the source and conversion and by time. Returned
// frames are independent copies sharing pixels or textures with the entry, so an eviction never
// invalidates a frame already handed out. Thread-safe.
class ProgramFrameCache {
 public:
  struct Statistics {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t inserts = 0;
    std::uint64_t evictions = 0;
    std::uint64_t uncopyable = 0;
    std::uint64_t budgetRefusals = 0;
    std::uint64_t duplicateOffers = 0;
    std::uint64_t cpuInserts = 0;
    std::uint64_t gpuInserts = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t frames = 0;
    std::uint64_t budget = 0;
  };

  // True when stored or already present. GPU frames must be 8-bit BGRA and need `device`.
  bool Insert(std::uint64_t key, const VideoFrame& frame, FrameTextureCopier* device);
  // The stored frame whose interval covers the time.
  std::optional<VideoFrame> Lookup(std::uint64_t key, std::int64_t time);
  void SetBudget(std::uint64_t bytes);
  Statistics Stats() const;

  // A key of the source and the conversion; never 0. `salt` 0 means none.
  static std::uint64_t MakeKey(std::u16string_view sourcePath, const std::uint64_t (&settings)[5],
                               std::uint8_t flag, std::int32_t width, std::int32_t height,
                               std::int64_t count, std::uint64_t salt = 0);

 private:
  struct Entry {
    std::int64_t start = 0;
    std::int64_t end = 0;
    VideoFrame frame;
    std::uint64_t bytes = 0;
    std::uint64_t sequence = 0;
  };

  // Refusal or duplicate under the lock; nothing when the frame may be stored.
  std::optional<bool> CheckLocked(std::uint64_t key, std::int64_t start, std::uint64_t bytes);
  void TrimLocked();

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::map<std::int64_t, Entry>> frames_;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::int64_t>>
      recency_;  // sequence → (key, start)
  std::uint64_t budget_ = 0;
  std::atomic<std::uint64_t> budgetCopy_{0};  // read before taking the lock
  std::uint64_t nextSequence_ = 1;
  Statistics stats_;
};

}  // namespace rhv::media
