#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/ffmpeg/media_input.h"
#include "media/frame_store/decoded_frame_store.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {

struct SourceDecodeOptions {
  bool playing = false;
  double speed = 1.0;  // read-ahead only at 0 or above
};

struct SourceDecodeResult {
  std::uint64_t requestId = 0;  // read-ahead results carry the id of the request that began the play
  std::uint64_t mediaId = 0;
  std::int64_t time = 0;
  std::optional<VideoFrame> frame;
  bool hardwareDecoded = false;
  std::string error;  // UTF-8; empty when a frame is present
};

struct SourceDecodeStatus {
  std::uint64_t decodingId = 0;  // 0 when idle
  std::uint64_t framesDecoded = 0;
  std::uint64_t staleRequests = 0;
  bool requestWaiting = false;
};

// The identity under which decoders of a media item are parked: two items share a decoder only
// when their paths and these are equal. The program renderer keys the decoders it parks the
// same way.
DecodeSettingsKey SourceDecoderSettings(const rhv::project::MediaItem& item);
// One frame of the item's own rate, rounded to the nearest tick; 1/30 s without a rate.
std::int64_t SourceDecodeFrameDuration(const rhv::project::MediaItem& item);

// Decodes single frames of one media item at a time on a thread of its own, keeping its decoder
// open between requests so that nearby frames are read forward instead of sought, and reading
// ahead while the viewer plays until `readAhead` results wait. The owner takes the results once
// per frame on the UI thread.
//
// Frames come out of the decoder as CPU BGRA pictures and are handed on as they are.
class SourceDecodeWorker {
 public:
  // Starts the thread; a failure to start it throws the standard thread error.
  SourceDecodeWorker();
  ~SourceDecodeWorker();
  SourceDecodeWorker(const SourceDecodeWorker&) = delete;
  SourceDecodeWorker& operator=(const SourceDecodeWorker&) = delete;

  // The decoder is opened again on a new device at the next request.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                         std::shared_ptr<SourceBytesProvider> sourceMemory);
  void SetFrameStore(DecodedFrameStore* store);
  void SetReadAhead(std::uint64_t count);
  std::uint64_t Request(const rhv::project::MediaItem& item, std::int64_t time,
                        SourceDecodeOptions options);
  std::vector<SourceDecodeResult> TakeResults(std::size_t maximum);
  SourceDecodeStatus Status() const;
  // Every request goes stale, the thread ends; results and device are released.
  void Stop();

 private:
  struct Job {
    std::uint64_t id = 0;
    rhv::project::MediaItem item;
    std::int64_t time = 0;
    SourceDecodeOptions options;
  };

  void Run();
  bool Stale(std::uint64_t id) const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> waiting_;
  std::optional<Job> continuation_;
  std::uint64_t nextId_ = 1;
  std::atomic<std::uint64_t> latestId_{0};
  std::deque<SourceDecodeResult> results_;
  std::uint64_t readAhead_ = 1;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::shared_ptr<SourceBytesProvider> sourceMemory_;
  DecodedFrameStore* store_ = nullptr;
  bool stop_ = false;
  std::atomic<std::uint64_t> decodingId_{0};
  std::atomic<std::uint64_t> framesDecoded_{0};
  std::atomic<std::uint64_t> staleRequests_{0};
  std::thread thread_;
};

}  // namespace rhv::media
