#include "media/capture/sessions/capture_video_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/capture/testing/scripted_video_source.h"
#include "media/capture/testing/video_probe.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using crl::platform::testing::TempFolder;
using testing::ScriptedVideoSource;

std::u16string Wide(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

struct SessionFixture {
  TempFolder folder{"rhv-session"};
  ScriptedVideoSource* source = nullptr;
  CaptureVideoSession session;

  CaptureVideoSessionConfig Config(ScriptedVideoSource::Script script,
                                   CaptureVideoFormat format = {64, 48, 50, 1}) {
    auto made = std::make_unique<ScriptedVideoSource>(std::move(script));
    source = made.get();
    CaptureVideoSessionConfig config;
    config.path = Wide(folder / "1 Window.mp4");
    config.format = format;
    config.kind = kWindowKind;
    config.source = std::move(made);
    config.takeStart = SteadyNanos();
    return config;
  }
  bool WaitForFrames(std::int64_t frames) {
    return Eventually([&] { return session.Status().framesWritten >= frames; });
  }
};

TEST(CaptureVideoSessionTest, RecordsAPreviewsAndStopsInTheBackground) {
  SessionFixture f;
  ASSERT_TRUE(f.session.Start(f.Config({})));
  f.session.Preview().SetEnabled(true);
  ASSERT_TRUE(f.WaitForFrames(10));
  CapturePreviewImage picture;
  ASSERT_TRUE(Eventually([&] { return f.session.ReadPreview(picture); }));
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.pixels[2], 200);
  EXPECT_GT(f.session.FirstFrameOffset(), 0);
  f.session.RequestStop();
  f.session.RequestStop();  // a second request starts nothing more
  ASSERT_TRUE(Eventually([&] { return f.session.Finished(); }));
  const CaptureVideoSessionStatus status = f.session.Status();
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.failed) << crl::platform::NarrowText(status.errorText);
  EXPECT_GT(status.bytesWritten, 0u);
  EXPECT_GT(f.session.RecordedDuration(), 0);
  const testing::ProbedVideo video = testing::ProbeVideo(f.folder / "1 Window.mp4");
  EXPECT_EQ(video.frames, status.framesWritten);
  EXPECT_EQ(video.width, 64);
}

TEST(CaptureVideoSessionTest, ANewSizeContinuesInTheNextSegment) {
  SessionFixture f;
  ASSERT_TRUE(f.session.Start(f.Config({})));
  ASSERT_TRUE(f.WaitForFrames(5));
  f.source->Resize(96, 72);
  ASSERT_TRUE(Eventually([&] { return f.session.PendingFormatChange().has_value(); }));
  const std::filesystem::path second = f.folder / "1 Window part 2.mp4";
  f.session.RequestSegment(Wide(second), *f.session.PendingFormatChange());
  ASSERT_TRUE(Eventually([&] { return !f.session.PendingFormatChange().has_value(); }));
  ASSERT_TRUE(f.WaitForFrames(5));
  f.session.StopNow();
  EXPECT_EQ(testing::ProbeVideo(f.folder / "1 Window.mp4").width, 64);
  const testing::ProbedVideo part = testing::ProbeVideo(second);
  EXPECT_EQ(part.width, 96);
  EXPECT_EQ(part.height, 72);
  EXPECT_GE(part.frames, 5);
  EXPECT_FALSE(f.session.Status().failed)
      << crl::platform::NarrowText(f.session.Status().errorText);
}

TEST(CaptureVideoSessionTest, ASourceThatStopsFailsTheSessionWithItsReason) {
  SessionFixture f;
  ASSERT_TRUE(f.session.Start(f.Config({})));
  ASSERT_TRUE(f.WaitForFrames(3));
  f.source->Vanish("This device was disconnected.");
  ASSERT_TRUE(Eventually([&] { return f.session.Status().failed; }));
  EXPECT_EQ(f.session.Status().errorText, u"This device was disconnected.");
  f.session.StopNow();
  EXPECT_GE(testing::ProbeVideo(f.folder / "1 Window.mp4").frames, 3);
}

TEST(CaptureVideoSessionTest, StartFailuresRemoveTheFile) {
  struct Case {
    const char* name;
    ScriptedVideoSource::Script script;
    std::int32_t kind;
    bool withSource;
    std::u16string error;
  };
  ScriptedVideoSource::Script refusing;
  refusing.startError = "Another application is already using this camera.";
  const Case cases[] = {
      {"the source refuses", refusing, kCameraKind, true,
       u"Another application is already using this camera."},
      {"no source for the kind", {}, 7, false,
       u"Recording this source is not available on this platform."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    CaptureVideoSessionConfig config = f.Config(c.script);
    config.kind = c.kind;
    if (!c.withSource) config.source.reset();
    EXPECT_FALSE(f.session.Start(std::move(config)));
    EXPECT_EQ(f.session.Status().errorText, c.error);
    EXPECT_TRUE(f.session.Status().failed);
    EXPECT_FALSE(std::filesystem::exists(f.folder / "1 Window.mp4"));
  }
}

TEST(CaptureVideoSessionTest, ADeliveredSizeReopensTheFileBeforeTheFirstFrame) {
  SessionFixture f;
  ScriptedVideoSource::Script camera;
  camera.pixelFormat = CapturePixelFormat::Nv12;
  camera.delivered = CaptureVideoFormat{80, 60, 25, 1};
  CaptureVideoSessionConfig config = f.Config(camera, {128, 96, 30, 1});
  config.kind = kCameraKind;
  ASSERT_TRUE(f.session.Start(std::move(config)));
  ASSERT_TRUE(f.WaitForFrames(3));
  f.session.StopNow();
  const testing::ProbedVideo video = testing::ProbeVideo(f.folder / "1 Window.mp4");
  EXPECT_EQ(video.width, 80);
  EXPECT_EQ(video.height, 60);
}

TEST(CapturePreviewSessionTest, PreviewsAndExplainsAStoppedSource) {
  CapturePreviewSession preview;
  CapturePreviewRequest request;
  request.kind = kCameraKind;
  request.format = {64, 48, 30, 1};
  auto source = std::make_unique<ScriptedVideoSource>(ScriptedVideoSource::Script{});
  ScriptedVideoSource* scripted = source.get();
  request.source = std::move(source);
  ASSERT_TRUE(preview.StartPreview(std::move(request)));
  CapturePreviewImage picture;
  ASSERT_TRUE(Eventually([&] { return preview.ReadPreview(picture); }));
  EXPECT_TRUE(preview.PreviewRunning());
  scripted->Vanish("This device stopped delivering pictures.");
  ASSERT_TRUE(Eventually([&] { return !preview.PreviewRunning(); }));
  EXPECT_EQ(preview.StatusText(), u"This device stopped delivering pictures.");
  preview.StopPreview();

  CapturePreviewRequest microphone;
  microphone.kind = 4;
  EXPECT_FALSE(preview.StartPreview(std::move(microphone)));
  EXPECT_EQ(preview.StatusText(), u"This source has no picture to preview.");
}

}  // namespace
}  // namespace rhv::media::capture
