#include "automation/choreography/recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/time/tick_math.h"
#include "ui/core/motion.h"
#include "ui/core/ui_test_mode.h"

namespace crl::ui::choreo {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;

Plan PlanOfFrames(double frames, Rational rate, float shutter = 0, std::int32_t samples = 1) {
  Plan plan;
  plan.fps = rate;
  plan.canvasWidth = kWidth;
  plan.canvasHeight = kHeight;
  plan.shutter = shutter;
  plan.samples = samples;
  plan.duration = static_cast<std::int64_t>(frames * static_cast<double>(FrameDuration(rate)));
  return plan;
}

class RecorderTest : public ::testing::Test {
 protected:
  RecorderHooks Hooks() {
    RecorderHooks hooks;
    hooks.capture = [this](FrameCapture& capture) {
      captureTicks_.push_back(player_.Status().position);
      capture.width = kWidth;
      capture.height = kHeight;
      capture.pixels.assign(kWidth * kHeight * 4,
                            static_cast<std::uint8_t>(captureTicks_.size() * 10));
      capture.complete = failCaptures_ == 0;
      if (failCaptures_ > 0) --failCaptures_;
      return true;
    };
    hooks.holdCanvas = [this](int width, int height, float) {
      held_ = width == kWidth && height == kHeight;
      return held_;
    };
    hooks.releaseCanvas = [this] { held_ = false; };
    hooks.waitingOn = [this] { return waitingOn_; };
    return hooks;
  }

  // Runs the take as the message pump runs a frame driver: step, advance, paint, frame done.
  void Drive() {
    for (int guard = 0; guard < 10000 && recorder_.Active(); ++guard) {
      AdvanceMotions(recorder_.NextStep());
      if (!recorder_.Continue()) break;
    }
  }

  RecordOptions Options(const std::filesystem::path& destination, bool toPipe) {
    RecordOptions options;
    options.destination = destination;
    options.toPipe = toPipe;
    options.writerDeadlineMs = 500;
    return options;
  }

  platform::testing::TempFolder folder_{"crl-recorder"};
  Player player_;
  Recorder recorder_;
  std::vector<std::int64_t> captureTicks_;
  int failCaptures_ = 0;
  bool held_ = false;
  std::string waitingOn_;
};

TEST_F(RecorderTest, APngTakeHasOneCheckedFileForEveryFrame) {
  ASSERT_TRUE(player_.Load(PlanOfFrames(2.5, {30, 1})));
  ASSERT_TRUE(recorder_.Start(player_, Options(folder_ / "take", false), Hooks()));
  EXPECT_TRUE(held_);
  Drive();
  const RecorderStatus status = recorder_.Status();
  EXPECT_FALSE(status.active);
  EXPECT_EQ(status.error, "");
  EXPECT_EQ(status.frameCount, 3);
  EXPECT_FALSE(held_);
  EXPECT_EQ(captureTicks_.front(), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "take"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00000.png", "00001.png", "00002.png"}));
  const auto check =
      platform::testing::RunTool({"pngcheck", (folder_ / "take" / "00000.png").string(),
                                  (folder_ / "take" / "00002.png").string()});
  if (check.exit_code != -1 || check.output.find("No such file") == std::string::npos) {
    EXPECT_EQ(check.exit_code, 0) << check.output;
  }
}

TEST_F(RecorderTest, ARawTakeIntoAFifoIsExactlyItsFrames) {
  ASSERT_EQ(mkfifo((folder_ / "encoder").c_str(), 0600), 0);
  std::size_t received = 0;
  std::thread encoder([&] {
    const int fd = open((folder_ / "encoder").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
      received += static_cast<std::size_t>(got);
    close(fd);
  });
  // The reader opens in its own time; until then the destination cannot be opened.
  RecordOptions options = Options(folder_ / "encoder", true);
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    return player_.Load(PlanOfFrames(5, {60, 1})) && recorder_.Start(player_, options, Hooks());
  }));
  Drive();
  encoder.join();
  EXPECT_EQ(recorder_.Status().error, "");
  // A duration of five whole frames holds frames 0 to 5: the last one is captured at the end.
  EXPECT_EQ(received, 6u * kWidth * kHeight * 4);
}

TEST_F(RecorderTest, DestinationsThatCannotBeWrittenRefuseAtOnce) {
  ASSERT_EQ(mkfifo((folder_ / "nobody").c_str(), 0600), 0);
  ASSERT_TRUE(player_.Load(PlanOfFrames(2, {30, 1})));
  EXPECT_FALSE(recorder_.Start(player_, Options(folder_ / "nobody", true), Hooks()));
  EXPECT_EQ(recorder_.Status().error,
            "That destination could not be opened as a pipe or as a file. Start the encoder first, "
            "or record to a folder.");
  EXPECT_FALSE(held_);
  std::ofstream(folder_ / "file") << "x";
  EXPECT_FALSE(recorder_.Start(player_, Options(folder_ / "file" / "sub", false), Hooks()));
  EXPECT_EQ(recorder_.Status().error.rfind("The frame folder could not be created: ", 0), 0u);
  EXPECT_FALSE(recorder_.Start(player_, Options({}, false), Hooks()));
  EXPECT_EQ(recorder_.Status().error, "A recording needs somewhere to write.");
  Player empty;
  EXPECT_FALSE(recorder_.Start(empty, Options(folder_ / "x", false), Hooks()));
  EXPECT_EQ(recorder_.Status().error, "Load a choreography first with choreo_load.");
  ASSERT_TRUE(player_.Load(PlanOfFrames(0, {30, 1})));
  EXPECT_FALSE(recorder_.Start(player_, Options(folder_ / "x", false), Hooks()));
  EXPECT_EQ(recorder_.Status().error, "This choreography has no frames to record.");
}

TEST_F(RecorderTest, AnExistingFileIsReplacedNotOverwrittenInPlace) {
  std::ofstream(folder_ / "take.raw") << std::string(100000, 'z');
  ASSERT_TRUE(player_.Load(PlanOfFrames(2, {30, 1})));
  ASSERT_TRUE(recorder_.Start(player_, Options(folder_ / "take.raw", true), Hooks()));
  Drive();
  EXPECT_EQ(std::filesystem::file_size(folder_ / "take.raw"), 3u * kWidth * kHeight * 4);
}

TEST_F(RecorderTest, AnEncoderThatStopsReadingEndsTheTakeInsteadOfHangingIt) {
  ASSERT_EQ(mkfifo((folder_ / "stuck").c_str(), 0600), 0);
  // Opened and never read: the pipe fills and the writer waits until the take gives up on it.
  const int reader = open((folder_ / "stuck").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Plan plan = PlanOfFrames(40, {30, 1});
  plan.canvasWidth = 256;
  plan.canvasHeight = 256;
  ASSERT_TRUE(player_.Load(std::move(plan)));
  RecorderHooks hooks = Hooks();
  hooks.holdCanvas = {};
  hooks.capture = [](FrameCapture& capture) {
    capture.width = capture.height = 256;
    capture.pixels.assign(256 * 256 * 4, 1);
    capture.complete = true;
    return true;
  };
  ASSERT_TRUE(recorder_.Start(player_, Options(folder_ / "stuck", true), hooks));
  Drive();
  close(reader);
  const RecorderStatus status = recorder_.Status();
  EXPECT_FALSE(status.active);
  EXPECT_EQ(status.error, "The encoder stopped reading the pipe.");
  EXPECT_GT(status.stalls, 0);
}

TEST_F(RecorderTest, SamplesSpanTheShutterAndAWaitingInterfaceDelaysCapture) {
  ASSERT_TRUE(player_.Load(PlanOfFrames(2, {60, 1}, 0.5f, 4)));
  ASSERT_TRUE(recorder_.Start(player_, Options(folder_ / "blur", false), Hooks()));
  Drive();
  const std::int64_t frame = FrameDuration({60, 1});
  ASSERT_EQ(captureTicks_.size(), 12u);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(captureTicks_[k], frame / 2 * k / 4) << k;
  EXPECT_EQ(captureTicks_[4], frame);

  captureTicks_.clear();
  waitingOn_ = "program monitor";
  ASSERT_TRUE(player_.Load(PlanOfFrames(1, {60, 1})));
  RecordOptions options = Options(folder_ / "late", false);
  options.settleTicks = 3;
  ASSERT_TRUE(recorder_.Start(player_, options, Hooks()));
  int frames = 0;
  for (int guard = 0; guard < 100 && recorder_.Active(); ++guard, ++frames) {
    AdvanceMotions(recorder_.NextStep());
    if (!recorder_.Continue()) break;
  }
  EXPECT_EQ(recorder_.Status().lateFrames, 2);
  EXPECT_EQ(captureTicks_.size(), 2u);
  EXPECT_EQ(frames, 2 * 4 - 1);  // three waits and a capture per frame
}

TEST_F(RecorderTest, AFailedFirstCaptureWritesNothingAndDestructionReleasesTheCanvas) {
  failCaptures_ = 1;
  ASSERT_TRUE(player_.Load(PlanOfFrames(2, {30, 1})));
  ASSERT_TRUE(recorder_.Start(player_, Options(folder_ / "gap", false), Hooks()));
  Drive();
  EXPECT_EQ(recorder_.Status().droppedFrames, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gap" / "00000.png"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "gap" / "00001.png"));

  auto early = std::make_unique<Recorder>();
  ASSERT_TRUE(early->Start(player_, Options(folder_ / "early", false), Hooks()));
  EXPECT_TRUE(held_);
  early.reset();
  EXPECT_FALSE(held_);
}

}  // namespace
}  // namespace crl::ui::choreo
