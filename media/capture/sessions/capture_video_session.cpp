#include "media/capture/sessions/capture_video_session.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "media/capture/camera/camera_capture.h"
#include "media/capture/x11/x11_capture_sources.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media::capture {
namespace {

constexpr const char* kReopenFailed =
    "The video file could not be opened for the size the source delivers.";

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

std::unique_ptr<VideoCaptureSource> MakeVideoSourceForKind(std::int32_t kind,
                                                           const std::string& sourceId,
                                                           const CaptureSourceOptions& options) {
  switch (kind) {
    case kScreenKind:
      return MakeDisplayCaptureSource(sourceId, options);
    case kWindowKind:
      return MakeWindowCaptureSource(sourceId, options);
    case kCameraKind:
    case kCaptureCardKind:
      return MakeCameraCaptureSource(sourceId);
    default:
      return nullptr;
  }
}

CaptureVideoSession::~CaptureVideoSession() {
  StopNow();
  source_.reset();
  writer_.reset();
  ring_.reset();
}

void CaptureVideoSession::SetError(const std::u16string& text, bool onlyWhenEmpty) {
  std::lock_guard lock(errorMutex_);
  if (!onlyWhenEmpty || errorText_.empty()) errorText_ = text;
}

bool CaptureVideoSession::FailStart(const std::string& sentence) {
  SetError(crl::platform::WidenText(sentence), false);
  failed_ = true;
  if (writer_) writer_->Close();
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(crl::platform::NarrowText(path_), ignored);
  }
  return false;
}

bool CaptureVideoSession::Start(CaptureVideoSessionConfig config) {
  if (running_) return true;
  path_ = config.path;
  {
    std::lock_guard lock(formatMutex_);
    format_ = config.format;
  }
  name_ = config.name;
  sourceId_ = config.sourceId;
  kind_ = config.kind;
  options_ = config.options;
  bitrate_ = config.bitrate;
  takeStart_ = config.takeStart;

  writer_ = config.writer ? std::move(config.writer) : MakeCpuCaptureVideoWriter();
  source_ = config.source ? std::move(config.source)
                          : MakeVideoSourceForKind(kind_, sourceId_, options_);
  if (!source_) return FailStart("Recording this source is not available on this platform.");
  const bool camera = kind_ == kCameraKind || kind_ == kCaptureCardKind;
  pixelFormat_ = source_->PreferredPixelFormat().value_or(camera ? CapturePixelFormat::Nv12
                                                                 : CapturePixelFormat::Bgra);
  {
    std::lock_guard lock(formatMutex_);
    currentPath_ = path_;
  }
  std::string error;
  if (!writer_->Open(path_, config.format, bitrate_, &error, pixelFormat_)) {
    return FailStart(error);
  }
  ring_ = std::make_unique<CaptureFrameRing>(4);
  stopRequested_ = false;
  finished_ = false;
  failed_ = false;
  sourceStopNoted_ = false;
  framesWritten_ = 0;
  firstFrameOffset_ = 0;
  recordStartOffset_ = 0;
  recordedDuration_ = 0;
  drainForSegment_ = false;
  error.clear();
  if (!source_->Start(config.format, ring_.get(), takeStart_, &error)) {
    running_ = false;
    return FailStart(error);
  }
  const std::optional<CaptureVideoFormat> delivered = source_->DeliveredFormat();
  if (delivered && delivered->IsValid()) {
    {
      std::lock_guard lock(formatMutex_);
      format_ = *delivered;
    }
    if (!delivered->SameSize(writer_->Format()) && !path_.empty()) {
      error.clear();
      if (!writer_->Reopen(path_, *delivered, bitrate_, &error, pixelFormat_)) {
        source_->Stop();
        running_ = false;
        return FailStart(error.empty() ? kReopenFailed : error);
      }
    }
  }
  lastWriteTime_ = SteadyNanos();
  running_ = true;
  writerThread_ = crl::platform::StartThread({"capture-writer"}, [this] { WriterLoop(); });
  return true;
}

void CaptureVideoSession::CheckSourceStopped() {
  if (sourceStopNoted_ || !source_ || stopRequested_ || source_->IsRunning()) return;
  sourceStopNoted_ = true;
  if (failed_) return;
  const std::string reason = source_->StopReason();
  SetError(reason.empty() ? u"This source stopped before the take did."
                          : crl::platform::WidenText(reason),
           false);
  failed_ = true;
}

bool CaptureVideoSession::MayEnd() {
  return stopRequested_ && (!source_ || !source_->IsRunning()) &&
         (!ring_ || ring_->Peek() == nullptr);
}

bool CaptureVideoSession::EnsureWriterFormat(const CaptureVideoFormat& format,
                                             std::string* error) {
  if (!format.IsValid()) return true;
  const bool sameSize = format.SameSize(writer_->Format());
  std::u16string path;
  {
    std::lock_guard lock(formatMutex_);
    format_ = format;
    path = currentPath_;
  }
  if (sameSize || path.empty()) return true;
  if (writer_->Reopen(path, format, bitrate_, error, pixelFormat_)) return true;
  if (error->empty()) *error = kReopenFailed;
  return false;
}

void CaptureVideoSession::WriterLoop() {
  bool fileStarted = false;
  int rejects = 0;
  for (;;) {
    CheckSourceStopped();
    CaptureFrame* frame = ring_->Peek();
    if (segmentHold_ && !segmentPending_) {
      if (frame != nullptr) {
        ring_->Pop(frame);
      } else if (MayEnd()) {
        break;
      } else {
        SleepMilliseconds(2);
      }
      continue;
    }
    if (frame == nullptr) {
      if (MayEnd()) break;
      if (segmentPending_ && (!drainForSegment_ || (ring_->IsClosed() && ring_->Peek() == nullptr))) {
        SwitchSegment();
        fileStarted = false;
      } else {
        SleepMilliseconds(2);
      }
      continue;
    }
    if (!drainForSegment_ && segmentPending_ && framesBeforeSegment_ < 1) {
      ring_->Pop(frame);
      SwitchSegment();
      fileStarted = false;
      continue;
    }
    preview_.Offer(*frame);
    if (!fileStarted) {
      CaptureVideoFormat chosen{0, 0, 0, 1};
      const std::optional<CaptureVideoFormat> delivered = source_->DeliveredFormat();
      if (delivered && delivered->IsValid()) {
        if (delivered->width == frame->width && delivered->height == frame->height) {
          chosen = *delivered;
        }
      } else {
        std::lock_guard lock(formatMutex_);
        chosen = {frame->width, frame->height, format_.frameRateNumerator,
                  format_.frameRateDenominator};
      }
      std::string error;
      if (!EnsureWriterFormat(chosen, &error) && !failed_) {
        SetError(crl::platform::WidenText(error), false);
        failed_ = true;
      }
      firstFrameOffset_ = frame->timestamp;
      fileStarted = true;
    }
    const std::int64_t timestamp = frame->timestamp;
    frame->timestamp = timestamp - firstFrameOffset_;
    const bool wrote = writer_->WriteFrame(*frame);
    if (wrote) {
      rejects = 0;
      if (writer_->LastFrameWritten()) {
        ++framesWritten_;
        lastWriteTime_ = SteadyNanos();
        CaptureVideoFormat format;
        {
          std::lock_guard lock(formatMutex_);
          format = format_;
        }
        std::int64_t end = frame->timestamp;
        if (format.frameRateNumerator != 0 && format.frameRateDenominator != 0) {
          end += crl::MulDiv128(1, format.frameRateDenominator * crl::kTicksPerSecond,
                                format.frameRateNumerator);
        }
        recordedDuration_ = end;
      }
    } else if (++rejects > 3 && !failed_) {
      const std::string& last = writer_->LastError();
      SetError(last.empty() ? u"The video file rejected every frame." : crl::platform::WidenText(last),
               false);
      failed_ = true;
    }
    ring_->Pop(frame);
    if (segmentPending_) {
      bool switchNow = false;
      if (!drainForSegment_) {
        switchNow = framesBeforeSegment_.fetch_sub(1) < 2;
      } else {
        switchNow = ring_->IsClosed() && ring_->Peek() == nullptr;
      }
      if (switchNow) {
        SwitchSegment();
        fileStarted = false;
      }
    }
    bytesWritten_ = writer_->BytesWritten();
  }
  writer_->Close();
  bytesWritten_ = writer_->BytesWritten();
  if (!failed_ && !writer_->LastError().empty()) {
    SetError(crl::platform::WidenText(writer_->LastError()), true);
    failed_ = true;
  }
  if (framesWritten_ == 0 && source_) {
    const std::string status = source_->StatusText();
    if (!status.empty() && !failed_) {
      SetError(crl::platform::WidenText(status), false);
      failed_ = true;
    }
  }
  running_ = false;
  finished_ = true;
}

void CaptureVideoSession::SwitchSegment() {
  writer_->Close();
  bytesWritten_ = writer_->BytesWritten();
  framesBeforeSegment_ = 0;
  std::u16string path;
  CaptureVideoFormat format;
  bool newFormat = false;
  {
    std::lock_guard lock(formatMutex_);
    path = nextPath_;
    if (pendingFormat_.IsValid()) {
      format_ = pendingFormat_;
      pendingFormat_ = {0, 0, 0, 1};
      newFormat = true;
    }
    format = format_;
    currentPath_ = path;
  }
  std::string error;
  const bool opened = writer_->Open(path, format, bitrate_, &error, pixelFormat_);
  if (opened) {
    framesWritten_ = 0;
    recordedDuration_ = 0;
    firstFrameOffset_ = 0;
  }
  // The source goes on at the new size only once the counters belong to the new file.
  if (newFormat) source_->ApplyFormat(format);
  if (opened) {
    if (newFormat) {
      segmentHold_ = false;
      drainForSegment_ = false;
    }
    segmentPending_ = false;
    if (newFormat) ring_->Reopen();
    return;
  }
  // Hold stays set: every further frame is let go until the session ends.
  SetError(error.empty() ? u"The next segment could not be opened." : crl::platform::WidenText(error),
           false);
  failed_ = true;
  segmentPending_ = false;
}

std::optional<CaptureVideoFormat> CaptureVideoSession::PendingFormatChange() const {
  return source_ ? source_->PendingFormatChange() : std::nullopt;
}

void CaptureVideoSession::RequestSegment(const std::u16string& nextPath,
                                         const CaptureVideoFormat& format) {
  if (!running_ || segmentHold_ || segmentPending_) return;
  {
    std::lock_guard lock(formatMutex_);
    nextPath_ = nextPath;
    pendingFormat_ = format;
  }
  if (format.IsValid()) {
    ring_->Close();
    drainForSegment_ = true;
  } else {
    drainForSegment_ = false;
  }
  segmentHold_ = true;
  framesBeforeSegment_ = ring_->QueuedCount();
  segmentPending_ = true;
}

void CaptureVideoSession::SetRecordStartOffset(std::int64_t steadyNanos) {
  recordStartOffset_ =
      steadyNanos == 0 || takeStart_ == 0 ? 0 : TicksSince(takeStart_, steadyNanos);
}

void CaptureVideoSession::JoinStopper() {
  if (stopperThread_.joinable()) stopperThread_.join();
}

void CaptureVideoSession::RequestStop() {
  if (finished_ || stopRequested_.exchange(true)) return;
  JoinStopper();
  stopperThread_ = crl::platform::StartThread({"capture-stopper"}, [this] {
    if (source_) source_->Stop();
    if (writerThread_.joinable()) writerThread_.join();
    finished_ = true;
  });
}

void CaptureVideoSession::StopNow() {
  stopRequested_ = true;
  JoinStopper();
  if (source_) source_->Stop();
  if (writerThread_.joinable()) writerThread_.join();
  if (writer_) writer_->Close();
  running_ = false;
  finished_ = true;
}

CaptureVideoSessionStatus CaptureVideoSession::Status() const {
  CaptureVideoSessionStatus status;
  status.running = running_;
  status.failed = failed_;
  status.framesWritten = framesWritten_;
  status.bytesWritten = bytesWritten_;
  if (ring_) {
    status.framesCaptured = ring_->CommittedCount();
    status.framesDropped = ring_->DroppedCount();
  }
  if (source_) {
    status.framesDropped += source_->DroppedFrameCount();
    status.transport = source_->TransportStats();
    status.reconnecting = source_->IsReconnecting();
    status.reconnects = source_->ReconnectCount();
  }
  const std::int64_t last = lastWriteTime_;
  if (status.running && last != 0 && !segmentHold_ && !segmentPending_) {
    const double stalled = static_cast<double>(SteadyNanos() - last) / 1e9;
    if (stalled > 0) status.stalledSeconds = stalled;
  }
  std::lock_guard lock(errorMutex_);
  status.errorText = errorText_;
  return status;
}

CapturePreviewSession::~CapturePreviewSession() {
  StopPreview();
}

bool CapturePreviewSession::Fail(const std::string& sentence) {
  std::lock_guard lock(mutex_);
  errorText_ = crl::platform::WidenText(sentence);
  source_.reset();
  ring_.reset();
  return false;
}

bool CapturePreviewSession::StartPreview(CapturePreviewRequest request) {
  StopPreview();
  std::unique_lock lock(mutex_);
  errorText_.clear();
  kind_ = request.kind;
  sourceId_ = request.sourceId;
  format_ = request.format;
  options_ = request.options;
  const bool picture = kind_ == kScreenKind || kind_ == kWindowKind || kind_ == kCameraKind ||
                       kind_ == kCaptureCardKind;
  if (!picture) {
    lock.unlock();
    return Fail("This source has no picture to preview.");
  }
  source_ = request.source ? std::move(request.source)
                           : MakeVideoSourceForKind(kind_, sourceId_, options_);
  if (!source_) {
    lock.unlock();
    return Fail("Previewing this source is not available on this platform.");
  }
  ring_ = std::make_unique<CaptureFrameRing>(2);
  preview_.SetEnabled(true);
  std::string error;
  VideoCaptureSource* source = source_.get();
  CaptureFrameRing* ring = ring_.get();
  lock.unlock();
  if (!source->Start(format_, ring, SteadyNanos(), &error)) {
    return Fail(error.empty() ? "The source could not be opened." : error);
  }
  previewStopRequested_ = false;
  previewRunning_ = true;
  thread_ = crl::platform::StartThread({"capture-preview"}, [this] { PreviewLoop(); });
  return true;
}

void CapturePreviewSession::PreviewLoop() {
  for (;;) {
    if (previewStopRequested_) {
      previewRunning_ = false;
      return;
    }
    CaptureFrame* frame = ring_->Peek();
    if (frame != nullptr) {
      preview_.Offer(*frame);
      ring_->Pop(frame);
      continue;
    }
    if (!source_->IsRunning()) break;
    SleepMilliseconds(4);
  }
  std::string text = source_->StatusText();
  if (text.empty()) text = source_->StopReason();
  {
    std::lock_guard lock(mutex_);
    errorText_ = text.empty() ? u"This source stopped." : crl::platform::WidenText(text);
  }
  previewRunning_ = false;
}

void CapturePreviewSession::StopPreview() {
  if (previewRunning_ || thread_.joinable()) {
    previewStopRequested_ = true;
    if (thread_.joinable()) thread_.join();
    previewRunning_ = false;
    if (source_) source_->Stop();
    preview_.SetEnabled(false);
  }
  std::lock_guard lock(mutex_);
  source_.reset();
  ring_.reset();
}

std::u16string CapturePreviewSession::StatusText() const {
  std::lock_guard lock(mutex_);
  if (!source_) return errorText_;
  const std::string status = source_->StatusText();
  if (!status.empty()) return crl::platform::WidenText(status);
  if (!errorText_.empty()) return errorText_;
  if (source_->IsRunning()) return errorText_;
  const std::string reason = source_->StopReason();
  return reason.empty() ? u"This source stopped." : crl::platform::WidenText(reason);
}

std::string CapturePreviewSession::ResolvedDeviceId() const {
  std::lock_guard lock(mutex_);
  return source_ ? source_->ResolvedDeviceId() : std::string();
}

}  // namespace rhv::media::capture
