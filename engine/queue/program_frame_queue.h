#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/queue/playback_prefetch.h"
#include "engine/queue/program_frame_records.h"
#include "engine/queue/program_frame_renderer.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::gfx {
class VideoCompositor;
}

namespace rhv::media {
class AudioAnalysisStore;
class CutoutQueue;
class DecodedFrameStore;
class ProgramFrameCache;
class SourceByteCache;
}  // namespace rhv::media

namespace rhv::engine {

// Turns frame requests into composed pictures on a worker thread of its own. Only the newest
// request matters: posting one supersedes every earlier one, whose results are dropped. Every
// method may be called from any thread and holds the queue's lock only briefly.
class ProgramFrameQueue {
 public:
  using RendererFactory = std::function<std::unique_ptr<ProgramFrameRenderer>()>;
  // Microseconds of a monotonic clock; tests replace it.
  using MicrosecondClock = std::function<std::uint64_t()>;

  // How much slower effects run on this device than on the reference machine; nothing when it
  // cannot tell. Run once per device by background queues.
  using GpuCostProbe = std::function<std::optional<double>(rhv::gfx::VideoCompositor* compositor,
                                                           crl::ui::GraphicsDevice& device)>;

  struct Setup {
    // Makes the worker's renderer on the worker thread; without one, frames that need drawing
    // come back with a message.
    RendererFactory renderer;
    MicrosecondClock clock;  // the steady clock when empty
    // Empty: the default probe, which has nothing to measure on the software adapter.
    GpuCostProbe costProbe;
    // Opens the decoders of coming clips on the prefetch thread; without one, prefetch passes
    // only close the decoders handed back.
    PrefetchPass prefetch;
  };

  // Starts the worker thread; a failure to start it throws the standard thread error.
  explicit ProgramFrameQueue(Setup setup = {});
  ~ProgramFrameQueue();
  ProgramFrameQueue(const ProgramFrameQueue&) = delete;
  ProgramFrameQueue& operator=(const ProgramFrameQueue&) = delete;

  // Stops the worker after the frame it draws; every waiter gives up.
  void Shutdown();

  // background 0: the worker runs above normal priority; 1: at normal priority, and it never
  // hands out early frames.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                         rhv::media::SourceByteCache* sourceBytes, std::int32_t background);
  void SetAllowLargerPassThrough(bool allow);
  // The application's Cutout stills: a Cutout clip is keyed once its media's still is ready.
  void SetCutoutCache(const rhv::media::CutoutQueue* cache);
  void SetAssetContext(rhv::media::AudioAnalysisStore* store);
  void SetDecodedFrameStore(rhv::media::DecodedFrameStore* store);
  void SetFrameCache(rhv::media::ProgramFrameCache* cache);
  // Clips whose Cutout, Luma Key and Chroma Key effects show their matte when asked to.
  void SetMatteViewClips(std::vector<std::uint64_t> clipIds);
  // The layer of that clip is drawn without that effect; 0 and 0 clear it.
  void SetOmittedEffect(std::uint64_t clipId, std::uint64_t effectId);
  // How many results playback renders ahead; below 2 means 1.
  void SetFramesAhead(std::uint64_t frames);

  // Returns the request's serial.
  std::uint64_t Request(std::shared_ptr<const rhv::project::Project> snapshot,
                        std::uint64_t sequenceId, std::int64_t time, std::uint64_t revision,
                        ProgramFrameOptions options);
  // A plan built by the caller (export), drawn as it is.
  std::uint64_t RequestPlan(ProgramFramePlan plan, bool alwaysCompose);
  // Cancels everything posted so far.
  void CancelPending();

  // Idle unless the serial is the latest one and the status belongs to it.
  ProgramFrameStatus RequestStatus(std::uint64_t serial) const;
  // The oldest `limit` results.
  std::vector<ProgramFrameResult> TakeCompleted(std::size_t limit);
  // The first result of the serial, possibly provisional; nothing once the serial is superseded,
  // the queue stops or `cancel` turns true.
  std::optional<ProgramFrameResult> WaitForResult(std::uint64_t serial,
                                                  const std::atomic<bool>* cancel);

  std::vector<ProgramFontNotice> TakeFontNotices();
  // Dropped while 64 notices wait.
  void PostFontNotice(ProgramFontNotice notice);

  // Only the playback queue decodes ahead. Enabling the first time starts the prefetch thread;
  // disabling only refuses new prefetch work.
  void StartPrefetch(bool enable);
  void PostPrefetch(ProgramPrefetchRequest request);
  // With `park`, the prefetched decoders go to the decoded frame store; else they are closed.
  void CancelPrefetch(bool park);
  void ReturnPlayers(PrefetchedPlayers players);
  PlaybackPrefetch& Prefetch() { return *prefetch_; }

  ProgramFrameQueueStats Statistics() const;
  bool IsCancelled(std::uint64_t serial) const;

 private:
  struct Counters;
  struct Settings;
  struct Continuation;
  class Worker;

  std::uint64_t Post(ProgramFrameRequest request);
  // Results below the watermark have no reader any more.
  void DropCancelledResultsLocked();
  // Under the lock: appends unless the serial was cancelled meanwhile.
  bool PublishLocked(ProgramFrameResult result);
  void UpdateStatusLocked(const ProgramFrameResult& result);
  std::uint64_t Now() const;
  void WorkerMain();

  const Setup setup_;
  // Read as the worker starts, so the environment of the queue's creator decides.
  const std::string traceFolder_;

  mutable std::mutex noticeMutex_;
  std::vector<ProgramFontNotice> notices_;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable resultAvailable_;
  std::optional<ProgramFrameRequest> pending_;
  std::optional<ProgramFrameRequest> retry_;
  std::vector<ProgramFrameResult> results_;
  ProgramFrameStatus status_;
  std::int64_t frameDuration_ = 0;
  bool reverse_ = false;
  std::unique_ptr<Settings> settings_;
  std::optional<std::uint64_t> lastScrubSequence_;
  std::int64_t lastScrubTime_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t latestSerial_ = 0;
  std::atomic<std::uint64_t> watermark_{0};
  bool stop_ = false;
  bool wake_ = false;
  std::unique_ptr<Continuation> continuation_;

  std::unique_ptr<Counters> counters_;
  // Made before the worker starts and shut down after it ends.
  std::unique_ptr<PlaybackPrefetch> prefetch_;
  std::thread worker_;
};

}  // namespace rhv::engine
