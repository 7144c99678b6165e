#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/frames/source_format_state.h"
#include "media/capture/x11/display_grabber.h"
#include "media/capture/x11/x11_capture_sources.h"
#include "platform/threads/thread_start.h"

namespace rhv::media::capture {
namespace {

constexpr std::int32_t kAcquireTimeoutMs = 8;
constexpr std::int64_t kFirstBackoffMs = 100;
constexpr std::int64_t kLastBackoffMs = 2000;
constexpr int kEmptyTimeoutsPerRecreate = 8;
constexpr int kMaxRecreates = 16;

bool IsFatal(const GrabStatus& status) {
  return status.result == GrabResult::Unsupported;
}

// Records one display: a paced worker repeats the newest picture every tick and, while the
// display is withheld, keeps recording the last one and re-opens with a growing back-off.
class DisplayCaptureSource final : public VideoCaptureSource {
 public:
  DisplayCaptureSource(std::unique_ptr<DisplayGrabber> grabber, std::string displayId,
                       const CaptureSourceOptions& options)
      : grabber_(std::move(grabber)), displayId_(std::move(displayId)),
        captureCursor_(options.captureCursor) {}
  ~DisplayCaptureSource() override { Stop(); }

  bool Start(const CaptureVideoFormat& format, CaptureFrameRing* ring, std::int64_t takeStart,
             std::string* error) override {
    takeStart_ = takeStart;
    if (running_) return true;
    if (ring == nullptr || !format.IsValid()) {
      if (error != nullptr) *error = "The display source was given no valid format.";
      return false;
    }
    std::string sentence;
    if (!grabber_->Open(displayId_, &sentence).Ok()) {
      if (error != nullptr) *error = sentence;
      return false;
    }
    opened_ = true;
    formats_.Reset(format);
    ring_ = ring;
    stop_ = false;
    running_ = true;
    worker_ = crl::platform::StartThread({"display-capture"}, [this] { Work(); });
    return true;
  }

  void Stop() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
    grabber_->Close();
  }

  bool IsRunning() const override { return running_; }
  std::int64_t DroppedFrameCount() const override { return dropped_; }
  std::string StatusText() const override { return texts_.StatusText(); }
  std::string StopReason() const override { return texts_.StopReason(); }
  std::optional<CaptureVideoFormat> PendingFormatChange() const override {
    return formats_.PendingFormatChange();
  }
  void ApplyFormat(const CaptureVideoFormat& format) override { formats_.ApplyFormat(format); }

 private:
  // The worker's own state while it is failed or waiting to re-open.
  struct Failure {
    bool failed = false;
    bool fatal = false;
    bool displayGone = false;
    std::int32_t retries = 0;
    std::string text;
    std::int64_t retryAt = 0;
  };

  void PublishStopReason(const Failure& failure) {
    if (failure.displayGone) {
      texts_.SetStopReason(displayId_.empty() ? "The display was disconnected."
                                              : "The chosen display was disconnected.");
    } else {
      texts_.SetStopReason("Recording this display stopped. " + failure.text);
    }
  }

  // A failed re-open: true when the worker must end.
  bool OpenFailed(Failure& failure, const GrabStatus& status, std::int64_t now) {
    failure.displayGone = !grabber_->DisplayPresent(displayId_);
    failure.text = GrabFailureSentence(status);
    failure.failed = true;
    if (failure.displayGone || IsFatal(status)) {
      failure.fatal = true;
      PublishStopReason(failure);
      return true;
    }
    ++failure.retries;
    std::int64_t backoff = kFirstBackoffMs;
    for (std::int32_t i = 1; i < failure.retries && backoff < kLastBackoffMs; ++i) backoff *= 2;
    failure.retryAt = now + std::min(backoff, kLastBackoffMs) * 1000000;
    return false;
  }

  bool Reopen(Failure& failure, bool& refresh, std::int64_t now) {
    std::string sentence;
    const GrabStatus status = grabber_->Open(displayId_, &sentence);
    opened_ = status.Ok();
    if (!opened_) return OpenFailed(failure, status, now);
    failure = Failure();
    refresh = true;
    const std::int32_t w = grabber_->ModeWidth();
    const std::int32_t h = grabber_->ModeHeight();
    const CaptureVideoFormat current = formats_.Current();
    const std::int32_t heldW = held_.width != 0 ? held_.width : current.width;
    const std::int32_t heldH = held_.width != 0 ? held_.height : current.height;
    if (w > 0 && h > 0 && (w != heldW || h != heldH)) formats_.NoteSizeChange(w, h);
    return false;
  }

  // An acquire or copy that failed; true when the worker must end.
  bool AcquireFailed(Failure& failure, const GrabStatus& status, std::int64_t now) {
    failure.text = GrabFailureSentence(status);
    if (IsFatal(status)) {
      failure.failed = true;
      failure.fatal = true;
      PublishStopReason(failure);
      return true;
    }
    if (!failure.failed) {
      failure.failed = true;
      failure.retries = 0;
      failure.retryAt = now;
    }
    return false;
  }

  void Work() {
    const std::int64_t base = SteadyNanos();
    const double period = FramePeriodSeconds(formats_.Current());
    Failure failure;
    bool refresh = true;
    int emptyTimeouts = 0;
    int recreates = 0;
    std::string storedStatus;
    bool storedHolding = false;
    bool statusStored = false;
    PointerShape pointer;
    for (std::int64_t tick = 0;; ++tick) {
      const std::int64_t due = TickDueNanos(base, tick, period);
      while (SteadyNanos() < due && !stop_) SleepTowards(due);
      if (stop_) break;
      std::int64_t now = SteadyNanos();
      if (failure.failed && !failure.fatal && now >= failure.retryAt) {
        if (Reopen(failure, refresh, now)) break;
      }
      if (opened_) {
        AcquiredPicture acquired;
        const GrabStatus status = grabber_->Acquire(kAcquireTimeoutMs, &acquired);
        now = SteadyNanos();
        if (!status.Ok() && status.result != GrabResult::WaitTimeout) {
          if (AcquireFailed(failure, status, now)) break;
        } else {
          if (failure.failed) failure = Failure();
          if (status.result == GrabResult::WaitTimeout && held_.width == 0) {
            if (++emptyTimeouts >= kEmptyTimeoutsPerRecreate) {
              emptyTimeouts = 0;
              if (recreates < kMaxRecreates) {
                ++recreates;
                if (Reopen(failure, refresh, now)) break;
              } else {
                texts_.SetLastError(
                    "The display produced no picture. Desktop duplication timed out on every "
                    "attempt.");
              }
            }
          } else if (status.Ok()) {
            if (!acquired.newImage && held_.width != 0 && !refresh) {
              // Nothing new on the desktop: the held picture repeats.
            } else {
              HeldPicture copy;
              copy.bytes = std::move(scratch_.bytes);
              const GrabStatus copied = grabber_->Copy(copy, slotFormat_);
              if (!copied.Ok()) {
                if (held_.width == 0) {
                  texts_.SetLastError(
                      "The display's picture could not be copied out of the graphics adapter.");
                }
                if (AcquireFailed(failure, copied, now)) break;
                scratch_.bytes = std::move(copy.bytes);
              } else {
                if (held_.width != 0 && (copy.width != held_.width || copy.height != held_.height)) {
                  formats_.NoteSizeChange(copy.width, copy.height);
                }
                if (held_.width != 0 && !formats_.Accepts(copy.width, copy.height)) {
                  scratch_.bytes = std::move(copy.bytes);
                } else {
                  scratch_.bytes = std::move(held_.bytes);
                  held_ = std::move(copy);
                }
              }
              refresh = false;
            }
            if (captureCursor_ && acquired.pointerChanged) {
              PointerShape shape;
              if (grabber_->ReadPointerShape(&shape)) pointer = std::move(shape);
            }
            grabber_->ReleaseFrame();
          }
        }
      }
      if (failure.failed) {
        if (held_.width != 0) ++dropped_;
        const bool holding = held_.width != 0;
        const std::string text =
            failure.text + (holding ? " The recording is holding the last picture until it comes back."
                                    : " The recording has no picture yet.");
        if (!statusStored || text != storedStatus || holding != storedHolding) {
          texts_.SetLiveStatus(text);
          storedStatus = text;
          storedHolding = holding;
          statusStored = true;
        }
      } else if (statusStored) {
        texts_.SetLiveStatus({});
        statusStored = false;
      }
      Publish(pointer);
      if (stop_) break;
    }
    running_ = false;
  }

  void Publish(const PointerShape& pointer) {
    if (held_.width == 0) {
      ring_->AddDrops(1);
      return;
    }
    CaptureFrame* slot = ring_->Acquire();
    if (slot == nullptr) return;
    slot->timestamp = TicksSince(takeStart_.load(), SteadyNanos());
    slot->width = held_.width;
    slot->height = held_.height;
    slot->stride = held_.stride;
    const std::size_t size =
        static_cast<std::size_t>(held_.stride) * FrameRows(slot->pixelFormat, held_.height);
    slot->bytes.resize(size);
    std::memcpy(slot->bytes.data(), held_.bytes.data(), std::min(size, held_.bytes.size()));
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (captureCursor_ && pointer.Usable() && grabber_->PointerPosition(&x, &y)) {
      DrawPointer(*slot, pointer, x - grabber_->Left(), y - grabber_->Top());
    }
    ring_->Commit();
  }

  std::unique_ptr<DisplayGrabber> grabber_;
  std::string displayId_;
  bool captureCursor_ = true;
  std::atomic<std::int64_t> takeStart_{0};
  CaptureFrameRing* ring_ = nullptr;
  SourceFormatState formats_;
  SourceTexts texts_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> dropped_{0};
  // The worker's: whether the grabber holds an open display.
  bool opened_ = false;
  HeldPicture held_;
  HeldPicture scratch_;
  CapturePixelFormat slotFormat_ = CapturePixelFormat::Bgra;
};

}  // namespace

std::string GrabFailureSentence(const GrabStatus& status) {
  switch (status.result) {
    case GrabResult::Unsupported:
      return "This display cannot be recorded on this system.";
    case GrabResult::AccessDenied:
      return "Windows is showing a secure screen, such as the lock screen or a User Account "
             "Control prompt.";
    case GrabResult::NotFound:
      return "The display could not be found.";
    case GrabResult::DeviceRemoved:
      return "The graphics adapter was reset.";
    case GrabResult::NotCurrentlyAvailable:
      return "Another application is already recording this display.";
    case GrabResult::AccessLost:
      return "Something else took the display, which a prompt, a display mode change, and a full "
             "screen application all do.";
    case GrabResult::SessionDisconnected:
      return "The desktop session was disconnected.";
    default: {
      char text[96];
      std::snprintf(text, sizeof(text), "The display stopped delivering pictures (0x%08X).",
                    status.code);
      return text;
    }
  }
}

std::unique_ptr<VideoCaptureSource> MakeDisplayCaptureSourceWith(
    std::unique_ptr<DisplayGrabber> grabber, const std::string& displayId,
    const CaptureSourceOptions& options) {
  return std::make_unique<DisplayCaptureSource>(std::move(grabber), displayId, options);
}

std::unique_ptr<VideoCaptureSource> MakeDisplayCaptureSource(const std::string& displayId,
                                                             const CaptureSourceOptions& options) {
  return MakeDisplayCaptureSourceWith(MakeX11DisplayGrabber(options.captureCursor), displayId,
                                      options);
}

}  // namespace rhv::media::capture
