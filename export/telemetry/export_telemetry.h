#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace rhv::exporting {

// Where the time of a running export goes: per frame, the stages yield (0), await_frame (1),
// encode (2), audio (3) and everything else (4), with counters, look-ahead depth and the timings
// of the frame queue and the encoder. One per export queue: its worker writes, any thread takes
// snapshots. Fixed size: nothing is allocated while a job runs.
class ExportTelemetry {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  static constexpr int kStageCount = 5;
  static constexpr std::size_t kRingSize = 256;

  struct StageRecord {
    std::uint64_t totalMicroseconds = 0;
    std::uint64_t count = 0;
    std::uint32_t lastMicroseconds = 0;
    std::uint32_t maximumMicroseconds = 0;
  };

  struct FrameEntry {
    std::int64_t frameIndex = 0;
    std::uint32_t frameMicroseconds = 0;
    std::uint32_t depth = 0;
    std::array<std::uint32_t, 4> stageMicroseconds{};
    std::uint32_t otherMicroseconds = 0;
    std::uint32_t reserved = 0;
  };

  struct FrameQueueStatistics {
    std::array<std::uint64_t, 8> values{};
    std::uint32_t count = 0;
  };

  struct EncoderSums {
    std::uint64_t conversionMicroseconds = 0;
    std::uint64_t encodeMicroseconds = 0;
    std::array<std::uint64_t, 3> furtherMicroseconds{};
    std::array<std::uint64_t, 2> flagCounts{};
  };

  struct Snapshot {
    bool jobActive = false;
    bool jobRunning = false;
    std::int32_t workKind = 0;
    std::int64_t jobElapsedMicroseconds = 0;
    std::uint64_t requestsSubmitted = 0;
    std::uint64_t framesReceived = 0;
    std::uint64_t framesEncoded = 0;
    std::uint64_t lookAheadHits = 0;
    std::uint64_t framesCompleted = 0;
    std::array<StageRecord, kStageCount> stages{};
    bool stageInProgress = false;
    std::int32_t currentStage = 4;
    std::uint64_t currentStageMicroseconds = 0;
    std::uint32_t currentDepth = 0;
    std::uint32_t peakDepth = 0;
    std::uint32_t frameMedian = 0, frameP95 = 0, frameMaximum = 0;
    std::uint32_t awaitMedian = 0, awaitP95 = 0, awaitMaximum = 0;
    bool frameQueueValid = false;
    FrameQueueStatistics frameQueue;
    std::uint32_t ringEntries = 0;
    EncoderSums encoder;
  };

  // Closes its stage once, at the latest when it goes.
  class StageScope {
   public:
    StageScope(ExportTelemetry& telemetry, std::int32_t stage);
    ~StageScope() { Close(); }
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;
    void Close();

   private:
    ExportTelemetry* telemetry_;
    std::int32_t stage_;
    Clock::time_point start_;
  };

  // `now` replaces the steady clock (tests).
  explicit ExportTelemetry(Now now = {});

  void BeginJob(std::int32_t workKind);
  void EndJob();
  void BeginFrame();
  void EndFrame(std::int64_t frameIndex, std::uint32_t depth);
  void CountRequest();
  void CountReceived();
  void CountEncoded();
  // Counts only when exactly one request is ahead of the frame being encoded.
  void CountLookAheadHit();
  void AddFrameQueueStatistics(const FrameQueueStatistics& statistics);
  void AddEncoderTimings(std::uint64_t conversion, std::uint64_t encode,
                         const std::array<std::uint64_t, 3>& further, bool firstFlag,
                         bool secondFlag);
  Snapshot TakeSnapshot() const;
  // The ring's write position, 0..255.
  std::uint8_t RingWriteIndex() const;

  // A stage's total over the five totals; 0 when nothing was measured.
  static double StageShare(const Snapshot& snapshot, std::int32_t stage);

  struct Percentiles {
    std::uint32_t median = 0, p95 = 0, maximum = 0;
  };
  static Percentiles ComputePercentiles(std::array<std::uint32_t, kRingSize> values, std::size_t n);

 private:
  Clock::time_point Now_() const { return now_ ? now_() : Clock::now(); }
  void RecordStage(std::int32_t stage, std::uint64_t microseconds);

  Now now_;
  mutable std::mutex mutex_;
  bool jobActive_ = false;
  bool jobRunning_ = false;
  std::int32_t workKind_ = 0;
  Clock::time_point jobStart_{}, jobEnd_{}, frameStart_{};
  bool frameOpen_ = false;
  std::uint64_t requests_ = 0, received_ = 0, encoded_ = 0, lookAheadHits_ = 0, completed_ = 0;
  std::array<StageRecord, kStageCount> stages_{};
  std::array<std::uint32_t, 4> frameStages_{};
  std::array<FrameEntry, kRingSize> ring_{};
  std::uint32_t ringEntries_ = 0;
  std::uint8_t writeIndex_ = 0;
  std::uint32_t currentDepth_ = 0, peakDepth_ = 0;
  bool frameQueueValid_ = false;
  FrameQueueStatistics frameQueue_;
  EncoderSums encoder_;
  std::atomic<bool> stageInProgress_{false};
  std::atomic<std::int32_t> stageNumber_{0};
  std::atomic<Clock::rep> stageStart_{0};
};

}  // namespace rhv::exporting
