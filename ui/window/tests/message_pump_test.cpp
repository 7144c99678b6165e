#include "ui/window/message_pump.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/testing/test_sync.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using Clock = std::chrono::steady_clock;
using testing::HeadlessWindowTest;

TEST_F(HeadlessWindowTest, WorkPostedFromAnotherThreadWakesTheSleepingLoop) {
  Open(std::make_shared<Element>());
  std::atomic<bool> ran{false};
  std::thread poster([&] {
    PostToUiThread([&] {
      ran = true;
      PostQuit(7);
    });
  });
  const auto start = Clock::now();
  EXPECT_EQ(RunMessageLoop(), 7);
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(Clock::now() - start, platform::test_sync::kDeadline);
}

TEST_F(HeadlessWindowTest, InputInjectedFromAnotherThreadWakesTheLoop) {
  auto root = std::make_shared<testing::Probe>();
  Open(root);
  HeadlessWindow& native = Native();
  std::thread injector([&] {
    NativeEvent press;
    press.message = kMsgLButtonDown;
    press.pixels = {3, 3};
    native.Inject(press);
    PostToUiThread([] { PostQuit(0); });
  });
  RunMessageLoop();
  injector.join();
  ASSERT_FALSE(root->log.empty());
  EXPECT_EQ(root->log.front(), "down1");
}

TEST_F(HeadlessWindowTest, TheLoopWakesForATimerDeadlineWithoutBusyWaiting) {
  Open(std::make_shared<Element>());
  const auto start = Clock::now();
  Clock::time_point fired{};
  StartTimer(std::chrono::milliseconds(30), [&] {
    fired = Clock::now();
    PostQuit(0);
  });
  const PumpStats before = CurrentPumpStats();
  RunMessageLoop();
  const PumpStats after = CurrentPumpStats();
  EXPECT_GE(fired - start, std::chrono::milliseconds(30));
  // An idle loop sleeps until the deadline: a handful of wake-ups, not thousands of spins.
  EXPECT_LT(after.wakeups - before.wakeups, 10u);
}

TEST_F(HeadlessWindowTest, FramesArePacedAtTheHighestTickRate) {
  Open(std::make_shared<Element>());
  auto otherWindow = CreateOther(100, 100);
  ASSERT_TRUE(otherWindow);
  Window& other = *otherWindow;
  window_->SetFrameRate(30);
  other.SetFrameRate(144);
  window_->onFrameTick = [&](double) {};
  // The loop waits at least one frame of the pacing rate between ticks, however late it runs:
  // at 30 per second no two ticks come closer than 33 ms. A closer pair shows the faster window
  // sets the pace; load only delays it.
  constexpr auto kCloserThanThirtyPerSecond = std::chrono::milliseconds(25);
  std::optional<Clock::time_point> lastTick;
  bool closerPair = false;
  other.onFrameTick = [&](double) {
    const Clock::time_point now = Clock::now();
    if (lastTick && now - *lastTick < kCloserThanThirtyPerSecond) {
      closerPair = true;
      PostQuit(0);
    }
    lastTick = now;
  };
  const uint64_t guard = StartTimer(platform::test_sync::kDeadline, [] { PostQuit(0); });
  RunMessageLoop();
  CancelTimer(guard);
  EXPECT_TRUE(closerPair);
}

class FixedSteps : public FrameDriver {
 public:
  double NextStep() override { return 0.05; }
  bool Continue() override { return ++frames < 3; }
  int frames = 0;
};

TEST_F(HeadlessWindowTest, AFrameDriverIsRefusedOutsideTestMode) {
  FixedSteps driver;
  SetFrameDriver(&driver);
  EXPECT_EQ(CurrentFrameDriver(), nullptr);
}

class HeadlessTestModeWindowTest : public HeadlessWindowTest {
 protected:
  HeadlessTestModeWindowTest() : HeadlessWindowTest(true) {}
};

TEST_F(HeadlessTestModeWindowTest, AFrameDriverStepsFramesBackToBackUntilItStops) {
  Open(std::make_shared<Element>());
  FixedSteps driver;
  SetFrameDriver(&driver);
  ASSERT_EQ(CurrentFrameDriver(), &driver);
  std::vector<double> steps;
  window_->onFrameTick = [&](double step) {
    steps.push_back(step);
    if (steps.size() == 3) PostToUiThread([] { PostQuit(0); });
  };
  RunMessageLoop();
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(steps[i], 0.05);
  EXPECT_EQ(CurrentFrameDriver(), nullptr);
}

TEST_F(HeadlessWindowTest, AtMost256EventsAreDeliveredBeforeADueFrame) {
  auto root = std::make_shared<testing::Probe>();
  Open(root);
  for (int i = 0; i < 1000; ++i) {
    NativeEvent move;
    move.message = kMsgMouseMove;
    move.pixels = {1, 1};
    Native().Inject(move);
  }
  int framesSeen = 0;
  size_t eventsAtFirstFrame = 0;
  const PumpStats before = CurrentPumpStats();
  window_->onFrameTick = [&](double) {
    if (framesSeen++ == 0) eventsAtFirstFrame = CurrentPumpStats().eventsDelivered - before.eventsDelivered;
    if (!backend_->HasPendingEvents()) PostQuit(0);
  };
  RunMessageLoop();
  EXPECT_LE(eventsAtFirstFrame, 256u);
  EXPECT_GE(framesSeen, 2);
}

TEST_F(HeadlessWindowTest, TerminationSignalsCloseTheMainWindowAsAUserWould) {
  Open(std::make_shared<Element>(), 400, 300, /*secondary=*/false);
  auto dialog = CreateOther();
  ASSERT_TRUE(dialog);
  int asked = 0;
  bool dialogAsked = false;
  dialog->onClose = [&] { return dialogAsked = true; };
  // The first request is refused, as by a user with unsaved work; the next one closes.
  window_->onClose = [&] {
    if (++asked == 1) {
      ::raise(SIGINT);
      return false;
    }
    return true;
  };
  bool timedOut = false;
  StartTimer(std::chrono::milliseconds(1), [] { ::raise(SIGTERM); });
  const uint64_t guard = StartTimer(std::chrono::seconds(5), [&] {
    timedOut = true;
    PostQuit(1);
  });
  EXPECT_EQ(RunMessageLoop(), 0);
  CancelTimer(guard);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(dialogAsked) << "only the main window is closed";
  EXPECT_TRUE(dialog->IsCreated());
  // Outside a loop the signals have their own handlers again.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace crl::ui
