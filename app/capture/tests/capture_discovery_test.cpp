#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/capture/capture_service.h"
#include "app/context/editor_context.h"
#include "audio/testing/pulse_server.h"
#include "platform/testing/test_sync.h"

namespace rhv::app {
namespace {

using crl::platform::test_sync::Eventually;

// Applications listed only when the test lets the listing finish.
struct HeldListing {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  int listings = 0;

  std::vector<CaptureSourceOption> List() {
    std::unique_lock lock(mutex);
    ++listings;
    released.wait(lock, [this] { return open; });
    CaptureSourceOption player;
    player.id = "player";
    player.name = u"Music Player";
    return {player};
  }
  void Release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
  }
  int Listings() {
    std::lock_guard lock(mutex);
    return listings;
  }
};

struct DiscoveryFixture {
  EditorContext editor{nullptr};
  CaptureSettings settings;
  HeldListing held;

  std::unique_ptr<CaptureService> Make(bool scriptedLists) {
    CaptureService::Dependencies dependencies;
    if (scriptedLists) {
      dependencies.listSources = [](std::int32_t) { return std::vector<CaptureSourceOption>{}; };
    }
    dependencies.listApplications = [this] { return held.List(); };
    return std::make_unique<CaptureService>(editor, settings, std::move(dependencies));
  }
};

TEST(CaptureDiscoveryTest, ApplicationsAreListedOnceInTheBackground) {
  DiscoveryFixture fixture;
  auto service = fixture.Make(false);
  const std::uint64_t before = service->ApplicationsGeneration();
  EXPECT_TRUE(service->ListSources(6).empty()) << "the first request starts the listing";
  EXPECT_TRUE(service->IsListing(6));
  EXPECT_FALSE(service->IsListing(4));
  EXPECT_EQ(service->AvailabilityText(6), u"Finding applications...");
  EXPECT_FALSE(service->RefreshApplications()) << "one listing at a time";
  service->DropApplications();
  EXPECT_TRUE(service->IsListing(6)) << "a listing in progress is never dropped";
  fixture.held.Release();
  ASSERT_TRUE(Eventually([&] { return !service->IsListing(6); }));
  const auto listed = service->ListSources(6);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, "player");
  EXPECT_EQ(listed[0].name, u"Music Player");
  EXPECT_EQ(service->AvailabilityText(6), u"");
  EXPECT_GT(service->ApplicationsGeneration(), before);
  EXPECT_EQ(fixture.held.Listings(), 1);

  const std::uint64_t published = service->ApplicationsGeneration();
  service->RefreshSourceList(6);
  EXPECT_GT(service->ApplicationsGeneration(), published);
  EXPECT_EQ(service->ListSources(6).size(), 0u) << "listed again";
  ASSERT_TRUE(Eventually([&] { return service->ListSources(6).size() == 1; }));
  EXPECT_EQ(fixture.held.Listings(), 2);
}

TEST(CaptureDiscoveryTest, ADestroyedServiceEndsItsListing) {
  DiscoveryFixture fixture;
  auto service = fixture.Make(false);
  EXPECT_TRUE(service->RefreshApplications());
  ASSERT_TRUE(Eventually([&] { return fixture.held.Listings() == 1; }));
  fixture.held.Release();
  service.reset();
}

TEST(CaptureDiscoveryTest, EmptyListsSayWhy) {
  DiscoveryFixture fixture;
  auto service = fixture.Make(true);
  const std::pair<std::int32_t, std::u16string> texts[] = {
      {0, u"This computer reports no display to record."},
      {1, u"No window is open to record."},
      {2, u"No camera or capture card is connected."},
      {3, u"No camera or capture card is connected."},
      {4, u"No microphone is connected."},
      {5, u"This computer has no playback device to record."},
      {6, u"No application is running to record."},
      {7, u""},
      {9, u"This source is not available on this platform yet."},
  };
  for (const auto& [kind, text] : texts) EXPECT_EQ(service->AvailabilityText(kind), text) << kind;
  EXPECT_FALSE(service->IsListing(6)) << "scripted listings never list in the background";
  EXPECT_FALSE(service->RefreshApplications());
  EXPECT_EQ(fixture.held.Listings(), 0);
}

TEST(CaptureDiscoveryTest, AudioEndpointsOfTheSoundServer) {
  crl::audio::testing::PrivatePulseServer server{{
      "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "load-module module-null-source source_name=mic description=Microphone",
      "set-default-sink speakers",
      "set-default-source mic",
  }};
  ASSERT_TRUE(server.Ready()) << server.Log();
  DiscoveryFixture fixture;
  auto service = fixture.Make(false);
  const auto microphones = service->ListSources(4);
  ASSERT_EQ(microphones.size(), 1u) << "monitors are not microphones";
  EXPECT_EQ(microphones[0].id, "mic");
  EXPECT_EQ(microphones[0].name, u"Microphone");
  EXPECT_TRUE(microphones[0].isDefault);
  EXPECT_GT(microphones[0].sampleRate, 0);
  const auto playback = service->ListSources(5);
  ASSERT_EQ(playback.size(), 1u);
  EXPECT_EQ(playback[0].id, "speakers");
  EXPECT_TRUE(service->ListSources(7).empty());
  EXPECT_EQ(service->AvailabilityText(4), u"");
  fixture.held.Release();
}

}  // namespace
}  // namespace rhv::app
