#include "media/probe/gif_timing.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

// The scan over a stream or over bytes: Read fails when fewer bytes remain than asked for, Skip
// likewise.
class FileSource {
 public:
  explicit FileSource(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool Ok() const { return static_cast<bool>(in_); }
  bool Read(std::uint8_t* out, size_t count) {
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<size_t>(in_.gcount()) == count;
  }
  bool Skip(size_t count) {
    std::uint8_t scratch[256];
    while (count > 0) {
      const size_t step = std::min(count, sizeof scratch);
      if (!Read(scratch, step)) return false;
      count -= step;
    }
    return true;
  }

 private:
  std::ifstream in_;
};

class ByteSource {
 public:
  explicit ByteSource(const SharedMediaBytes& bytes) : bytes_(bytes) {}
  bool Ok() const { return bytes_ != nullptr; }
  bool Read(std::uint8_t* out, size_t count) {
    if (bytes_->size() - cursor_ < count) return false;
    std::memcpy(out, bytes_->data() + cursor_, count);
    cursor_ += count;
    return true;
  }
  bool Skip(size_t count) {
    if (bytes_->size() - cursor_ < count) return false;
    cursor_ += count;
    return true;
  }

 private:
  const SharedMediaBytes& bytes_;
  size_t cursor_ = 0;
};

std::int32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

template <typename Source>
bool SkipSubBlocks(Source& source) {
  for (;;) {
    std::uint8_t length = 0;
    if (!source.Read(&length, 1)) return false;
    if (length == 0) return true;
    if (!source.Skip(length)) return false;
  }
}

template <typename Source>
GifTiming Scan(Source& source) {
  GifTiming timing;
  GifTiming failed;
  if (!source.Ok()) return failed;
  std::uint8_t header[13];
  if (!source.Read(header, sizeof header)) return failed;
  if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0) return failed;
  timing.width = Le16(header + 6);
  timing.height = Le16(header + 8);
  if (timing.width == 0 || timing.height == 0) {
    failed.width = timing.width;
    failed.height = timing.height;
    return failed;
  }
  if ((header[10] & 0x80) != 0 && !source.Skip(3u << ((header[10] & 7) + 1))) return failed;
  std::int32_t pending = 10;
  for (;;) {
    std::uint8_t introducer = 0;
    if (!source.Read(&introducer, 1)) return failed;
    if (introducer == 0x3B) {
      timing.valid = timing.frameCount > 0;
      return timing.valid ? timing : failed;
    }
    if (introducer == 0x2C) {
      std::uint8_t descriptor[9];
      if (!source.Read(descriptor, sizeof descriptor)) return failed;
      if ((descriptor[8] & 0x80) != 0 && !source.Skip(3u << ((descriptor[8] & 7) + 1))) return failed;
      if (!source.Skip(1) || !SkipSubBlocks(source)) return failed;
      if (timing.frameCount == std::numeric_limits<std::int32_t>::max()) return failed;
      ++timing.frameCount;
      timing.delays.push_back(std::max(pending, 1));
      pending = 10;
    } else if (introducer == 0x21) {
      std::uint8_t label = 0;
      if (!source.Read(&label, 1)) return failed;
      if (label == 0xF9) {
        std::uint8_t block[6];
        if (!source.Read(block, sizeof block) || block[0] != 4 || block[5] != 0) return failed;
        pending = Le16(block + 2);
      } else if (label == 0xFF) {
        std::uint8_t length = 0;
        std::uint8_t name[255];
        if (!source.Read(&length, 1) || !source.Read(name, length)) return failed;
        const bool looping = length == 11 && (std::memcmp(name, "NETSCAPE2.0", 11) == 0 ||
                                              std::memcmp(name, "ANIMEXTS1.0", 11) == 0);
        bool first = true;
        for (;;) {
          std::uint8_t size = 0;
          if (!source.Read(&size, 1)) return failed;
          if (size == 0) break;
          std::uint8_t data[255];
          if (!source.Read(data, size)) return failed;
          if (looping && first && size > 2 && data[0] == 1) timing.loopCount = Le16(data + 1);
          first = false;
        }
      } else if (!SkipSubBlocks(source)) {
        return failed;
      }
    } else {
      return failed;
    }
  }
}

}  // namespace

std::int64_t GifTiming::TotalDelay() const {
  std::int64_t total = 0;
  for (const std::int32_t delay : delays) {
    const std::int64_t step = std::max(delay, 1);
    if (total > std::numeric_limits<std::int64_t>::max() - step) {
      return std::numeric_limits<std::int64_t>::max();
    }
    total += step;
  }
  return total;
}

GifTiming ReadGifTiming(const std::filesystem::path& path) {
  FileSource source(path);
  return Scan(source);
}

GifTiming ReadGifTimingFromBytes(const SharedMediaBytes& bytes) {
  ByteSource source(bytes);
  return Scan(source);
}

void ApplyGifTiming(rhv::project::MediaItem& item, const GifTiming& timing) {
  if (!timing.valid) return;
  if (timing.frameCount == 1) {
    item.stillImage = true;
    item.animatedImageLoopCount = -1;
    item.frameRate = crl::Rational{25, 1};
    item.duration = item.videoDuration = crl::FrameDuration(item.frameRate);
    return;
  }
  item.animatedImage = true;
  item.stillImage = false;
  item.animatedImageLoopCount = timing.loopCount;
  const std::int64_t total = timing.TotalDelay();
  if (total <= 0) return;
  item.duration = item.videoDuration = crl::MulDiv128(total, crl::kTicksPerSecond, 100);
  const std::int64_t frames = static_cast<std::int64_t>(timing.frameCount) * 100;
  const std::int64_t divisor = std::gcd(frames, total);
  item.frameRate = crl::Rational{frames / divisor, total / divisor};
}

}  // namespace rhv::media
