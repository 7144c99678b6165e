#include "export/telemetry/export_telemetry.h"

#include <algorithm>
#include <limits>

namespace rhv::exporting {

namespace {

constexpr std::uint64_t kTelemetryCap = std::numeric_limits<std::uint32_t>::max();

std::uint64_t TelemetryMicroseconds(ExportTelemetry::Clock::time_point from,
                                    ExportTelemetry::Clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count() / 1000);
}

std::uint32_t TelemetryCapped(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min(value, kTelemetryCap));
}

}  // namespace

ExportTelemetry::ExportTelemetry(Now now) : now_(std::move(now)) {}

ExportTelemetry::StageScope::StageScope(ExportTelemetry& telemetry, std::int32_t stage)
    : telemetry_(&telemetry), stage_(stage), start_(telemetry.Now_()) {
  telemetry.stageNumber_.store(stage, std::memory_order_relaxed);
  telemetry.stageStart_.store(start_.time_since_epoch().count(), std::memory_order_relaxed);
  telemetry.stageInProgress_.store(true, std::memory_order_release);
}

void ExportTelemetry::StageScope::Close() {
  if (telemetry_ == nullptr) return;
  ExportTelemetry& t = *telemetry_;
  telemetry_ = nullptr;
  t.stageInProgress_.store(false, std::memory_order_release);
  const std::uint64_t microseconds = TelemetryMicroseconds(start_, t.Now_());
  if (stage_ < 0 || stage_ > 3) return;
  std::lock_guard lock(t.mutex_);
  t.RecordStage(stage_, microseconds);
  std::uint32_t& frame = t.frameStages_[static_cast<std::size_t>(stage_)];
  frame = TelemetryCapped(std::uint64_t{frame} +
                          t.stages_[static_cast<std::size_t>(stage_)].lastMicroseconds);
}

void ExportTelemetry::RecordStage(std::int32_t stage, std::uint64_t microseconds) {
  StageRecord& record = stages_[static_cast<std::size_t>(stage)];
  record.totalMicroseconds += microseconds;
  record.count += 1;
  record.lastMicroseconds = TelemetryCapped(microseconds);
  record.maximumMicroseconds = std::max(record.maximumMicroseconds, record.lastMicroseconds);
}

void ExportTelemetry::BeginJob(std::int32_t workKind) {
  stageInProgress_.store(false, std::memory_order_release);
  const Clock::time_point now = Now_();
  std::lock_guard lock(mutex_);
  jobActive_ = jobRunning_ = true;
  workKind_ = workKind;
  jobStart_ = jobEnd_ = frameStart_ = now;
  frameOpen_ = false;
  requests_ = received_ = encoded_ = lookAheadHits_ = completed_ = 0;
  stages_ = {};
  frameStages_ = {};
  ring_ = {};
  ringEntries_ = 0;
  writeIndex_ = 0;
  currentDepth_ = peakDepth_ = 0;
  frameQueueValid_ = false;
  frameQueue_ = {};
  encoder_ = {};
}

void ExportTelemetry::EndJob() {
  stageInProgress_.store(false, std::memory_order_release);
  const Clock::time_point now = Now_();
  std::lock_guard lock(mutex_);
  if (!jobRunning_) return;
  jobRunning_ = false;
  frameOpen_ = false;
  jobEnd_ = now;
}

void ExportTelemetry::BeginFrame() {
  const Clock::time_point now = Now_();
  std::lock_guard lock(mutex_);
  frameStart_ = now;
  frameStages_ = {};
  frameOpen_ = true;
}

void ExportTelemetry::EndFrame(std::int64_t frameIndex, std::uint32_t depth) {
  const Clock::time_point now = Now_();
  std::lock_guard lock(mutex_);
  if (!frameOpen_) return;
  frameOpen_ = false;
  const std::uint64_t frame = TelemetryMicroseconds(frameStart_, now);
  std::uint64_t measured = 0;
  for (std::uint32_t stage : frameStages_)
    measured += stage;
  const std::uint64_t other = frame > measured ? frame - measured : 0;
  RecordStage(4, other);
  currentDepth_ = depth;
  peakDepth_ = std::max(peakDepth_, depth);
  ring_[writeIndex_] = {frameIndex,   TelemetryCapped(frame), depth,
                        frameStages_, TelemetryCapped(other), 0};
  writeIndex_ = static_cast<std::uint8_t>(writeIndex_ + 1);
  ringEntries_ = std::min<std::uint32_t>(ringEntries_ + 1, kRingSize);
  completed_ += 1;
  frameStages_ = {};
}

void ExportTelemetry::CountRequest() {
  std::lock_guard lock(mutex_);
  ++requests_;
}

void ExportTelemetry::CountReceived() {
  std::lock_guard lock(mutex_);
  ++received_;
}

void ExportTelemetry::CountEncoded() {
  std::lock_guard lock(mutex_);
  ++encoded_;
}

void ExportTelemetry::CountLookAheadHit() {
  std::lock_guard lock(mutex_);
  if (received_ == encoded_ + 1 && requests_ == received_ + 1) ++lookAheadHits_;
}

void ExportTelemetry::AddFrameQueueStatistics(const FrameQueueStatistics& statistics) {
  std::lock_guard lock(mutex_);
  frameQueueValid_ = true;
  frameQueue_ = statistics;
}

void ExportTelemetry::AddEncoderTimings(std::uint64_t conversion, std::uint64_t encode,
                                        const std::array<std::uint64_t, 3>& further, bool firstFlag,
                                        bool secondFlag) {
  std::lock_guard lock(mutex_);
  encoder_.conversionMicroseconds += conversion;
  encoder_.encodeMicroseconds += encode;
  for (std::size_t i = 0; i < further.size(); ++i)
    encoder_.furtherMicroseconds[i] += further[i];
  encoder_.flagCounts[0] += firstFlag ? 1 : 0;
  encoder_.flagCounts[1] += secondFlag ? 1 : 0;
}

ExportTelemetry::Percentiles ExportTelemetry::ComputePercentiles(
    std::array<std::uint32_t, kRingSize> values, std::size_t n) {
  Percentiles p;
  if (n == 0) return p;
  std::sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  p.median =
      n % 2 == 1 ? values[n / 2] : values[n / 2 - 1] + (values[n / 2] - values[n / 2 - 1]) / 2;
  const std::size_t k = std::clamp<std::size_t>((n * 95 + 99) / 100, 1, n);
  p.p95 = values[k - 1];
  p.maximum = values[n - 1];
  return p;
}

std::uint8_t ExportTelemetry::RingWriteIndex() const {
  std::lock_guard lock(mutex_);
  return writeIndex_;
}

ExportTelemetry::Snapshot ExportTelemetry::TakeSnapshot() const {
  Snapshot s;
  const bool inProgress = stageInProgress_.load(std::memory_order_acquire);
  const std::int32_t stage = stageNumber_.load(std::memory_order_relaxed);
  const Clock::time_point stageStart{Clock::duration{stageStart_.load(std::memory_order_relaxed)}};
  const Clock::time_point now = Now_();
  s.stageInProgress = inProgress;
  s.currentStage = stage >= 0 && stage <= 4 ? stage : 4;
  s.currentStageMicroseconds = inProgress ? TelemetryMicroseconds(stageStart, now) : 0;

  std::lock_guard lock(mutex_);
  s.jobActive = jobActive_;
  s.jobRunning = jobRunning_;
  s.workKind = workKind_;
  if (jobActive_) {
    s.jobElapsedMicroseconds =
        static_cast<std::int64_t>(TelemetryMicroseconds(jobStart_, jobRunning_ ? now : jobEnd_));
  }
  s.requestsSubmitted = requests_;
  s.framesReceived = received_;
  s.framesEncoded = encoded_;
  s.lookAheadHits = lookAheadHits_;
  s.framesCompleted = completed_;
  s.stages = stages_;
  s.currentDepth = currentDepth_;
  s.peakDepth = peakDepth_;
  s.frameQueueValid = frameQueueValid_;
  s.frameQueue = frameQueue_;
  s.ringEntries = ringEntries_;
  s.encoder = encoder_;
  std::array<std::uint32_t, kRingSize> frames{};
  std::array<std::uint32_t, kRingSize> awaits{};
  for (std::uint32_t i = 0; i < ringEntries_; ++i) {
    // Oldest first: the entries before the write index, in age order.
    const auto at = static_cast<std::uint8_t>(writeIndex_ - ringEntries_ + i);
    frames[i] = ring_[at].frameMicroseconds;
    awaits[i] = ring_[at].stageMicroseconds[1];
  }
  const Percentiles f = ComputePercentiles(frames, ringEntries_);
  const Percentiles a = ComputePercentiles(awaits, ringEntries_);
  s.frameMedian = f.median;
  s.frameP95 = f.p95;
  s.frameMaximum = f.maximum;
  s.awaitMedian = a.median;
  s.awaitP95 = a.p95;
  s.awaitMaximum = a.maximum;
  return s;
}

double ExportTelemetry::StageShare(const Snapshot& snapshot, std::int32_t stage) {
  if (stage < 0 || stage >= kStageCount) return 0.0;
  double sum = 0.0;
  for (const StageRecord& record : snapshot.stages) {
    sum += static_cast<double>(record.totalMicroseconds);
  }
  if (sum == 0.0) return 0.0;
  return static_cast<double>(snapshot.stages[static_cast<std::size_t>(stage)].totalMicroseconds) /
         sum;
}

}  // namespace rhv::exporting
