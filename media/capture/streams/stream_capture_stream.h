#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rhv::media::capture {

// One file of a feed: each connection writes its own, from the moment the attempt began.
struct StreamCapturePart {
  std::u16string path;
  std::int64_t start = 0;  // ticks from the take's start
};

struct StreamCaptureStatus {
  bool running = false;
  bool failed = false;
  bool reconnecting = false;
  std::int32_t reconnects = 0;
  std::int64_t packetsWritten = 0;
  std::int64_t bytesWritten = 0;
  std::vector<StreamCapturePart> parts;
  std::u16string statusText;
};

struct StreamRemuxResult {
  bool ok = false;
  std::int64_t packetsWritten = 0;
  std::string error;
};

// What a remux tells its caller while it writes.
struct StreamRemuxHooks {
  std::function<void()> packetWritten;
  std::function<void(std::int64_t)> bytesWritten;  // bytes of this part so far
  std::function<void()> firstPacket;
};

// Records a network feed without decoding it: its video and audio packets are copied from the
// first video key frame on into fragmented MP4 parts, one per connection, reconnecting for as
// long as the take runs. A worker thread does the work; the owner's thread starts, stops and
// reads the status, and the two share only the session.
class StreamCaptureStream {
 public:
  struct Session;

  StreamCaptureStream();
  ~StreamCaptureStream();
  StreamCaptureStream(const StreamCaptureStream&) = delete;
  StreamCaptureStream& operator=(const StreamCaptureStream&) = delete;

  // The address gets its stored credentials back here. False with the reason in the status.
  bool Start(const std::string& address, const std::u16string& path, std::int64_t takeStart);
  // Returns at once; the worker's network calls give up at once, then its part is closed.
  void RequestStop();
  // Waits for the worker at most until the stop's deadline; a worker still busy then finishes
  // its part on its own.
  void Stop();
  StreamCaptureStatus Status() const;
  bool IsRecording() const { return Status().running; }
  // The path of the last part once the worker has ended.
  const std::u16string& OutputPath() const { return path_; }

  // For its tests: one connection remuxed into one file.
  static StreamRemuxResult RemuxStream(Session& session, const std::u16string& path,
                                       const std::atomic<bool>& cancel,
                                       const StreamRemuxHooks& hooks);

 private:
  static void Worker(std::shared_ptr<Session> session);
  void Wait();

  std::string address_;
  std::u16string path_;
  std::int64_t takeStart_ = 0;
  std::int64_t stopDeadline_ = 0;
  std::shared_ptr<Session> session_;
  std::thread worker_;
};

struct StreamCaptureStream::Session {
  std::string address;
  std::u16string path;  // the current part
  std::int64_t takeStart = 0;
  std::int64_t startOffset = 0;
  std::atomic<bool> stop{false};
  std::atomic<bool> active{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> reconnecting{false};
  std::atomic<bool> finished{true};
  std::atomic<std::int32_t> reconnects{0};
  std::atomic<std::int64_t> packetsWritten{0};
  std::atomic<std::int64_t> bytesWritten{0};
  std::atomic<std::int64_t> recordedDuration{0};
  mutable std::mutex statusMutex;
  std::u16string statusText;
  mutable std::mutex partsMutex;
  std::vector<StreamCapturePart> parts;
  std::mutex waitMutex;
  std::condition_variable waitChanged;
  std::mutex finishMutex;
  std::condition_variable finishChanged;

  void SetStatus(std::u16string text);
};

}  // namespace rhv::media::capture
