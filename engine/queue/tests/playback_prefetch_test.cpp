#include "engine/queue/playback_prefetch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/queue/tests/tick_units.h"
#include "gpu/device/graphics_device.h"
#include "media/frame_store/decoded_frame_store.h"
#include "platform/testing/test_sync.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

namespace sync = crl::platform::test_sync;
using testing::kSecond;

// What the fake players tell the test: where they were destroyed and whether they were parked.
struct PlayerLog {
  std::mutex mutex;
  std::vector<std::uint64_t> parked;
  std::vector<std::thread::id> destroyedOn;
  std::vector<std::uint64_t> Parked() {
    std::lock_guard lock(mutex);
    return parked;
  }
  std::vector<std::thread::id> DestroyedOn() {
    std::lock_guard lock(mutex);
    return destroyedOn;
  }
};

class FakePlayer final : public PrefetchedPlayer {
 public:
  FakePlayer(std::shared_ptr<PlayerLog> log, std::uint64_t clipId, std::uint64_t bytes = 0)
      : log_(std::move(log)), clipId_(clipId), bytes_(bytes) {}
  ~FakePlayer() override {
    std::lock_guard lock(log_->mutex);
    log_->destroyedOn.push_back(std::this_thread::get_id());
  }
  std::uint64_t ClipId() const override { return clipId_; }
  std::int64_t ClipEnd() const override { return 10 * kSecond; }
  std::uint64_t FrameBytes() const override { return bytes_; }
  PrefetchDecoderHint Hint() const override {
    return {clipId_, u"/media/a.mp4", 2 * kSecond, ClipEnd(), 3 * kSecond};
  }
  bool Park(rhv::media::DecodedFrameStore&, const std::shared_ptr<crl::ui::GraphicsDevice>&) override {
    std::lock_guard lock(log_->mutex);
    log_->parked.push_back(clipId_);
    return true;
  }

 private:
  std::shared_ptr<PlayerLog> log_;
  std::uint64_t clipId_;
  std::uint64_t bytes_;
};

DecodeSource Source(std::uint64_t clipId, std::int64_t planTime, std::int64_t sourceTime,
                    std::int64_t clipEnd, std::vector<std::uint64_t> planClips = {}) {
  DecodeSource source;
  source.clipId = clipId;
  source.planTime = planTime;
  source.sourceTime = sourceTime;
  source.clipEnd = clipEnd;
  source.planClipIds = std::move(planClips);
  return source;
}

TEST(PlaybackPrefetchWindow, FollowsTheMeasuredCostsAndTheSpeed) {
  struct Case {
    std::uint64_t workerUs, workerOpens, prefetchUs, prefetchOpens;
    double speed;
    std::int64_t window;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1.0, 3 * kSecond / 2},                  // nothing measured: 1.5 s
      {1'000'000, 1, 0, 0, 1.0, 3 * kSecond},              // 1 s per open: three times that
      {100'000, 1, 3'000'000, 3, 1.0, 3 * kSecond},        // the prefetch's own cost is larger
      {0, 0, 0, 0, 2.0, 3 * kSecond},                      // twice the speed, twice the reach
      {0, 0, 0, 0, -2.0, 3 * kSecond},                     // backwards alike
      {0, 0, 0, 0, 0.001, 3 * kSecond / 2},                // a crawl counts as normal speed
      {0, 0, 0, 0, 0.25, kSecond / 2},                     // at least half a second
      {10'000'000, 1, 0, 0, 1.0, 8 * kSecond},             // at most eight seconds
      {0, 0, 0, 0, 1e300, 8 * kSecond},
  };
  for (const Case& c : cases) {
    PrefetchServices services;
    services.workerOpenUs = c.workerUs;
    services.workerOpens = c.workerOpens;
    PrefetchCounters counters;
    counters.openUs = c.prefetchUs;
    counters.opens = c.prefetchOpens;
    EXPECT_EQ(PrefetchLookAhead(services, counters, c.speed), c.window)
        << c.workerUs << " " << c.prefetchUs << " " << c.speed;
  }
}

TEST(PlaybackPrefetchWindow, ReachIsEightFramesAndAtLeastHalfASecond) {
  EXPECT_EQ(PrefetchReach(testing::kFrame30), kSecond / 2);   // 8/30 s is under the floor
  EXPECT_EQ(PrefetchReach(kSecond / 10), 8 * kSecond / 10);
  EXPECT_EQ(PrefetchReach(0), kSecond / 2);
  EXPECT_EQ(PrefetchReach(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
}

TEST(PlaybackPrefetchCover, AnOpenDecoderServesWhatItReachesByReadingOn) {
  // Clip 1 plays a.mp4 until 10 s; at 4 s its decoder stood at source 2 s, so it reaches the
  // end of its clip at source 8 s.
  const PrefetchDecoderHint playing{1, u"/media/a.mp4", 2 * kSecond, 10 * kSecond, 4 * kSecond};
  const PrefetchDecoderHint atEnd{1, u"/media/a.mp4", 8 * kSecond, 10 * kSecond,
                                  kUnknownPrefetchTime};
  const std::int64_t reach = kSecond / 2;
  struct Case {
    const char* what;
    PrefetchDecoderHint hint;
    DecodeSource source;
    std::u16string path;
    bool covered;
  };
  const Case cases[] = {
      {"its own clip", playing, Source(1, 12 * kSecond, 50 * kSecond, 20 * kSecond), u"/b", true},
      {"the next clip continues the file", playing,
       Source(2, 10 * kSecond, 8 * kSecond, 20 * kSecond), u"/media/a.mp4", true},
      {"within reach", playing, Source(2, 10 * kSecond, 8 * kSecond + reach, 20 * kSecond),
       u"/media/a.mp4", true},
      {"beyond reach", playing, Source(2, 10 * kSecond, 8 * kSecond + reach + 1, 20 * kSecond),
       u"/media/a.mp4", false},
      {"behind the decoder", playing, Source(2, 10 * kSecond, 7 * kSecond, 20 * kSecond),
       u"/media/a.mp4", false},
      {"while its clip still plays", playing, Source(2, 9 * kSecond, 8 * kSecond, 20 * kSecond),
       u"/media/a.mp4", false},
      {"its clip in the same frame", playing,
       Source(2, 10 * kSecond, 8 * kSecond, 20 * kSecond, {1, 2}), u"/media/a.mp4", false},
      {"another file", playing, Source(2, 10 * kSecond, 8 * kSecond, 20 * kSecond), u"/b.mp4",
       false},
      {"a decoder described at its end", atEnd, Source(2, 10 * kSecond, 8 * kSecond, 20 * kSecond),
       u"/media/a.mp4", true},
  };
  for (const Case& c : cases) {
    std::vector<PrefetchDecoderHint> hints{c.hint};
    EXPECT_EQ(FindCoveringHint(hints, c.source, c.path, 4 * kSecond, reach) != nullptr, c.covered)
        << c.what;
  }
  // A hint with an unknown position covers only its own clip.
  std::vector<PrefetchDecoderHint> unknown{{1, u"/media/a.mp4", kUnknownPrefetchTime,
                                            10 * kSecond, kUnknownPrefetchTime}};
  EXPECT_EQ(FindCoveringHint(unknown, Source(2, 10 * kSecond, 8 * kSecond, 20 * kSecond),
                             u"/media/a.mp4", 0, reach),
            nullptr);
}

TEST(PlaybackPrefetchCover, ACoveringHintMovesOnToTheEndOfTheSourcesClip) {
  PrefetchDecoderHint hint{1, u"/media/a.mp4", 2 * kSecond, 10 * kSecond, 4 * kSecond};
  CoverHint(hint, Source(2, 10 * kSecond, 8 * kSecond, 15 * kSecond));
  EXPECT_EQ(hint.clipId, 2u);
  EXPECT_EQ(hint.position, 13 * kSecond);
  EXPECT_EQ(hint.clipEnd, 15 * kSecond);
  EXPECT_EQ(hint.time, kUnknownPrefetchTime);
  // A source already past its clip end leaves the decoder where the source is.
  CoverHint(hint, Source(3, 16 * kSecond, 1 * kSecond, 15 * kSecond));
  EXPECT_EQ(hint.position, 1 * kSecond);
}

// A prefetch over a fake pass that opens one player per clip id of its script, pausing before
// each at a gate when the test asks.
class PlaybackPrefetchTest : public ::testing::Test {
 protected:
  struct PassScript {
    std::vector<std::uint64_t> clips;
    std::uint64_t bytes = 0;
    sync::Gate* holdBeforeSecond = nullptr;
    sync::Counter* reachedSecond = nullptr;
  };

  void Make(PassScript script, bool withStore = true) {
    script_ = std::move(script);
    auto pass = [this](const ProgramPrefetchRequest&, const PrefetchServices& services,
                       PlaybackPrefetch& prefetch, std::uint64_t generation) {
      for (std::size_t i = 0; i < script_.clips.size(); ++i) {
        if (prefetch.Cancelled(generation)) break;
        if (i > 0 && prefetch.NewerRequestWaiting()) break;
        if (!prefetch.HasRoomFor(script_.bytes)) break;
        if (i == 1 && script_.reachedSecond != nullptr) script_.reachedSecond->Add();
        if (i == 1 && script_.holdBeforeSecond != nullptr) script_.holdBeforeSecond->Wait();
        auto player = std::make_unique<FakePlayer>(log_, script_.clips[i], script_.bytes);
        prefetch.Counters().opens.fetch_add(1);
        if (auto back = prefetch.List(std::move(player), generation)) {
          prefetch.Park(std::move(back), services);
        }
      }
      passes_.Add();
    };
    auto services = [this, withStore]() -> std::optional<PrefetchServices> {
      PrefetchServices services;
      services.device = device_;
      if (withStore) services.decodedFrames = &store_;
      return services;
    };
    prefetch_ = std::make_unique<PlaybackPrefetch>(pass, services);
    prefetch_->Start(true);
  }

  static ProgramPrefetchRequest Playing() {
    ProgramPrefetchRequest request;
    request.snapshot = std::make_shared<rhv::project::Project>();
    request.playback.playing = true;
    return request;
  }

  std::shared_ptr<PlayerLog> log_ = std::make_shared<PlayerLog>();
  std::shared_ptr<crl::ui::GraphicsDevice> device_ = crl::ui::GraphicsDevice::Create(true, false, 0);
  rhv::media::DecodedFrameStore store_;
  PassScript script_;
  sync::Counter passes_;
  std::unique_ptr<PlaybackPrefetch> prefetch_;
};

TEST_F(PlaybackPrefetchTest, APassListsItsPlayersForTheWorkerToAdopt) {
  Make({.clips = {4, 5, 6}});
  prefetch_->Post(Playing());
  ASSERT_TRUE(passes_.WaitFor(1));
  EXPECT_EQ(prefetch_->ListedCount(), 3u);
  const PrefetchedPlayers adopted = prefetch_->Adopt({5, 9});
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0]->ClipId(), 5u);
  EXPECT_EQ(prefetch_->ListedCount(), 2u);
  // What stays listed is known to the next pass as decoders at their clip end.
  for (const PrefetchDecoderHint& hint : prefetch_->ListedHints()) {
    EXPECT_EQ(hint.time, kUnknownPrefetchTime);
  }
  // Players no source needs any more are taken out for parking.
  const PrefetchedPlayers unneeded = prefetch_->TakeUnneeded({6});
  ASSERT_EQ(unneeded.size(), 1u);
  EXPECT_EQ(unneeded[0]->ClipId(), 4u);
}

TEST_F(PlaybackPrefetchTest, ANinthPlayerWaitsWhileEightAreListed) {
  Make({.clips = {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  prefetch_->Post(Playing());
  ASSERT_TRUE(passes_.WaitFor(1));
  EXPECT_EQ(prefetch_->ListedCount(), kMaxPrefetchedPlayers);
  EXPECT_EQ(prefetch_->Counters().opens.load(), 8u);
}

TEST_F(PlaybackPrefetchTest, FramesAreListedWithinTheirByteBudget) {
  // 150 MiB frames: two fit in 384 MiB, a third does not.
  Make({.clips = {1, 2, 3}, .bytes = 150u << 20});
  prefetch_->Post(Playing());
  ASSERT_TRUE(passes_.WaitFor(1));
  EXPECT_EQ(prefetch_->ListedCount(), 2u);
  // An empty list takes a frame of any size.
  prefetch_->Cancel(false);
  EXPECT_TRUE(prefetch_->HasRoomFor(kPrefetchFrameBudget * 2));
}

TEST_F(PlaybackPrefetchTest, ANewerRequestStopsThePassBeforeTheNextSource) {
  sync::Gate hold;
  sync::Counter reached;
  Make({.clips = {1, 2, 3}, .holdBeforeSecond = &hold, .reachedSecond = &reached});
  prefetch_->Post(Playing());
  ASSERT_TRUE(reached.WaitFor(1));
  prefetch_->Post(Playing());
  hold.Open();
  ASSERT_TRUE(passes_.WaitFor(2));
  // The first pass kept what it had prepared, including the source under way; the second pass
  // ran in full.
  EXPECT_GE(prefetch_->ListedCount(), 3u);
  EXPECT_TRUE(log_->Parked().empty());
}

TEST_F(PlaybackPrefetchTest, CancellingDuringAPassParksThePlayerUnderWay) {
  sync::Gate hold;
  sync::Counter reached;
  Make({.clips = {1, 2, 3}, .holdBeforeSecond = &hold, .reachedSecond = &reached});
  prefetch_->Post(Playing());
  ASSERT_TRUE(reached.WaitFor(1));
  prefetch_->Cancel(true);  // parks clip 1, listed so far
  hold.Open();
  ASSERT_TRUE(passes_.WaitFor(1));
  EXPECT_EQ(prefetch_->ListedCount(), 0u);
  EXPECT_EQ(log_->Parked(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(prefetch_->Counters().parked.load(), 2u);
  EXPECT_EQ(prefetch_->Counters().opens.load(), 2u);  // clip 3 was never opened
}

TEST_F(PlaybackPrefetchTest, WithoutAStoreParkingDestroysThePlayers) {
  Make({.clips = {1, 2}}, false);
  prefetch_->Post(Playing());
  ASSERT_TRUE(passes_.WaitFor(1));
  prefetch_->Cancel(true);
  EXPECT_TRUE(log_->Parked().empty());
  EXPECT_EQ(log_->DestroyedOn().size(), 2u);
  EXPECT_EQ(prefetch_->Counters().parked.load(), 0u);
}

TEST_F(PlaybackPrefetchTest, ReturnedPlayersCloseOnThePrefetchThreadEightAtATime) {
  Make({});
  PrefetchedPlayers players;
  for (std::uint64_t clip = 1; clip <= 10; ++clip) {
    players.push_back(std::make_unique<FakePlayer>(log_, clip));
  }
  prefetch_->Return(std::move(players));
  // The two beyond the room go with the caller's list, on this thread.
  ASSERT_TRUE(sync::Eventually([&] { return log_->DestroyedOn().size() == 10; }));
  const auto threads = log_->DestroyedOn();
  const auto here = std::this_thread::get_id();
  EXPECT_EQ(std::count(threads.begin(), threads.end(), here), 2);
}

TEST_F(PlaybackPrefetchTest, ADisabledPrefetchTakesNoWork) {
  Make({.clips = {1}});
  prefetch_->Start(false);
  prefetch_->Post(Playing());
  PrefetchedPlayers players;
  players.push_back(std::make_unique<FakePlayer>(log_, 7));
  prefetch_->Return(std::move(players));
  EXPECT_EQ(log_->DestroyedOn().size(), 1u);  // refused, so destroyed by the caller
  // Enabling again reuses the waiting thread.
  prefetch_->Start(true);
  prefetch_->Post(Playing());
  ASSERT_TRUE(passes_.WaitFor(1));
  EXPECT_EQ(passes_.Value(), 1);
  EXPECT_EQ(prefetch_->ListedCount(), 1u);
}

TEST_F(PlaybackPrefetchTest, ShutdownStopsThePassAndRefusesWork) {
  sync::Gate hold;
  sync::Counter reached;
  Make({.clips = {1, 2, 3}, .holdBeforeSecond = &hold, .reachedSecond = &reached});
  prefetch_->Post(Playing());
  ASSERT_TRUE(reached.WaitFor(1));
  std::atomic<bool> done{false};
  std::thread closer([&] {
    prefetch_->Shutdown();
    done = true;
  });
  ASSERT_TRUE(sync::Eventually([&] { return prefetch_->Cancelled(0) && prefetch_->Generation() > 0; }));
  hold.Open();
  closer.join();
  EXPECT_TRUE(done);
  prefetch_->Post(Playing());
  EXPECT_FALSE(prefetch_->NewerRequestWaiting());
  EXPECT_EQ(passes_.Value(), 1);
}

}  // namespace
}  // namespace rhv::engine
