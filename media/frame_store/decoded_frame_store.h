#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/video/video_decoder.h"
#include "media/video/video_frame.h"

namespace rhv::media {

// What shapes a decoder's output, built by the caller; opaque to the store. A request whose five
// words are all zero matches any words with equal bytes.
struct DecodeSettingsKey {
  std::array<std::uint64_t, 5> words{};
  std::array<std::uint8_t, 6> bytes{};
};

inline constexpr std::int64_t kNoDecoderPosition = std::numeric_limits<std::int64_t>::min();
inline constexpr std::uint64_t kDefaultDecoderBytes = 547430400;  // 3840 × 2160 at 44 bytes

// A decoder its user has finished with, with the last frame it delivered and the position from
// which it continues without seeking.
struct ParkedDecoder {
  std::u16string path;
  DecodeSettingsKey settings;
  std::int64_t position = kNoDecoderPosition;
  std::optional<VideoFrame> lastFrame;
  VideoDecoder decoder;
  const void* owner = nullptr;  // the component that parked it; required
  std::uint64_t bytes = 0;      // 0: kDefaultDecoderBytes
  std::uint64_t sequence = 0;   // set when parked
};

// The memory to charge for a decoder of that picture.
std::uint64_t EstimateDecoderBytes(std::int32_t width, std::int32_t height, std::int32_t bitDepth);

// Warm decoders parked under a byte budget, handed back to the same owner for the same file and
// settings, preferring one whose last frame covers the wanted time, then the one positioned
// closest before it. The oldest parked decoders are evicted first. Decoders are destroyed only
// outside the store's lock, since closing one can wait on FFmpeg and the device. Thread-safe.
class DecodedFrameStore {
 public:
  struct Statistics {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t parked = 0;
    std::uint64_t evictions = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t parkedDecoders = 0;
  };

  DecodedFrameStore() = default;
  ~DecodedFrameStore();
  DecodedFrameStore(const DecodedFrameStore&) = delete;
  DecodedFrameStore& operator=(const DecodedFrameStore&) = delete;

  // A parked decoder for the path, owner and settings; the caller seeks unless its last frame
  // covers `time` or its position is at most `window` before it.
  std::unique_ptr<ParkedDecoder> Take(const std::u16string& path, std::int64_t time,
                                      std::int64_t window, const void* owner,
                                      const DecodeSettingsKey& settings);
  // Takes ownership whatever happens; a decoder that is not open, has no owner, or finds the
  // store off (budget 0) is destroyed.
  void Park(std::unique_ptr<ParkedDecoder> decoder);
  void SetBudget(std::uint64_t bytes);
  std::uint64_t Budget() const;
  Statistics Stats() const;
  // Destroys every parked decoder; the counters keep their values.
  void Clear();

 private:
  void TrimLocked(std::vector<std::unique_ptr<ParkedDecoder>>& evicted);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<ParkedDecoder>> parked_;
  std::uint64_t budget_ = 0;
  std::uint64_t nextSequence_ = 1;
  Statistics stats_;
};

}  // namespace rhv::media
