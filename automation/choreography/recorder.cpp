#include "automation/choreography/recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "platform/threads/thread_start.h"
#include "platform/time/tick_math.h"
#include "ui/images/image_codec.h"

namespace crl::ui::choreo {
namespace {

constexpr std::size_t kRawPiece = 1048576;
constexpr const char* kPipeStopped = "The encoder stopped reading the pipe.";
constexpr const char* kCannotOpen =
    "That destination could not be opened as a pipe or as a file. Start the encoder first, or "
    "record to a folder.";

const std::array<float, 256>& DecodeTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      values[static_cast<std::size_t>(i)] =
          static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table;
}

const std::array<std::uint8_t, 4096>& EncodeTable() {
  static const std::array<std::uint8_t, 4096> table = [] {
    std::array<std::uint8_t, 4096> values{};
    for (int i = 0; i < 4096; ++i) {
      const double v = i / 4095.0;
      const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      values[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(std::clamp(std::round(encoded * 255), 0.0, 255.0));
    }
    return values;
  }();
  return table;
}

std::uint8_t EncodeLinear(double linear) {
  return EncodeTable()[static_cast<std::size_t>(std::round(std::clamp(linear, 0.0, 1.0) * 4095))];
}

}  // namespace

FrameWriter::FrameWriter(bool toPipe, std::filesystem::path path, std::size_t capacity,
                         std::chrono::milliseconds deadline)
    : toPipe_(toPipe), path_(std::move(path)), capacity_(capacity), deadline_(deadline) {}

FrameWriter::~FrameWriter() {
  Stop();
}

std::string FrameWriter::Open() {
  if (!toPipe_) {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    if (error || !std::filesystem::is_directory(path_)) {
      return "The frame folder could not be created: " +
             (error ? error.message() : std::string("it is not a folder"));
    }
    return {};
  }
  // An encoder that closes its end must fail a write, not end the program.
  static std::once_flag ignoreBrokenPipes;
  std::call_once(ignoreBrokenPipes, [] { signal(SIGPIPE, SIG_IGN); });
  struct stat existing {};
  if (lstat(path_.c_str(), &existing) == 0 && S_ISFIFO(existing.st_mode)) {
    // Without a reader a FIFO opened for writing would block; non-blocking, it fails at once,
    // which is the "start the encoder first" case.
    output_.Reset(open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return output_.valid() ? std::string() : kCannotOpen;
  }
  if (lstat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISLNK(existing.st_mode)) {
    return kCannotOpen;  // never unlink a device, socket or folder standing at the name
  }
  // A file of that name is replaced, so no old bytes outlive a shorter take.
  output_ = platform::CreateFileReplacingName(path_, 0644);
  return output_.valid() ? std::string() : kCannotOpen;
}

void FrameWriter::StartThread() {
  thread_ = platform::StartThread({.name = "choreo-writer"}, [this] { Run(); });
}

std::string FrameWriter::StalledText() const {
  return toPipe_ ? kPipeStopped
                 : "The frames could not be written fast enough, so the take was stopped.";
}

void FrameWriter::Fail(const std::string& error) {
  if (!failed_) error_ = error;
  failed_ = true;
}

bool FrameWriter::Queue(FrameJob job, bool* stalled) {
  std::unique_lock lock(mutex_);
  *stalled = queue_.size() >= capacity_;
  if (!space_.wait_for(lock, deadline_,
                       [&] { return stopping_ || failed_ || queue_.size() < capacity_; })) {
    Fail(StalledText());
  }
  if (stopping_ || failed_) return false;
  queue_.push_back(std::move(job));
  work_.notify_one();
  return true;
}

void FrameWriter::Stop() {
  {
    std::unique_lock lock(mutex_);
    if (!space_.wait_for(lock, deadline_, [&] { return failed_ || (queue_.empty() && !busy_); })) {
      Fail(StalledText());
    }
    stopping_ = true;
  }
  work_.notify_all();
  space_.notify_all();
  if (thread_.joinable()) thread_.join();
  output_.Reset();
}

std::vector<std::uint8_t> FrameWriter::TakeSpareBuffer() {
  std::lock_guard lock(mutex_);
  if (pool_.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(pool_.back());
  pool_.pop_back();
  return buffer;
}

void FrameWriter::Recycle(std::vector<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  if (pool_.size() < capacity_ + 2) pool_.push_back(std::move(buffer));
}

bool FrameWriter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

std::string FrameWriter::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void FrameWriter::Run() {
  for (;;) {
    FrameJob job;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      if (failed_) {
        busy_ = false;
        space_.notify_all();
        continue;
      }
    }
    Write(job);
    Recycle(std::move(job.pixels));
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    space_.notify_all();
  }
}

void FrameWriter::Write(const FrameJob& job) {
  const std::uint8_t* pixels = job.pixels.data();
  std::int32_t width = job.width, height = job.height;
  bool premultiplied = job.premultiplied;
  std::size_t available = job.pixels.size();
  if (job.repeat) {
    if (!hasPrevious_) return;
    pixels = previous_.data();
    width = previousWidth_;
    height = previousHeight_;
    premultiplied = previousPremultiplied_;
    available = previous_.size();
  }
  const std::size_t n = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4;
  if (n == 0 || available < n) return;
  if (!job.repeat) {
    previous_.assign(pixels, pixels + n);
    previousWidth_ = width;
    previousHeight_ = height;
    previousPremultiplied_ = premultiplied;
    hasPrevious_ = true;
  }
  if (job.samples < 2) {
    WriteFrame(job.frame, pixels, width, height, premultiplied);
    return;
  }
  const std::array<float, 256>& decode = DecodeTable();
  if (job.sample == 0) accumulation_.assign(n, 0.0f);
  if (accumulation_.size() == n) {
    for (std::size_t i = 0; i < n; i += 4) {
      accumulation_[i] += decode[pixels[i]];
      accumulation_[i + 1] += decode[pixels[i + 1]];
      accumulation_[i + 2] += decode[pixels[i + 2]];
      accumulation_[i + 3] += pixels[i + 3];
    }
  }
  if (job.sample + 1 < job.samples || accumulation_.size() != n) return;
  output8_.resize(n);
  const float count = static_cast<float>(job.samples);
  for (std::size_t i = 0; i < n; i += 4) {
    for (std::size_t c = 0; c < 3; ++c)
      output8_[i + c] = EncodeLinear(accumulation_[i + c] / count);
    output8_[i + 3] = static_cast<std::uint8_t>(
        std::clamp(std::round(accumulation_[i + 3] / count), 0.0f, 255.0f));
  }
  WriteFrame(job.frame, output8_.data(), width, height, premultiplied);
}

bool FrameWriter::WriteFrame(std::int64_t frame, const std::uint8_t* pixels, std::int32_t width,
                             std::int32_t height, bool premultiplied) {
  if (toPipe_) {
    if (WriteRaw(pixels, static_cast<std::size_t>(width) * height * 4)) return true;
    std::lock_guard lock(mutex_);
    Fail(kPipeStopped);
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%05lld.png", static_cast<long long>(frame));
  const std::filesystem::path file = path_ / name;
  if (SavePngFile(file, pixels, width, height, premultiplied)) return true;
  std::lock_guard lock(mutex_);
  Fail("A frame could not be written to " + file.string());
  return false;
}

bool FrameWriter::WriteRaw(const std::uint8_t* bytes, std::size_t size) {
  std::size_t offset = 0;
  while (offset < size) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || failed_) return false;
    }
    const std::size_t piece = std::min(kRawPiece, size - offset);
    const ssize_t written = write(output_.get(), bytes + offset, piece);
    if (written > 0) {
      offset += static_cast<std::size_t>(written);
      continue;
    }
    if (written == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    // A pipe whose reader is slow: wait in short slices so a stop request is seen.
    pollfd entry{output_.get(), POLLOUT, 0};
    poll(&entry, 1, 50);
    std::lock_guard lock(mutex_);
    if (stopping_ || failed_) return false;
  }
  return true;
}

Recorder::~Recorder() {
  if (CurrentFrameDriver() == this) SetFrameDriver(nullptr);
  Finish("The recorder was destroyed before the take finished.");
}

bool Recorder::Start(Player& player, RecordOptions options, RecorderHooks hooks) {
  Finish({});
  error_.clear();
  const auto refuse = [this](std::string text) {
    error_ = std::move(text);
    return false;
  };
  const Plan& plan = player.CurrentPlan();
  if (!player.Loaded()) return refuse("Load a choreography first with choreo_load.");
  const std::int64_t lastFrame = FrameIndexAt(plan.duration, plan.fps);
  if (plan.duration < 1 || lastFrame < 0 || lastFrame >= (std::int64_t{1} << 40)) {
    return refuse("This choreography has no frames to record.");
  }
  if (options.destination.empty()) return refuse("A recording needs somewhere to write.");

  player_ = &player;
  hooks_ = std::move(hooks);
  options_ = std::move(options);
  rate_ = plan.fps;
  frameTicks_ = FrameDuration(rate_);
  samplesPerFrame_ =
      options_.samples >= 1 ? options_.samples : (plan.samples < 2 ? 1 : plan.samples);
  if (plan.shutter <= 0) {
    samplesPerFrame_ = 1;
    shutterTicks_ = 0;
  } else {
    shutterTicks_ =
        samplesPerFrame_ > 1
            ? static_cast<std::int64_t>(std::round(std::clamp(plan.shutter, 0.0f, 1.0f) *
                                                   static_cast<double>(frameTicks_)))
            : 0;
  }
  frameCount_ = lastFrame + 1;
  frame_ = 0;
  sample_ = 0;
  step_ = 0;
  waiting_ = false;
  consecutiveWaits_ = 0;
  waitingOn_.clear();
  lateFrames_ = droppedFrames_ = stalls_ = 0;
  const float scale = options_.scale > 0 ? options_.scale : std::max(plan.canvasScale, 0.5f);

  const auto abandon = [&](std::string text) {
    if (held_ && hooks_.releaseCanvas) hooks_.releaseCanvas();
    held_ = false;
    player_ = nullptr;
    return refuse(std::move(text));
  };
  if (options_.holdCanvas && hooks_.holdCanvas) {
    if (!hooks_.holdCanvas(plan.canvasWidth, plan.canvasHeight, scale)) {
      return abandon(
          "The window could not be held at this file's canvas. Check its width, height, and "
          "scale.");
    }
    held_ = true;
    if (!player.Reresolve()) {
      const std::string reason = player.Status().lastError;
      return abandon(reason.empty()
                         ? "The targets could not be resolved at the canvas this file asks for."
                         : reason);
    }
  }
  const std::int64_t area = std::int64_t{plan.canvasWidth} * plan.canvasHeight * 4;
  const std::size_t capacity =
      area <= 0 ? 4 : static_cast<std::size_t>(std::clamp<std::int64_t>(268435456 / area, 2, 12));
  writer_ = std::make_unique<FrameWriter>(options_.toPipe, options_.destination, capacity,
                                          std::chrono::milliseconds(options_.writerDeadlineMs));
  const std::string openError = writer_->Open();
  if (!openError.empty()) {
    writer_.reset();
    return abandon(openError);
  }
  writer_->StartThread();
  player.Stop();
  player.Play(-1);
  active_ = true;
  return true;
}

void Recorder::Finish(const std::string& error) {
  if (active_) {
    active_ = false;
    if (!error.empty() && error_.empty()) error_ = error;
    if (writer_) {
      writer_->Stop();
      if (writer_->Failed() && error_.empty()) error_ = writer_->Error();
      writer_.reset();
    }
    if (held_ && hooks_.releaseCanvas) hooks_.releaseCanvas();
    held_ = false;
    if (CurrentFrameDriver() == this) SetFrameDriver(nullptr);
    player_ = nullptr;
    return;
  }
  if (!error.empty() && error_.empty()) error_ = error;
}

RecorderStatus Recorder::Status() const {
  return RecorderStatus{active_,        frame_,  frameCount_, lateFrames_,
                        droppedFrames_, stalls_, waitingOn_,  options_.destination.string(),
                        error_};
}

double Recorder::NextStep() {
  return !active_ || waiting_ ? 0 : step_;
}

bool Recorder::Continue() {
  if (!active_) return false;
  const std::string busy = hooks_.waitingOn ? hooks_.waitingOn() : std::string();
  if (!busy.empty() && consecutiveWaits_ < std::max(options_.settleTicks, 0)) {
    waiting_ = true;
    ++consecutiveWaits_;
    waitingOn_ = busy;
    return true;
  }
  if (!busy.empty()) ++lateFrames_;
  waiting_ = false;
  consecutiveWaits_ = 0;
  waitingOn_.clear();
  Capture();
  if (writer_->Failed()) {
    Finish(writer_->Error());
    return false;
  }
  const auto sampleTime = [this](std::int64_t frame, std::int32_t sample) {
    std::int64_t time = frame * frameTicks_;
    if (samplesPerFrame_ > 1 && shutterTicks_ > 0)
      time += shutterTicks_ * sample / samplesPerFrame_;
    return time;
  };
  const std::int64_t now = sampleTime(frame_, sample_);
  std::int64_t nextFrame = frame_;
  std::int32_t nextSample = sample_ + 1;
  if (nextSample >= samplesPerFrame_) {
    nextSample = 0;
    ++nextFrame;
  }
  if (nextFrame < frameCount_) {
    frame_ = nextFrame;
    sample_ = nextSample;
    step_ = static_cast<double>(sampleTime(frame_, sample_) - now) /
            static_cast<double>(kTicksPerSecond);
    return true;
  }
  frame_ = frameCount_;
  sample_ = 0;
  step_ = 0;
  Finish({});
  return false;
}

void Recorder::Capture() {
  captureBuffer_.pixels = writer_->TakeSpareBuffer();
  captureBuffer_.complete = false;
  FrameJob job;
  job.frame = frame_;
  job.sample = sample_;
  job.samples = samplesPerFrame_;
  if (hooks_.capture && hooks_.capture(captureBuffer_) && captureBuffer_.complete) {
    job.pixels = std::move(captureBuffer_.pixels);
    job.width = static_cast<std::int32_t>(captureBuffer_.width);
    job.height = static_cast<std::int32_t>(captureBuffer_.height);
    job.premultiplied = captureBuffer_.premultiplied;
  } else {
    ++droppedFrames_;
    writer_->Recycle(std::move(captureBuffer_.pixels));
    job.repeat = true;
  }
  bool stalled = false;
  writer_->Queue(std::move(job), &stalled);
  if (stalled) ++stalls_;
}

}  // namespace crl::ui::choreo
