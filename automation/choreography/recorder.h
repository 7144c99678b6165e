#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/choreography/player.h"
#include "platform/files/posix_file.h"
#include "ui/render/renderer.h"
#include "ui/window/message_pump.h"

namespace crl::ui::choreo {

struct RecordOptions {
  bool toPipe = false;  // raw BGRA into a pipe or file, else numbered PNGs in a folder
  std::filesystem::path destination;
  float scale = 0;           // 0: the file's own canvas scale
  std::int32_t samples = 0;  // 0: the file's own count
  std::int32_t settleTicks = 90;
  bool holdCanvas = true;
  // How long the interface thread waits for the writer (a full queue, the end of a take) before it
  // fails the take instead of hanging.
  std::int64_t writerDeadlineMs = 10000;
};

// What the recorder reaches of the application; each may be empty.
struct RecorderHooks {
  std::function<bool(FrameCapture& capture)> capture;
  std::function<bool(int width, int height, float scale)> holdCanvas;
  std::function<void()> releaseCanvas;
  std::function<std::string()> waitingOn;
};

struct RecorderStatus {
  bool active = false;
  std::int64_t frame = 0;
  std::int64_t frameCount = 0;
  std::int32_t lateFrames = 0;
  std::int32_t droppedFrames = 0;
  std::int32_t stalls = 0;
  std::string waitingOn;
  std::string destination;
  std::string error;
};

struct FrameJob {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool premultiplied = false;
  std::int64_t frame = 0;
  std::int32_t sample = 0;
  std::int32_t samples = 1;
  bool repeat = false;  // the capture failed: write the previous frame again
};

// Saves a take's frames on a thread of its own: numbered PNG files in a folder, or raw pixels into
// a pipe or file for an encoder started beforehand. A bounded queue lies between it and the
// interface thread, and every wait on either side ends: a writer that stops keeping up fails the
// take rather than hanging the editor.
class FrameWriter {
 public:
  FrameWriter(bool toPipe, std::filesystem::path path, std::size_t capacity,
              std::chrono::milliseconds deadline);
  ~FrameWriter();

  // Makes the folder, or opens the pipe or file; the failure's sentence otherwise.
  std::string Open();
  void StartThread();
  // Waits for room at most the deadline; false (the job dropped, the writer failed) when none
  // came. `stalled` tells whether it had to wait.
  bool Queue(FrameJob job, bool* stalled);
  // Waits for the queue to drain at most the deadline, then stops the thread.
  void Stop();
  std::vector<std::uint8_t> TakeSpareBuffer();
  void Recycle(std::vector<std::uint8_t> buffer);
  bool Failed() const;
  std::string Error() const;

 private:
  void Run();
  void Write(const FrameJob& job);
  bool WriteFrame(std::int64_t frame, const std::uint8_t* pixels, std::int32_t width,
                  std::int32_t height, bool premultiplied);
  bool WriteRaw(const std::uint8_t* bytes, std::size_t size);
  void Fail(const std::string& error);  // under the lock
  std::string StalledText() const;

  const bool toPipe_;
  const std::filesystem::path path_;
  const std::size_t capacity_;
  const std::chrono::milliseconds deadline_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable space_;
  std::deque<FrameJob> queue_;
  std::vector<std::vector<std::uint8_t>> pool_;
  bool stopping_ = false;
  bool failed_ = false;
  bool busy_ = false;
  std::string error_;
  std::thread thread_;
  platform::UniqueFd output_;
  // Writer thread only.
  std::vector<float> accumulation_;
  std::vector<std::uint8_t> output8_;
  std::vector<std::uint8_t> previous_;
  std::int32_t previousWidth_ = 0, previousHeight_ = 0;
  bool previousPremultiplied_ = false;
  bool hasPrevious_ = false;
};

// Records a loaded choreography at fixed steps: while a take runs it is the interface thread's
// frame driver, which steps every animation by exactly one sample and paints, and then it
// captures the painted frame.
class Recorder : public FrameDriver {
 public:
  Recorder() = default;
  ~Recorder() override;

  bool Start(Player& player, RecordOptions options, RecorderHooks hooks);
  void Finish(const std::string& error);
  RecorderStatus Status() const;
  bool Active() const { return active_; }

  double NextStep() override;
  // Called after each painted frame ("frame done"); false ends the driving.
  bool Continue() override;

 private:
  void Capture();

  bool active_ = false;
  Player* player_ = nullptr;
  RecorderHooks hooks_;
  RecordOptions options_;
  std::unique_ptr<FrameWriter> writer_;
  Rational rate_{60, 1};
  std::int64_t frameTicks_ = 0;
  std::int64_t shutterTicks_ = 0;
  std::int32_t samplesPerFrame_ = 1;
  std::int64_t frameCount_ = 0;
  std::int64_t frame_ = 0;
  std::int32_t sample_ = 0;
  double step_ = 0;
  bool held_ = false;
  bool waiting_ = false;
  std::int32_t consecutiveWaits_ = 0;
  std::string waitingOn_;
  std::int32_t lateFrames_ = 0, droppedFrames_ = 0, stalls_ = 0;
  std::string error_;
  FrameCapture captureBuffer_;
};

}  // namespace crl::ui::choreo
