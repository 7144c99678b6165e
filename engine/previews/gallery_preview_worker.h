#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads/thread_start.h"

namespace rhv::media {

// How a gallery worker keeps its finished results until the owner takes them.
enum class GalleryResultKeeping : std::int32_t {
  Append = 0,      // every result, in posting order
  KeepNewest = 1,  // the list is emptied first: only the newest result waits
  KeepFour = 2,    // appended; with four already waiting, the oldest goes first
};

// What sets the five gallery workers apart from one another.
struct GalleryWorkerSettings {
  std::string_view threadName;
  crl::platform::ThreadPriority priority = crl::platform::ThreadPriority::Normal;
  bool requestEmptiesResults = false;
  bool cancelEmptiesResults = false;
  // A different device drops the pending request, makes every issued number stale and empties
  // the results; otherwise the pointer is simply replaced.
  bool deviceChangeResets = false;
  GalleryResultKeeping keeping = GalleryResultKeeping::Append;
  // Whether a result is refused because a newer request waits (the particle worker still posts).
  bool postRefusedByPendingRequest = true;
  bool stampResults = false;  // results carry the time they were posted
  bool needsDevice = true;    // requests without a device get `noDeviceText`
  std::string_view noDeviceText;
  // The error text of a request whose render step threw something that carries no message.
  std::string_view renderFailedText;
};

// The settings of the effect, look, graphic, backdrop and particle workers.
const GalleryWorkerSettings& EffectWorkerSettings();
const GalleryWorkerSettings& LookWorkerSettings();
const GalleryWorkerSettings& GraphicWorkerSettings();
const GalleryWorkerSettings& BackdropWorkerSettings();
const GalleryWorkerSettings& ParticleWorkerSettings();

// A raised or lowered tile side: at least 16, and at most `largest` when it is positive.
std::int32_t ClampTileSide(std::int32_t side, std::int32_t largest);
// The repeatable seed of catalogue entry k in [0, 1), so neighbouring tiles differ.
float TileFrameSeed(std::int32_t catalogueId);

using GalleryClock = std::function<std::chrono::steady_clock::time_point()>;

// One background worker of a gallery: a slot holding at most one pending request (a newer
// request replaces one that has not started), increasing request numbers, abandoned stale work,
// and results the owner takes once per UI frame.
//
// `ResultT` has `requestNumber` (int64), `token` (int64) and `error` (std::string) fields, and
// `postedAt` (a steady_clock time point) when the settings stamp results; `Request` has a `token`.
// The render step runs on the worker thread without the lock; it posts through the context,
// asks it whether its request went stale between items, and may throw: a throw never leaves the
// thread, it becomes the request's error text.
template <typename RequestT, typename ResultT, typename DeviceT>
class GalleryPreviewWorker {
 public:
  class RenderContext {
   public:
    std::int64_t Number() const { return number_; }
    std::int64_t Token() const { return token_; }
    bool IsStale() const { return worker_.IsStale(number_); }
    // A result of this request, numbered and tokened.
    void Post(ResultT result) {
      result.requestNumber = number_;
      result.token = token_;
      posted_ = true;
      worker_.PostResult(std::move(result));
    }

   private:
    friend class GalleryPreviewWorker;
    RenderContext(GalleryPreviewWorker& worker, std::int64_t number, std::int64_t token)
        : worker_(worker), number_(number), token_(token) {}
    GalleryPreviewWorker& worker_;
    std::int64_t number_;
    std::int64_t token_;
    bool posted_ = false;
  };

  using RenderStep = std::function<void(RequestT& request, const std::shared_ptr<DeviceT>& device,
                                        RenderContext&)>;
  // Called on the worker thread when it starts using another device: the renderer is moved
  // there and caches of the old device's pictures dropped.
  using AttachStep = std::function<void(const std::shared_ptr<DeviceT>& device)>;

  // Throws std::system_error, with nothing left running, when the thread cannot be started.
  GalleryPreviewWorker(const GalleryWorkerSettings& settings, RenderStep render,
                       AttachStep attach = {}, GalleryClock clock = {})
      : settings_(settings),
        render_(std::move(render)),
        attach_(std::move(attach)),
        clock_(clock ? std::move(clock)
                     : GalleryClock([] { return std::chrono::steady_clock::now(); })) {
    thread_ =
        crl::platform::StartThread({settings_.threadName, settings_.priority}, [this] { Run(); });
  }

  ~GalleryPreviewWorker() { Shutdown(); }
  GalleryPreviewWorker(const GalleryPreviewWorker&) = delete;
  GalleryPreviewWorker& operator=(const GalleryPreviewWorker&) = delete;

  std::int64_t Request(RequestT request) {
    std::int64_t number = 0;
    {
      std::lock_guard lock(mutex_);
      number = nextNumber_++;
      pending_.emplace(Pending{std::move(request), number});
      if (settings_.requestEmptiesResults) results_.clear();
    }
    wake_.notify_one();
    return number;
  }

  void CancelPending() {
    std::vector<ResultT> dropped;
    std::lock_guard lock(mutex_);
    pending_.reset();
    cancelledThrough_ = std::max(cancelledThrough_, nextNumber_ - 1);
    if (settings_.cancelEmptiesResults) dropped.swap(results_);
  }

  void SetGraphicsDevice(std::shared_ptr<DeviceT> device) {
    std::vector<ResultT> dropped;
    std::lock_guard lock(mutex_);
    if (!settings_.deviceChangeResets) {
      device_ = std::move(device);
      return;
    }
    if (device == device_) return;
    device_ = std::move(device);
    pending_.reset();
    cancelledThrough_ = std::max(cancelledThrough_, nextNumber_ - 1);
    dropped.swap(results_);
  }

  std::vector<ResultT> TakeResults() {
    std::lock_guard lock(mutex_);
    std::vector<ResultT> taken;
    taken.swap(results_);
    return taken;
  }

  // Returns once the thread has ended; a render in progress finishes its item and posts nothing.
  void Shutdown() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      pending_.reset();
    }
    wake_.notify_one();
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "A gallery preview worker cannot shut itself down");
      }
      thread_.join();
    }
    std::lock_guard lock(mutex_);
    device_.reset();
    results_.clear();
  }

  bool IsStale(std::int64_t number) const {
    std::lock_guard lock(mutex_);
    return StaleLocked(number);
  }

 private:
  struct Pending {
    RequestT request;
    std::int64_t number = 0;
  };

  bool StaleLocked(std::int64_t number) const {
    return stop_ || number <= cancelledThrough_ || (pending_ && number < pending_->number);
  }

  void PostResult(ResultT result) {
    std::lock_guard lock(mutex_);
    if (stop_ || result.requestNumber <= cancelledThrough_) return;
    if (settings_.postRefusedByPendingRequest && pending_ &&
        result.requestNumber < pending_->number) {
      return;
    }
    if constexpr (requires { result.postedAt = clock_(); }) {
      if (settings_.stampResults) result.postedAt = clock_();
    }
    switch (settings_.keeping) {
      case GalleryResultKeeping::KeepNewest:
        results_.clear();
        break;
      case GalleryResultKeeping::KeepFour:
        if (results_.size() >= 4) results_.erase(results_.begin());
        break;
      case GalleryResultKeeping::Append:
        break;
    }
    results_.push_back(std::move(result));
  }

  void Run() {
    std::shared_ptr<DeviceT> attached;
    for (;;) {
      std::optional<Pending> job;
      std::shared_ptr<DeviceT> device;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        job = std::move(pending_);
        pending_.reset();
        device = device_;
      }
      if (IsStale(job->number)) continue;
      RenderContext context(*this, job->number, job->request.token);
      // Nothing may leave this thread: an escaped exception would end the editor. A failed
      // render step still answers its request, with the failure as the error text.
      std::string failure;
      try {
        if (device && device != attached) {
          if (attach_) attach_(device);
          attached = device;
        }
        if (settings_.needsDevice && !device) {
          failure = std::string(settings_.noDeviceText);
        } else {
          render_(job->request, device, context);
        }
      } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = std::string(settings_.renderFailedText);
      } catch (...) {
        failure = std::string(settings_.renderFailedText);
      }
      if (!failure.empty()) {
        ResultT result{};
        result.error = std::move(failure);
        context.Post(std::move(result));
      }
    }
  }

  const GalleryWorkerSettings settings_;
  RenderStep render_;
  AttachStep attach_;
  GalleryClock clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Pending> pending_;
  std::vector<ResultT> results_;
  std::shared_ptr<DeviceT> device_;
  std::int64_t nextNumber_ = 1;
  std::int64_t cancelledThrough_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace rhv::media
