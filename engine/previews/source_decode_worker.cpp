#include "engine/previews/source_decode_worker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/layer_sources.h"
#include "media/video/video_decoder.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace {

constexpr std::int64_t kSourceDecodeTicksPerSecond = 254016000000;
constexpr std::int64_t kSourceDecodeHalfSecond = kSourceDecodeTicksPerSecond / 2;
constexpr int kSourceDecodeMaxReads = 600;
constexpr std::int64_t kSourceDecodeNoPosition = kNoDecoderPosition;

const std::u16string& SourceDecodePath(const rhv::project::MediaItem& item) {
  return rhv::engine::LayerMediaPath(item);
}

bool SourceDecodeSameSettings(const DecodeSettingsKey& a, const DecodeSettingsKey& b) {
  return a.words == b.words && a.bytes == b.bytes;
}

}  // namespace

DecodeSettingsKey SourceDecoderSettings(const rhv::project::MediaItem& item) {
  // The program renderer's own identity, so that the decoders both park look alike.
  const rhv::engine::DecoderConfig c = rhv::engine::MakeDecoderConfig(item);
  DecodeSettingsKey key;
  key.words = {c.identity, c.values[0], c.values[1], c.values[2], c.values[3]};
  key.bytes = {c.softwareOnly, c.overrides[0], c.overrides[1], c.overrides[2], c.overrides[3],
               c.overrideDepth};
  return key;
}

std::int64_t SourceDecodeFrameDuration(const rhv::project::MediaItem& item) {
  const crl::Rational rate = item.frameRate;
  if (rate.num == 0 || rate.den == 0) return kSourceDecodeTicksPerSecond / 30;
  const double ticks = static_cast<double>(rate.den) * static_cast<double>(kSourceDecodeTicksPerSecond) /
                       static_cast<double>(rate.num);
  return static_cast<std::int64_t>(std::round(ticks));
}

SourceDecodeWorker::SourceDecodeWorker() {
  thread_ = crl::platform::StartThread(
      {"rhv-source-dec", crl::platform::ThreadPriority::AboveNormal}, [this] { Run(); });
}

SourceDecodeWorker::~SourceDecodeWorker() { Stop(); }

void SourceDecodeWorker::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                                           std::shared_ptr<SourceBytesProvider> sourceMemory) {
  std::lock_guard lock(mutex_);
  device_ = std::move(device);
  sourceMemory_ = std::move(sourceMemory);
}

void SourceDecodeWorker::SetFrameStore(DecodedFrameStore* store) {
  std::lock_guard lock(mutex_);
  store_ = store;
}

void SourceDecodeWorker::SetReadAhead(std::uint64_t count) {
  {
    std::lock_guard lock(mutex_);
    readAhead_ = std::max<std::uint64_t>(1, count);
  }
  wake_.notify_all();
}

std::uint64_t SourceDecodeWorker::Request(const rhv::project::MediaItem& item, std::int64_t time,
                                          SourceDecodeOptions options) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (stop_) return 0;
    id = nextId_++;
    waiting_ = Job{id, item, std::max<std::int64_t>(time, 0), options};
    latestId_.store(id);
  }
  wake_.notify_all();
  return id;
}

std::vector<SourceDecodeResult> SourceDecodeWorker::TakeResults(std::size_t maximum) {
  std::vector<SourceDecodeResult> taken;
  {
    std::lock_guard lock(mutex_);
    const std::size_t count = std::min(maximum, results_.size());
    for (std::size_t i = 0; i < count; ++i) {
      taken.push_back(std::move(results_.front()));
      results_.pop_front();
    }
  }
  // Taking results makes room for read-ahead.
  if (!taken.empty()) wake_.notify_all();
  return taken;
}

SourceDecodeStatus SourceDecodeWorker::Status() const {
  SourceDecodeStatus status;
  {
    std::lock_guard lock(mutex_);
    status.requestWaiting = waiting_.has_value();
  }
  status.decodingId = decodingId_.load();
  status.framesDecoded = framesDecoded_.load();
  status.staleRequests = staleRequests_.load();
  return status;
}

void SourceDecodeWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    waiting_.reset();
    continuation_.reset();
    latestId_.store(std::numeric_limits<std::uint64_t>::max());
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  device_.reset();
  sourceMemory_.reset();
  results_.clear();
}

bool SourceDecodeWorker::Stale(std::uint64_t id) const { return id < latestId_.load(); }

void SourceDecodeWorker::Run() {
  VideoDecoder decoder = VideoDecoder::Create();
  std::shared_ptr<crl::ui::GraphicsDevice> openedOn;
  std::u16string openPath;
  std::optional<DecodeSettingsKey> openSettings;
  std::int32_t openWidth = 0;
  std::int32_t openHeight = 0;
  std::int32_t openDepth = 8;
  std::int64_t position = kSourceDecodeNoPosition;
  for (;;) {
    Job job;
    std::uint64_t readAhead = 1;
    DecodedFrameStore* store = nullptr;
    std::shared_ptr<crl::ui::GraphicsDevice> device;
    std::shared_ptr<SourceBytesProvider> sourceMemory;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        return stop_ || waiting_ || (continuation_ && results_.size() < readAhead_);
      });
      if (stop_) break;
      readAhead = readAhead_;
      store = store_;
      device = device_;
      sourceMemory = sourceMemory_;
      if (waiting_) {
        job = std::move(*waiting_);
        waiting_.reset();
        continuation_.reset();
      } else {
        job = std::move(*continuation_);
        continuation_.reset();
      }
    }
    decodingId_.store(job.id);
    if (device != openedOn) {
      decoder.Reset();
      openPath.clear();
      openSettings.reset();
      position = kSourceDecodeNoPosition;
      openedOn = device;
    }
    SourceDecodeResult result;
    result.requestId = job.id;
    result.mediaId = job.item.id;
    result.time = job.time;
    if (Stale(job.id)) {
      staleRequests_.fetch_add(1);
      decodingId_.store(0);
      continue;
    }
    const std::u16string& path = SourceDecodePath(job.item);
    const std::int64_t frame = SourceDecodeFrameDuration(job.item);
    const std::int64_t threshold = std::max<std::int64_t>(8 * frame, kSourceDecodeHalfSecond);
    const DecodeSettingsKey settings = SourceDecoderSettings(job.item);
    if (!decoder.IsOpen() || path != openPath || !openSettings ||
        !SourceDecodeSameSettings(settings, *openSettings)) {
      // Another item: the open decoder waits in the shared store for whoever shows it next.
      if (store != nullptr && !openPath.empty() && decoder.IsOpen() && openSettings) {
        auto parked = std::make_unique<ParkedDecoder>();
        parked->path = openPath;
        parked->settings = *openSettings;
        parked->position = position;
        parked->decoder = std::move(decoder);
        parked->owner = this;
        parked->bytes = EstimateDecoderBytes(openWidth, openHeight, openDepth);
        store->Park(std::move(parked));
        decoder = VideoDecoder::Create();
      }
      decoder.Reset();
      openPath.clear();
      openSettings.reset();
      std::unique_ptr<ParkedDecoder> reused =
          store != nullptr ? store->Take(path, job.time, threshold, this, settings) : nullptr;
      if (reused) {
        decoder = std::move(reused->decoder);
        openPath = reused->path;
        openSettings = reused->settings;
        position = reused->position;
      } else {
        position = kSourceDecodeNoPosition;
        if (decoder.Open(job.item, sourceMemory.get())) {
          openPath = path;
          openSettings = settings;
        } else {
          result.error = decoder.LastError();
        }
      }
      openWidth = job.item.width;
      openHeight = job.item.height;
      openDepth = std::max<std::int32_t>(job.item.videoBitDepth, 8);
    }
    if (result.error.empty() &&
        (position == kSourceDecodeNoPosition || job.time < position ||
         job.time - position > threshold)) {
      if (!decoder.Seek(job.time)) result.error = decoder.LastError();
      position = kSourceDecodeNoPosition;
    }
    bool stale = false;
    if (result.error.empty()) {
      for (int read = 1; read <= kSourceDecodeMaxReads; ++read) {
        if (Stale(job.id)) {
          stale = true;
          break;
        }
        std::optional<VideoFrame> decoded = decoder.ReadFrame();
        if (Stale(job.id)) {
          stale = true;
          break;
        }
        if (!decoded) break;
        framesDecoded_.fetch_add(1);
        position = decoded->time + std::max<std::int64_t>(decoded->duration, 1);
        if (job.time < position || read == kSourceDecodeMaxReads) {
          result.frame = std::move(decoded);
          break;
        }
      }
    }
    if (!result.frame && !stale && result.error.empty()) {
      result.error = decoder.LastError().empty() ? "No video frame was available at this time."
                                                 : decoder.LastError();
    }
    result.hardwareDecoded = decoder.IsHardwareAccelerated();
    if (stale) {
      staleRequests_.fetch_add(1);
      decodingId_.store(0);
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      decodingId_.store(0);
      if (Stale(job.id)) {
        staleRequests_.fetch_add(1);
        continuation_.reset();
        continue;
      }
      if (job.options.playing && job.options.speed >= 0.0 && readAhead > 1 && result.frame) {
        const std::int64_t next =
            position == kSourceDecodeNoPosition ? job.time + frame : position;
        if (job.item.duration < 1 || next < job.item.duration) {
          continuation_ = Job{job.id, std::move(job.item), next, job.options};
        }
      }
      results_.push_back(std::move(result));
    }
  }
  decoder.Reset();
}

}  // namespace rhv::media
