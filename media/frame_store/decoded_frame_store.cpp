#include "media/frame_store/decoded_frame_store.h"

#include <algorithm>

namespace rhv::media {
namespace {

bool SettingsMatch(const DecodeSettingsKey& parked, const DecodeSettingsKey& wanted) {
  if (parked.bytes != wanted.bytes) return false;
  const bool anyWords =
      std::any_of(wanted.words.begin(), wanted.words.end(), [](std::uint64_t w) { return w != 0; });
  return !anyWords || parked.words == wanted.words;
}

}  // namespace

std::uint64_t EstimateDecoderBytes(std::int32_t width, std::int32_t height, std::int32_t bitDepth) {
  if (width <= 0 || height <= 0) return kDefaultDecoderBytes;
  const std::uint64_t picture =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 / 2;
  return picture * (bitDepth >= 1 && bitDepth <= 8 ? 22 : 44);
}

DecodedFrameStore::~DecodedFrameStore() {
  Clear();
}

std::unique_ptr<ParkedDecoder> DecodedFrameStore::Take(const std::u16string& path,
                                                       std::int64_t time, std::int64_t window,
                                                       const void* owner,
                                                       const DecodeSettingsKey& settings) {
  std::lock_guard lock(mutex_);
  std::size_t exact = parked_.size();
  std::size_t forward = parked_.size();
  std::int64_t forwardGap = 0;
  std::size_t oldest = parked_.size();
  for (std::size_t i = 0; i < parked_.size(); ++i) {
    const ParkedDecoder& p = *parked_[i];
    if (!p.decoder.IsOpen() || p.owner != owner || !SettingsMatch(p.settings, settings) ||
        p.path != path)
      continue;
    const std::uint64_t sequence = p.sequence;
    auto older = [&](std::size_t other) {
      return other == parked_.size() || sequence < parked_[other]->sequence;
    };
    if (older(oldest)) oldest = i;
    if (p.lastFrame) {
      const std::int64_t start = p.lastFrame->time;
      const std::int64_t length = std::max<std::int64_t>(1, p.lastFrame->duration);
      if (start <= time && time - start < length && older(exact)) exact = i;
    }
    if (p.position != kNoDecoderPosition && window >= 0 && p.position <= time &&
        time - p.position <= window) {
      const std::int64_t gap = time - p.position;
      if (forward == parked_.size() || gap < forwardGap || (gap == forwardGap && older(forward))) {
        forward = i;
        forwardGap = gap;
      }
    }
  }
  const std::size_t chosen = exact != parked_.size()     ? exact
                             : forward != parked_.size() ? forward
                                                         : oldest;
  if (chosen == parked_.size()) {
    ++stats_.misses;
    return nullptr;
  }
  std::unique_ptr<ParkedDecoder> taken = std::move(parked_[chosen]);
  parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(chosen));
  stats_.residentBytes -= std::min(stats_.residentBytes, taken->bytes);
  stats_.parkedDecoders = parked_.size();
  ++stats_.hits;
  return taken;
}

void DecodedFrameStore::TrimLocked(std::vector<std::unique_ptr<ParkedDecoder>>& evicted) {
  while (stats_.residentBytes > budget_ && !parked_.empty()) {
    auto oldest =
        std::min_element(parked_.begin(), parked_.end(),
                         [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
    stats_.residentBytes -= std::min(stats_.residentBytes, (*oldest)->bytes);
    evicted.push_back(std::move(*oldest));
    parked_.erase(oldest);
    ++stats_.evictions;
  }
  stats_.parkedDecoders = parked_.size();
}

void DecodedFrameStore::Park(std::unique_ptr<ParkedDecoder> decoder) {
  if (!decoder || !decoder->decoder.IsOpen() || decoder->owner == nullptr) return;
  std::vector<std::unique_ptr<ParkedDecoder>> evicted;
  {
    std::lock_guard lock(mutex_);
    if (budget_ == 0) {
      evicted.push_back(std::move(decoder));
    } else {
      if (decoder->bytes == 0) decoder->bytes = kDefaultDecoderBytes;
      decoder->sequence = nextSequence_++;
      stats_.residentBytes += decoder->bytes;
      parked_.push_back(std::move(decoder));
      ++stats_.parked;
      TrimLocked(evicted);
    }
  }
  // `evicted` and a refused decoder are destroyed here, without the lock.
}

void DecodedFrameStore::SetBudget(std::uint64_t bytes) {
  std::vector<std::unique_ptr<ParkedDecoder>> evicted;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  if (bytes == budget_) return;
  budget_ = bytes;
  TrimLocked(evicted);
}

std::uint64_t DecodedFrameStore::Budget() const {
  std::lock_guard lock(mutex_);
  return budget_;
}

DecodedFrameStore::Statistics DecodedFrameStore::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void DecodedFrameStore::Clear() {
  std::vector<std::unique_ptr<ParkedDecoder>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(parked_);
    stats_.residentBytes = 0;
    stats_.parkedDecoders = 0;
  }
}

}  // namespace rhv::media
