#include "engine/queue/program_frame_queue.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "engine/queue/program_trace.h"
#include "engine/queue/queue_internals.h"
#include "platform/threads/thread_start.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::engine {
namespace {

constexpr std::size_t kMaxFontNotices = 64;

// Once the final picture of a frame is there, its early pictures still waiting are only stale
// copies holding their textures.
void DropProvisionalOf(std::vector<ProgramFrameResult>& results,
                       const ProgramFrameResult& final) {
  if (final.provisional) return;
  std::erase_if(results, [&](const ProgramFrameResult& result) {
    return result.provisional && result.serial == final.serial && result.time == final.time;
  });
}

}  // namespace

ProgramFrameQueue::ProgramFrameQueue(Setup setup)
    : setup_(std::move(setup)),
      traceFolder_(ProgramTrace::FolderFromEnvironment()),
      settings_(std::make_unique<Settings>()),
      counters_(std::make_unique<Counters>()) {
  lastScrubSequence_.reset();
  prefetch_ = std::make_unique<PlaybackPrefetch>(
      setup_.prefetch, [this]() -> std::optional<PrefetchServices> {
        std::lock_guard lock(mutex_);
        if (stop_) return std::nullopt;
        return PrefetchServices{settings_->device,
                                settings_->sourceBytes,
                                settings_->decodedFrames,
                                settings_->frameCache,
                                settings_->cutoutCache,
                                counters_->openUsTotal.load(),
                                counters_->decoderOpens.load()};
      });
  worker_ = crl::platform::StartThread({.name = "program-frames"}, [this] { WorkerMain(); });
}

ProgramFrameQueue::~ProgramFrameQueue() { Shutdown(); }

void ProgramFrameQueue::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.reset();
    retry_.reset();
    wake_ = true;
    watermark_.store(std::numeric_limits<std::uint64_t>::max());
  }
  workAvailable_.notify_one();
  resultAvailable_.notify_all();
  if (worker_.joinable()) worker_.join();
  prefetch_->Shutdown();
}

void ProgramFrameQueue::StartPrefetch(bool enable) { prefetch_->Start(enable); }

void ProgramFrameQueue::PostPrefetch(ProgramPrefetchRequest request) {
  prefetch_->Post(std::move(request));
}

void ProgramFrameQueue::CancelPrefetch(bool park) { prefetch_->Cancel(park); }

void ProgramFrameQueue::ReturnPlayers(PrefetchedPlayers players) {
  prefetch_->Return(std::move(players));
}

std::uint64_t ProgramFrameQueue::Now() const {
  if (setup_.clock) return setup_.clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void ProgramFrameQueue::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                                          rhv::media::SourceByteCache* sourceBytes,
                                          std::int32_t background) {
  std::lock_guard lock(mutex_);
  settings_->device = std::move(device);
  settings_->sourceBytes = sourceBytes;
  settings_->background = background;
}

void ProgramFrameQueue::SetAllowLargerPassThrough(bool allow) {
  std::lock_guard lock(mutex_);
  settings_->allowLargerPassThrough = allow;
}

void ProgramFrameQueue::SetCutoutCache(const rhv::media::CutoutQueue* cache) {
  std::lock_guard lock(mutex_);
  settings_->cutoutCache = cache;
}

void ProgramFrameQueue::SetAssetContext(rhv::media::AudioAnalysisStore* store) {
  std::lock_guard lock(mutex_);
  settings_->assets = store;
}

void ProgramFrameQueue::SetDecodedFrameStore(rhv::media::DecodedFrameStore* store) {
  std::lock_guard lock(mutex_);
  settings_->decodedFrames = store;
}

void ProgramFrameQueue::SetFrameCache(rhv::media::ProgramFrameCache* cache) {
  std::lock_guard lock(mutex_);
  settings_->frameCache = cache;
}

void ProgramFrameQueue::SetMatteViewClips(std::vector<std::uint64_t> clipIds) {
  std::lock_guard lock(mutex_);
  settings_->matteViewClips = std::move(clipIds);
}

void ProgramFrameQueue::SetOmittedEffect(std::uint64_t clipId, std::uint64_t effectId) {
  std::lock_guard lock(mutex_);
  settings_->omittedClipId = clipId;
  settings_->omittedEffectId = effectId;
}

void ProgramFrameQueue::SetFramesAhead(std::uint64_t frames) {
  {
    std::lock_guard lock(mutex_);
    settings_->framesAhead = frames < 2 ? 1 : frames;
  }
  workAvailable_.notify_one();
}

std::uint64_t ProgramFrameQueue::Request(std::shared_ptr<const rhv::project::Project> snapshot,
                                         std::uint64_t sequenceId, std::int64_t time,
                                         std::uint64_t revision, ProgramFrameOptions options) {
  ProgramFrameRequest request;
  request.snapshot = std::move(snapshot);
  request.sequenceId = sequenceId;
  request.time = time;
  request.revision = revision;
  request.options = std::move(options);
  return Post(std::move(request));
}

std::uint64_t ProgramFrameQueue::RequestPlan(ProgramFramePlan plan, bool alwaysCompose) {
  ProgramFrameRequest request;
  request.sequenceId = plan.sequenceId;
  request.time = plan.time;
  request.revision = plan.revision;
  request.options.alwaysCompose = alwaysCompose;
  request.plan = std::move(plan);
  return Post(std::move(request));
}

std::uint64_t ProgramFrameQueue::Post(ProgramFrameRequest request) {
  const ProgramPlaybackOptions& playback = request.options.playback;
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(mutex_);
    serial = nextSerial_++;
    request.serial = serial;
    status_ = ProgramFrameStatus{};
    frameDuration_ = 0;
    if (playback.playing) {
      reverse_ = playback.speed < 0.0;
      status_ = ProgramFrameStatus{ProgramFrameState::Preparing,
                                   serial,
                                   request.sequenceId,
                                   request.revision,
                                   request.time,
                                   request.time,
                                   request.time,
                                   reverse_};
    }
    if (playback.playing || request.options.exact) {
      lastScrubSequence_.reset();
    } else {
      if (lastScrubSequence_ == request.sequenceId) {
        request.scrubDelta = request.time - lastScrubTime_;
      }
      lastScrubSequence_ = request.sequenceId;
      lastScrubTime_ = request.time;
    }
    pending_ = std::move(request);
    latestSerial_ = serial;
    watermark_.store(serial);
    DropCancelledResultsLocked();
  }
  workAvailable_.notify_one();
  resultAvailable_.notify_all();
  return serial;
}

void ProgramFrameQueue::CancelPending() {
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
    retry_.reset();
    watermark_.store(nextSerial_++);
    latestSerial_ = 0;
    status_ = ProgramFrameStatus{};
    wake_ = true;
    DropCancelledResultsLocked();
  }
  workAvailable_.notify_one();
  resultAvailable_.notify_all();
}

void ProgramFrameQueue::DropCancelledResultsLocked() {
  const std::uint64_t watermark = watermark_.load();
  std::erase_if(results_, [&](const ProgramFrameResult& result) {
    return result.serial < watermark;
  });
}

ProgramFrameStatus ProgramFrameQueue::RequestStatus(std::uint64_t serial) const {
  std::lock_guard lock(mutex_);
  if (serial != 0 && serial == latestSerial_ && serial == status_.serial) return status_;
  return ProgramFrameStatus{};
}

std::vector<ProgramFrameResult> ProgramFrameQueue::TakeCompleted(std::size_t limit) {
  std::vector<ProgramFrameResult> taken;
  {
    std::lock_guard lock(mutex_);
    const std::size_t count = std::min(limit, results_.size());
    if (count == 0) return taken;
    taken.assign(std::make_move_iterator(results_.begin()),
                 std::make_move_iterator(results_.begin() + static_cast<std::ptrdiff_t>(count)));
    results_.erase(results_.begin(), results_.begin() + static_cast<std::ptrdiff_t>(count));
  }
  // Read-ahead waits for room in the result list.
  workAvailable_.notify_one();
  return taken;
}

std::optional<ProgramFrameResult> ProgramFrameQueue::WaitForResult(
    std::uint64_t serial, const std::atomic<bool>* cancel) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto found = std::find_if(results_.begin(), results_.end(),
                                    [&](const ProgramFrameResult& r) { return r.serial == serial; });
    if (found != results_.end()) {
      ProgramFrameResult result = std::move(*found);
      results_.erase(found);
      return result;
    }
    if (serial == 0 || serial != latestSerial_ || stop_ ||
        (cancel != nullptr && cancel->load())) {
      return std::nullopt;
    }
    // The caller's cancel flag has no signal of its own, so it is looked at every 10 ms.
    resultAvailable_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

std::vector<ProgramFontNotice> ProgramFrameQueue::TakeFontNotices() {
  std::lock_guard lock(noticeMutex_);
  std::vector<ProgramFontNotice> taken;
  taken.swap(notices_);
  return taken;
}

void ProgramFrameQueue::PostFontNotice(ProgramFontNotice notice) {
  std::lock_guard lock(noticeMutex_);
  if (notices_.size() < kMaxFontNotices) notices_.push_back(std::move(notice));
}

ProgramFrameQueueStats ProgramFrameQueue::Statistics() const {
  const Counters& c = *counters_;
  ProgramFrameQueueStats stats;
  stats.renderingSerial = c.renderingSerial.load();
  stats.framesDecoded = c.framesDecoded.load();
  stats.supersededRequests = c.supersededRequests.load();
  {
    std::lock_guard lock(mutex_);
    stats.pendingRequest = pending_.has_value();
  }
  stats.completedRequests = c.completedRequests.load();
  stats.decoderOpens = c.decoderOpens.load();
  stats.decoderReuses = c.decoderReuses.load();
  stats.openUsTotal = c.openUsTotal.load();
  stats.seekDecodeUsTotal = c.seekDecodeUsTotal.load();
  stats.convertUsTotal = c.convertUsTotal.load();
  stats.compositeUsTotal = c.compositeUsTotal.load();
  stats.requestUsTotal = c.requestUsTotal.load();
  stats.openUsLast = c.openUsLast.load();
  stats.seekDecodeUsLast = c.seekDecodeUsLast.load();
  stats.convertUsLast = c.convertUsLast.load();
  stats.compositeUsLast = c.compositeUsLast.load();
  stats.totalUsLast = c.totalUsLast.load();
  stats.coarseAnswers = c.coarseAnswers.load();
  stats.coarseWanted = c.coarseWanted.load();
  stats.coarseEligible = c.coarseEligible.load();
  stats.titleRasterizes = c.titleRasterizes.load();
  stats.graphicRasterizes = c.graphicRasterizes.load();
  stats.titleCacheEntries = c.titleCacheEntries.load();
  stats.titleCacheBytes = c.titleCacheBytes.load();
  stats.graphicCacheEntries = c.graphicCacheEntries.load();
  stats.graphicCacheBytes = c.graphicCacheBytes.load();
  stats.effectCacheEntries = c.effectCacheEntries.load();
  stats.effectCacheBytes = c.effectCacheBytes.load();
  stats.colorMatteCacheEntries = c.colorMatteCacheEntries.load();
  stats.colorMatteCacheBytes = c.colorMatteCacheBytes.load();
  stats.cacheEvictions = c.cacheEvictions.load();
  stats.effectCacheHits = c.effectCacheHits.load();
  stats.effectCacheMisses = c.effectCacheMisses.load();
  stats.nearFramesStored = c.nearFramesStored.load();
  const PrefetchCounters& p = prefetch_->Counters();
  stats.prefetchOpens = p.opens.load();
  stats.prefetchAdoptions = p.adoptions.load();
  stats.prefetchOpenUsTotal = p.openUs.load();
  stats.prefetchDecodeUsTotal = p.decodeUs.load();
  stats.prefetchConvertUsTotal = p.convertUs.load();
  stats.playersParked = p.parked.load();
  stats.prefetchStoreHits = p.storeHits.load();
  stats.prefetchLayersCovered = p.covered.load();
  return stats;
}

bool ProgramFrameQueue::IsCancelled(std::uint64_t serial) const {
  return serial < watermark_.load();
}

bool ProgramFrameQueue::PublishLocked(ProgramFrameResult result) {
  if (IsCancelled(result.serial)) return false;
  UpdateStatusLocked(result);
  DropProvisionalOf(results_, result);
  results_.push_back(std::move(result));
  return true;
}

void ProgramFrameQueue::UpdateStatusLocked(const ProgramFrameResult& result) {
  if (result.provisional || result.serial != status_.serial ||
      status_.state != ProgramFrameState::Preparing) {
    return;
  }
  if (!result.message.empty()) {
    status_.state = ProgramFrameState::Failed;
    return;
  }
  const std::int64_t d = frameDuration_;
  if (d <= 0) return;
  if (!status_.reverse) {
    std::int64_t v = crl::ticks::SaturatingAdd(result.time, d);
    v = std::max(v, result.HasValidRange() ? result.validUntil : result.time);
    status_.preparedUntil = std::max(status_.preparedUntil, v);
    if (v >= status_.readyTime) status_.state = ProgramFrameState::Ready;
  } else {
    std::int64_t v = crl::ticks::SaturatingSub(result.time, d);
    v = std::min(v, result.HasValidRange() ? result.validFrom : result.time);
    status_.preparedUntil = std::min(status_.preparedUntil, v);
    if (v <= status_.readyTime) status_.state = ProgramFrameState::Ready;
  }
}

}  // namespace rhv::engine
