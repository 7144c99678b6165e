#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/testing/x_desktop.h"
#include "media/capture/x11/display_discovery.h"
#include "media/capture/x11/display_grabber.h"
#include "media/capture/x11/x11_capture_sources.h"
#include "platform/testing/test_sync.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using testing::PrivateDesktop;

// The newest frame that reaches the ring, read until the condition holds for one.
template <typename Condition>
bool FrameWhere(CaptureFrameRing& ring, Condition condition) {
  return Eventually([&] {
    bool found = false;
    while (CaptureFrame* frame = ring.Peek()) {
      found = found || condition(*frame);
      ring.Pop(frame);
    }
    return found;
  });
}

const std::uint8_t* PixelOf(const CaptureFrame& frame, int x, int y) {
  return frame.bytes.data() + y * frame.stride + x * 4;
}

TEST(DisplayDiscoveryTest, EdidNames) {
  std::vector<std::uint8_t> edid(128, 0);
  const char name[] = "Studio 27\n   ";
  edid[72 + 3] = 0xFC;
  std::copy(name, name + 13, edid.begin() + 72 + 5);
  EXPECT_EQ(EdidMonitorName(edid), "Studio 27");
  edid[72 + 3] = 0xFF;  // a serial number, not a name
  EXPECT_EQ(EdidMonitorName(edid), "");
  EXPECT_EQ(EdidMonitorName({1, 2, 3}), "");
}

TEST(DisplayDiscoveryTest, FindsDisplaysByIdOrTheFirst) {
  const std::vector<DisplayInfo> displays = {{"DP-1", u"Main (1920x1080)", 0, 0, 1920, 1080, true},
                                             {"HDMI-1", u"Side (1280x1024)", -1280, 0, 1280, 1024,
                                              false}};
  DisplayInfo found;
  EXPECT_TRUE(FindDisplay(displays, "", &found));
  EXPECT_EQ(found.id, "DP-1");
  EXPECT_TRUE(FindDisplay(displays, "HDMI-1", &found));
  EXPECT_EQ(found.left, -1280);
  EXPECT_FALSE(FindDisplay(displays, "VGA-1", &found));
  EXPECT_FALSE(FindDisplay({}, "", &found));
}

TEST(DisplayCaptureTest, RecordsTheDesktopWithThePointer) {
  PrivateDesktop desktop("640x480x24");
  ASSERT_TRUE(desktop.Ready());
  const std::vector<DisplayInfo> displays = ListDisplays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].width, 640);
  EXPECT_EQ(displays[0].height, 480);
  EXPECT_TRUE(displays[0].name.ends_with(u" (640x480)"));
  EXPECT_TRUE(displays[0].primary) << "without a primary output the first display is the default";

  desktop.PaintRoot(0x0000FF);  // blue
  desktop.MovePointer(300, 200);
  for (const bool cursor : {false, true}) {
    SCOPED_TRACE(cursor ? "with the pointer" : "without the pointer");
    CaptureFrameRing ring(4);
    auto source = MakeDisplayCaptureSource(displays[0].id, CaptureSourceOptions{cursor});
    std::string error;
    ASSERT_TRUE(source->Start({640, 480, 60, 1}, &ring, SteadyNanos(), &error)) << error;
    EXPECT_TRUE(FrameWhere(ring, [&](const CaptureFrame& frame) {
      const std::uint8_t* far = PixelOf(frame, 20, 20);
      const std::uint8_t* under = PixelOf(frame, 300, 200);
      const bool blue = far[0] == 255 && far[1] == 0 && far[2] == 0;
      const bool pointerShown = under[0] != 255 || under[1] != 0 || under[2] != 0;
      return frame.width == 640 && frame.height == 480 && blue && pointerShown == cursor;
    }));
    source->Stop();
    EXPECT_FALSE(source->IsRunning());
  }
  std::string error;
  CaptureFrameRing ring(4);
  EXPECT_FALSE(MakeDisplayCaptureSource("DP-9", {})->Start({640, 480, 30, 1}, &ring, 0, &error));
  EXPECT_EQ(error, "The chosen display is not attached.");
  EXPECT_FALSE(MakeDisplayCaptureSource("", {})->Start({640, 480, 0, 1}, &ring, 0, &error));
  EXPECT_EQ(error, "The display source was given no valid format.");
}

// A grabber whose answers the test writes: it counts opens and answers acquires with the
// current outcome, holding a 4 x 4 picture.
class ScriptedGrabber final : public DisplayGrabber {
 public:
  struct Shared {
    std::mutex mutex;
    GrabStatus open;
    GrabStatus acquire;
    bool present = true;
    int opens = 0;
  };
  explicit ScriptedGrabber(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  GrabStatus Open(const std::string&, std::string* sentence) override {
    std::lock_guard lock(shared_->mutex);
    ++shared_->opens;
    if (!shared_->open.Ok() && sentence != nullptr) *sentence = GrabFailureSentence(shared_->open);
    return shared_->open;
  }
  bool DisplayPresent(const std::string&) override {
    std::lock_guard lock(shared_->mutex);
    return shared_->present;
  }
  std::int32_t Left() const override { return 0; }
  std::int32_t Top() const override { return 0; }
  std::int32_t ModeWidth() const override { return 4; }
  std::int32_t ModeHeight() const override { return 4; }
  GrabStatus Acquire(std::int32_t, AcquiredPicture* acquired) override {
    std::lock_guard lock(shared_->mutex);
    acquired->newImage = true;
    return shared_->acquire;
  }
  GrabStatus Copy(HeldPicture& picture, CapturePixelFormat) override {
    picture.width = 4;
    picture.height = 4;
    picture.stride = 16;
    picture.bytes.assign(64, 7);
    return {};
  }
  bool ReadPointerShape(PointerShape*) override { return false; }
  void ReleaseFrame() override {}
  bool PointerPosition(std::int32_t*, std::int32_t*) override { return false; }
  void Close() override {}

 private:
  std::shared_ptr<Shared> shared_;
};

struct ScriptedDisplay {
  std::shared_ptr<ScriptedGrabber::Shared> shared = std::make_shared<ScriptedGrabber::Shared>();
  CaptureFrameRing ring{4};
  std::unique_ptr<VideoCaptureSource> source =
      MakeDisplayCaptureSourceWith(std::make_unique<ScriptedGrabber>(shared), "DP-1", {false});

  void Set(GrabStatus open, GrabStatus acquire, bool present = true) {
    std::lock_guard lock(shared->mutex);
    shared->open = open;
    shared->acquire = acquire;
    shared->present = present;
  }
  int Opens() {
    std::lock_guard lock(shared->mutex);
    return shared->opens;
  }
  void Drain() {
    while (CaptureFrame* frame = ring.Peek()) ring.Pop(frame);
  }
};

TEST(DisplayCaptureTest, AWithheldDisplayHoldsTheLastPictureUntilItComesBack) {
  ScriptedDisplay d;
  ASSERT_TRUE(d.source->Start({4, 4, 200, 1}, &d.ring, SteadyNanos(), nullptr));
  ASSERT_TRUE(Eventually([&] {
    d.Drain();
    return d.ring.CommittedCount() > 2;
  }));
  // The display is taken, and re-opening meets a secure screen.
  d.Set({GrabResult::AccessDenied, 0}, {GrabResult::AccessLost, 0});
  const std::string holding =
      "Windows is showing a secure screen, such as the lock screen or a User Account Control "
      "prompt. The recording is holding the last picture until it comes back.";
  ASSERT_TRUE(Eventually([&] {
    d.Drain();
    return d.source->StatusText() == holding;
  }));
  const std::int64_t committed = d.ring.CommittedCount();
  ASSERT_TRUE(Eventually([&] {
    d.Drain();
    return d.ring.CommittedCount() > committed + 3 && d.source->DroppedFrameCount() > 3;
  })) << "the held picture keeps being recorded";
  d.Set({}, {});
  ASSERT_TRUE(Eventually([&] {
    d.Drain();
    return d.source->StatusText().empty();
  }));
  EXPECT_TRUE(d.source->IsRunning());
  d.source->Stop();
}

TEST(DisplayCaptureTest, FatalFailuresEndTheRecordingWithTheirReason) {
  struct Case {
    const char* name;
    GrabStatus open;
    GrabStatus acquire;
    bool present;
    std::string reason;
  };
  const Case cases[] = {
      {"unplugged", {GrabResult::NotFound, 0}, {GrabResult::DeviceRemoved, 0}, false,
       "The chosen display was disconnected."},
      {"unsupported while recording", {}, {GrabResult::Unsupported, 0}, true,
       "Recording this display stopped. This display cannot be recorded on this system."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDisplay d;
    ASSERT_TRUE(d.source->Start({4, 4, 200, 1}, &d.ring, SteadyNanos(), nullptr));
    d.Set(c.open, c.acquire, c.present);
    ASSERT_TRUE(Eventually([&] {
      d.Drain();
      return !d.source->IsRunning();
    }));
    EXPECT_EQ(d.source->StopReason(), c.reason);
    d.source->Stop();
  }
}

TEST(DisplayCaptureTest, ADisplayWithoutPicturesIsRecreatedSixteenTimes) {
  ScriptedDisplay d;
  d.Set({}, {GrabResult::WaitTimeout, 0});
  ASSERT_TRUE(d.source->Start({4, 4, 1000, 1}, &d.ring, SteadyNanos(), nullptr));
  ASSERT_TRUE(Eventually([&] {
    return d.source->StatusText() ==
           "The display produced no picture. Desktop duplication timed out on every attempt.";
  }));
  EXPECT_EQ(d.Opens(), 17);  // the start, then one every eighth empty tick
  EXPECT_TRUE(d.source->IsRunning());
  EXPECT_GE(d.ring.DroppedCount(), 136);
  d.source->Stop();
}

TEST(DisplayCaptureTest, FailureSentences) {
  EXPECT_EQ(GrabFailureSentence({GrabResult::Other, 0x887A0026}),
            "The display stopped delivering pictures (0x887A0026).");
  EXPECT_EQ(GrabFailureSentence({GrabResult::NotCurrentlyAvailable, 0}),
            "Another application is already recording this display.");
  EXPECT_EQ(GrabFailureSentence({GrabResult::SessionDisconnected, 0}),
            "The desktop session was disconnected.");
}

}  // namespace
}  // namespace rhv::media::capture
