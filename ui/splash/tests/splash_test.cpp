#include "ui/splash/splash.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/test_sync.h"
#include "ui/testing/xvfb_server.h"

namespace crl::ui {
namespace {

TEST(SplashSizeTest, FollowsTheWorkedExamples) {
  struct Case {
    int32_t w, h;
    float scale;
    int32_t workW, workH;
    SplashSize expected;
  };
  const Case cases[] = {
      {800, 400, 1.5f, 1920, 1040, {960, 480}},
      {800, 400, 1.0f, 1280, 700, {640, 320}},
      {100, 1000, 1.0f, 1920, 1040, {52, 520}},
      {800, 400, 0.0f, 0, 0, {800, 400}},  // no work area and no scale: the picture as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplashTargetSize(c.w, c.h, c.scale, c.workW, c.workH), c.expected) << c.w << "x" << c.h;
  }
}

TEST(ResizeRgbaImageTest, ShrinkingAveragesBoxesAndGrowingInterpolates) {
  // Two pixels in one row: values 0 and 100 in every channel.
  const std::vector<uint8_t> two = {0, 0, 0, 0, 100, 100, 100, 100};
  EXPECT_EQ(ResizeRgbaImage(two, 2, 1, 1, 1), (std::vector<uint8_t>{50, 50, 50, 50}));
  EXPECT_EQ(ResizeRgbaImage(two, 2, 1, 2, 1), two);
  const std::vector<uint8_t> grown = ResizeRgbaImage(two, 2, 1, 4, 1);
  ASSERT_EQ(grown.size(), 16u);
  EXPECT_EQ(grown[0], 0);    // sx = -0.25 -> 0
  EXPECT_EQ(grown[4], 25);   // sx = 0.25
  EXPECT_EQ(grown[8], 75);   // sx = 0.75
  EXPECT_EQ(grown[12], 100);
  // A shrinking width uses the box average even when the height grows.
  EXPECT_EQ(ResizeRgbaImage(two, 2, 1, 1, 2), (std::vector<uint8_t>{50, 50, 50, 50, 50, 50, 50, 50}));
  EXPECT_TRUE(ResizeRgbaImage(two, 3, 1, 1, 1).empty());
  EXPECT_TRUE(ResizeRgbaImage(two, 2, 1, 0, 1).empty());
}

TEST(SplashEnvironmentTest, NoSplashWithAnyValueOrInTestMode) {
  {
    platform::testing::ScopedEnvironment a("RHV_NO_SPLASH", "");
    platform::testing::ScopedEnvironment b("RHV_UI_TEST_MODE", nullptr);
    EXPECT_TRUE(SplashDisabledByEnvironment());
  }
  {
    platform::testing::ScopedEnvironment a("RHV_NO_SPLASH", nullptr);
    platform::testing::ScopedEnvironment b("RHV_UI_TEST_MODE", "1");
    EXPECT_TRUE(SplashDisabledByEnvironment());
  }
  platform::testing::ScopedEnvironment a("RHV_NO_SPLASH", nullptr);
  platform::testing::ScopedEnvironment b("RHV_UI_TEST_MODE", "yes");
  EXPECT_FALSE(SplashDisabledByEnvironment());
}

SplashImage Picture(int32_t w, int32_t h) {
  SplashImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h * 4, 0x80);
  return image;
}

class SplashDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
    display_.emplace("DISPLAY", server_.Display().c_str());
  }
  void TearDown() override { CloseStartupSplash(); }
  testing::XvfbServer server_{"1000x600x24"};
  std::optional<platform::testing::ScopedEnvironment> display_;
};

TEST_F(SplashDisplayTest, ShowsCentredAndClosesOnlyAfterTheMinimum) {
  constexpr std::chrono::milliseconds kMinimum{450};
  // The splash appears after this, so the time since it stands above the time shown.
  const auto beforeStart = std::chrono::steady_clock::now();
  StartupSplash(Picture(200, 100));
  ASSERT_TRUE(StartupSplashShowing());
  const uint32_t window = StartupSplashWindow();
  ASSERT_NE(window, 0u);
  xcb_connection_t* c = xcb_connect(server_.Display().c_str(), nullptr);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->width, 200);
  EXPECT_EQ(g->height, 100);
  EXPECT_EQ(g->x, (1000 - 200) / 2);
  EXPECT_EQ(g->y, (600 - 100) / 2);
  std::free(g);
  xcb_disconnect(c);
  CloseStartupSplashAfterMinimum();
  // Asked before the minimum was over, it stays; a machine so loaded that the checks above took
  // the whole minimum proves nothing here either way.
  if (std::chrono::steady_clock::now() - beforeStart < kMinimum) {
    EXPECT_TRUE(StartupSplashShowing());
  }
  EXPECT_TRUE(platform::test_sync::Eventually([] {
    CloseStartupSplashAfterMinimum();
    return !StartupSplashShowing();
  }));
  // However late the loop ran, it never closed the splash before the minimum.
  EXPECT_GE(std::chrono::steady_clock::now() - beforeStart, kMinimum);
  EXPECT_EQ(StartupSplashWindow(), 0u);
}

TEST_F(SplashDisplayTest, AQuitRightAfterTheStartIsNeverLostAndTheThreadIsJoined) {
  for (int i = 0; i < 5; ++i) {
    StartupSplash(Picture(64, 64));
    ASSERT_TRUE(StartupSplashShowing());
    const auto start = std::chrono::steady_clock::now();
    CloseStartupSplash();  // returns only once the splash thread has ended
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(StartupSplashShowing());
    CloseStartupSplash();  // idempotent
  }
}

TEST(SplashWithoutDisplayTest, NoDisplayMeansNoSplash) {
  platform::testing::ScopedEnvironment display("DISPLAY", nullptr);
  StartupSplash(Picture(10, 10));
  EXPECT_FALSE(StartupSplashShowing());
  CloseStartupSplash();
}

}  // namespace
}  // namespace crl::ui
