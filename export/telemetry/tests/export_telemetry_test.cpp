#include "export/telemetry/export_telemetry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rhv::exporting {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct TelemetryTestClock {
  ExportTelemetry::Clock::time_point now{};
  ExportTelemetry::Now Function() {
    return [this] { return now; };
  }
};

TEST(ExportTelemetryTest, FramesAndStagesAreMeasured) {
  TelemetryTestClock clock;
  ExportTelemetry telemetry(clock.Function());
  telemetry.BeginJob(0);
  // Frame 0: 5 ms waiting for the frame, 3 ms encoding, 2 ms of nothing measured.
  telemetry.BeginFrame();
  {
    ExportTelemetry::StageScope await(telemetry, 1);
    clock.now += 5ms;
    EXPECT_TRUE(telemetry.TakeSnapshot().stageInProgress);
    EXPECT_EQ(telemetry.TakeSnapshot().currentStage, 1);
  }
  ExportTelemetry::StageScope encode(telemetry, 2);
  clock.now += 3ms;
  encode.Close();
  encode.Close();  // a second close changes nothing
  clock.now += 2ms;
  telemetry.EndFrame(0, 2);
  // Frame 1: nothing measured, all of it is "other".
  telemetry.BeginFrame();
  clock.now += 7ms;
  telemetry.EndFrame(1, 1);
  telemetry.EndFrame(2, 9);  // no frame open: ignored

  const ExportTelemetry::Snapshot s = telemetry.TakeSnapshot();
  EXPECT_FALSE(s.stageInProgress);
  EXPECT_EQ(s.stages[1].totalMicroseconds, 5000u);
  EXPECT_EQ(s.stages[2].totalMicroseconds, 3000u);
  EXPECT_EQ(s.stages[2].count, 1u);
  EXPECT_EQ(s.stages[4].totalMicroseconds, 2000u + 7000u);
  EXPECT_EQ(s.stages[4].count, 2u);
  EXPECT_EQ(s.stages[4].lastMicroseconds, 7000u);
  EXPECT_EQ(s.stages[4].maximumMicroseconds, 7000u);
  EXPECT_EQ(s.framesCompleted, 2u);
  EXPECT_EQ(s.currentDepth, 1u);
  EXPECT_EQ(s.peakDepth, 2u);
  EXPECT_EQ(s.ringEntries, 2u);
  EXPECT_EQ(s.frameMedian, 8500u);  // 10000 and 7000
  EXPECT_EQ(s.frameMaximum, 10000u);
  EXPECT_EQ(s.awaitMaximum, 5000u);
  EXPECT_EQ(s.jobElapsedMicroseconds, 17000);
  EXPECT_DOUBLE_EQ(ExportTelemetry::StageShare(s, 4), 9000.0 / 17000.0);
  EXPECT_DOUBLE_EQ(ExportTelemetry::StageShare(s, 0), 0.0);
  telemetry.EndJob();
  clock.now += 1s;
  EXPECT_EQ(telemetry.TakeSnapshot().jobElapsedMicroseconds, 17000) << "stopped at the job's end";
  EXPECT_DOUBLE_EQ(ExportTelemetry::StageShare(ExportTelemetry::Snapshot{}, 1), 0.0);
}

TEST(ExportTelemetryTest, LongStagesAreCappedAndTheRingKeepsTheLast256) {
  TelemetryTestClock clock;
  ExportTelemetry telemetry(clock.Function());
  telemetry.BeginJob(3);
  telemetry.BeginFrame();
  {
    ExportTelemetry::StageScope yield(telemetry, 0);
    clock.now += std::chrono::microseconds(5000000000LL);
  }
  telemetry.EndFrame(0, 0);
  ExportTelemetry::Snapshot s = telemetry.TakeSnapshot();
  EXPECT_EQ(s.stages[0].totalMicroseconds, 5000000000u);
  EXPECT_EQ(s.stages[0].lastMicroseconds, 4294967295u);
  EXPECT_EQ(s.frameMaximum, 4294967295u);

  telemetry.BeginJob(3);
  for (int i = 0; i < 300; ++i) {
    telemetry.BeginFrame();
    clock.now += std::chrono::microseconds(i);
    telemetry.EndFrame(i, 0);
  }
  s = telemetry.TakeSnapshot();
  EXPECT_EQ(s.ringEntries, 256u);
  EXPECT_EQ(telemetry.RingWriteIndex(), 44);
  // Frames 44..299 took 44..299 us: the median of 256 values is 171 + (172 - 171) / 2.
  EXPECT_EQ(s.frameMedian, 171u);
  EXPECT_EQ(s.frameMaximum, 299u);
  EXPECT_EQ(s.frameP95, 44u + 244u - 1u);
  EXPECT_EQ(s.workKind, 3);
}

TEST(ExportTelemetryTest, PercentilesAndLookAhead) {
  std::array<std::uint32_t, ExportTelemetry::kRingSize> values{};
  values[0] = 13;
  values[1] = 10;
  EXPECT_EQ(ExportTelemetry::ComputePercentiles(values, 2).median, 11u);
  values = {1, 2, 3, 100};
  const auto p = ExportTelemetry::ComputePercentiles(values, 4);
  EXPECT_EQ(p.median, 2u);
  EXPECT_EQ(p.p95, 100u);
  EXPECT_EQ(p.maximum, 100u);
  EXPECT_EQ(ExportTelemetry::ComputePercentiles(values, 0).maximum, 0u);

  ExportTelemetry telemetry;
  telemetry.BeginJob(0);
  telemetry.CountRequest();
  telemetry.CountRequest();
  telemetry.CountReceived();
  telemetry.CountLookAheadHit();  // one received, none encoded, two requested: a hit
  telemetry.CountEncoded();
  telemetry.CountLookAheadHit();  // nothing ahead now
  telemetry.AddEncoderTimings(5, 7, {1, 2, 3}, true, false);
  telemetry.AddEncoderTimings(5, 7, {1, 2, 3}, true, true);
  ExportTelemetry::FrameQueueStatistics queue;
  queue.values[0] = 42;
  queue.count = 3;
  telemetry.AddFrameQueueStatistics(queue);
  const auto s = telemetry.TakeSnapshot();
  EXPECT_EQ(s.lookAheadHits, 1u);
  EXPECT_EQ(s.encoder.encodeMicroseconds, 14u);
  EXPECT_EQ(s.encoder.furtherMicroseconds[2], 6u);
  EXPECT_EQ(s.encoder.flagCounts[0], 2u);
  EXPECT_EQ(s.encoder.flagCounts[1], 1u);
  EXPECT_TRUE(s.frameQueueValid);
  EXPECT_EQ(s.frameQueue.values[0], 42u);
}

// The worker measures while another thread takes snapshots.
TEST(ExportTelemetryTest, SnapshotsWhileTheWorkerMeasures) {
  ExportTelemetry telemetry;
  telemetry.BeginJob(0);
  std::atomic<bool> done = false;
  std::thread worker([&] {
    for (int i = 0; i < 2000; ++i) {
      telemetry.BeginFrame();
      { ExportTelemetry::StageScope encode(telemetry, 2); }
      telemetry.CountEncoded();
      telemetry.EndFrame(i, static_cast<std::uint32_t>(i % 4));
    }
    done = true;
  });
  std::uint64_t seen = 0;
  while (!done) {
    const auto s = telemetry.TakeSnapshot();
    EXPECT_GE(s.framesCompleted, seen);
    seen = s.framesCompleted;
    EXPECT_LE(s.ringEntries, 256u);
  }
  worker.join();
  EXPECT_EQ(telemetry.TakeSnapshot().framesCompleted, 2000u);
}

}  // namespace
}  // namespace rhv::exporting
