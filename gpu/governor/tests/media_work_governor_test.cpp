#include "gpu/governor/media_work_governor.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

using Kind = MediaWorkKind;

class MediaWorkGovernorTest : public ::testing::Test {
 protected:
  std::atomic<std::uint64_t> now_{10'000};
  MediaWorkGovernor governor_{[this] { return now_.load(); }};
};

TEST_F(MediaWorkGovernorTest, ALoneBackgroundKindRunsAtOnce) {
  governor_.SetActive(Kind::BackgroundExport, true);
  EXPECT_TRUE(governor_.MayRun(Kind::BackgroundExport));
  EXPECT_EQ(governor_.TopKind(), Kind::BackgroundExport);
}

TEST_F(MediaWorkGovernorTest, BackgroundWorkWaitsFiveHundredMillisecondsAfterHigherWorkEnds) {
  governor_.SetActive(Kind::Playback, true);
  governor_.SetActive(Kind::BackgroundExport, true);
  EXPECT_FALSE(governor_.MayRun(Kind::BackgroundExport));
  EXPECT_TRUE(governor_.MayRun(Kind::Playback));
  governor_.SetActive(Kind::Playback, false);
  EXPECT_FALSE(governor_.MayRun(Kind::BackgroundExport));
  now_ += 499;
  EXPECT_FALSE(governor_.MayRun(Kind::BackgroundExport));
  now_ += 1;
  EXPECT_TRUE(governor_.MayRun(Kind::BackgroundExport));
}

TEST_F(MediaWorkGovernorTest, PlaybackRunsAtOnceWhenAnExportEnds) {
  governor_.SetActive(Kind::ForegroundExport, true);
  governor_.SetActive(Kind::Playback, true);
  EXPECT_TRUE(governor_.IsForegroundExportActive());
  EXPECT_FALSE(governor_.MayRun(Kind::Playback));
  governor_.SetActive(Kind::ForegroundExport, false);
  EXPECT_TRUE(governor_.MayRun(Kind::Playback));
  EXPECT_FALSE(governor_.IsForegroundExportActive());
}

TEST_F(MediaWorkGovernorTest, SettingABitTwiceOrSettingALowerBitLeavesTheHoldOffAlone) {
  governor_.SetActive(Kind::Playback, true);
  governor_.SetActive(Kind::OptimizeMedia, true);
  governor_.SetActive(Kind::Playback, false);  // hold-off until now + 500
  now_ += 400;
  governor_.SetActive(Kind::OptimizeMedia, true);
  governor_.SetActive(Kind::Transcription, true);
  now_ += 100;
  EXPECT_TRUE(governor_.MayRun(Kind::OptimizeMedia));
}

TEST_F(MediaWorkGovernorTest, AnInactiveKindNeverRuns) {
  EXPECT_FALSE(governor_.MayRun(Kind::Transcription));
  EXPECT_FALSE(governor_.MayRun(Kind::Playback));
  EXPECT_EQ(governor_.TopKind(), std::nullopt);
  governor_.SetActive(Kind::Transcription, true);
  EXPECT_FALSE(governor_.MayRun(Kind::OptimizeMedia));
}

TEST_F(MediaWorkGovernorTest, WaitForTurnReturnsOnTurnOrOnCancel) {
  std::atomic<bool> cancel{false};
  EXPECT_TRUE(WaitForTurn(nullptr, Kind::Transcription, &cancel));
  cancel = true;
  EXPECT_FALSE(WaitForTurn(&governor_, Kind::Transcription, &cancel));
  EXPECT_FALSE(WaitForTurn(nullptr, Kind::Transcription, &cancel));
  cancel = false;
  governor_.SetActive(Kind::Transcription, true);
  EXPECT_TRUE(WaitForTurn(&governor_, Kind::Transcription, &cancel));

  // A kind that is not active waits until cancelled.
  std::atomic<bool> returned{false};
  std::atomic<bool> result{true};
  std::thread waiter([&] {
    result = WaitForTurn(&governor_, Kind::OptimizeMedia, &cancel);
    returned = true;
  });
  cancel = true;
  waiter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(result.load());
}

TEST(MediaWorkKindTest, NamesAsReported) {
  const std::pair<int, std::string> names[] = {
      {0, "foreground_export"}, {1, "playback"},       {2, "sequence_preview_render"},
      {3, "background_export"}, {4, "optimize_media"}, {5, "transcription"},
      {6, "unknown"},           {-1, "unknown"}};
  for (const auto& [number, name] : names)
    EXPECT_EQ(KindName(static_cast<Kind>(number)), name);
}

}  // namespace
}  // namespace rhv::media
