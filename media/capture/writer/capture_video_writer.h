#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// Turns the frames of one capture source into one video file per segment. All calls of one
// writer come from one thread at a time.
class CaptureVideoWriter {
 public:
  virtual ~CaptureVideoWriter() = default;
  // Begins a file; an open writer answers true and keeps its file. A bitrate below 1 lets the
  // writer choose. The failure sentence also goes to `error` when given.
  virtual bool Open(const std::u16string& path, const CaptureVideoFormat& format,
                    std::int32_t bitrate, std::string* error, CapturePixelFormat pixelFormat) = 0;
  // Close, then Open: another path, size or rate.
  virtual bool Reopen(const std::u16string& path, const CaptureVideoFormat& format,
                      std::int32_t bitrate, std::string* error,
                      CapturePixelFormat pixelFormat) = 0;
  // False when the frame could not be written; the file stays usable.
  virtual bool WriteFrame(const CaptureFrame& frame) = 0;
  virtual void Close() = 0;
  virtual const CaptureVideoFormat& Format() const = 0;
  // Size on disk of the current file; 0 when there is none.
  virtual std::uint64_t BytesWritten() const = 0;
  virtual const std::string& LastError() const = 0;
  // Whether the last WriteFrame put its frame into the file (a frame of an interval that
  // already has one is skipped, and still answers true).
  virtual bool LastFrameWritten() const = 0;
};

// H.264 in fragmented MP4, at most one frame per frame interval of the file.
std::unique_ptr<CaptureVideoWriter> MakeCpuCaptureVideoWriter();

// The bitrate chosen when none is given: 0.2 bits per pixel and frame, 4 to 80 Mbit/s.
std::int32_t ChooseCaptureBitrate(const CaptureVideoFormat& format, std::int32_t requested);
// The frame of the file a timestamp falls in: floor(t × num ÷ (den × ticks a second)), 0 for a
// time at or before 0 or an unusable rate.
std::int64_t CaptureFrameIndex(std::int64_t timestamp, const CaptureVideoFormat& format);

}  // namespace rhv::media::capture
