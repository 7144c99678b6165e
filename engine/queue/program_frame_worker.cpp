#include <algorithm>
#include <limits>
#include <utility>

#include "engine/plans/plan_previews.h"
#include "engine/plans/plan_queries.h"
#include "engine/plans/playback_preview_plan.h"
#include "engine/queue/playback_ahead.h"
#include "engine/queue/program_trace.h"
#include "engine/queue/program_frame_queue.h"
#include "engine/queue/queue_internals.h"
#include "gpu/device/graphics_device.h"
#include "media/previews/effect_cost_factor.h"
#include "platform/threads/thread_priority.h"
#include "platform/time/tick_math.h"

namespace rhv::engine {

namespace {

constexpr std::string_view kMissingSequence = "The requested sequence no longer exists.";
constexpr std::string_view kNoDevice = "No shared GPU is configured for Program playback.";
constexpr std::string_view kNoRenderer = "No program renderer is configured.";
constexpr std::string_view kIncompleteFrame = "The frame could not be drawn completely.";
constexpr int kBackgroundRedraws = 8;
constexpr std::string_view kReadBackFailed =
    "The composed frame could not be copied from the GPU.";

std::uint32_t Saturated32(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

std::int64_t SequenceFrameDuration(crl::Rational rate) {
  const std::int64_t duration = crl::FrameDuration(rate);
  return duration > 0 ? duration : kFallbackFrameDuration;
}

// The queue's matte-view list and omitted effect, marked on the layers they name.
void MarkLayers(ProgramFramePlan& plan, const std::vector<std::uint64_t>& matteViewClips,
                std::uint64_t omittedClipId, std::uint64_t omittedEffectId) {
  if (matteViewClips.empty() && omittedClipId == 0 && omittedEffectId == 0) return;
  for (ProgramLayer& layer : plan.layers) {
    const std::uint64_t clipId = layer.clip.id;
    if (std::find(matteViewClips.begin(), matteViewClips.end(), clipId) != matteViewClips.end()) {
      layer.honourMatteView = 1;
    }
    if (clipId == omittedClipId) layer.omittedEffectId = omittedEffectId;
  }
}

// A result of the serial for the plan's frame, still without a picture.
ProgramFrameResult ResultFor(std::uint64_t serial, const ProgramFramePlan& plan, bool provisional) {
  ProgramFrameResult result;
  result.serial = serial;
  result.provisional = provisional;
  result.sequenceId = plan.sequenceId;
  result.time = plan.time;
  result.revision = plan.revision;
  return result;
}

// An effect on trial must show on a clip the frame draws: when none of its clips has a layer
// here, it goes to the topmost layer that has a clip.
void AimEffectPreview(ProgramFramePlan& plan) {
  const ProgramLayer* topmost = nullptr;
  for (const ProgramLayer& layer : plan.layers) {
    if (layer.isFill != 0 || layer.slate || layer.clip.id == 0) continue;
    const auto& ids = plan.effectPreviewClipIds;
    if (std::find(ids.begin(), ids.end(), layer.clip.id) != ids.end()) return;
    topmost = &layer;
  }
  if (topmost != nullptr) plan.effectPreviewClipIds = {topmost->clip.id};
}

}  // namespace

// The worker thread's own state: never locked, gone when the thread ends.
class ProgramFrameQueue::Worker {
 public:
  explicit Worker(ProgramFrameQueue& queue)
      : queue_(queue), renderer_(queue.setup_.renderer ? queue.setup_.renderer() : nullptr) {}

  void Run() {
    for (;;) {
      ProgramFrameRequest request;
      Settings settings;
      {
        std::unique_lock lock(queue_.mutex_);
        if (queue_.stop_) return;
        if (queue_.pending_) {
          request = std::move(*queue_.pending_);
          queue_.pending_.reset();
          queue_.retry_.reset();
          queue_.wake_ = false;
          queue_.continuation_.reset();
        } else if (queue_.retry_) {
          request = std::move(*queue_.retry_);
          queue_.retry_.reset();
          queue_.wake_ = false;
          queue_.continuation_.reset();
        } else if (queue_.wake_) {
          queue_.wake_ = false;
          queue_.continuation_.reset();
          continue;
        } else if (queue_.continuation_ &&
                   queue_.results_.size() < queue_.settings_->framesAhead) {
          request = queue_.continuation_->request;
        } else {
          queue_.workAvailable_.wait(lock);
          continue;
        }
        settings = *queue_.settings_;
      }
      Render(std::move(request), settings);
    }
  }

 private:
  struct Timings {
    std::uint64_t t0 = 0;
    std::uint64_t t1 = 0;
    std::uint64_t t2 = 0;
    std::uint64_t t3 = 0;
  };

  void Render(ProgramFrameRequest request, const Settings& settings) {
    const std::uint64_t serial = request.serial;
    Timings times;
    times.t0 = queue_.Now();
    queue_.counters_->renderingSerial.store(serial);
    if (settings.background == 0) {
      crl::platform::RaiseThreadPriority();
    } else {
      crl::platform::NormalThreadPriority();
    }
    const std::function<bool()> cancelled = [this, serial] { return queue_.IsCancelled(serial); };

    std::string message;
    // The plan gives up the snapshot; the prefetch looks ahead in it.
    std::shared_ptr<const rhv::project::Project> snapshot = request.snapshot;
    ProgramFramePlan plan = Plan(request, settings, message);
    times.t1 = queue_.Now();
    if (cancelled()) return Abandon();

    ApplyPreviews(plan, request.options);
    ProgramFrameResult result = ResultFor(serial, plan, false);
    if (const auto hold = PlanHoldRange(plan, 0)) {
      result.validFrom = hold->from;
      result.validUntil = hold->until;
    }
    if (settings.device != device_) {
      // Decoders opened for the old device cannot be parked for the new one.
      queue_.CancelPrefetch(false);
      device_ = settings.device;
      probedDevice_ = false;
      if (renderer_) renderer_->SwitchDevice(device_);
    }
    if (settings.background == 1 && device_ && !probedDevice_) ProbeCost();
    HandOverPrefetch(request, plan, std::move(snapshot));
    ++frameCounter_;

    times.t2 = queue_.Now();
    result.fromPlaybackPreview = request.fromPlaybackPreview;
    result.playbackPreviewKey = request.playbackPreviewKey;
    ProgramFrameAnswer answer;
    if (!message.empty()) {
      result.message = message;
    } else if (!device_) {
      result.message = kNoDevice;
    } else if (plan.layers.empty() && !request.options.alwaysCompose) {
      // Nothing to draw: a result without picture and without message.
    } else if (!renderer_) {
      result.message = kNoRenderer;
    } else if (!Draw(request, plan, settings, cancelled, answer)) {
      return Abandon();
    } else {
      Finish(request, plan, answer, cancelled, result);
    }
    times.t3 = queue_.Now();
    Publish(std::move(result), answer, times, plan, request.options.playback.playing);
  }

  // A playing frame adopts the decoders opened ahead for its clips and tells the prefetch where
  // playback is now; any other frame parks what was opened ahead.
  void HandOverPrefetch(const ProgramFrameRequest& request, const ProgramFramePlan& plan,
                        std::shared_ptr<const rhv::project::Project> snapshot) {
    if (!request.options.playback.playing) {
      queue_.CancelPrefetch(true);
      return;
    }
    if (!renderer_) return;
    renderer_->AdoptPrefetched(plan, queue_.Prefetch());
    if (!snapshot) return;
    ProgramPrefetchRequest next;
    next.snapshot = std::move(snapshot);
    next.sequenceId = request.sequenceId;
    next.time = request.time;
    next.ignoreOptimizedMedia = request.options.ignoreOptimizedMedia;
    next.softwareDecodeOptimized = request.options.softwareDecodeOptimized;
    next.playback = request.options.playback;
    next.previewDivisor = request.options.previewDivisor;
    next.hints = renderer_->DecoderHints(request.time);
    queue_.PostPrefetch(std::move(next));
  }

  // The request's plan: built from its snapshot, or the one it came with. Sets up the next
  // read-ahead frame of a playing request.
  ProgramFramePlan Plan(ProgramFrameRequest& request, const Settings& settings,
                        std::string& message) {
    if (!request.snapshot) return std::move(request.plan);
    std::optional<ProgramPlanBuild> build;
    if (renderer_) {
      build = renderer_->BuildPlan(*request.snapshot, request.sequenceId, request.time,
                                   request.options, settings.assets);
    }
    ProgramFramePlan plan;
    if (!build) {
      message = renderer_ ? kMissingSequence : kNoRenderer;
      plan.sequenceId = request.sequenceId;
      plan.time = request.time;
    } else {
      plan = std::move(build->plan);
      ScaleProgramFramePlan(plan, request.options.previewDivisor);
      SubstitutePlaybackPreview(request, plan);
    }
    plan.revision = request.revision;
    MarkLayers(plan, settings.matteViewClips, settings.omittedClipId, settings.omittedEffectId);
    const ProgramPlaybackOptions& playback = request.options.playback;
    std::unique_ptr<Continuation> next;
    if (playback.playing && build) {
      StartReadyTarget(request, settings, *build);
      if (settings.framesAhead > 1) next = ReadAhead(request, *build, plan);
    }
    {
      std::lock_guard lock(queue_.mutex_);
      queue_.continuation_ = std::move(next);
    }
    request.snapshot.reset();
    return plan;
  }

  // A stretch already rendered into a preview file plays from it, with the live generated
  // layers over it unless the file holds them too.
  static void SubstitutePlaybackPreview(ProgramFrameRequest& request, ProgramFramePlan& plan) {
    const ProgramFrameOptions& options = request.options;
    const auto& index = options.playbackPreviews;
    if (options.ignoreOptimizedMedia || options.effectPreview || options.excludedClipId != 0 ||
        options.exact || !index || index->sequenceId != request.sequenceId) {
      return;
    }
    const rhv::media::PlaybackPreviewSegment* segment = index->Find(request.time);
    if (segment == nullptr) return;
    const std::int32_t divisor = std::max(options.previewDivisor, 1);
    if (segment->width != std::max(plan.canvasWidth / divisor, 1) ||
        segment->height != std::max(plan.canvasHeight / divisor, 1)) {
      return;
    }
    if (segment->ownFlag == 0 &&
        !(GeneratedLayersOnTop(plan) && (index->ownFlag != 0 || !IsSimplePlan(plan)))) {
      return;
    }
    ProgramFramePlan preview = MakePlaybackPreviewPlan(*segment, request.time);
    if (segment->ownFlag == 0) OverlayGeneratedLayers(preview, plan);
    plan = std::move(preview);
    request.fromPlaybackPreview = true;
    request.playbackPreviewKey = segment->identity;
  }

  // The first frame of a playing request tells the queue how far playback must be prepared.
  void StartReadyTarget(const ProgramFrameRequest& request, const Settings& settings,
                        const ProgramPlanBuild& build) {
    std::lock_guard lock(queue_.mutex_);
    if (queue_.status_.serial != request.serial || queue_.frameDuration_ != 0) return;
    queue_.frameDuration_ = std::max<std::int64_t>(SequenceFrameDuration(build.frameRate), 1);
    queue_.status_.readyTime =
        PlaybackReadyTarget(queue_.status_.startTime, queue_.frameDuration_,
                            request.options.playback, settings.framesAhead,
                            build.sequenceDuration);
  }

  std::unique_ptr<Continuation> ReadAhead(const ProgramFrameRequest& request,
                                          const ProgramPlanBuild& build,
                                          const ProgramFramePlan& plan) {
    const ProgramPlaybackOptions& playback = request.options.playback;
    auto next =
        NextPlaybackTime(request.time, build.frameRate, playback, build.sequenceDuration);
    if (!next) return nullptr;
    // A source frame held over several sequence frames is rendered once.
    if (const auto hold = PlanHoldRange(plan, SequenceFrameDuration(build.frameRate))) {
      next = NextTimePastHold(*next, *hold, build.frameRate, playback, build.sequenceDuration);
      if (!next) return nullptr;
    }
    auto continuation = std::make_unique<Continuation>();
    continuation->request = request;
    continuation->request.time = *next;
    continuation->request.plan = ProgramFramePlan{};
    continuation->request.scrubDelta = 0;
    return continuation;
  }

  void ApplyPreviews(ProgramFramePlan& plan, const ProgramFrameOptions& options) {
    if (!ApplyPlanPreviews(plan, options.effectPreview, options.effectPreviewClipIds,
                           options.titleAnimationPreview, options.titleAnimationClipId)) {
      return;
    }
    if (plan.effectPreview) AimEffectPreview(plan);
    if (plan.titleAnimationPreview) ApplyTitlePreview(plan);
  }

  // False when the drawing was abandoned for a newer request.
  bool Draw(const ProgramFrameRequest& request, const ProgramFramePlan& plan,
            const Settings& settings, const std::function<bool()>& cancelled,
            ProgramFrameAnswer& answer) {
    const std::function<void(rhv::media::VideoFrame)> earlyFrame =
        [&](rhv::media::VideoFrame frame) {
          if (settings.background != 0) return;
          ProgramFrameResult early = ResultFor(request.serial, plan, true);
          early.picture = std::move(frame);
          PublishProvisional(std::move(early));
        };
    // A background queue (export among them) never hands out a provisional result: no coarse
    // answers, no early frames, and an incomplete answer is drawn again in full.
    const bool interactive = settings.background == 0;
    ProgramFrameDraw draw{plan,          request.options.alwaysCompose,
                          request.options.exact, request.scrubDelta,
                          interactive,   *device_,
                          cancelled,     earlyFrame};
    draw.serial = request.serial;
    draw.playing = request.options.playback.playing;
    draw.speed = request.options.playback.speed;
    draw.fromPlaybackPreview = request.fromPlaybackPreview;
    draw.background = !interactive;
    draw.allowLargerPassThrough = settings.allowLargerPassThrough;
    draw.sourceBytes = settings.sourceBytes;
    draw.decoderPool = settings.decodedFrames;
    draw.frameCache = settings.frameCache;
    draw.cutouts = settings.cutoutCache;
    draw.fontNotice = [this](ProgramFontNotice notice) { queue_.PostFontNotice(std::move(notice)); };
    answer = renderer_->Draw(draw);
    // Counted once per request: a coarse answer's redraw is the same request.
    if (answer.scrubJump) queue_.counters_->coarseWanted.fetch_add(1);
    if (answer.earlyArmed) queue_.counters_->coarseEligible.fetch_add(1);
    if (answer.coarse && answer.picture && !answer.canceled) {
      queue_.counters_->coarseAnswers.fetch_add(1);
      if (!cancelled()) {
        ProgramFrameResult coarse = ResultFor(request.serial, plan, true);
        coarse.picture = answer.picture;
        coarse.hardwareDecoded = answer.hardwareDecoded;
        coarse.playerPath = answer.playerPath;
        coarse.slates = answer.slates;
        PublishProvisional(std::move(coarse));
      }
      draw.allowCoarse = false;
      answer = renderer_->Draw(draw);
    }
    for (int attempt = 0; !interactive && answer.incomplete && attempt < kBackgroundRedraws;
         ++attempt) {
      if (answer.canceled || cancelled()) break;
      answer = renderer_->Draw(draw);
    }
    if (!interactive && answer.incomplete) {
      answer.incomplete = false;
      answer.picture.reset();
      if (answer.error.empty()) answer.error = kIncompleteFrame;
    }
    return !answer.canceled && !cancelled();
  }

  void Finish(const ProgramFrameRequest& request, const ProgramFramePlan& plan,
              ProgramFrameAnswer& answer, const std::function<bool()>& cancelled,
              ProgramFrameResult& result) {
    if (answer.picture && request.options.exact) ReadBack(answer.picture, answer.error);
    if (answer.incomplete && !cancelled()) {
      // The exact frame follows: the same plan is drawn again unless a newer request came.
      std::lock_guard lock(queue_.mutex_);
      if (!queue_.pending_) {
        ProgramFrameRequest again = request;
        again.snapshot.reset();
        again.plan = plan;
        queue_.retry_ = std::move(again);
      }
    }
    result.picture = std::move(answer.picture);
    result.provisional = answer.incomplete;
    result.hardwareDecoded = answer.hardwareDecoded;
    result.playerPath = answer.playerPath;
    result.slates = std::move(answer.slates);
    result.message = answer.error;
  }

  // An exact request's picture gets its pixels in CPU memory, or is dropped.
  void ReadBack(std::optional<rhv::media::VideoFrame>& picture, std::string& error) {
    rhv::media::VideoFrame& frame = *picture;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>();
    const bool copied = frame.onGpu && frame.texture &&
                        device_->ReadBackBgra(
                            std::static_pointer_cast<crl::gpu::soft::Resource>(frame.texture),
                            frame.width, frame.height, *pixels);
    if (!copied) {
      picture.reset();
      if (error.empty()) error = kReadBackFailed;
      return;
    }
    frame.pixels = std::move(pixels);
    frame.rowPitch = frame.width * 4;
    frame.layout = rhv::media::kLayoutBgra8;
  }

  void PublishProvisional(ProgramFrameResult result) {
    {
      std::lock_guard lock(queue_.mutex_);
      if (!queue_.PublishLocked(std::move(result))) return;
    }
    queue_.resultAvailable_.notify_all();
  }

  void Abandon() {
    queue_.counters_->renderingSerial.store(0);
    queue_.counters_->supersededRequests.fetch_add(1);
  }

  void Publish(ProgramFrameResult result, const ProgramFrameAnswer& answer, const Timings& times,
               const ProgramFramePlan& plan, bool playing) {
    const std::uint64_t now = queue_.Now();
    result.openUs = answer.openUs;
    result.decodeUs = answer.decodeUs;
    result.convertUs = answer.convertUs;
    result.compositeUs = answer.compositeUs;
    result.planUs = times.t1 - times.t0;
    result.prepareUs = times.t2 - times.t1;
    result.renderUs = times.t3 - times.t2;
    result.retireUs = now - times.t3;
    result.totalUs = now - times.t0;
    Counters& c = *queue_.counters_;
    c.titleRasterizes.fetch_add(answer.titleRasterizes);
    c.graphicRasterizes.fetch_add(answer.graphicRasterizes);
    c.effectCacheHits.fetch_add(answer.effectCacheHits);
    c.effectCacheMisses.fetch_add(answer.effectCacheMisses);
    c.cacheEvictions.fetch_add(answer.cacheEvictions);
    c.nearFramesStored.fetch_add(answer.nearFrames);
    c.titleCacheEntries.store(answer.titleCache.entries);
    c.titleCacheBytes.store(answer.titleCache.bytes);
    c.graphicCacheEntries.store(answer.graphicCache.entries);
    c.graphicCacheBytes.store(answer.graphicCache.bytes);
    c.effectCacheEntries.store(answer.effectCache.entries);
    c.effectCacheBytes.store(answer.effectCache.bytes);
    c.colorMatteCacheEntries.store(answer.colorMatteCache.entries);
    c.colorMatteCacheBytes.store(answer.colorMatteCache.bytes);
    if (playing) Trace(result, answer, plan);
    c.completedRequests.fetch_add(1);
    c.framesDecoded.fetch_add(answer.decodedFrames);
    c.decoderOpens.fetch_add(answer.decoderOpens);
    c.decoderReuses.fetch_add(answer.decoderReuses);
    c.openUsTotal.fetch_add(result.openUs);
    c.seekDecodeUsTotal.fetch_add(result.decodeUs);
    c.convertUsTotal.fetch_add(result.convertUs);
    c.compositeUsTotal.fetch_add(result.compositeUs);
    c.requestUsTotal.fetch_add(result.totalUs);
    c.openUsLast.store(Saturated32(result.openUs));
    c.seekDecodeUsLast.store(Saturated32(result.decodeUs));
    c.convertUsLast.store(Saturated32(result.convertUs));
    c.compositeUsLast.store(Saturated32(result.compositeUs));
    c.totalUsLast.store(Saturated32(result.totalUs));
    bool published = false;
    {
      std::lock_guard lock(queue_.mutex_);
      c.renderingSerial.store(0);
      published = queue_.PublishLocked(std::move(result));
    }
    if (!published) {
      c.supersededRequests.fetch_add(1);
      return;
    }
    queue_.resultAvailable_.notify_all();
  }

  void Trace(const ProgramFrameResult& result, const ProgramFrameAnswer& answer,
             const ProgramFramePlan& plan) {
    auto count = [](auto value) { return static_cast<std::int64_t>(value); };
    const Counters& c = *queue_.counters_;
    ProgramTraceRow row{count(result.sequenceId),
                        result.time,
                        plan.outputWidth,
                        plan.outputHeight,
                        count(plan.layers.size()),
                        result.playerPath ? 1 : 0,
                        result.hardwareDecoded ? 1 : 0,
                        result.fromPlaybackPreview ? 1 : 0,
                        count(result.openUs),
                        count(result.decodeUs),
                        count(result.convertUs),
                        count(result.compositeUs),
                        count(result.planUs),
                        count(result.prepareUs),
                        count(result.renderUs),
                        count(result.retireUs),
                        count(result.totalUs),
                        count(c.graphicRasterizes.load()),
                        count(c.titleRasterizes.load())};
    for (std::size_t i = 0; i < answer.shapeStatistics.size(); ++i) {
      row[19 + i] = count(answer.shapeStatistics[i]);
    }
    row[30] = count(answer.graphicUs);
    row[31] = count(answer.titleUs);
    row[32] = count(answer.maskUs);
    row[33] = answer.seeks;
    row[34] = answer.decodedFrames;
    trace_.Write(row);
  }

  // Background queues measure the device once and tell the preview queues what effects cost.
  void ProbeCost() {
    probedDevice_ = true;
    rhv::gfx::VideoCompositor* compositor = renderer_ ? renderer_->MainCompositor() : nullptr;
    // The default probe times effects against a hardware device; the software adapter has
    // nothing to tell.
    const std::optional<double> factor =
        queue_.setup_.costProbe ? queue_.setup_.costProbe(compositor, *device_) : std::nullopt;
    if (factor) rhv::media::SetEffectCostFactor(*factor);
  }

  ProgramFrameQueue& queue_;
  ProgramTrace trace_{queue_.traceFolder_};
  std::unique_ptr<ProgramFrameRenderer> renderer_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  bool probedDevice_ = false;
  std::uint64_t frameCounter_ = 0;
};

void ProgramFrameQueue::WorkerMain() {
  Worker worker(*this);
  worker.Run();
}

}  // namespace rhv::engine
