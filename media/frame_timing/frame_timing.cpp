#include "media/frame_timing/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/media_input.h"
#include "media/ffmpeg/readable_media.h"
#include "platform/files/file_identity.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

std::int64_t ToTicks(std::int64_t units, AVRational base) {
  if (base.den == 0 || base.num == 0) return 0;
  return crl::FrameStartTicks(units, crl::Rational{base.den, base.num});
}

using crl::ticks::SaturatingAdd;

struct ScanInput {
  AVFormatContext* format = nullptr;
  ~ScanInput() { CloseFormatInput(&format); }
};

}  // namespace

FileChangeKey FileChangeKeyOf(const std::u16string& path) {
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(fs::path(path));
  FileChangeKey key;
  key.volume = identity.volume_serial;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char16_t unit : identity.file_id) {
    hash ^= unit;
    hash *= 0x100000001b3ULL;
  }
  key.fileIdHash = hash;
  key.size = identity.size;
  key.lastWrite = identity.last_write_time;
  key.change = identity.change_time;
  key.valid = identity.valid;
  return key;
}

std::int64_t FrameTimingIndex::FrameStartAt(std::int64_t time) const {
  if (times.empty() || time < times.front()) return time;
  return *std::prev(std::upper_bound(times.begin(), times.end(), time));
}

std::int64_t FrameTimingIndex::Step(std::int64_t time, std::int64_t count) const {
  if (times.empty() || count == 0) return time;
  if (time < times.front() && count < 0) return time;
  const auto k =
      static_cast<std::int64_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const std::int64_t current = k > 0 ? k - 1 : 0;
  const std::int64_t last = static_cast<std::int64_t>(times.size()) - 1;
  if (count < 0 && current + count < 0) return times.front();
  if (count > 0 && count > last - current) return times.back();
  return times[static_cast<std::size_t>(current + count)];
}

void FinishFrameTimingIndex(FrameTimingIndex& index, std::int64_t nominal,
                            std::int64_t largestEnd) {
  std::vector<std::int64_t>& times = index.times;
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  index.irregular = false;
  if (times.empty()) {
    index.end = 0;
    return;
  }
  if (times.size() >= 2) {
    std::int64_t smallest = kMaxTicks;
    std::int64_t largest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
      const std::int64_t gap = times[i] - times[i - 1];
      smallest = std::min(smallest, gap);
      largest = std::max(largest, gap);
    }
    index.irregular = largest - smallest > 1 || (nominal > 0 && std::llabs(nominal - smallest) > 1);
  }
  const std::int64_t lastTime = times.back();
  if (largestEnd > lastTime) {
    index.end = largestEnd;
    return;
  }
  std::int64_t gap =
      times.size() >= 2 ? lastTime - times[times.size() - 2] : (nominal > 0 ? nominal : 1);
  gap = std::max<std::int64_t>(gap, 1);
  index.end = SaturatingAdd(lastTime, gap);
}

FrameTimingScan ScanFrameTiming(const std::u16string& path, std::int64_t limit,
                                const FrameTimingStop& stop) {
  FrameTimingScan scan;
  const auto stopNow = [&] {
    if (!stop || !stop()) return false;
    scan.stopped = true;
    scan.index.times.clear();
    scan.error = "The frame timing scan was stopped before it finished.";
    return true;
  };
  if (limit <= 0) {
    scan.error = "The frame timing scan limit must be positive.";
    return scan;
  }
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(fs::path(path), ec)) {
    scan.error = "The media file does not exist or is not a regular file.";
    return scan;
  }
  QuietFfmpegLogOnce();
  ScanInput input;
  input.format = avformat_alloc_context();
  if (input.format == nullptr) {
    scan.error = "FFmpeg could not allocate a format context.";
    return scan;
  }
  const int opened =
      OpenMediaFile(&input.format, fs::path(crl::platform::NarrowText(path)), nullptr);
  if (opened < 0) {
    input.format = nullptr;
    scan.error = FfmpegFailureText("FFmpeg could not open the media: ", opened);
    return scan;
  }
  if (stopNow()) return scan;
  const int found = avformat_find_stream_info(input.format, nullptr);
  if (found < 0) {
    scan.error = "FFmpeg could not read the stream information: " + FfmpegErrorText(found);
    return scan;
  }
  int chosen = -1;
  for (unsigned i = 0; i < input.format->nb_streams; ++i) {
    AVStream* stream = input.format->streams[i];
    if (chosen < 0 && stream->codecpar != nullptr &&
        stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      chosen = static_cast<int>(i);
    } else if (stream->codecpar != nullptr) {
      stream->discard = AVDISCARD_ALL;
    }
  }
  if (chosen < 0) {
    scan.error = "The file has no video stream.";
    return scan;
  }
  AVStream* stream = input.format->streams[chosen];
  AVRational guessed = av_guess_frame_rate(input.format, stream, nullptr);
  if (guessed.num <= 0 || guessed.den <= 0) {
    guessed = AVRational{0, 1};
  } else {
    av_reduce(&guessed.num, &guessed.den, guessed.num, guessed.den,
              std::numeric_limits<int>::max());
  }
  const AVRational real = stream->r_frame_rate;
  const AVRational average = stream->avg_frame_rate;
  // Declared rates that agree are not enough: variable-rate Matroska files report the same value
  // twice. The timestamps decide, below.
  const bool ratesAgree =
      real.num > 0 && real.den > 0 && average.num > 0 && average.den > 0 &&
      std::fabs(av_q2d(real) - av_q2d(average)) <= 0.001 * std::max(av_q2d(real), av_q2d(average));
  if (stream->nb_frames >= 1 && stream->nb_frames <= limit) {
    scan.index.times.reserve(static_cast<std::size_t>(stream->nb_frames));
  }
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) {
    scan.error = "FFmpeg could not allocate a packet.";
    return scan;
  }
  scan.packetsRead = true;
  bool cutShort = false;
  int readError = 0;
  std::int64_t largestEnd = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    if (stopNow()) break;
    const int read = av_read_frame(input.format, packet);
    if (read < 0) {
      if (read != AVERROR_EOF) readError = read;
      break;
    }
    ++scan.packetCount;
    if (packet->stream_index == chosen) {
      const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (timestamp != AV_NOPTS_VALUE) {
        if (static_cast<std::int64_t>(scan.index.times.size()) >= limit) {
          cutShort = true;
          av_packet_unref(packet);
          break;
        }
        const std::int64_t time = ToTicks(timestamp, stream->time_base);
        scan.index.times.push_back(time);
        const std::int64_t end =
            packet->duration > 0 ? SaturatingAdd(time, ToTicks(packet->duration, stream->time_base))
                                 : time;
        largestEnd = std::max(largestEnd, end);
      }
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  CloseFormatInput(&input.format);
  if (scan.stopped) return scan;
  if (cutShort) {
    scan.index.times.clear();
    scan.error = "The video contains more than " + std::to_string(limit) +
                 " timestamped pictures. RHV is using the declared frame rate instead of an "
                 "incomplete picture grid.";
    return scan;
  }
  if (readError != 0) {
    scan.index.times.clear();
    scan.error = "FFmpeg could not finish the frame timing scan: " + FfmpegErrorText(readError);
    return scan;
  }
  if (scan.index.times.empty()) {
    scan.error = "The video stream carries no presentation timestamps.";
    return scan;
  }
  const std::int64_t nominal = guessed.num != 0 && guessed.den != 0
                                   ? crl::FrameDuration(crl::Rational{guessed.num, guessed.den})
                                   : 0;
  FinishFrameTimingIndex(scan.index, nominal, largestEnd);
  if (ratesAgree && !scan.index.irregular) {
    // Constant rate, confirmed by the timestamps: readers use the declared rate.
    scan.index = FrameTimingIndex{};
  }
  return scan;
}

FrameTimingCache::~FrameTimingCache() {
  // The scan under way sees the flag at its next packet, so the join does not wait for the
  // rest of a long file.
  {
    std::lock_guard lock(workerMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FrameTimingCache::RequestScan(const std::u16string& path) {
  if (path.empty()) return;
  {
    std::lock_guard lock(cacheMutex_);
    if (auto it = entries_.find(path); it != entries_.end()) it->second.lastUse = ++lastUse_;
  }
  std::lock_guard lock(workerMutex_);
  if (stopping_ || !pending_.insert(path).second) return;
  stack_.push_back(path);
  if (!worker_.joinable()) {
    worker_ = crl::platform::StartThread(
        {"frame-timing", crl::platform::ThreadPriority::BelowNormal}, [this] { ScanWorkerMain(); });
  }
  wake_.notify_one();
}

void FrameTimingCache::ScanWorkerMain() {
  for (;;) {
    std::u16string path;
    std::uint64_t clears = 0;
    ScanHook hook;
    {
      std::unique_lock lock(workerMutex_);
      wake_.wait(lock, [this] { return stopping_ || !stack_.empty(); });
      if (stopping_) return;
      clears = clears_;
      hook = scanHook_;
      path = std::move(stack_.back());
      stack_.pop_back();
      // Only waiting requests are merged: one made while this scan runs (the file may have been
      // replaced meanwhile) must queue a scan of its own, or the change would never be seen.
      pending_.erase(path);
    }
    FileChangeKey key = FileChangeKeyOf(path);
    bool fresh = false;
    {
      std::lock_guard lock(cacheMutex_);
      if (auto it = entries_.find(path); it != entries_.end()) {
        if (it->second.index->source == key) {
          it->second.lastUse = ++lastUse_;
          fresh = true;
        } else {
          RemoveLocked(it);
        }
      }
    }
    if (fresh) continue;
    const std::function<bool()> stopRequested = [this, clears] {
      return stopping_ || clears_ != clears;
    };
    const FrameTimingStop stop = [&] {
      if (hook) hook(stopRequested);
      return stopRequested();
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
      FrameTimingScan scan;
      try {
        scan = ScanFrameTiming(path, kPictureLimit, stop);
      } catch (const std::exception& e) {
        scan = FrameTimingScan{};
        scan.error = e.what();
      }
      if (scan.stopped) break;
      const FileChangeKey after = FileChangeKeyOf(path);
      if (after == key) {
        auto index = std::make_shared<FrameTimingIndex>(std::move(scan.index));
        index->source = key;
        index->warning = scan.error;
        const std::uint64_t cost =
            8 * index->times.size() + 2 * path.size() + index->warning.size() + 122;
        Insert(path, std::move(index), cost, false, clears);
        break;
      }
      key = after;
    }
  }
}

void FrameTimingCache::RemoveLocked(std::map<std::u16string, Entry>::iterator it) {
  stats_.bytesUsed -= std::min(stats_.bytesUsed, it->second.cost);
  if (it->second.evictFirst) {
    --stats_.evictFirstEntries;
    stats_.evictFirstBytes -= std::min(stats_.evictFirstBytes, it->second.cost);
  }
  entries_.erase(it);
}

bool FrameTimingCache::EvictOneLocked() {
  auto victim = entries_.end();
  const bool anyEvictFirst = stats_.evictFirstEntries > 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (anyEvictFirst && !it->second.evictFirst) continue;
    if (victim == entries_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
  }
  if (victim == entries_.end()) return false;
  ++stats_.evictions;
  if (victim->second.evictFirst) ++stats_.evictFirstEvictions;
  RemoveLocked(victim);
  return true;
}

bool FrameTimingCache::Insert(const std::u16string& path,
                              std::shared_ptr<const FrameTimingIndex> index, std::uint64_t cost,
                              bool evictFirst, std::uint64_t clears) {
  std::lock_guard lock(cacheMutex_);
  if (clears_ != clears) return false;
  if (cost == 0 || budget_ == 0 || budget_ < cost) return false;
  if (auto it = entries_.find(path); it != entries_.end()) {
    if (!it->second.evictFirst) evictFirst = false;
    RemoveLocked(it);
  }
  auto fits = [&] { return budget_ - stats_.reserved - cost >= stats_.bytesUsed; };
  while (!entries_.empty() && !fits())
    EvictOneLocked();
  if (!fits()) return false;
  stats_.bytesUsed += cost;
  if (evictFirst) {
    ++stats_.evictFirstEntries;
    stats_.evictFirstBytes += cost;
  }
  entries_[path] = Entry{std::move(index), cost, ++lastUse_, evictFirst};
  while (stats_.bytesUsed > budget_ && EvictOneLocked()) {
  }
  return true;
}

std::shared_ptr<const FrameTimingIndex> FrameTimingCache::Find(const std::u16string& path) {
  if (path.empty()) return nullptr;
  std::lock_guard lock(cacheMutex_);
  const auto it = entries_.find(path);
  if (it == entries_.end()) {
    ++stats_.misses;
    return nullptr;
  }
  it->second.lastUse = ++lastUse_;
  ++stats_.hits;
  return it->second.index;
}

void FrameTimingCache::Clear() {
  // Both locks, so that no scan begins or stores across the clear: a scan of a request made
  // before it would fill the emptied cache again.
  std::scoped_lock lock(workerMutex_, cacheMutex_);
  ++clears_;
  stack_.clear();
  pending_.clear();
  entries_.clear();
  stats_.bytesUsed = 0;
  stats_.evictFirstEntries = 0;
  stats_.evictFirstBytes = 0;
}

void FrameTimingCache::SetScanHookForTesting(ScanHook hook) {
  std::lock_guard lock(workerMutex_);
  scanHook_ = std::move(hook);
}

std::uint64_t FrameTimingCache::Budget() const {
  std::lock_guard lock(cacheMutex_);
  return budget_;
}

std::uint64_t FrameTimingCache::BytesUsed() const {
  std::lock_guard lock(cacheMutex_);
  return stats_.bytesUsed;
}

std::uint64_t FrameTimingCache::EntryCount() const {
  std::lock_guard lock(cacheMutex_);
  return entries_.size();
}

FrameTimingCache::Statistics FrameTimingCache::Stats() const {
  std::lock_guard lock(cacheMutex_);
  Statistics stats = stats_;
  stats.budget = budget_;
  stats.entries = entries_.size();
  return stats;
}

}  // namespace rhv::media
