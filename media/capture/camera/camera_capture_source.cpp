#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "media/capture/camera/camera_capture.h"
#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/frames/source_format_state.h"
#include "media/ffmpeg/ffmpeg_libraries.h"
#include "platform/threads/thread_start.h"

namespace rhv::media::capture {
namespace {

std::once_flag deviceRegistration;

// The device node a camera id names: a character device under /dev, and nothing else, is ever
// handed to FFmpeg's device input.
std::string DeviceNode(const std::string& id) {
  std::error_code error;
  const std::filesystem::path node = std::filesystem::canonical(id, error);
  if (error || node.string().rfind("/dev/", 0) != 0) return {};
  struct stat info {};
  if (::stat(node.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return {};
  return node.string();
}

// A camera through FFmpeg's V4L2 input: pictures come at the device's own rate, stamped with
// their arrival, converted to NV12 at the size the device delivers.
class CameraCaptureSource final : public VideoCaptureSource {
 public:
  explicit CameraCaptureSource(std::string cameraId) : cameraId_(std::move(cameraId)) {}
  ~CameraCaptureSource() override { Stop(); }

  bool Start(const CaptureVideoFormat& format, CaptureFrameRing* ring, std::int64_t takeStart,
             std::string* error) override {
    takeStart_ = takeStart;
    if (running_) return true;
    const auto fail = [this, error](const char* sentence) {
      if (error != nullptr) *error = sentence;
      Release();
      return false;
    };
    if (ring == nullptr || !format.IsValid()) {
      return fail("The camera source was given no valid format.");
    }
    if (cameraId_.empty()) return fail("No camera was chosen.");
    const std::string node = DeviceNode(cameraId_);
    if (node.empty()) return fail("The chosen camera is not attached.");
    std::call_once(deviceRegistration, [] { avdevice_register_all(); });
    QuietFfmpegLogOnce();
    const AVInputFormat* input = av_find_input_format("video4linux2");
    if (input == nullptr) return fail("This camera could not be opened for reading.");
    input_ = avformat_alloc_context();
    if (input_ == nullptr) return fail("Out of memory.");
    input_->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary* options = nullptr;
    const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
    const std::string rate = std::to_string(format.frameRateNumerator) + "/" +
                             std::to_string(format.frameRateDenominator);
    av_dict_set(&options, "video_size", size.c_str(), 0);
    av_dict_set(&options, "framerate", rate.c_str(), 0);
    const int opened = avformat_open_input(&input_, node.c_str(), input, &options);
    av_dict_free(&options);
    if (opened < 0) {
      input_ = nullptr;  // freed by the failed open
      if (opened == AVERROR(EBUSY)) return fail("Another application is already using this camera.");
      if (opened == AVERROR(ENODEV) || opened == AVERROR(ENOENT)) {
        return fail("The chosen camera is not attached.");
      }
      return fail("This camera's picture cannot be converted for recording.");
    }
    if (avformat_find_stream_info(input_, nullptr) < 0 || input_->nb_streams < 1) {
      return fail("This camera could not be opened for reading.");
    }
    const AVStream* stream = input_->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder_ = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder_ == nullptr || avcodec_parameters_to_context(decoder_, stream->codecpar) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
      return fail("This camera could not be opened for reading.");
    }
    CaptureVideoFormat delivered = format;
    if (stream->codecpar->width > 0 && stream->codecpar->height > 0) {
      delivered.width = stream->codecpar->width;
      delivered.height = stream->codecpar->height;
    }
    if (stream->avg_frame_rate.num != 0 && stream->avg_frame_rate.den != 0) {
      delivered.frameRateNumerator = stream->avg_frame_rate.num;
      delivered.frameRateDenominator = stream->avg_frame_rate.den;
    }
    {
      std::lock_guard lock(mutex_);
      delivered_ = delivered;
    }
    packet_ = av_packet_alloc();
    picture_ = av_frame_alloc();
    if (packet_ == nullptr || picture_ == nullptr) return fail("Out of memory.");
    ring_ = ring;
    stop_ = false;
    running_ = true;
    worker_ = crl::platform::StartThread({"camera-capture"}, [this] { Work(); });
    return true;
  }

  void Stop() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    running_ = false;
    Release();
  }

  bool IsRunning() const override { return running_; }
  std::optional<CaptureVideoFormat> DeliveredFormat() const override {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  std::int64_t DroppedFrameCount() const override { return dropped_; }
  std::string StopReason() const override { return texts_.StopReason(); }

 private:
  void Release() {
    if (converter_ != nullptr) sws_freeContext(converter_);
    converter_ = nullptr;
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    avcodec_free_context(&decoder_);
    if (input_ != nullptr) avformat_close_input(&input_);
  }

  void Work() {
    while (!stop_) {
      const int read = av_read_frame(input_, packet_);
      if (read == AVERROR(EAGAIN)) {
        // The device has nothing yet; a short wait keeps a stop prompt.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (read < 0) {
        ++dropped_;
        texts_.SetStopReason(read == AVERROR(ENODEV) || read == AVERROR(EIO)
                                 ? "This device was disconnected."
                                 : "This device stopped delivering pictures.");
        break;
      }
      const bool decoded = avcodec_send_packet(decoder_, packet_) >= 0 &&
                           avcodec_receive_frame(decoder_, picture_) >= 0;
      av_packet_unref(packet_);
      if (!decoded) {
        ++dropped_;
        continue;
      }
      Deliver();
      av_frame_unref(picture_);
    }
    running_ = false;
  }

  void Deliver() {
    const int width = picture_->width;
    const int height = picture_->height;
    converter_ = sws_getCachedContext(converter_, width, height,
                                      static_cast<AVPixelFormat>(picture_->format), width, height,
                                      AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
    if (converter_ == nullptr) {
      ++dropped_;
      return;
    }
    CaptureFrame* slot = ring_->Acquire();
    if (slot == nullptr) return;
    slot->width = width;
    slot->height = height;
    slot->stride = width;
    slot->pixelFormat = CapturePixelFormat::Nv12;
    slot->bytes.assign(static_cast<std::size_t>(width) * (height + height / 2), 0);
    std::uint8_t* planes[2] = {slot->bytes.data(),
                               slot->bytes.data() + static_cast<std::size_t>(width) * height};
    const int strides[2] = {width, width};
    sws_scale(converter_, picture_->data, picture_->linesize, 0, height, planes, strides);
    slot->timestamp = TicksSince(takeStart_.load(), SteadyNanos());
    ring_->Commit();
  }

  std::string cameraId_;
  std::atomic<std::int64_t> takeStart_{0};
  CaptureFrameRing* ring_ = nullptr;
  AVFormatContext* input_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* picture_ = nullptr;
  SwsContext* converter_ = nullptr;
  mutable std::mutex mutex_;
  CaptureVideoFormat delivered_{0, 0, 0, 1};
  SourceTexts texts_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> dropped_{0};
};

}  // namespace

std::unique_ptr<VideoCaptureSource> MakeCameraCaptureSource(const std::string& cameraId) {
  return std::make_unique<CameraCaptureSource>(cameraId);
}

}  // namespace rhv::media::capture
