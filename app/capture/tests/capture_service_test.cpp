#include "app/capture/capture_service.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/context/editor_context.h"
#include "platform/secrets/credential_store.h"
#include "platform/secrets/scripted_credential_backend.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using crl::platform::ScriptedCredentialBackend;

CaptureSourceOption Option(std::string id, std::u16string name, bool available = true) {
  CaptureSourceOption option;
  option.id = std::move(id);
  option.name = std::move(name);
  option.available = available;
  return option;
}

// A service over the small document, with listings of the test's own.
struct ServiceFixture {
  EditorContext editor{nullptr};
  project::testing::SmallProject document;
  CaptureSettings settings;
  std::map<std::int32_t, std::vector<CaptureSourceOption>> options;
  int saves = 0;

  explicit ServiceFixture(bool withSequence = true) {
    editor.ReplaceProject(withSequence ? document.project : project::Project());
  }
  std::unique_ptr<CaptureService> Make() {
    CaptureService::Dependencies dependencies;
    dependencies.settingsChanged = [this] { ++saves; };
    dependencies.listSources = [this](std::int32_t kind) { return options[kind]; };
    return std::make_unique<CaptureService>(editor, settings, std::move(dependencies));
  }
};

std::vector<std::uint64_t> Ids(const CaptureService& service) {
  std::vector<std::uint64_t> ids;
  for (const CaptureSource& source : service.GetState().sources) ids.push_back(source.id);
  return ids;
}

TEST(CaptureServiceTest, AFirstStartHasAnEmptyRackAndSeedsItOnce) {
  ServiceFixture fixture;
  fixture.options[2] = {Option("cam-off", u"Off", false), Option("cam-1", u"Front Camera")};
  fixture.options[4] = {Option("mic", u"Microphone")};
  auto service = fixture.Make();
  const CaptureService::State& state = service->GetState();
  EXPECT_TRUE(state.sources.empty());
  EXPECT_FALSE(state.newSequence);
  EXPECT_EQ(state.message, u"Ready");
  EXPECT_FALSE(state.canStart);
  EXPECT_EQ(state.destinationName, u"Capture 01");
  EXPECT_EQ(state.destinationSettings, (*fixture.editor.Project().FindSequence(fixture.document.sequenceId))->settings);

  service->SeedDefaultSources();
  ASSERT_EQ(state.sources.size(), 2u);
  EXPECT_EQ(state.sources[0].kind, 2);
  EXPECT_EQ(state.sources[0].deviceId, "cam-1") << "the first available camera";
  EXPECT_EQ(state.sources[1].deviceId, "mic");
  EXPECT_TRUE(fixture.settings.rackSeeded);
  EXPECT_TRUE(state.canStart);
  EXPECT_GT(fixture.saves, 0);

  // Everything removed, and the editor started again: no seeding, and the destination flag
  // saved with the empty rack does not come back.
  ASSERT_TRUE(service->SetDestination({true, u"Take", {}}));
  for (const std::uint64_t id : Ids(*service)) ASSERT_TRUE(service->RemoveSource(id));
  EXPECT_TRUE(fixture.settings.newSequence);
  service = fixture.Make();
  service->SeedDefaultSources();
  EXPECT_TRUE(service->GetState().sources.empty());
  EXPECT_FALSE(service->GetState().newSequence);
}

TEST(CaptureServiceTest, WithoutASequenceTheDestinationIsTheDefaultFrame) {
  ServiceFixture fixture(false);
  auto service = fixture.Make();
  const CaptureDestination destination = service->Destination();
  EXPECT_EQ(destination.name, u"Capture 01");
  EXPECT_EQ(destination.settings.width, 1920);
  EXPECT_EQ(destination.settings.height, 1080);
  EXPECT_EQ(destination.settings.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(destination.settings.sampleRate, 48000);
  EXPECT_EQ(destination.settings.channelCount, 2);
  EXPECT_TRUE(service->TrackOptions(0).empty());
}

TEST(CaptureServiceTest, TheActiveSequenceGivesTheDestinationAndItsTracks) {
  ServiceFixture fixture;
  auto service = fixture.Make();
  const project::Sequence& active = *fixture.editor.Project().FindSequence(fixture.document.sequenceId);
  EXPECT_EQ(service->Destination().name, active->settings.name);
  const auto video = service->TrackOptions(static_cast<std::int32_t>(CaptureSourceKind::Stream));
  ASSERT_EQ(video.size(), active->videoTracks.size());
  EXPECT_EQ(video[0].id, fixture.document.videoTrackId);
  const auto audio = service->TrackOptions(4);
  ASSERT_EQ(audio.size(), active->audioTracks.size());
  EXPECT_EQ(audio[0].id, fixture.document.audioTrackId);
  project::SequenceSettings settings;
  settings.width = 0;
  ASSERT_TRUE(service->SetDestination({true, u"", settings}));
  EXPECT_TRUE(service->TrackOptions(4).empty()) << "a new sequence has no tracks yet";
  EXPECT_EQ(service->Destination().name, u"Capture 01");
  EXPECT_EQ(service->Destination().settings.width, 1920);
}

TEST(CaptureServiceTest, SourcesAreAddedMovedAndRemovedByTheirIds) {
  ServiceFixture fixture;
  auto service = fixture.Make();
  const std::uint64_t screen = service->AddSource(0, "DP-1", u"Screen");
  const std::uint64_t camera = service->AddSource(2, "cam", u"Camera");
  const std::uint64_t mic = service->AddSource(4, "", u"Microphone");
  EXPECT_EQ(Ids(*service), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_TRUE(service->FindSource(screen)->captureCursor);
  EXPECT_FALSE(service->FindSource(camera)->captureCursor);
  EXPECT_TRUE(service->MoveSource(screen, 99)) << "beyond the end: last";
  EXPECT_EQ(Ids(*service), (std::vector<std::uint64_t>{camera, mic, screen}));
  EXPECT_FALSE(service->MoveSource(mic, 1)) << "its own index";
  EXPECT_FALSE(service->MoveSource(42, 0));
  EXPECT_EQ(service->IndexOfSource(42), 3u);
  EXPECT_EQ(service->FindSource(42), nullptr);
  EXPECT_TRUE(service->RemoveSource(camera));
  EXPECT_FALSE(service->RemoveSource(camera));
  EXPECT_EQ(service->AddSource(5, "", u"System"), 4u) << "ids are never reused";
  EXPECT_EQ(fixture.settings.sources.size(), 3u);
}

TEST(CaptureServiceTest, RestoredSourcesFindTheirDevices) {
  ServiceFixture fixture;
  fixture.options[0] = {Option("DP-2", u"Dell (2560x1440)")};
  fixture.options[4] = {Option("mic-usb", u"USB Microphone")};
  {
    auto service = fixture.Make();
    service->AddSource(0, "DP-1", u"Dell (2560x1440)");  // moved to another output
    service->AddSource(4, "mic-usb", u"");               // its name comes from the listing
    service->AddSource(4, "", u"USB Microphone");       // matched by name only
    service->AddSource(1, "portal-token:abc", u"Dell (2560x1440)");
    service->AddSource(12, "future", u"Future");
    CaptureSource tracked = *service->FindSource(2);
    tracked.toNewTrack = false;
    tracked.trackId = fixture.document.audioTrackId;
    tracked.layout.scaleMode = 1;
    tracked.layout.cropLeft = 0.25f;
    ASSERT_TRUE(service->UpdateSource(tracked));
  }
  auto service = fixture.Make();
  const auto& sources = service->GetState().sources;
  ASSERT_EQ(sources.size(), 5u);
  EXPECT_EQ(sources[0].deviceId, "DP-2");
  EXPECT_FALSE(sources[0].missing);
  EXPECT_EQ(sources[1].name, u"USB Microphone");
  EXPECT_FALSE(sources[1].missing);
  EXPECT_TRUE(sources[1].toNewTrack);
  EXPECT_EQ(sources[1].trackId, 0u);
  EXPECT_EQ(sources[1].layout.scaleMode, 1) << "fill, through the settings numbering";
  EXPECT_EQ(sources[1].layout.cropLeft, 0.0f) << "crops are not kept";
  EXPECT_EQ(sources[2].deviceId, "mic-usb");
  EXPECT_FALSE(sources[2].missing);
  EXPECT_TRUE(sources[3].missing) << "a portal token is never matched by name";
  EXPECT_EQ(sources[4].kind, 12);
  EXPECT_TRUE(sources[4].missing);
  EXPECT_EQ(std::u16string(CaptureKindDisplayName(sources[4].kind)), u"Source");
}

// The store of the test's own for one test, the process's one again afterwards.
struct ScriptedStore {
  std::shared_ptr<ScriptedCredentialBackend> backend =
      std::make_shared<ScriptedCredentialBackend>();
  std::shared_ptr<crl::platform::CredentialBackend> previous =
      crl::platform::SetCredentialBackend(backend);
  ~ScriptedStore() { crl::platform::SetCredentialBackend(previous); }
};

TEST(CaptureServiceTest, AFeedPasswordNeverStaysInTheRackOrTheSettings) {
  ScriptedStore store;
  ServiceFixture fixture;
  auto service = fixture.Make();
  store.backend->QueueWriteAnswer(true);
  const std::uint64_t feed = service->AddSource(7, "rtsp://admin:s3cret@cam:554/live", u"cam");
  ASSERT_NE(feed, 0u);
  EXPECT_EQ(service->FindSource(feed)->deviceId, "rtsp://cam:554/live");
  // An edit that brings a password in moves it to the store as adding does.
  CaptureSource edited = *service->FindSource(feed);
  edited.deviceId = "rtsp://admin:n3w@cam:554/live";
  store.backend->QueueWriteAnswer(true);
  ASSERT_TRUE(service->UpdateSource(edited));
  EXPECT_EQ(service->FindSource(feed)->deviceId, "rtsp://cam:554/live");
  const auto calls = store.backend->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].secret, "admin:n3w");
  EXPECT_EQ(fixture.settings.sources[0].deviceId, "rtsp://cam:554/live");
  // A store that refuses: nothing is changed, and the reason is given.
  store.backend->QueueWriteAnswer(false);
  EXPECT_EQ(service->AddSource(7, "srt://u:p@host:9000", u"host"), 0u);
  EXPECT_EQ(service->GetState().detail,
            u"The stream credentials could not be saved in the secure credential store.");
  edited.deviceId = "rtsp://admin:other@cam:554/live";
  store.backend->QueueWriteAnswer(false);
  EXPECT_FALSE(service->UpdateSource(edited));
  EXPECT_EQ(service->FindSource(feed)->deviceId, "rtsp://cam:554/live");
  EXPECT_EQ(service->GetState().sources.size(), 1u);
}

TEST(CaptureServiceTest, AFeedSavedWithItsPasswordLosesItOnRestore) {
  ScriptedStore store;
  ServiceFixture fixture;
  SavedCaptureSource saved;
  saved.kind = 7;
  saved.deviceId = "rtmp://user:pw@live.example:1935/app";
  fixture.settings.sources = {saved};
  store.backend->QueueWriteAnswer(true);
  auto service = fixture.Make();
  EXPECT_EQ(service->GetState().sources[0].deviceId, "rtmp://live.example:1935/app");
  service->SaveSources(false);
  EXPECT_EQ(fixture.settings.sources[0].deviceId, "rtmp://live.example:1935/app");
}

}  // namespace
}  // namespace rhv::app
