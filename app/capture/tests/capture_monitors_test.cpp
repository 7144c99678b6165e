#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/capture_service.h"
#include "app/context/editor_context.h"
#include "audio/testing/pulse_server.h"
#include "media/capture/testing/scripted_video_source.h"
#include "platform/testing/test_sync.h"

namespace rhv::app {
namespace {

using crl::platform::test_sync::Eventually;
using media::capture::testing::ScriptedVideoSource;

struct MonitorFixture {
  // Started by the tests that monitor a microphone.
  std::unique_ptr<crl::audio::testing::PrivatePulseServer> server;
  EditorContext editor{nullptr};
  CaptureSettings settings;
  std::map<std::string, ScriptedVideoSource::Script> scripts;  // by device id
  std::map<std::string, int> opened;

  std::unique_ptr<CaptureService> Make(std::int64_t retryMs = 2000) {
    CaptureService::Dependencies dependencies;
    dependencies.monitorRetryMs = retryMs;
    dependencies.listSources = [](std::int32_t) { return std::vector<CaptureSourceOption>{}; };
    dependencies.openVideoSource = [this](std::int32_t, const std::string& id) {
      ++opened[id];
      return std::make_unique<ScriptedVideoSource>(scripts[id]);
    };
    return std::make_unique<CaptureService>(editor, settings, std::move(dependencies));
  }
};

const CaptureSourceStatus& StatusOf(const CaptureService& service, std::uint64_t id) {
  for (const CaptureSourceStatus& status : service.GetState().sourceStatus) {
    if (status.sourceId == id) return status;
  }
  static const CaptureSourceStatus none;
  return none;
}

TEST(CaptureMonitorsTest, EverySourceIsShownLiveBetweenTakes) {
  MonitorFixture fixture;
  using crl::audio::testing::PrivatePulseServer;
  fixture.server = std::make_unique<PrivatePulseServer>(std::vector<std::string>{
      "load-module module-null-source source_name=mic description=Microphone",
      "set-default-source mic",
  });
  ASSERT_TRUE(fixture.server->Ready()) << fixture.server->Log();
  fixture.scripts["window-1"].resolvedDeviceId = "window-2";
  auto service = fixture.Make();
  const std::uint64_t screen = service->AddSource(0, "screen", u"Screen");
  const std::uint64_t window = service->AddSource(1, "window-1", u"Notes");
  const std::uint64_t mic = service->AddSource(4, "mic", u"Microphone");
  const std::uint64_t feed = service->AddSource(7, "srt://feed:9000", u"feed");
  CaptureSource disabled = *service->FindSource(mic);
  disabled.enabled = false;
  ASSERT_TRUE(service->UpdateSource(disabled));
  EXPECT_TRUE(fixture.opened.empty()) << "monitors are off";

  service->SetMonitorsEnabled(true);
  ASSERT_TRUE(Eventually([&] {
    service->RefreshSourceStatus();
    return StatusOf(*service, screen).preview.width > 0 && StatusOf(*service, mic).running;
  }));
  EXPECT_TRUE(StatusOf(*service, screen).running);
  EXPECT_EQ(StatusOf(*service, screen).error, u"");
  EXPECT_EQ(service->GetState().sourceStatus.size(), 4u);
  EXPECT_EQ(service->PrivacyHint().error, u"") << "nothing was refused";
  const CaptureSourceStatus& stream = StatusOf(*service, feed);
  EXPECT_FALSE(stream.running);
  EXPECT_EQ(stream.error, u"");
  // The window answered to another id: the rack follows it, and the settings keep it.
  EXPECT_EQ(service->FindSource(window)->deviceId, "window-2");
  EXPECT_EQ(fixture.settings.sources[1].deviceId, "window-2");

  // Nothing that leaves a monitor as it is rebuilds it; its device or pointer does.
  service->SetMonitorsEnabled(true);
  CaptureSource edited = *service->FindSource(screen);
  edited.gainDb = -6;
  edited.layout.boxWidth = 0.5f;
  ASSERT_TRUE(service->UpdateSource(edited));
  EXPECT_EQ(fixture.opened["screen"], 1);
  edited.captureCursor = !edited.captureCursor;
  ASSERT_TRUE(service->UpdateSource(edited));
  EXPECT_EQ(fixture.opened["screen"], 2);
  EXPECT_EQ(fixture.opened["window-2"], 0) << "its monitor follows the new id without reopening";

  service->SetMonitorsEnabled(false);
  service->RefreshSourceStatus();
  EXPECT_FALSE(StatusOf(*service, screen).running);
  service->SetMonitorsEnabled(true);
  EXPECT_EQ(fixture.opened["screen"], 3);
}

TEST(CaptureMonitorsTest, AFailingCameraIsReopenedAfterTheRetryTime) {
  MonitorFixture fixture;
  fixture.scripts["cam"].startError = "The camera is in use by another application.";
  auto service = fixture.Make(0);
  const std::uint64_t camera = service->AddSource(2, "cam", u"Camera");
  const std::uint64_t screen = service->AddSource(0, "screen-x", u"Screen");
  fixture.scripts["screen-x"].startError = "The display is gone.";
  service->SetMonitorsEnabled(true);
  service->RefreshSourceStatus();
  EXPECT_FALSE(StatusOf(*service, camera).running);
  EXPECT_NE(StatusOf(*service, camera).error, u"");
  EXPECT_EQ(fixture.opened["cam"], 1);
  EXPECT_NE(StatusOf(*service, screen).error, u"");
  const CapturePrivacyHint hint = service->PrivacyHint();
  EXPECT_EQ(hint.kind, 2) << "the first refused source of the rack";
  EXPECT_EQ(hint.error, StatusOf(*service, camera).error);
  EXPECT_EQ(hint.link, u"") << "no settings page to open here";
  // With no retry time it is retired in the tick it is first seen failing, and made again.
  service->RetireFailedMonitors();
  service->RefreshMonitors();
  EXPECT_EQ(fixture.opened["cam"], 2);
  // Screens are not retried.
  service->RetireFailedMonitors();
  service->RefreshMonitors();
  service->RetireFailedMonitors();
  service->RefreshMonitors();
  EXPECT_EQ(fixture.opened["screen-x"], 1);
  // Once the camera works, its monitor stays.
  fixture.scripts["cam"].startError.clear();
  service->RetireFailedMonitors();
  service->RefreshMonitors();
  const int opened = fixture.opened["cam"];
  ASSERT_TRUE(Eventually([&] {
    service->RefreshSourceStatus();
    return StatusOf(*service, camera).running;
  }));
  service->RetireFailedMonitors();
  service->RefreshMonitors();
  EXPECT_EQ(fixture.opened["cam"], opened);
  service->RestartMonitors();
  EXPECT_EQ(fixture.opened["cam"], opened + 1) << "a restart opens everything again";
}

TEST(CaptureMonitorsTest, TheFormatAPictureSourceOpensWith) {
  CaptureSourceOption listed;
  listed.id = "DP-1";
  listed.formats.push_back({2561, 1441, 0, 1});
  CaptureSourceOption primary;
  primary.id = "HDMI-1";
  primary.isDefault = true;
  primary.formats.push_back({1280, 720, 0, 1});
  const std::vector<CaptureSourceOption> options = {listed, primary};
  struct Case {
    media::capture::CaptureVideoFormat requested;
    std::string deviceId;
    media::capture::CaptureVideoFormat resolved;
  };
  const Case cases[] = {
      {{1001, 601, 25, 1}, "DP-1", {1000, 600, 25, 1}},
      {{0, 0, 0, 1}, "DP-1", {2560, 1440, 30, 1}},
      {{0, 0, 60, 0}, "", {1280, 720, 30, 1}},
      {{0, 0, 24000, 1001}, "unknown", {1920, 1080, 24000, 1001}},
  };
  for (const Case& c : cases) {
    const auto format = ResolveCaptureFormat(c.requested, options, c.deviceId);
    EXPECT_EQ(format.width, c.resolved.width) << c.deviceId;
    EXPECT_EQ(format.height, c.resolved.height) << c.deviceId;
    EXPECT_EQ(format.frameRateNumerator, c.resolved.frameRateNumerator) << c.deviceId;
    EXPECT_EQ(format.frameRateDenominator, c.resolved.frameRateDenominator) << c.deviceId;
  }
}

}  // namespace
}  // namespace rhv::app
