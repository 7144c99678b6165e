#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/capture/frames/capture_frame.h"
#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/frames/capture_preview.h"
#include "media/capture/writer/capture_video_writer.h"

namespace rhv::media::capture {

// Capture source kinds as the capture rack numbers them.
inline constexpr std::int32_t kScreenKind = 0;
inline constexpr std::int32_t kWindowKind = 1;
inline constexpr std::int32_t kCameraKind = 2;
inline constexpr std::int32_t kCaptureCardKind = 3;

struct CaptureVideoSessionConfig {
  std::u16string path;  // the first segment's file
  CaptureVideoFormat format;
  std::u16string name;
  std::string sourceId;  // the device id
  std::int32_t kind = kScreenKind;
  CaptureSourceOptions options;
  std::int32_t bitrate = 0;
  // Taken over when given; otherwise made by kind.
  std::unique_ptr<VideoCaptureSource> source;
  std::unique_ptr<CaptureVideoWriter> writer;
  std::int64_t takeStart = 0;  // steady nanoseconds
};

struct CaptureVideoSessionStatus {
  bool running = false;
  bool failed = false;
  bool reconnecting = false;
  std::int32_t reconnects = 0;
  std::int64_t framesCaptured = 0;
  std::int64_t framesWritten = 0;
  std::int64_t framesDropped = 0;
  std::uint64_t bytesWritten = 0;
  double stalledSeconds = 0;
  CaptureTransportStats transport;
  std::u16string errorText;
};

// Records one video source into a file per segment: the source's worker fills a ring of four
// frames, the session's writer thread writes them, makes preview pictures, and moves on to a new
// file when the source asks for a new size. Driven from the owner's thread; nothing it is asked
// waits for the source or the disk, except StopNow.
class CaptureVideoSession {
 public:
  CaptureVideoSession() = default;
  ~CaptureVideoSession();
  CaptureVideoSession(const CaptureVideoSession&) = delete;
  CaptureVideoSession& operator=(const CaptureVideoSession&) = delete;

  // False with the failure in the status; the file of a failed start is deleted.
  bool Start(CaptureVideoSessionConfig config);
  CaptureVideoSessionStatus Status() const;
  // Returns at once; the source stops and the writer drains and closes the file by itself.
  void RequestStop();
  // Returns once the source stopped, the writer thread ended and the file is closed.
  void StopNow();
  bool Finished() const { return finished_.load(); }
  std::optional<CaptureVideoFormat> PendingFormatChange() const;
  // Continues in the file at `nextPath` after the frames already queued.
  void RequestSegment(const std::u16string& nextPath, const CaptureVideoFormat& format);
  void SetRecordStartOffset(std::int64_t steadyNanos);
  bool ReadPreview(CapturePreviewImage& picture) { return preview_.ReadPreview(picture); }
  CapturePreviewBuffer& Preview() { return preview_; }
  const VideoCaptureSource* Source() const { return source_.get(); }

  // Ticks from the take's start to the first frame of the current file.
  std::int64_t FirstFrameOffset() const { return firstFrameOffset_.load(); }
  // Ticks from the take's start to where the owner counts the recording from.
  std::int64_t RecordStartOffset() const { return recordStartOffset_.load(); }
  // Ticks from the first frame of the current file to the end of its last written frame.
  std::int64_t RecordedDuration() const { return recordedDuration_.load(); }

 private:
  bool FailStart(const std::string& sentence);
  void SetError(const std::u16string& text, bool onlyWhenEmpty);
  void WriterLoop();
  void CheckSourceStopped();
  bool MayEnd();
  bool EnsureWriterFormat(const CaptureVideoFormat& format, std::string* error);
  void SwitchSegment();
  void JoinStopper();

  // Value fields of the config.
  std::u16string path_;
  CaptureVideoFormat format_;  // under formatMutex_
  std::u16string name_;
  std::string sourceId_;
  std::int32_t kind_ = kScreenKind;
  CaptureSourceOptions options_;
  std::int32_t bitrate_ = 0;
  std::int64_t takeStart_ = 0;

  CapturePixelFormat pixelFormat_ = CapturePixelFormat::Bgra;
  std::unique_ptr<VideoCaptureSource> source_;
  std::unique_ptr<CaptureFrameRing> ring_;
  std::unique_ptr<CaptureVideoWriter> writer_;
  CapturePreviewBuffer preview_;
  std::thread writerThread_;
  std::thread stopperThread_;

  std::atomic<bool> finished_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> segmentPending_{false};
  std::atomic<bool> segmentHold_{false};
  std::atomic<bool> drainForSegment_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> sourceStopNoted_{false};
  std::atomic<std::int64_t> framesBeforeSegment_{0};

  mutable std::mutex formatMutex_;
  std::u16string currentPath_;
  std::u16string nextPath_;
  CaptureVideoFormat pendingFormat_{0, 0, 0, 1};

  std::atomic<std::int64_t> framesWritten_{0};
  std::atomic<std::int64_t> lastWriteTime_{0};
  std::atomic<std::uint64_t> bytesWritten_{0};
  std::atomic<std::int64_t> firstFrameOffset_{0};
  std::atomic<std::int64_t> recordStartOffset_{0};
  std::atomic<std::int64_t> recordedDuration_{0};

  mutable std::mutex errorMutex_;
  std::u16string errorText_;
};

struct CapturePreviewRequest {
  std::int32_t kind = kScreenKind;
  std::string sourceId;
  CaptureVideoFormat format;
  CaptureSourceOptions options;
  std::unique_ptr<VideoCaptureSource> source;
};

// Shows a source without writing it: a ring of two frames turned into preview pictures.
class CapturePreviewSession {
 public:
  CapturePreviewSession() = default;
  ~CapturePreviewSession();
  CapturePreviewSession(const CapturePreviewSession&) = delete;
  CapturePreviewSession& operator=(const CapturePreviewSession&) = delete;

  bool StartPreview(CapturePreviewRequest request);
  void StopPreview();
  bool PreviewRunning() const { return previewRunning_.load(); }
  std::u16string StatusText() const;
  bool ReadPreview(CapturePreviewImage& picture) { return preview_.ReadPreview(picture); }
  CapturePreviewBuffer& Preview() { return preview_; }
  // The source, for its resolved device id; null when none is open.
  std::string ResolvedDeviceId() const;

 private:
  bool Fail(const std::string& sentence);
  void PreviewLoop();

  std::int32_t kind_ = kScreenKind;
  std::string sourceId_;
  CaptureVideoFormat format_;
  CaptureSourceOptions options_;
  CapturePreviewBuffer preview_;
  std::thread thread_;
  std::atomic<bool> previewRunning_{false};
  std::atomic<bool> previewStopRequested_{false};
  mutable std::mutex mutex_;
  std::u16string errorText_;
  std::unique_ptr<VideoCaptureSource> source_;
  std::unique_ptr<CaptureFrameRing> ring_;
};

// The built-in source of a kind: screens, windows, cameras and capture cards; null otherwise.
std::unique_ptr<VideoCaptureSource> MakeVideoSourceForKind(std::int32_t kind,
                                                           const std::string& sourceId,
                                                           const CaptureSourceOptions& options);

}  // namespace rhv::media::capture
