#include "media/capture/camera/camera_capture.h"

#include <gtest/gtest.h>

#include "media/capture/frames/capture_frame_ring.h"

namespace rhv::media::capture {
namespace {

TEST(CameraCaptureTest, StartRefusals) {
  struct Case {
    const char* name;
    std::string id;
    CaptureVideoFormat format;
    bool withRing;
    std::string sentence;
  };
  const Case cases[] = {
      {"no ring", "/dev/null", {640, 480, 30, 1}, false,
       "The camera source was given no valid format."},
      {"no rate", "/dev/null", {640, 480, 0, 1}, true,
       "The camera source was given no valid format."},
      {"no camera chosen", "", {640, 480, 30, 1}, true, "No camera was chosen."},
      {"a camera that is gone", "/dev/v4l/by-id/usb-Gone-video-index0", {640, 480, 30, 1}, true,
       "The chosen camera is not attached."},
      {"a file, not a device", "/etc/hostname", {640, 480, 30, 1}, true,
       "The chosen camera is not attached."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureFrameRing ring(4);
    auto source = MakeCameraCaptureSource(c.id);
    std::string error;
    EXPECT_FALSE(source->Start(c.format, c.withRing ? &ring : nullptr, 0, &error));
    EXPECT_EQ(error, c.sentence);
    EXPECT_FALSE(source->IsRunning());
    EXPECT_EQ(source->DeliveredFormat(), (CaptureVideoFormat{0, 0, 0, 1}));
  }
}

TEST(CameraCaptureTest, FindCameraMatchesTheIdExactly) {
  const std::vector<CameraInfo> cameras = {
      {"/dev/v4l/by-id/usb-A-video-index0", u"Desk Camera", {{1280, 720, 30, 1}}},
      {"/dev/video2", u"Capture Card", {}},
  };
  CameraInfo found;
  EXPECT_TRUE(FindCamera(cameras, "/dev/video2", &found));
  EXPECT_EQ(found.name, u"Capture Card");
  EXPECT_FALSE(FindCamera(cameras, "/dev/video", &found));
  EXPECT_FALSE(FindCamera(cameras, "", &found));
  // Every listed camera has an id; with no devices the list is empty, not an error.
  for (const CameraInfo& camera : ListCameras()) EXPECT_FALSE(camera.id.empty());
}

}  // namespace
}  // namespace rhv::media::capture
