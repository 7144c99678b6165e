#include "app/capture/narrate_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/capture/tests/take_importer.h"
#include "app/context/editor_context.h"
#include "audio/capture/recorders/testing/scripted_input.h"
#include "media/capture/testing/scripted_video_source.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/sequences/sequence.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using crl::platform::NarrowText;
using crl::platform::WidenText;
using crl::platform::test_sync::Eventually;
using media::capture::CaptureVideoFormat;
using media::capture::testing::ScriptedInput;
using media::capture::testing::ScriptedVideoSource;
using project::testing::kSecond;
using Phase = NarrateService::Phase;
namespace fs = std::filesystem;

// The service over the small document (a four-second sequence): a scripted microphone and a
// scripted camera, a clock the test can move on, and the probing importer.
struct NarrateFixture {
  crl::platform::testing::TempFolder root{"rhv-narrate"};
  EditorContext editor{nullptr};
  project::testing::SmallProject document;
  NarrationSettings settings;
  std::shared_ptr<ScriptedInput> microphone = std::make_shared<ScriptedInput>();
  std::vector<crl::audio::AudioDeviceInfo> microphones{{"mic", u"Desk Mic", true, 48000, 2}};
  std::vector<media::capture::CameraInfo> cameras{{"cam", u"Cam", {{320, 240, 25, 1}}}};
  std::int64_t shift = 0;  // added to the steady clock
  std::vector<bool> muted;
  int saves = 0;
  std::int64_t closingTimeoutMs = 5000;
  testing::TakeImporter importer{editor};

  NarrateFixture() {
    editor.ReplaceProject(document.project);
    settings.recordingsFolder = WidenText((root.path() / "Recordings").string());
  }
  std::unique_ptr<NarrateService> Make() {
    NarrateService::Dependencies dependencies;
    dependencies.now = [this] { return crl::audio::SteadyNow() + shift; };
    dependencies.listAudioInputs = [this] { return microphones; };
    dependencies.openMicrophone = microphone->Factory();
    dependencies.listCameras = [this] { return cameras; };
    dependencies.openCamera = [](const std::string&) {
      ScriptedVideoSource::Script script;
      script.pixelFormat = media::capture::CapturePixelFormat::Nv12;
      script.delivered = CaptureVideoFormat{320, 240, 25, 1};
      return std::make_unique<ScriptedVideoSource>(script);
    };
    dependencies.setSequenceMuted = [this](bool on) { muted.push_back(on); };
    dependencies.settingsChanged = [this] { ++saves; };
    dependencies.closingTimeoutMs = closingTimeoutMs;
    return std::make_unique<NarrateService>(editor, settings, std::move(dependencies));
  }
  // Ticks, feeding the microphone, until the condition holds.
  bool TickUntil(NarrateService& service, const std::function<bool()>& condition) {
    return Eventually([&] {
      microphone->Deliver(48, 0.5f, 2);
      service.Tick();
      return condition();
    });
  }
};

TEST(NarrateServiceTest, SettingsLoadClampedAndChangesAreRefusedDuringATake) {
  NarrateFixture f;
  f.settings.countInSeconds = 7;
  f.settings.alignmentOffsetMs = 900;
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  EXPECT_EQ(state.settings.countInSeconds, 3);
  EXPECT_EQ(state.settings.alignmentOffsetMs, 500);
  EXPECT_EQ(f.settings.alignmentOffsetMs, 500) << "written back at once";
  EXPECT_EQ(f.saves, 1);
  EXPECT_EQ(state.settings.audioInputId, "");
  EXPECT_EQ(state.settings.videoInputId, "none");
  EXPECT_TRUE(state.settings.newAudioTrack);
  EXPECT_TRUE(service->SetCountInSeconds(-1));
  EXPECT_EQ(state.settings.countInSeconds, 0);
  EXPECT_TRUE(service->SetAlignmentOffsetMs(-501));
  EXPECT_EQ(state.settings.alignmentOffsetMs, -500);

  crl::platform::Json root = crl::platform::Json::MakeObject();
  WriteNarrationSettings(f.settings, root);
  root.Set("narrationCountInSeconds", -2);
  const NarrationSettings read = ReadNarrationSettings(root);
  EXPECT_EQ(read.countInSeconds, 0);
  EXPECT_EQ(read.alignmentOffsetMs, -500);
  EXPECT_EQ(read.videoDeviceId, "none");

  ASSERT_TRUE(service->SetCountInSeconds(3));
  ASSERT_TRUE(service->StartTake());
  EXPECT_EQ(state.phase, Phase::Counting);
  EXPECT_FALSE(service->SetAudioInput("other", u"Other"));
  EXPECT_EQ(state.detail, u"Input and track settings cannot change during a take.");
  EXPECT_TRUE(service->SetMuteSequence(true)) << "muting is allowed at any time";
  EXPECT_FALSE(service->StartTake());
  EXPECT_EQ(state.detail, u"\"Narration 001\" is already counting in. Stop it before starting "
                          u"another take.");
}

TEST(NarrateServiceTest, InputsAreListedWithPlaceholdersAndResolved) {
  NarrateFixture f;
  f.microphones = {{"usb", u"USB", false, 44100, 1}, {"mic", u"Desk Mic", true, 48000, 2}};
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  service->RefreshDevices();
  EXPECT_EQ(service->SelectedAudioInput()->id, "mic") << "the default, wherever it is listed";
  f.microphones[1].isDefault = false;
  service->RefreshDevices();
  EXPECT_EQ(service->SelectedAudioInput()->id, "usb") << "without a default, the first";
  ASSERT_TRUE(service->SetAudioInput("gone", u"Old Mic"));
  ASSERT_TRUE(service->SetVideoInput("", u""));
  service->RefreshDevices();
  ASSERT_EQ(state.audioInputs.size(), 3u);
  EXPECT_FALSE(state.audioInputs[2].available);
  EXPECT_EQ(state.audioInputs[2].name, u"Old Mic");
  ASSERT_EQ(state.cameras.size(), 2u) << "an empty camera id is a camera that is not there";
  EXPECT_FALSE(state.cameras[1].available);
  service->Tick();
  EXPECT_EQ(state.message, u"Ready") << "a missing choice is told when a take is tried";
  EXPECT_FALSE(service->StartTake());
  EXPECT_EQ(state.message, u"Microphone unavailable");
  EXPECT_EQ(state.detail, u"Old Mic is not connected.");

  // The default microphone with none connected; then no input at all.
  f.microphones.clear();
  ASSERT_TRUE(service->SetAudioInput("", u""));
  ASSERT_TRUE(service->SetVideoInput("none", u""));
  service->RefreshDevices();
  service->Tick();
  EXPECT_EQ(state.message, u"No microphone was found");
  ASSERT_TRUE(service->SetAudioInput("none", u""));
  service->Tick();
  EXPECT_EQ(state.message, u"No input selected");
  EXPECT_FALSE(state.canStart);
}

TEST(NarrateServiceTest, TheCameraFormatFollowsTheSequence) {
  struct Case {
    const char* name;
    std::vector<CaptureVideoFormat> formats;
    bool withSequence;
    CaptureVideoFormat expected;
  };
  const Case cases[] = {
      {"the nearest size wins when the exact one is missing",
       {{1280, 720, 30, 1}, {1920, 1080, 60, 1}}, true, {1920, 1080, 60, 1}},
      {"the exact size and rate", {{1920, 1080, 60, 1}, {1920, 1080, 25, 1}}, true,
       {1920, 1080, 25, 1}},
      {"without a sequence the largest picture", {{1280, 720, 30, 1}, {1920, 1080, 60, 1}}, false,
       {1920, 1080, 60, 1}},
      {"equal areas: the rate nearest 30", {{1920, 1080, 25, 1}, {1920, 1080, 30000, 1001}}, false,
       {1920, 1080, 30000, 1001}},
      {"odd sizes are made even", {{1919, 1079, 30, 1}}, false, {1918, 1078, 30, 1}},
      {"no formats: the sequence's size", {}, true, {1920, 1080, 25, 1}},
      {"no formats and no sequence: 1920 x 1080 at 30", {}, false, {1920, 1080, 30, 1}},
  };
  const project::testing::SmallProject document;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<media::capture::CameraInfo> cameras{{"cam", u"Cam", c.formats}};
    EXPECT_EQ(ChooseCameraFormat("cam", c.withSequence ? &document.Seq() : nullptr,
                                 [&] { return cameras; }),
              c.expected);
  }
}

TEST(NarrateServiceTest, TheReadinessChecksRefuseBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    std::function<void(NarrateFixture&, NarrateService&)> setUp;
    std::u16string title;
    std::u16string detail;
  };
  const Case cases[] = {
      {"no sequence",
       [](NarrateFixture& f, NarrateService&) { f.editor.MutableProject().SetActiveSequenceId(0); },
       u"No sequence open", u"Open a sequence to narrate over it."},
      {"no input", [](NarrateFixture&, NarrateService& s) { s.SetAudioInput("none", u""); },
       u"No input selected", u"Choose an audio or video input before starting narration."},
      {"a microphone without a format",
       [](NarrateFixture& f, NarrateService&) { f.microphones[0].sampleRate = 0; },
       u"Microphone unavailable", u"The audio input did not report a usable native format."},
      {"a camera that is not there",
       [](NarrateFixture&, NarrateService& s) { s.SetVideoInput("other", u""); },
       u"Camera unavailable", u"The chosen camera is not connected."},
      {"an audio track that is gone",
       [](NarrateFixture&, NarrateService& s) { s.SetAudioTrack(999, false); },
       u"Audio track unavailable", u"The selected audio track no longer exists."},
      {"a locked video track",
       [](NarrateFixture& f, NarrateService& s) {
         s.SetVideoInput("cam", u"Cam");
         s.SetVideoTrack(f.document.videoTrackId, false);
         f.editor.MutableProject().MutableSequence(f.document.sequenceId)
             ->MutableTrack(f.document.videoTrackId)
             ->Detach()
             .locked = true;
       },
       u"Video track locked", u"Video track V1 is locked. Unlock it to narrate."},
      {"an export", [](NarrateFixture& f, NarrateService&) {
         f.editor.SetMediaWork(true, MediaWorkKind::Export);
       },
       u"Export in progress", u"Narration waits for the export."},
      {"no folder", [](NarrateFixture& f, NarrateService&) { f.settings.recordingsFolder.clear(); },
       u"Recording folder unavailable", u"Choose a narration folder in Preferences."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NarrateFixture f;
    auto service = f.Make();
    c.setUp(f, *service);
    EXPECT_FALSE(service->StartTake());
    EXPECT_EQ(service->GetState().phase, Phase::Idle);
    EXPECT_EQ(service->GetState().message, c.title);
    EXPECT_EQ(service->GetState().detail, c.detail);
    EXPECT_FALSE(fs::exists(f.root.path() / "Recordings") &&
                 !fs::is_empty(f.root.path() / "Recordings"));
    EXPECT_EQ(f.microphone->Starts(), 0);
  }
}

TEST(NarrateServiceTest, TheCountInStartsPlaybackAndAStopDuringItKeepsTheFiles) {
  NarrateFixture f;
  f.editor.SetProgramLoopPlayback(true);
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  ASSERT_TRUE(service->StartTake());
  EXPECT_EQ(state.message, u"Starting narration in 3");
  f.shift += 1'200'000'000;
  service->Tick();
  EXPECT_EQ(state.message, u"Starting narration in 2");
  f.shift += 1'000'000'000;
  service->Tick();
  EXPECT_EQ(state.countdown, 1);
  EXPECT_FALSE(f.editor.ProgramPlaying()) << "nothing plays during the count-in";
  ASSERT_TRUE(service->StopTake());
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.phase == Phase::Review; }));
  EXPECT_EQ(state.message, u"Take file kept");
  EXPECT_TRUE(state.detail.starts_with(u"Narration stopped during the count-in. The files are in "));
  EXPECT_TRUE(f.editor.ProgramLoopPlayback()) << "loop playback as it was";
  EXPECT_FALSE(state.placed);
  const fs::path file = NarrowText(state.takePaths[0]);
  EXPECT_TRUE(fs::exists(file));
  ASSERT_TRUE(service->ResolveTake(true));
  EXPECT_EQ(state.message, u"Take discarded");
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // Closing during a count-in keeps the files of a take that never began.
  ASSERT_TRUE(service->StartTake());
  EXPECT_FALSE(service->PrepareToClose());
  ASSERT_TRUE(Eventually([&] {
    service->Tick();
    return service->PrepareToClose();
  }));
  EXPECT_EQ(state.phase, Phase::Review);
  EXPECT_TRUE(fs::exists(NarrowText(state.takePaths[0])));
}

TEST(NarrateServiceTest, ATakeWithMicrophoneAndCameraLandsWhereItBegan) {
  NarrateFixture f;
  f.editor.SetPlayhead(project::testing::Frames(10));
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  ASSERT_TRUE(service->SetCountInSeconds(0));
  ASSERT_TRUE(service->SetVideoInput("cam", u"Cam"));
  ASSERT_TRUE(service->SetMuteSequence(true));
  ASSERT_TRUE(service->StartTake()) << NarrowText(state.detail);
  EXPECT_EQ(state.phase, Phase::Recording);
  EXPECT_EQ(state.message, u"Recording 00:00");
  EXPECT_TRUE(f.editor.ProgramPlaying());
  EXPECT_EQ(f.muted, (std::vector<bool>{true}));
  ASSERT_EQ(state.takePaths.size(), 2u);
  EXPECT_EQ(fs::path(NarrowText(state.takePaths[0])).filename(), "Narration 001.wav");
  EXPECT_EQ(fs::path(NarrowText(state.takePaths[1])).filename(), "Narration 001.mp4");
  f.microphone->SetFirstSampleTime(crl::audio::SteadyNow());
  // Half a second of speech at the pace of the clock.
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.elapsedSeconds >= 0.5; }));
  ASSERT_TRUE(service->StopTake(false));
  EXPECT_EQ(state.phase, Phase::Placing);
  EXPECT_FALSE(f.editor.ProgramPlaying());
  EXPECT_EQ(f.muted.back(), false);
  ASSERT_TRUE(f.TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  EXPECT_EQ(f.importer.error, u"");
  EXPECT_EQ(state.phase, Phase::Idle) << "kept as soon as it was placed";
  EXPECT_EQ(state.message, u"Take kept");
  EXPECT_EQ(f.editor.History().Commands().back()->Label(), u"Narration");

  // One new video track and one new audio track, the clips linked, at the take's start.
  const project::Sequence& sequence = *f.editor.Project().FindSequence(f.document.sequenceId);
  ASSERT_EQ(sequence->videoTracks.size(), 2u);
  ASSERT_EQ(sequence->audioTracks.size(), 2u);
  const auto& picture = *sequence->videoTracks[1]->clips;
  const auto& sound = *sequence->audioTracks[1]->clips;
  ASSERT_EQ(picture.size(), 1u);
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0]->timelineStart, project::testing::Frames(10));
  EXPECT_NE(sound[0]->linkGroupId, 0u);
  EXPECT_EQ(picture[0]->linkGroupId, sound[0]->linkGroupId);
  EXPECT_EQ(f.editor.SelectedClipIds().size(), 2u);

  // The next take is numbered after the project's narration media.
  f.editor.MutableProject().RenameMedia(picture[0]->sourceId, u"Narration 7b");
  ASSERT_TRUE(service->StartTake());
  EXPECT_EQ(state.takeName, u"Narration 008");
  const fs::path folder = fs::path(NarrowText(state.takePaths[0])).parent_path();
  ASSERT_TRUE(service->StopTake(true));
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.phase == Phase::Idle; }));
  EXPECT_FALSE(f.importer.Waiting()) << "a discarded take is never imported";
  EXPECT_FALSE(fs::exists(folder));
}

TEST(NarrateServiceTest, AMicrophoneThatNeverClosesIsLeftOutAndTheCameraIsPlaced) {
  NarrateFixture f;
  f.closingTimeoutMs = 1000;
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  ASSERT_TRUE(service->SetCountInSeconds(0));
  ASSERT_TRUE(service->SetVideoInput("cam", u"Cam"));
  ASSERT_TRUE(service->StartTake()) << NarrowText(state.detail);
  f.microphone->SetFirstSampleTime(crl::audio::SteadyNow());
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.elapsedSeconds >= 0.3; }));
  // The driver never returns from its stop: once the closing time has passed, the take is
  // placed without the microphone's file.
  f.microphone->BlockStops();
  ASSERT_TRUE(service->StopTake(false));
  service->Tick();
  EXPECT_EQ(state.phase, Phase::Placing);
  EXPECT_FALSE(f.importer.Waiting()) << "the closing time has not passed";
  ASSERT_TRUE(f.TickUntil(*service, [&] { return f.importer.Waiting(); }));
  EXPECT_EQ(state.detail,
            u"The capture device failed while closing. The recording was left to finish by "
            u"itself.");
  ASSERT_EQ(state.takePaths.size(), 1u);
  EXPECT_EQ(fs::path(NarrowText(state.takePaths[0])).extension(), ".mp4");
  f.importer.Run();
  EXPECT_EQ(f.importer.error, u"");
  const project::Sequence& sequence = *f.editor.Project().FindSequence(f.document.sequenceId);
  EXPECT_EQ(sequence->videoTracks.size(), 2u);
  EXPECT_EQ(sequence->audioTracks.size(), 1u);
  EXPECT_TRUE(service->PrepareToClose()) << "the editor may close";
  f.microphone->Unblock();
  EXPECT_TRUE(Eventually([&] { return f.microphone->LiveDevices() == 0; }));
}

TEST(NarrateServiceTest, TransportChangesEndTheTakeAndAReviewedTakeCanBeRetaken) {
  struct Case {
    const char* name;
    std::function<void(EditorContext&)> change;
    std::u16string detail;
  };
  const Case cases[] = {
      {"a faster rate", [](EditorContext& e) { e.SetProgramPlaybackRate(2.0); },
       u"A transport change ended the narration take."},
      {"loop playback", [](EditorContext& e) { e.SetProgramLoopPlayback(true); },
       u"A transport change ended the narration take."},
      {"a seek", [](EditorContext& e) { e.SetPlayhead(project::testing::Frames(50)); },
       u"Seeking ended the narration take."},
      {"a pause", [](EditorContext& e) { e.SetProgramPlaying(false); },
       u"Pausing ended the narration take."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NarrateFixture f;
    auto service = f.Make();
    const NarrateService::State& state = service->GetState();
    ASSERT_TRUE(service->SetCountInSeconds(0));
    ASSERT_TRUE(service->StartTake());
    f.microphone->SetFirstSampleTime(crl::audio::SteadyNow());
    ASSERT_TRUE(f.TickUntil(*service, [&] { return state.elapsedSeconds >= 0.1; }));
    c.change(f.editor);
    service->Tick();
    EXPECT_EQ(state.phase, Phase::Placing);
    EXPECT_EQ(state.message, u"Placing take...");
    EXPECT_EQ(state.detail, c.detail);
    EXPECT_EQ(f.editor.Playhead(), 0) << "back where the take began";
    ASSERT_TRUE(f.TickUntil(*service, [&] { return f.importer.Waiting(); }));
    f.importer.Run();
    ASSERT_EQ(state.phase, Phase::Review) << NarrowText(f.importer.error);
    EXPECT_TRUE(state.placed);
    EXPECT_EQ(state.message, u"Take ready: keep or discard");
    EXPECT_EQ(state.detail, c.detail) << "the reason of the early end stays";
    EXPECT_TRUE(service->PrepareToClose()) << "closing keeps a placed take";
    EXPECT_EQ(state.phase, Phase::Idle);
    EXPECT_EQ(f.editor.History().Count(), 1u);
  }

  // A take started at the sequence's end records past it; a retake starts there again.
  NarrateFixture f;
  f.editor.SetPlayhead(f.editor.ActiveSequenceDuration());
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  ASSERT_TRUE(service->SetCountInSeconds(0));
  ASSERT_TRUE(service->StartTake());
  EXPECT_EQ(state.message, u"Recording past the end");
  EXPECT_FALSE(f.editor.ProgramPlaying());
  f.microphone->SetFirstSampleTime(crl::audio::SteadyNow());
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.elapsedSeconds >= 0.2; }));
  EXPECT_EQ(state.phase, Phase::Recording);
  ASSERT_TRUE(service->StopTake());
  ASSERT_TRUE(f.TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  ASSERT_EQ(state.phase, Phase::Review);
  const std::int64_t start = state.startTick;
  f.editor.SetPlayhead(0);
  ASSERT_TRUE(service->Retake());
  EXPECT_EQ(f.editor.History().Count(), 0u) << "the first take is taken back";
  EXPECT_EQ(state.phase, Phase::Recording);
  EXPECT_EQ(state.startTick, start);
  ASSERT_TRUE(service->StopTake(true));
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.phase == Phase::Idle; }));
  EXPECT_FALSE(f.importer.Waiting());
}

TEST(NarrateServiceTest, AMicrophoneMonitorThatFailsIsRetriedAndClearsItsTitle) {
  NarrateFixture f;
  f.microphone->QueueStarts({false}, "The device is busy.");
  auto service = f.Make();
  const NarrateService::State& state = service->GetState();
  service->SetMonitoring(true);
  service->Tick();
  EXPECT_EQ(state.message, u"Microphone unavailable");
  EXPECT_FALSE(state.detail.empty());
  f.shift += 2'100'000'000;
  service->Tick();
  EXPECT_EQ(state.message, u"Ready") << "reopened after the retry time";
  EXPECT_EQ(f.microphone->Starts(), 2);
  f.microphone->QueueStarts({false}, "The device is busy.");
  ASSERT_TRUE(service->SetAudioInput("mic", u"Desk Mic"));
  service->Tick();
  EXPECT_EQ(state.message, u"Microphone unavailable");
  service->SetMonitoring(false);
  service->Tick();
  EXPECT_EQ(state.message, u"Ready");

  // The chosen camera is shown while monitoring, and no longer once it stops.
  ASSERT_TRUE(service->SetVideoInput("cam", u"Cam"));
  service->SetMonitoring(true);
  ASSERT_TRUE(f.TickUntil(*service, [&] { return state.previewFrame.width > 0; }));
  EXPECT_LE(state.previewFrame.width, 320);
  service->SetMonitoring(false);
  service->Tick();
  EXPECT_EQ(state.previewFrame.width, 0);
}

}  // namespace
}  // namespace rhv::app
