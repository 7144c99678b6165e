#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_transcription_fixture.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/test_sync.h"
#include "project/testing/document_fixtures.h"
#include "speech/recognition/offline_speech_setup.h"
#include "speech/recognition/testing/installed_speech.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::app {
namespace {

using crl::platform::test_sync::Eventually;
using crl::platform::testing::ScopedEnvironment;
using project::ClipKind;
using testing::ScriptedTranscription;
using testing::TranscriptionFixture;

TEST(EditorTranscriptionTest, StartRefusalsInTheirOrder) {
  TranscriptionFixture f;
  auto closed = std::make_shared<TranscriptionDraftOwner>();
  closed->open = false;
  struct Case {
    const char* name;
    std::function<TranscriptionStart(TranscriptionFixture&)> start;
    std::int32_t code;
    std::u16string message;
  };
  const Case cases[] = {
      {"a closed draft", [&](auto& t) { return t.context.StartTranscription(t.clips, u"", false, {}, {}, closed); },
       3, u"The caption draft was closed. Reopen Captions to transcribe."},
      {"no clips", [](auto& t) { return t.context.StartTranscription({}, u"", false); }, 3,
       u"Select clips with audio to generate captions"},
      {"an unusable language", [](auto& t) { return t.context.StartTranscription(t.clips, u"xx", false); },
       5, u""},
      {"one unknown id among valid ones",
       [](auto& t) { return t.context.StartTranscription({t.clips[0], 999}, u"", false); }, 6,
       u"No clip has that ID."},
      {"a video clip",
       [](auto& t) { return t.context.StartTranscription({t.document.clipId}, u"", false); }, 7,
       u"Transcription needs an audio clip."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranscriptionStart start = c.start(f);
    EXPECT_EQ(start.code, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(start.message, c.message);
    }
    EXPECT_EQ(f.context.Status(), start.message);
    EXPECT_TRUE(f.script->requests.empty()) << "nothing submitted";
    EXPECT_FALSE(f.context.IsTranscribing());
  }
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  EXPECT_EQ(f.script->requests.size(), 3u);
  EXPECT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 1);
  EXPECT_EQ(f.context.StartTranscription(f.clips, u"", false, {}, {}, closed).code, 3)
      << "a closed draft is refused before the busy check";
}

TEST(EditorTranscriptionTest, AnUnchangedRunIsOneUndoStep) {
  TranscriptionFixture f;
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  EXPECT_TRUE(f.context.IsTranscribing());
  f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), f.Result(f.clips[2])});
  EXPECT_FALSE(f.context.IsTranscribing());
  EXPECT_EQ(f.context.History().Count(), 1u);
  EXPECT_EQ(f.TranscriptClips(), 3u);
  const TranscriptionSummary& summary = f.context.LastTranscription();
  EXPECT_EQ(summary.applied, 3);
  ASSERT_EQ(summary.transcriptClipIds.size(), 3u);
  EXPECT_EQ(f.context.SelectedClipIds(), summary.transcriptClipIds);
  EXPECT_TRUE(f.context.Status().starts_with(u"Transcribed 3 of 3 clips. "));
  EXPECT_TRUE(f.context.Status().ends_with(
      u"Edit the words on the Transcript track. Add Captions to a video clip to display them."));
  EXPECT_EQ(f.context.FocusedTranscriptClip(), summary.transcriptClipIds.front());

  // The hint comes once per context.
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), f.Result(f.clips[2])});
  EXPECT_EQ(f.context.Status().find(u"Edit the words"), std::u16string::npos);
}

TEST(EditorTranscriptionTest, AClipTrimmedDuringTheRunIsNotWritten) {
  TranscriptionFixture f;
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  f.context.MutableProject().MutableSequence(f.document.sequenceId)->MutableClip(f.clips[1])
      ->sourceOut -= project::testing::Frames(5);
  f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1]), f.Result(f.clips[2])});
  EXPECT_EQ(f.context.History().Count(), 0u) << "nothing applied";
  const TranscriptionSummary& summary = f.context.LastTranscription();
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.message,
            u"A source or transcript changed during transcription. Review it and transcribe again.");
  ASSERT_TRUE(f.context.Prepared().has_value());
  EXPECT_EQ(f.context.Prepared()->results.size(), 2u);
  EXPECT_DOUBLE_EQ(f.context.Prepared()->expiresAt, f.now + 30 * 60);
}

// A cancel late in a long run keeps what was recognised before it, ready to be applied.
TEST(EditorTranscriptionTest, CancelKeepsTheFinishedTranscripts) {
  TranscriptionFixture f;
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  f.script->results = {f.Result(f.clips[0]), f.Result(f.clips[1])};
  f.context.CancelTranscription();
  EXPECT_EQ(f.script->cancels, 1);
  f.Finish({f.Result(f.clips[2], true)});
  EXPECT_TRUE(f.context.LastTranscription().aborted);
  EXPECT_EQ(f.context.History().Count(), 0u) << "a canceled run writes nothing by itself";
  ASSERT_TRUE(f.context.Prepared().has_value());
  ASSERT_EQ(f.context.Prepared()->results.size(), 2u);
  EXPECT_EQ(f.context.Prepared()->results[0].clipId, f.clips[0]);
  EXPECT_EQ(f.context.Prepared()->results[1].clipId, f.clips[1]);

  ASSERT_TRUE(f.context.ApplyPreparedTranscription());
  EXPECT_EQ(f.context.Status(), u"Transcript kept without caption effects.");
  EXPECT_EQ(f.context.History().Count(), 1u);
  EXPECT_EQ(f.TranscriptClips(), 2u);
  EXPECT_FALSE(f.context.Prepared().has_value());
}

// An oversized batch drops what is past the limit, not what came before it.
TEST(EditorTranscriptionTest, AnOversizedBatchKeepsWhatCameFirst) {
  TranscriptionFixture f(1);
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  std::vector<media::TranscriptionResult> results{f.Result(f.clips[0])};
  media::TranscriptionResult stray = f.Result(999);
  stray.transcript.words.clear();
  while (results.size() < EditorContext::kMaxCollectedTranscripts + 1)
    results.push_back(stray);
  f.Finish(std::move(results));
  const TranscriptionSummary& summary = f.context.LastTranscription();
  EXPECT_TRUE(summary.aborted);
  EXPECT_EQ(summary.message, u"The transcript batch is too large. Transcribe fewer clips at a time.");
  EXPECT_EQ(f.script->cancels, 1);
  EXPECT_EQ(f.context.History().Count(), 0u);
  ASSERT_TRUE(f.context.Prepared().has_value());
  ASSERT_EQ(f.context.Prepared()->results.size(), 1u);
  EXPECT_EQ(f.context.Prepared()->results[0].clipId, f.clips[0]);
}

TEST(EditorTranscriptionTest, PreparedResultsExpireAndBelongToTheirProject) {
  TranscriptionFixture f;
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  f.context.CancelTranscription();
  f.Finish({f.Result(f.clips[0]), f.Result(f.clips[1], true)});
  ASSERT_TRUE(f.context.Prepared().has_value());
  f.now += 30 * 60;
  EXPECT_FALSE(f.context.ApplyPreparedTranscription());
  EXPECT_EQ(f.context.Status(), u"Prepared transcription expired. Transcribe again.");
  EXPECT_FALSE(f.context.Prepared().has_value());

  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  const media::TranscriptionResult late = f.Result(f.clips[0]);
  f.context.ReplaceProject(f.document.project);
  EXPECT_FALSE(f.context.IsTranscribing()) << "the old project's run is stopped";
  f.Finish({late});
  EXPECT_FALSE(f.context.Prepared().has_value());
  EXPECT_EQ(f.context.History().Count(), 0u);
}

TEST(EditorTranscriptionTest, ErrorsAndSilenceAreCountedWithTheFirstMessage) {
  TranscriptionFixture f;
  ASSERT_EQ(f.context.StartTranscription(f.clips, u"", false).code, 0);
  media::TranscriptionResult silent = f.Result(f.clips[0]);
  silent.transcript.words.clear();
  silent.clipName.clear();
  media::TranscriptionResult failed = f.Result(f.clips[1]);
  failed.error = "engine stopped";
  f.Finish({silent, failed, f.Result(f.clips[2])});
  const TranscriptionSummary& summary = f.context.LastTranscription();
  EXPECT_EQ(summary.failed, 2);
  EXPECT_EQ(summary.message,
            u"Audio: No speech was recognized. Check the audio and language, then transcribe again.");
  ASSERT_TRUE(f.context.Prepared().has_value()) << "a run with failures waits for the user";
  EXPECT_EQ(f.context.Prepared()->results.size(), 1u);
}

// Two seconds of tone made by ffmpeg as a media item; the stand-in engine hears "hello world" in
// anything. An empty path when ffmpeg is missing.
project::MediaItem ToneClip(const crl::platform::testing::TempFolder& folder) {
  project::MediaItem item;
  const std::filesystem::path path = folder.path() / "tone.wav";
  const crl::platform::testing::ToolRun made = crl::platform::testing::RunTool(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
       path.string()});
  if (made.exit_code != 0) return item;
  item.path = path.u16string();
  item.name = u"tone";
  item.duration = 2 * crl::kTicksPerSecond;
  item.audioStreams = 1;
  item.sampleRate = 44100;
  item.channelCount = 1;
  return item;
}

// The real queue with the stand-in whisper program: a run that finishes, one canceled while
// the engine works, and one outlived by a project replacement.
struct RealTranscription {
  media::testing::InstalledSpeech speech;
  media::OfflineSpeechSetup setup{speech.Installation()};
  media::WhisperRecognizer recognizer{speech.Installation(), setup};
  crl::platform::testing::TempFolder folder{"rhv-context-speech"};
  project::MediaItem spoken = ToneClip(folder);
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t clipId = 0;

  RealTranscription() {
    setup.WaitForWorker();
    if (spoken.path.empty()) return;
    const std::uint64_t mediaId = document.project.AddMedia(spoken, 0).id;
    project::Clip clip = project::testing::FrameClip(document.project.NextId(), ClipKind::Audio,
                                                     0, 25, mediaId);
    clipId = clip.id;
    EXPECT_TRUE(document.project.MutableSequence(document.sequenceId)
                    ->MutableTrack(document.audioTrackId)
                    ->InsertClip(clip));
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    context.SetTranscriptionService(
        MakeQueueTranscriptionService(recognizer, speech.Installation()));
  }
  bool Drained() {
    context.DrainTranscriptionResults();
    return !context.IsTranscribing();
  }
};

TEST(EditorTranscriptionRealTest, TheStandInRecognisesAClip) {
  RealTranscription t;
  if (t.spoken.path.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_EQ(t.context.StartTranscription({t.clipId}, u"en", false).code, 0);
  ASSERT_TRUE(Eventually([&] { return t.Drained(); }));
  EXPECT_EQ(t.context.LastTranscription().applied, 1);
  EXPECT_EQ(t.context.History().Count(), 1u);
}

TEST(EditorTranscriptionRealTest, CanceledAndReplacedRunsStop) {
  RealTranscription t;
  if (t.spoken.path.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  ScopedEnvironment wait("RHV_STANDIN_WHISPER_MODE", "wait");
  ASSERT_EQ(t.context.StartTranscription({t.clipId}, u"en", false).code, 0);
  ASSERT_TRUE(Eventually([&] { return t.context.TranscriptionProgress() > 0.0f; }));
  t.context.CancelTranscription();
  ASSERT_TRUE(Eventually([&] { return t.Drained(); }));
  EXPECT_TRUE(t.context.LastTranscription().aborted);
  EXPECT_EQ(t.context.History().Count(), 0u);

  ASSERT_EQ(t.context.StartTranscription({t.clipId}, u"en", false).code, 0);
  ASSERT_TRUE(Eventually([&] { return t.context.TranscriptionProgress() > 0.0f; }));
  t.context.ReplaceProject(t.document.project);
  EXPECT_FALSE(t.context.IsTranscribing());
  t.context.DrainTranscriptionResults();
  EXPECT_EQ(t.context.History().Count(), 0u);
}

}  // namespace
}  // namespace rhv::app
