#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "app/capture/capture_service.h"
#include "app/capture/tests/take_importer.h"
#include "app/context/editor_context.h"
#include "audio/capture/recorders/testing/scripted_input.h"
#include "audio/testing/pulse_server.h"
#include "media/capture/testing/scripted_video_source.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"
#include "project/sequences/sequence.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using crl::platform::NarrowText;
using crl::platform::WidenText;
using crl::platform::test_sync::Eventually;
using media::capture::testing::ScriptedInput;
using media::capture::testing::ScriptedVideoSource;
namespace fs = std::filesystem;

// A service over the small document with the playhead at 10 s, recording into a folder of the
// test's own: pictures from scripted sources, sound from a private PulseAudio microphone (or a
// scripted input), and an importer that probes the files and runs the placement as one
// "Capture" step when the test lets it.
struct TakeFixture {
  crl::platform::testing::TempFolder root{"rhv-capture-takes"};
  // Started by the tests that record a microphone.
  std::unique_ptr<crl::audio::testing::PrivatePulseServer> server;
  EditorContext editor{nullptr};
  project::testing::SmallProject document;
  CaptureSettings settings;
  std::map<std::string, ScriptedVideoSource::Script> scripts;  // by device id
  std::map<std::string, ScriptedVideoSource*> opened;          // owned by their sessions
  testing::TakeImporter importer{editor};
  CaptureService::Dependencies dependencies;

  TakeFixture() {
    editor.ReplaceProject(document.project);
    editor.SetPlayhead(10 * project::testing::kSecond);
    settings.recordingsFolder = WidenText((root.path() / "Recordings").string());
    dependencies.listSources = [](std::int32_t) { return std::vector<CaptureSourceOption>{}; };
    dependencies.openVideoSource = [this](std::int32_t, const std::string& id) {
      // Small pictures keep the encoder quick.
      if (!scripts[id].delivered) scripts[id].delivered = media::capture::CaptureVideoFormat{320, 240, 25, 1};
      auto source = std::make_unique<ScriptedVideoSource>(scripts[id]);
      opened[id] = source.get();
      return source;
    };
  }

  std::unique_ptr<CaptureService> Make() {
    return std::make_unique<CaptureService>(editor, settings, dependencies);
  }
  // Ticks the service until the condition holds.
  static bool TickUntil(CaptureService& service, const std::function<bool()>& condition) {
    return Eventually([&] {
      service.Tick();
      return condition();
    });
  }
  // Starts a take and ticks it until its first source wrote a few frames.
  static bool StartAndRecord(CaptureService& service) {
    return service.Start() && TickUntil(service, [&] { return Written(service, 0, 3); });
  }
  static bool Written(const CaptureService& service, std::size_t index, std::int64_t frames) {
    const auto& status = service.GetState().sourceStatus;
    return index < status.size() && status[index].framesWritten >= frames;
  }
  std::vector<std::string> TakeFiles(const CaptureService& service) const {
    std::vector<std::string> names;
    for (const std::u16string& path : service.GetState().takePaths) {
      names.push_back(fs::path(NarrowText(path)).filename().string());
    }
    return names;
  }
  const project::Sequence& Active() const {
    return *editor.Project().FindSequence(editor.Project()->activeSequenceId);
  }
};

TEST(CaptureTakesTest, ATakeRecordsEachEnabledSourceAndIsPlacedThenDiscarded) {
  TakeFixture f;
  f.server = std::make_unique<crl::audio::testing::PrivatePulseServer>(std::vector<std::string>{
      "load-module module-null-source source_name=mic description=Microphone",
      "set-default-source mic",
  });
  ASSERT_TRUE(f.server->Ready()) << f.server->Log();
  auto service = f.Make();
  const std::uint64_t screen = service->AddSource(0, "screen", u"");
  const std::uint64_t camera = service->AddSource(2, "camera", u"");
  service->AddSource(4, "mic", u"");
  CaptureSource off = *service->FindSource(camera);
  off.enabled = false;
  ASSERT_TRUE(service->UpdateSource(off));
  const CaptureService::State& state = service->GetState();

  ASSERT_TRUE(service->Start()) << NarrowText(state.detail);
  EXPECT_EQ(state.phase, CapturePhase::Recording);
  EXPECT_EQ(state.message, u"Recording 00:00");
  EXPECT_TRUE(state.canStop);
  EXPECT_FALSE(state.canStart);
  EXPECT_EQ(state.takeStartTicks, 10 * project::testing::kSecond);
  EXPECT_EQ(state.takeSequenceId, f.document.sequenceId);
  EXPECT_EQ(f.TakeFiles(*service), (std::vector<std::string>{"1 Screen.mp4", "2 Microphone.wav"}))
      << "numbers count enabled sources only";
  EXPECT_EQ(f.opened.count("camera"), 0u);
  EXPECT_TRUE(state.takeName.ends_with(u" Untitled Project"));
  EXPECT_FALSE(service->Start());
  EXPECT_EQ(state.detail, u"\"" + state.takeName +
                              u"\" is already recording. Stop it before starting another take.");
  CaptureSource moved = *service->FindSource(screen);
  moved.name = u"Renamed";
  moved.gainDb = -3;
  EXPECT_TRUE(service->UpdateSource(moved)) << "gain and layout follow a running take";
  EXPECT_EQ(service->FindSource(screen)->name, u"");
  EXPECT_EQ(service->AddSource(5, "", u""), 0u);
  EXPECT_EQ(state.detail, u"Stop the recording before changing its sources.");

  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] {
    return TakeFixture::Written(*service, 0, 10) && TakeFixture::Written(*service, 1, 4800);
  }));
  // The window grows: the screen goes on in a second file, the switch asked for once.
  f.opened["screen"]->Resize(400, 300);
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.takePaths.size() == 3; }));
  service->Tick();
  EXPECT_EQ(state.takePaths.size(), 3u);
  EXPECT_EQ(f.TakeFiles(*service)[2], "1 Screen part 2.mp4");
  // The screen's frames written so far, and then a few more, which go to the newest file.
  const auto recordMore = [&] {
    const std::int64_t before = state.sourceStatus[0].framesWritten;
    return TakeFixture::TickUntil(*service,
                                  [&] { return TakeFixture::Written(*service, 0, before + 5); });
  };
  ASSERT_TRUE(TakeFixture::TickUntil(
      *service, [&] { return !f.opened["screen"]->PendingFormatChange().has_value(); }));
  ASSERT_TRUE(recordMore());
  // Again, once the first switch was carried out: a third file.
  f.opened["screen"]->Resize(480, 360);
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.takePaths.size() == 4; }));
  EXPECT_EQ(f.TakeFiles(*service)[3], "1 Screen part 3.mp4");
  ASSERT_TRUE(TakeFixture::TickUntil(
      *service, [&] { return !f.opened["screen"]->PendingFormatChange().has_value(); }));
  ASSERT_TRUE(recordMore());
  EXPECT_TRUE(state.message.starts_with(u"Recording 00:")) << NarrowText(state.message);

  ASSERT_TRUE(service->Stop());
  EXPECT_EQ(state.phase, CapturePhase::Placing);
  EXPECT_EQ(state.message, u"Placing take...");
  EXPECT_TRUE(state.canKeep);
  EXPECT_FALSE(service->Stop());
  EXPECT_EQ(state.detail, u"Nothing is recording.");
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  ASSERT_EQ(state.phase, CapturePhase::Review) << NarrowText(f.importer.error);
  ASSERT_TRUE(state.placed) << NarrowText(f.importer.error) << NarrowText(f.editor.Status());
  EXPECT_EQ(state.message, u"Take ready: keep or discard");
  EXPECT_EQ(state.takeFailure.id, 0u)
      << "nothing went wrong: " << NarrowText(state.takeFailure.summary) << " "
      << (state.takeFailure.stoppedSources.empty() ? ""
                                                   : NarrowText(state.takeFailure.stoppedSources[0]));
  EXPECT_EQ(f.editor.History().Commands().back()->Label(), u"Capture");

  // Both screen files on one new video track, the second where it was recorded; the sound on a
  // new audio track; all of it linked.
  const project::Sequence& sequence = f.Active();
  ASSERT_EQ(sequence->videoTracks.size(), 2u);
  ASSERT_EQ(sequence->audioTracks.size(), 2u);
  const auto& pictures = *sequence->videoTracks[1]->clips;
  const auto& sounds = *sequence->audioTracks[1]->clips;
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_GE(pictures[0]->timelineStart, 10 * project::testing::kSecond);
  EXPECT_GT(pictures[1]->timelineStart, pictures[0]->timelineStart);
  EXPECT_GT(pictures[2]->timelineStart, pictures[1]->timelineStart);
  EXPECT_NE(pictures[0]->linkGroupId, 0u);
  EXPECT_EQ(pictures[1]->linkGroupId, pictures[0]->linkGroupId);
  EXPECT_EQ(pictures[2]->linkGroupId, pictures[0]->linkGroupId);
  EXPECT_EQ(sounds[0]->linkGroupId, pictures[0]->linkGroupId);
  const project::MediaItem* second = f.editor.Project().FindMediaByPath(state.takePaths[2]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->width, 400);
  EXPECT_EQ(second->height, 300);

  // Discarded at once, the history entry goes and so do the files and their folder.
  const fs::path folder = fs::path(NarrowText(state.takePaths[0])).parent_path();
  ASSERT_TRUE(service->ResolveTake(1));
  EXPECT_EQ(state.phase, CapturePhase::Idle);
  EXPECT_EQ(state.message, u"Ready");
  EXPECT_TRUE(state.canStart);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(f.editor.History().Count(), 0u);
  EXPECT_FALSE(service->ResolveTake(0));
  EXPECT_EQ(state.detail, u"There is no take to resolve.");
}

TEST(CaptureTakesTest, StartRefusesWithItsReasonsAndLeavesNothingOnDisk) {
  struct Case {
    const char* name;
    std::function<void(TakeFixture&, CaptureService&)> setUp;
    std::u16string message;
    std::u16string detail;
  };
  const auto track = [](std::int32_t kind, std::uint64_t (*id)(const TakeFixture&)) {
    return [kind, id](TakeFixture& f, CaptureService& service) {
      CaptureSource source = *service.FindSource(service.AddSource(kind, "x", u"Cam: left/right."));
      source.toNewTrack = false;
      source.trackId = id(f);
      ASSERT_TRUE(service.UpdateSource(source));
    };
  };
  const Case cases[] = {
      {"an empty rack", [](TakeFixture&, CaptureService&) {}, u"Ready",
       u"Add a source before recording."},
      {"no sequence", [](TakeFixture& f, CaptureService& service) {
         service.AddSource(0, "screen", u"");
         f.editor.MutableProject().SetActiveSequenceId(0);
       },
       u"Ready", u"Open a sequence, or record into a new one."},
      {"a track that is gone", track(2, [](const TakeFixture&) -> std::uint64_t { return 999; }),
       u"Ready", u"Cam- left-right points at a track that is gone."},
      {"a track of the other kind",
       track(2, [](const TakeFixture& f) { return f.document.audioTrackId; }), u"Ready",
       u"Cam- left-right needs a video track."},
      {"a locked track",
       [&track](TakeFixture& f, CaptureService& service) {
         f.editor.MutableProject().MutableSequence(f.document.sequenceId)
             ->MutableTrack(f.document.audioTrackId)
             ->Detach()
             .locked = true;
         track(4, [](const TakeFixture& fx) { return fx.document.audioTrackId; })(f, service);
       },
       u"Ready", u"Track A1 is locked."},
      {"a folder that cannot be made",
       [](TakeFixture& f, CaptureService& service) {
         service.AddSource(0, "screen", u"");
         crl::platform::testing::WriteText(f.root.path() / "file", "x");
         f.settings.recordingsFolder = WidenText((f.root.path() / "file").string());
       },
       u"Recording folder unavailable",
       u"The take folder could not be created. Choose a writable one in Preferences > Media: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeFixture f;
    auto service = f.Make();
    c.setUp(f, *service);
    EXPECT_FALSE(service->Start());
    EXPECT_EQ(service->GetState().phase, CapturePhase::Idle);
    EXPECT_EQ(service->GetState().message, c.message);
    EXPECT_TRUE(service->GetState().detail.starts_with(c.detail))
        << NarrowText(service->GetState().detail);
    EXPECT_FALSE(fs::exists(f.root.path() / "Recordings" / "x"));
    std::error_code ignored;
    EXPECT_TRUE(fs::is_empty(f.root.path() / "Recordings", ignored) ||
                !fs::exists(f.root.path() / "Recordings"));
  }
}

TEST(CaptureTakesTest, ASourceThatDoesNotStartAbandonsTheTake) {
  TakeFixture f;
  f.scripts["bad"].startError = "The camera is in use by another application.";
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  service->AddSource(2, "bad", u"");
  service->AddSource(1, "window", u"");
  const CaptureService::State& state = service->GetState();
  EXPECT_FALSE(service->Start());
  EXPECT_EQ(state.phase, CapturePhase::Placing);
  EXPECT_FALSE(state.canKeep);
  EXPECT_EQ(state.detail, u"The camera is in use by another application.");
  EXPECT_EQ(f.opened.count("window"), 0u) << "sources after it are never opened";
  const fs::path folder = fs::path(NarrowText(state.takePaths[0])).parent_path();
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.phase == CapturePhase::Idle; }));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(state.takeFailure.id, 1u);
  EXPECT_EQ(state.takeFailure.title, u"Recording Did Not Start");
  EXPECT_EQ(state.takeFailure.summary,
            u"The camera is in use by another application. Nothing was recorded, and the take "
            u"folder was removed.");
  EXPECT_EQ(state.message, u"Ready");
  EXPECT_TRUE(!f.importer.Waiting());
}

TEST(CaptureTakesTest, ASourceThatStopsLeavesTheOthersRecording) {
  TakeFixture f;
  f.scripts["camera"].pixelFormat = media::capture::CapturePixelFormat::Nv12;
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  service->AddSource(2, "camera", u"");
  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] {
    return TakeFixture::Written(*service, 0, 3) && TakeFixture::Written(*service, 1, 3);
  }));
  f.opened["camera"]->Vanish("The camera was disconnected.");
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.sourceStatus[1].failed; }));
  EXPECT_EQ(state.phase, CapturePhase::Recording);
  EXPECT_TRUE(state.detail.ends_with(u" Recording continues.")) << NarrowText(state.detail);
  ASSERT_TRUE(service->Stop());
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  ASSERT_EQ(state.phase, CapturePhase::Review);
  EXPECT_TRUE(state.placed);
  EXPECT_EQ(state.takeFailure.title, u"A Source Stopped During the Take");
  ASSERT_EQ(state.takeFailure.stoppedSources.size(), 1u);
  EXPECT_TRUE(state.takeFailure.stoppedSources[0].starts_with(u"Camera stopped"))
      << NarrowText(state.takeFailure.stoppedSources[0]);
  EXPECT_EQ(f.Active()->videoTracks.size(), 3u) << "the camera is placed as far as it was written";
  ASSERT_TRUE(service->ResolveTake(0));
  EXPECT_EQ(f.editor.History().Count(), 1u) << "keeping leaves the clips";
}

TEST(CaptureTakesTest, EveryStopIsBoundedAndAStuckRecorderIsLeftOut) {
  TakeFixture f;
  auto input = std::make_shared<ScriptedInput>();
  f.dependencies.openAudioDevice = input->Factory();
  f.dependencies.closingTimeoutMs = 1000;
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  service->AddSource(4, "", u"Desk Mic");
  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(service->Start()) << NarrowText(state.detail);
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] {
    input->Deliver(480, 0.25f, 2);
    return TakeFixture::Written(*service, 0, 3) && TakeFixture::Written(*service, 1, 480);
  }));
  // The driver never returns from its stop.
  input->BlockStops();
  ASSERT_TRUE(service->Stop());
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  EXPECT_EQ(f.TakeFiles(*service), (std::vector<std::string>{"1 Screen.mp4"}))
      << "the open file is not imported";
  f.importer.Run();
  ASSERT_EQ(state.phase, CapturePhase::Review);
  EXPECT_TRUE(state.placed);
  ASSERT_EQ(state.takeFailure.stoppedSources.size(), 1u);
  EXPECT_TRUE(state.takeFailure.stoppedSources[0].starts_with(u"Desk Mic failed while closing: "))
      << NarrowText(state.takeFailure.stoppedSources[0]);
  EXPECT_EQ(f.Active()->audioTracks.size(), 1u);
  ASSERT_TRUE(service->ResolveTake(0));
  input->Unblock();
  EXPECT_TRUE(Eventually([&] { return input->LiveDevices() == 0; }));
}

TEST(CaptureTakesTest, TakesEndEarlyWhenEverySourceStoppedOrTheDiskRunsLow) {
  {
    SCOPED_TRACE("the last source stops");
    TakeFixture f;
    auto service = f.Make();
    service->AddSource(2, "camera", u"");
    f.scripts["camera"].pixelFormat = media::capture::CapturePixelFormat::Nv12;
    const CaptureService::State& state = service->GetState();
    ASSERT_TRUE(TakeFixture::StartAndRecord(*service));
    f.opened["camera"]->Vanish("The camera was disconnected.");
    ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.phase != CapturePhase::Recording; }));
    EXPECT_TRUE(state.detail.ends_with(u" The take is intact.")) << NarrowText(state.detail);
    ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
    f.importer.Run();
    ASSERT_TRUE(state.placed);
    EXPECT_EQ(state.takeFailure.title, u"Recording Ended Early");
    EXPECT_EQ(state.takeFailure.summary, state.detail);
    EXPECT_EQ(state.takeFailure.recovery, u"Check the sources in the rack, then press Record again.");
  }
  {
    SCOPED_TRACE("the disk runs low");
    TakeFixture f;
    f.dependencies.minimumFreeBytes = UINT64_MAX;
    auto service = f.Make();
    service->AddSource(0, "screen", u"");
    const CaptureService::State& state = service->GetState();
    ASSERT_TRUE(service->Start());
    ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.phase != CapturePhase::Recording; }));
    EXPECT_GE(state.elapsedSeconds, 0.99) << "checked once a second";
    EXPECT_EQ(state.detail, u"Disk space ran low. The take is intact up to that moment.");
    ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
    f.importer.Run();
    EXPECT_EQ(state.takeFailure.recovery,
              u"Free space on the recording drive, or choose another folder in Preferences > "
              u"Media, then record again.");
  }
}

TEST(CaptureTakesTest, TakesEndEarlyForAnotherProjectAndTheEditorsClose) {
  TakeFixture f;
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  const CaptureService::State& state = service->GetState();

  // Another project opened while recording: the take ends and keeps its files unplaced.
  ASSERT_TRUE(TakeFixture::StartAndRecord(*service));
  f.editor.ReplaceProject(f.document.project);
  service->Tick();
  EXPECT_EQ(state.phase, CapturePhase::Placing);
  EXPECT_EQ(state.detail, u"The project changed. The take is intact up to that moment.");
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.phase == CapturePhase::Review; }));
  EXPECT_FALSE(state.placed);
  EXPECT_EQ(state.message, u"Take files kept");
  EXPECT_EQ(state.takeFailure.title, u"Take Not Placed");
  EXPECT_EQ(state.takeFailure.summary,
            u"The project changed. The take is intact up to that moment. The project changed "
            u"before the take was placed, so its clips were never added to a sequence.");
  EXPECT_TRUE(state.takeFailure.mediaKept);
  EXPECT_TRUE(!f.importer.Waiting());
  const std::u16string kept = state.takePaths[0];
  ASSERT_TRUE(service->PrepareToClose()) << "an unplaced take in review lets the editor close";
  ASSERT_TRUE(service->ResolveTake(0));
  EXPECT_TRUE(fs::exists(NarrowText(kept)));

  // Closing while recording ends the take, places it and keeps it.
  ASSERT_TRUE(TakeFixture::StartAndRecord(*service));
  EXPECT_FALSE(service->PrepareToClose());
  ASSERT_TRUE(Eventually([&] {
    service->Tick();
    f.importer.Run();
    return service->PrepareToClose();
  }));
  EXPECT_EQ(state.phase, CapturePhase::Idle);
  EXPECT_EQ(f.editor.History().Count(), 1u);
}

TEST(CaptureTakesTest, APlacementThatNeverAnswersTimesOutAndALateAnswerIsIgnored) {
  TakeFixture f;
  f.dependencies.placementTimeoutMs = 0;
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(TakeFixture::StartAndRecord(*service));
  service->KeepTake();  // no effect while recording
  ASSERT_TRUE(service->Stop());
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return state.phase == CapturePhase::Review; }));
  EXPECT_EQ(state.message, u"Take files kept");
  EXPECT_TRUE(state.detail.starts_with(u"The take could not be placed in time. Its files are in "));
  EXPECT_EQ(state.takeFailure.summary,
            u"The take recorded, but the project never answered the request to place it.");
  ASSERT_EQ(f.importer.Count(), 1u);
  f.importer.Run();
  EXPECT_EQ(f.importer.error, u"Capture closed before the take was placed.");
  EXPECT_EQ(state.phase, CapturePhase::Review);
  EXPECT_FALSE(state.placed);
  EXPECT_EQ(f.editor.History().Count(), 0u);
  // Discarding an unplaced take deletes its files.
  const fs::path file = NarrowText(state.takePaths[0]);
  ASSERT_TRUE(service->ResolveTake(1));
  EXPECT_FALSE(fs::exists(file));
}

TEST(CaptureTakesTest, AReviewedTakeIsDiscardedOnlyWhileTheProjectAllows) {
  TakeFixture f;
  auto service = f.Make();
  service->AddSource(0, "screen", u"");
  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(TakeFixture::StartAndRecord(*service));
  ASSERT_TRUE(service->Stop());
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  ASSERT_TRUE(state.placed);
  // Another edit on top, and the take's track locked.
  ASSERT_EQ(f.editor.ExecuteCommand(std::make_unique<project::command_detail::ProjectEdit>(
                u"New Bin",
                [](project::Project& project) {
                  project.AddBin(u"Bin", 0);
                  return project::command_detail::EditResult::Applied;
                },
                false)),
            crl::kCommandApplied);
  const std::uint64_t takeTrack = f.Active()->videoTracks.back()->id;
  const auto lock = [&](bool locked) {
    f.editor.MutableProject()
        .MutableSequence(f.document.sequenceId)
        ->MutableTrack(takeTrack)
        ->Detach()
        .locked = locked;
  };
  lock(true);
  service->Tick();
  EXPECT_FALSE(state.canDiscard);
  EXPECT_EQ(state.message, u"Take kept");
  EXPECT_EQ(state.detail, u"Unlock the take's track to discard it.");
  EXPECT_FALSE(service->ResolveTake(1));
  EXPECT_EQ(state.phase, CapturePhase::Review);
  EXPECT_EQ(state.detail, u"Unlock the take's track to discard it.");
  lock(false);
  service->Tick();
  EXPECT_TRUE(state.canDiscard);
  EXPECT_EQ(state.message, u"Take ready: keep or discard");
  const std::u16string file = state.takePaths[0];
  ASSERT_TRUE(service->ResolveTake(1));
  EXPECT_EQ(state.phase, CapturePhase::Idle);
  EXPECT_EQ(f.editor.Project().FindMediaByPath(file), nullptr) << "an undoable discard";
  EXPECT_EQ(f.editor.History().Count(), 3u);
}

TEST(CaptureTakesTest, KeepWhilePlacingKeepsTheTakeOnceItIsPlaced) {
  TakeFixture f;
  f.dependencies.takeFolder = WidenText((f.root.path() / "Own").string());
  auto service = f.Make();
  ASSERT_TRUE(service->SetDestination({true, u"Recorded", {}}));
  service->AddSource(0, "screen", u"");
  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(service->Start());
  EXPECT_TRUE(state.takePaths[0].starts_with(f.dependencies.takeFolder));
  EXPECT_EQ(state.takeSequenceId, 0u);
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return TakeFixture::Written(*service, 0, 3); }));
  ASSERT_TRUE(service->Stop());
  EXPECT_TRUE(service->ResolveTake(0));
  EXPECT_FALSE(service->ResolveTake(1));
  ASSERT_TRUE(TakeFixture::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  service->Tick();
  EXPECT_EQ(state.phase, CapturePhase::Idle);
  EXPECT_EQ((*f.editor.Project().FindSequence(f.editor.Project()->activeSequenceId))->settings.name,
            u"Recorded");
  EXPECT_EQ(f.editor.History().Count(), 1u);
}

}  // namespace
}  // namespace rhv::app
