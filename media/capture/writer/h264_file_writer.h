#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/capture/frames/capture_frame.h"
#include "media/capture/writer/file_output.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace rhv::media::capture {

// One H.264 file in fragmented MP4 (a fragment per key frame, an empty index up front), so what
// was written before an interruption stays playable. Pictures are encoded by libx264 as NV12:
// BGRA is converted with BT.709 limited-range coefficients and the file is tagged so. The file is
// opened here and written through an I/O context of our own; FFmpeg never sees the path.
class H264FileWriter {
 public:
  H264FileWriter() = default;
  ~H264FileWriter();
  H264FileWriter(const H264FileWriter&) = delete;
  H264FileWriter& operator=(const H264FileWriter&) = delete;

  bool Open(const std::u16string& path, const CaptureVideoFormat& format, std::int32_t bitrate,
            std::string* error, CapturePixelFormat pixelFormat);
  bool WriteFrame(const CaptureFrame& frame);
  void Close();

  std::uint64_t BytesWritten() const;
  const CaptureVideoFormat& Format() const { return format_; }
  const std::string& LastError() const { return lastError_; }
  std::int64_t FramesWritten() const { return framesWritten_; }
  bool Started() const { return started_; }

 private:
  bool Fail(std::string sentence, std::string* error);
  // Stores the first write failure of a file.
  bool WriteFailure(const std::string& sentence, int code);
  bool EncodeAndMux(AVFrame* frame);
  void Release();

  CaptureVideoFormat format_;
  CapturePixelFormat pixelFormat_ = CapturePixelFormat::Bgra;
  std::u16string path_;
  std::int64_t framesWritten_ = 0;
  std::string lastError_;
  bool started_ = false;

  FileOutput output_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* converter_ = nullptr;
  std::vector<std::uint8_t> staging_;
  std::int64_t lastPts_ = -1;
};

}  // namespace rhv::media::capture
