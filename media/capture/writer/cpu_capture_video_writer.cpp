#include <algorithm>

#include "media/capture/writer/capture_video_writer.h"
#include "media/capture/writer/h264_file_writer.h"
#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

// Keeps at most one frame per frame interval of the file: a source faster than the file's
// rate loses its surplus here, before any copying.
class CpuCaptureVideoWriter final : public CaptureVideoWriter {
 public:
  bool Open(const std::u16string& path, const CaptureVideoFormat& format, std::int32_t bitrate,
            std::string* error, CapturePixelFormat pixelFormat) override {
    lastFrameIndex_ = -1;
    lastFrameWritten_ = false;
    return file_.Open(path, format, bitrate, error, pixelFormat);
  }
  bool Reopen(const std::u16string& path, const CaptureVideoFormat& format, std::int32_t bitrate,
              std::string* error, CapturePixelFormat pixelFormat) override {
    Close();
    return Open(path, format, bitrate, error, pixelFormat);
  }
  bool WriteFrame(const CaptureFrame& frame) override {
    const std::int64_t index = CaptureFrameIndex(frame.timestamp, file_.Format());
    if (index <= lastFrameIndex_) {
      lastFrameWritten_ = false;
      return true;
    }
    lastFrameWritten_ = file_.WriteFrame(frame);
    // A failed frame leaves its interval open for the next one.
    if (lastFrameWritten_) lastFrameIndex_ = index;
    return lastFrameWritten_;
  }
  void Close() override { file_.Close(); }
  const CaptureVideoFormat& Format() const override { return file_.Format(); }
  std::uint64_t BytesWritten() const override { return file_.BytesWritten(); }
  const std::string& LastError() const override { return file_.LastError(); }
  bool LastFrameWritten() const override { return lastFrameWritten_; }

 private:
  H264FileWriter file_;
  std::int64_t lastFrameIndex_ = -1;
  bool lastFrameWritten_ = false;
};

}  // namespace

std::unique_ptr<CaptureVideoWriter> MakeCpuCaptureVideoWriter() {
  return std::make_unique<CpuCaptureVideoWriter>();
}

std::int32_t ChooseCaptureBitrate(const CaptureVideoFormat& format, std::int32_t requested) {
  if (requested >= 1) return requested;
  double rate = 60;
  if (format.frameRateDenominator != 0) {
    const double quotient = static_cast<double>(format.frameRateNumerator) /
                            static_cast<double>(format.frameRateDenominator);
    if (quotient > 0) rate = quotient;
  }
  const double bits = static_cast<double>(format.height) * format.width * rate * 0.2;
  return static_cast<std::int32_t>(std::clamp(bits, 4000000.0, 80000000.0));
}

std::int64_t CaptureFrameIndex(std::int64_t timestamp, const CaptureVideoFormat& format) {
  const std::int64_t n = format.frameRateNumerator;
  const std::int64_t d = format.frameRateDenominator;
  if (timestamp <= 0 || d == 0 || n <= 0) return 0;
  const std::int64_t period = d * crl::kTicksPerSecond;
  return (timestamp / period) * n + ((timestamp % period) * n) / period;
}

}  // namespace rhv::media::capture
