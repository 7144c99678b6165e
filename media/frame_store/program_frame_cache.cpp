#include "media/frame_store/program_frame_cache.h"

#include <algorithm>

#include "media/residency/residency_plan.h"

namespace rhv::media {
namespace {

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

void Fold(std::uint64_t& hash, std::uint64_t value) {
  hash = (hash ^ SplitMix(value)) * 0x9e3779b97f4a7c15ULL;
}

std::uint64_t FrameBytes(const VideoFrame& frame) {
  if (frame.pixels) return frame.pixels->size();
  const bool fourBytes = frame.layout == kLayoutBgra8 || frame.layout == kLayoutEightBytesPerPixel;
  const std::uint64_t bytes = EstimateFrameBytes(frame.width, frame.height, fourBytes);
  return frame.layout == kLayoutEightBytesPerPixel ? bytes * 2 : bytes;
}

}  // namespace

std::uint64_t ProgramFrameCache::MakeKey(std::u16string_view sourcePath,
                                         const std::uint64_t (&settings)[5], std::uint8_t flag,
                                         std::int32_t width, std::int32_t height,
                                         std::int64_t count, std::uint64_t salt) {
  std::uint64_t hash = 0;
  Fold(hash, sourcePath.size());
  for (const char16_t unit : sourcePath)
    Fold(hash, unit);
  for (const std::uint64_t value : settings)
    Fold(hash, value);
  Fold(hash, flag);
  Fold(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(width)));
  Fold(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(height)));
  Fold(hash, static_cast<std::uint64_t>(count));
  if (salt != 0) Fold(hash, salt);
  return hash == 0 ? 1 : hash;
}

std::optional<bool> ProgramFrameCache::CheckLocked(std::uint64_t key, std::int64_t start,
                                                   std::uint64_t bytes) {
  if (budget_ == 0 || bytes > budget_) {
    ++stats_.budgetRefusals;
    return false;
  }
  const auto frames = frames_.find(key);
  if (frames == frames_.end()) return std::nullopt;
  const auto entry = frames->second.find(start);
  if (entry == frames->second.end()) return std::nullopt;
  recency_.erase(entry->second.sequence);
  entry->second.sequence = nextSequence_++;
  recency_[entry->second.sequence] = {key, start};
  ++stats_.duplicateOffers;
  return true;
}

bool ProgramFrameCache::Insert(std::uint64_t key, const VideoFrame& frame,
                               FrameTextureCopier* device) {
  if (key == 0 || budgetCopy_.load() == 0) return false;
  const std::uint64_t bytes = FrameBytes(frame);
  if (bytes == 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (std::optional<bool> settled = CheckLocked(key, frame.time, bytes)) return *settled;
  }
  VideoFrame stored = frame;
  const bool cpu = frame.pixels && !frame.texture;
  if (!cpu) {
    std::shared_ptr<void> copy;
    if (frame.onGpu && frame.texture && frame.layout == kLayoutBgra8 && device != nullptr) {
      copy = device->CopyTexture(frame.texture, frame.width, frame.height);
    }
    if (!copy) {
      std::lock_guard lock(mutex_);
      ++stats_.uncopyable;
      return false;
    }
    stored.texture = copy;
    stored.textureSlice = 0;
    stored.keepAlive = copy;
    stored.gpuPicture = HardwareDecodedPicture{};
  }
  std::lock_guard lock(mutex_);
  if (std::optional<bool> settled = CheckLocked(key, frame.time, bytes)) return *settled;
  const std::uint64_t sequence = nextSequence_++;
  recency_[sequence] = {key, frame.time};
  stats_.residentBytes += bytes;
  const std::int64_t start = frame.time;
  frames_[key][start] = Entry{start, start + std::max<std::int64_t>(1, frame.duration),
                              std::move(stored), bytes, sequence};
  ++stats_.frames;
  ++stats_.inserts;
  ++(cpu ? stats_.cpuInserts : stats_.gpuInserts);
  TrimLocked();
  return true;
}

std::optional<VideoFrame> ProgramFrameCache::Lookup(std::uint64_t key, std::int64_t time) {
  if (key == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto frames = frames_.find(key);
  if (frames == frames_.end()) {
    ++stats_.misses;
    return std::nullopt;
  }
  auto after = frames->second.upper_bound(time);
  if (after == frames->second.begin()) {
    ++stats_.misses;
    return std::nullopt;
  }
  Entry& entry = std::prev(after)->second;
  if (time >= entry.end) {
    ++stats_.misses;
    return std::nullopt;
  }
  recency_.erase(entry.sequence);
  entry.sequence = nextSequence_++;
  recency_[entry.sequence] = {key, entry.start};
  ++stats_.hits;
  return entry.frame;
}

void ProgramFrameCache::TrimLocked() {
  while (stats_.residentBytes > budget_ && !recency_.empty()) {
    const auto [key, start] = recency_.begin()->second;
    recency_.erase(recency_.begin());
    const auto frames = frames_.find(key);
    if (frames == frames_.end()) continue;
    const auto entry = frames->second.find(start);
    if (entry == frames->second.end()) continue;
    stats_.residentBytes -= std::min(stats_.residentBytes, entry->second.bytes);
    frames->second.erase(entry);
    if (frames->second.empty()) frames_.erase(frames);
    --stats_.frames;
    ++stats_.evictions;
  }
}

void ProgramFrameCache::SetBudget(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  budget_ = bytes;
  budgetCopy_ = bytes;
  TrimLocked();
}

ProgramFrameCache::Statistics ProgramFrameCache::Stats() const {
  std::lock_guard lock(mutex_);
  Statistics stats = stats_;
  stats.budget = budget_;
  return stats;
}

}  // namespace rhv::media
