#include "audio/beats/beat_detection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/clip_audio/testing/memory_decoder.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"
#include "platform/testing/test_sync.h"

namespace crl::audio {
namespace {

using rhv::engine::testing::MemoryDecoder;

std::vector<float> Pulse(double seconds) {
  std::vector<float> x(static_cast<size_t>(seconds * 48000), 0.0f);
  for (size_t at = 12000; at < x.size(); at += 24000) {  // 120 BPM
    for (size_t i = 0; i < 300 && at + i < x.size(); ++i) {
      x[at + i] = std::sin(0.7f * i) * std::exp(-static_cast<float>(i) / 60.0f);
    }
  }
  return x;
}

TEST(DetectBeatsFromDecoderTest, PulseSilenceShortStreamsAndCancel) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    bool cancel;
    std::string error;
    bool tempo;
  };
  const std::vector<Case> cases = {
      {"a pulse", Pulse(8), false, "", true},
      {"silence", std::vector<float>(48000 * 4, 0.0f), false,
       "No steady pulse was found in this audio.", false},
      {"too short", std::vector<float>(1023, 0.5f), false,
       "The stream produced too little audio to analyze.", false},
      {"canceled", Pulse(8), true, "Analysis was canceled.", false},
  };
  for (const Case& c : cases) {
    MemoryDecoder decoder(c.samples, 1, 48000);
    std::atomic<bool> cancel{c.cancel};
    std::string error;
    const BeatDetectResult result =
        DetectBeatsFromDecoder(decoder, {70, 180, 0.5, 1}, cancel, &error);
    EXPECT_EQ(error, c.error) << c.what;
    if (c.tempo) {
      EXPECT_NEAR(result.bpm, 120.0, 2.5) << c.what;
      EXPECT_GE(result.beats.size(), 10u);
    } else {
      EXPECT_EQ(result.bpm, 0.0) << c.what;
    }
  }
  std::atomic<bool> no{false};
  std::string error;
  const auto refuse = [](const std::u16string&, int32_t, int32_t, int32_t,
                         rhv::media::SourceBytesProvider*, const std::function<bool()>&,
                         std::string& e) {
    e = "The media has no decodable audio stream.";
    return std::unique_ptr<rhv::engine::ClipAudioDecoder>();
  };
  EXPECT_EQ(DetectBeats(refuse, u"/a.wav", 0, {70, 180, 0.5, 1}, no, &error).bpm, 0.0);
  EXPECT_EQ(error, "The media has no decodable audio stream.");
}

}  // namespace
}  // namespace crl::audio

namespace rhv::media {
namespace {

using crl::platform::test_sync::Counter;
using crl::platform::test_sync::Eventually;
using crl::platform::test_sync::Gate;


const crl::audio::BeatDetectParams kParams{70, 180, 0.5, 1};

// A detector that answers the path's length as the tempo; "slow" waits for its cancel, "held"
// for the gate.
struct ScriptedDetector {
  Counter started;
  Gate gate;
  BeatAnalysisQueue::Detector Make() {
    return [this](const std::u16string& path, int32_t, const crl::audio::BeatDetectParams&,
                  const std::atomic<bool>& cancel, std::string* error) {
      started.Add();
      if (path == u"slow") {
        Eventually([&] { return cancel.load(); });
        if (error != nullptr) *error = "Analysis was canceled.";
        return crl::audio::BeatDetectResult{};
      }
      if (path == u"held") gate.Wait();
      return crl::audio::BeatDetectResult{static_cast<double>(path.size()), {0.5, 1.0}, 0.9};
    };
  }
};

TEST(BeatAnalysisQueueTest, ANewerRequestCancelsAndReplacesTheRunningOne) {
  ScriptedDetector detector;
  BeatAnalysisQueue queue(detector.Make());
  const std::uint64_t key = 17;
  const std::uint64_t owner = 3;
  ASSERT_TRUE(queue.Enqueue(key, u"slow", 0, kParams, owner));
  EXPECT_FALSE(queue.Enqueue(key, u"slow", 0, kParams, owner)) << "the same request twice";
  ASSERT_TRUE(detector.started.WaitFor(1));
  crl::audio::BeatDetectParams changed = kParams;
  changed.sensitivity = 0.9;
  ASSERT_TRUE(queue.Enqueue(key, u"quick", 0, changed, owner));
  std::vector<BeatAnalysisQueue::Result> results;
  ASSERT_TRUE(Eventually([&] {
    for (auto& r : queue.TakeCompleted())
      results.push_back(std::move(r));
    return !results.empty();
  }));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].detection.bpm, 5.0);  // "quick": the canceled run was dropped
  EXPECT_EQ(results[0].owner, owner);
  EXPECT_EQ(results[0].error, "");
  EXPECT_FALSE(queue.Enqueue(0, u"x", 0, kParams, owner));
  EXPECT_FALSE(queue.Enqueue(key, u"", 0, kParams, owner));
  EXPECT_FALSE(queue.Enqueue(key, u"x", 0, {10, 180, 0.5, 1}, owner));
}

TEST(BeatAnalysisQueueTest, AtMostEightPendingButAChangedRequestReplacesItsOwn) {
  ScriptedDetector detector;
  BeatAnalysisQueue queue(detector.Make());
  ASSERT_TRUE(queue.Enqueue(100, u"held", 0, kParams, 0));
  ASSERT_TRUE(detector.started.WaitFor(1));
  for (std::uint64_t key = 101; key <= 108; ++key)
    EXPECT_TRUE(queue.Enqueue(key, u"path", 0, kParams, 0));
  EXPECT_FALSE(queue.Enqueue(109, u"path", 0, kParams, 0));
  EXPECT_TRUE(queue.Enqueue(103, u"other path", 0, kParams, 0));
  detector.gate.Open();
  std::vector<BeatAnalysisQueue::Result> results;
  ASSERT_TRUE(Eventually([&] {
    for (auto& r : queue.TakeCompleted())
      results.push_back(std::move(r));
    return results.size() == 9;
  }));
  EXPECT_EQ(results.back().key, 103u);
  EXPECT_EQ(results.back().detection.bpm, 10.0);
}

std::u16string FixturePath(const char* name) {
  return crl::platform::WidenText(media::testing::Fixture(name).string());
}

TEST(DetectBeatsInFileTest, ReportsTheDecoderOrTheCancel) {
  std::atomic<bool> cancel{false};
  std::string error;
  crl::audio::BeatDetectResult result =
      DetectBeatsInFile(FixturePath("intra.mp4"), -1, kParams, cancel, &error);
  EXPECT_EQ(result.bpm, 0.0);
  EXPECT_TRUE(result.beats.empty());
  EXPECT_EQ(error, "The media has no decodable audio stream.");
  EXPECT_EQ(DetectBeatsInFile(FixturePath("intra.mp4"), -1, kParams, cancel, nullptr).bpm, 0.0);
  cancel = true;
  result = DetectBeatsInFile(FixturePath("audio.wav"), -1, kParams, cancel, &error);
  EXPECT_TRUE(result.beats.empty());
  EXPECT_EQ(error, "Analysis was canceled.");
}

TEST(BeatAnalysisQueueTest, WithoutADetectorFilesAreReadThroughTheMediaDecoder) {
  BeatAnalysisQueue queue(nullptr);
  ASSERT_TRUE(queue.Enqueue(5, FixturePath("intra.mp4"), -1, kParams, 2));
  std::vector<BeatAnalysisQueue::Result> results;
  ASSERT_TRUE(Eventually([&] {
    for (auto& r : queue.TakeCompleted())
      results.push_back(std::move(r));
    return !results.empty();
  }));
  EXPECT_EQ(results[0].error, "The media has no decodable audio stream.");
}

TEST(BeatAnalysisQueueTest, DestroyingItCancelsTheRunningDetectionAndDropsPendingJobs) {
  ScriptedDetector detector;
  {
    BeatAnalysisQueue queue(detector.Make());
    ASSERT_TRUE(queue.Enqueue(1, u"slow", 0, kParams, 0));
    ASSERT_TRUE(queue.Enqueue(2, u"never", 0, kParams, 0));
    ASSERT_TRUE(detector.started.WaitFor(1));
  }
  EXPECT_EQ(detector.started.Value(), 1);
}

}  // namespace
}  // namespace rhv::media
