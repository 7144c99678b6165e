#include "speech/transcription/transcription_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/test_sync.h"
#include "speech/recognition/offline_speech_setup.h"
#include "speech/recognition/testing/installed_speech.h"
#include "speech/recognition/transcribe_folders.h"
#include "speech/transcription/tests/spoken_clip.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Eventually;
using crl::platform::testing::ScopedEnvironment;
using testing::kSecond;

// The queue over an installed engine whose program is the stand-in, and a spoken clip.
struct Transcribing {
  testing::InstalledSpeech speech;
  OfflineSpeechSetup setup{speech.Installation()};
  WhisperRecognizer recognizer{speech.Installation(), setup};
  rhv::project::MediaItem clip = testing::SpokenClip();
  fs::path copy = speech.Installation().tempFolder / "job-copy.wav";
  ScopedEnvironment keep{"RHV_STANDIN_WHISPER_COPY", copy.c_str()};

  Transcribing() { setup.WaitForWorker(); }

  TranscriptionRequest Request(std::uint64_t clipId, std::u16string name, std::int64_t in,
                               std::int64_t out) const {
    TranscriptionRequest request;
    request.projectGeneration = 7;
    request.sequenceId = 3;
    request.clipId = clipId;
    request.language = u"en-US";
    request.sourceIn = in;
    request.sourceOut = out;
    request.clipName = std::move(name);
    request.media = clip;
    return request;
  }
};

std::vector<TranscriptionResult> WaitForResults(TranscriptionQueue& queue) {
  EXPECT_TRUE(Eventually([&] { return !queue.IsBusy(); }));
  return queue.TakeResults();
}

TEST(TranscriptionQueueTest, AClipComesBackAsWordsInSourceTicks) {
  Transcribing d;
  if (d.clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  TranscriptionQueue queue(d.recognizer, d.speech.Installation());
  queue.Start({d.Request(11, u"Interview", kSecond / 2, 2 * kSecond)});
  const std::vector<TranscriptionResult> results = WaitForResults(queue);
  ASSERT_EQ(results.size(), 1u);
  const TranscriptionResult& result = results[0];
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.canceled);
  EXPECT_EQ(result.projectGeneration, 7u);
  EXPECT_EQ(result.clipId, 11u);
  EXPECT_EQ(result.transcript.locale, u"en");
  EXPECT_EQ(result.transcript.origin, rhv::project::TranscriptOrigin::Whisper);
  EXPECT_FALSE(result.transcript.userEdited);
  ASSERT_EQ(result.transcript.words.size(), 1u);
  // The stand-in's segment covers the first half of the 1.5 s it was given.
  EXPECT_EQ(result.transcript.words[0].sourceStart, kSecond / 2);
  EXPECT_EQ(result.transcript.words[0].sourceEnd, kSecond / 2 + kSecond * 750 / 1000);
  EXPECT_EQ(result.transcript.words[0].text, u"hello world");
  EXPECT_TRUE(result.transcript.words[0].timeInterpolated);
  EXPECT_EQ(testing::ProbeAudio(d.copy), "pcm_s16lex16000x1") << "the job WAV the engine read";
  EXPECT_EQ(queue.DoneCount(), 1);
  EXPECT_EQ(queue.FailedCount(), 0);
  EXPECT_EQ(queue.OverallProgress(), 1.0f);
  EXPECT_EQ(queue.StatusText(), u"");
  const fs::path run = TranscribeRunFolder(d.speech.Installation());
  EXPECT_TRUE(fs::is_empty(run)) << "the job file is removed";
}

TEST(TranscriptionQueueTest, CancelingDuringRecognitionCancelsWhatIsLeft) {
  Transcribing d;
  if (d.clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  ScopedEnvironment wait("RHV_STANDIN_WHISPER_MODE", "wait");
  TranscriptionQueue queue(d.recognizer, d.speech.Installation());
  queue.Start({d.Request(11, u"Interview", 0, kSecond), d.Request(12, u"", 0, kSecond)});
  ASSERT_TRUE(Eventually([&] { return queue.CurrentFraction() > 0.0f; }));
  EXPECT_EQ(queue.StatusText(), u"Transcribing 1 of 2: Interview");
  EXPECT_TRUE(queue.IsTranscribingClip(12)) << "a requested clip counts while the run is busy";
  EXPECT_FALSE(queue.IsTranscribingClip(0));
  EXPECT_FALSE(queue.Cancel());
  EXPECT_TRUE(queue.Cancel());
  const std::vector<TranscriptionResult> results = WaitForResults(queue);
  ASSERT_EQ(results.size(), 2u);
  for (const TranscriptionResult& result : results) {
    EXPECT_TRUE(result.canceled);
    EXPECT_EQ(result.error, "");
  }
  EXPECT_EQ(queue.DoneCount(), 0);
  EXPECT_EQ(queue.FailedCount(), 0);
  EXPECT_FALSE(queue.IsTranscribingClip(12));
  EXPECT_TRUE(fs::is_empty(TranscribeRunFolder(d.speech.Installation())));
}

TEST(TranscriptionQueueTest, FailuresStayWithTheirRequests) {
  Transcribing d;
  if (d.clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  TranscriptionQueue queue(d.recognizer, d.speech.Installation());
  TranscriptionRequest noPath = d.Request(21, u"a", 0, kSecond);
  noPath.media.path.clear();
  TranscriptionRequest badLanguage = d.Request(22, u"b", 0, kSecond);
  badLanguage.language = u"en--US";
  TranscriptionRequest empty = d.Request(23, u"c", kSecond, kSecond);
  queue.Start({noPath, badLanguage, empty});
  const std::vector<TranscriptionResult> results = WaitForResults(queue);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].error, "The source media path is empty.");
  EXPECT_EQ(results[1].error,
            "Speech language tag \"en--US\" is not valid. Choose a language offered by the speech "
            "engine.");
  EXPECT_EQ(results[2].error, "") << "an empty range succeeds with no words";
  EXPECT_TRUE(results[2].transcript.words.empty());
  EXPECT_EQ(results[2].transcript.locale, u"en");
  EXPECT_FALSE(fs::exists(d.copy)) << "neither the WAV nor the engine was touched";
  EXPECT_EQ(queue.DoneCount(), 3);
  EXPECT_EQ(queue.FailedCount(), 2);
}

TEST(TranscriptionQueueTest, AnEngineThatIsNotThereFailsEachRequest) {
  testing::InstalledSpeech speech(true, false);
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  WhisperRecognizer recognizer(speech.Installation(), setup);
  TranscriptionQueue queue(recognizer, speech.Installation());
  TranscriptionRequest request;
  request.clipId = 5;
  request.sourceOut = kSecond;
  queue.Start({request});
  const std::vector<TranscriptionResult> results = WaitForResults(queue);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error,
            "Offline speech files are missing or damaged. Reinstall Reelhaven from a complete "
            "package, then try again.");
}

TEST(TranscriptionQueueTest, StartingWithNothingForgetsTheLastRun) {
  testing::InstalledSpeech speech(true, false);
  OfflineSpeechSetup setup(speech.Installation());
  WhisperRecognizer recognizer(speech.Installation(), setup);
  TranscriptionQueue queue(recognizer, speech.Installation());
  TranscriptionRequest request;
  request.clipId = 5;
  queue.Start({request});
  EXPECT_TRUE(Eventually([&] { return !queue.IsBusy(); }));
  queue.Start({});
  EXPECT_FALSE(queue.IsBusy());
  EXPECT_EQ(queue.StatusText(), u"");
  EXPECT_TRUE(queue.TakeResults().empty());
  EXPECT_EQ(queue.OverallProgress(), 1.0f);
  queue.Reset();
  EXPECT_FALSE(queue.IsBusy());
}

TEST(TranscriptionQueueTest, RecognizedWordsBecomeSourceTicks) {
  const rhv::project::Transcript transcript = BuildRecognizedTranscript(
      {{0.5, 0.25, u"backwards", 0.4f, true}, {1.0, 2.0, u"later", 1.0f, false}}, 10 * kSecond, u"de", 4);
  ASSERT_EQ(transcript.words.size(), 2u);
  EXPECT_EQ(transcript.words[0].sourceStart, 10 * kSecond + kSecond / 2);
  EXPECT_EQ(transcript.words[0].sourceEnd, transcript.words[0].sourceStart) << "an end before its start";
  EXPECT_EQ(transcript.words[0].confidence, 0.4f);
  EXPECT_EQ(transcript.words[1].sourceEnd, 12 * kSecond);
  EXPECT_FALSE(transcript.words[1].timeInterpolated);
  EXPECT_EQ(transcript.locale, u"de");
}

}  // namespace
}  // namespace rhv::media
