#include "speech/recognition/recognizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "speech/recognition/offline_speech_setup.h"
#include "speech/recognition/testing/installed_speech.h"

namespace rhv::media {
namespace {

TEST(RecognizerTest, AnswersOfTheWhisperRecognizer) {
  testing::InstalledSpeech speech;
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  WhisperRecognizer recognizer(speech.Installation(), setup);
  EXPECT_TRUE(recognizer.IsReady());
  EXPECT_TRUE(recognizer.IsInstalled());
  EXPECT_EQ(recognizer.StatusText(), u"");
  EXPECT_EQ(recognizer.MissingFilesText(), u"");
  EXPECT_EQ(recognizer.Languages().size(), 18u);
  EXPECT_EQ(recognizer.ResolveLanguage(u"EN-us").tag, u"en");
  EXPECT_EQ(recognizer.DisplayName(), u"Whisper Offline");
  EXPECT_EQ(recognizer.TranscriptOrigin(), 4);
  EXPECT_TRUE(recognizer.RunsOffline());
  EXPECT_FALSE(recognizer.RequiresSetup());
  std::string error = "stale";
  EXPECT_TRUE(recognizer.EnsureReady(&error));

  std::atomic<bool> cancel{false};
  std::vector<RecognizerWord> words;
  recognizer.Recognize(speech.Installation().tempFolder / "x.wav", "sv", cancel, {}, &words, &error);
  EXPECT_EQ(error,
            "Speech recognition for \"sv\" is not installed. Choose a language offered by the speech "
            "engine.");
}

TEST(RecognizerTest, MissingFilesAreMarkedForTheManager) {
  testing::InstalledSpeech speech(true, false);
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  WhisperRecognizer recognizer(speech.Installation(), setup);
  EXPECT_FALSE(recognizer.IsReady());
  EXPECT_EQ(setup.Snapshot().state, OfflineSpeechState::Failed);
  EXPECT_EQ(recognizer.StatusText(), OfflineSpeechMissingText());
  std::string error;
  EXPECT_FALSE(recognizer.EnsureReady(&error));
  EXPECT_EQ(error,
            "Offline speech files are missing or damaged. Reinstall Reelhaven from a complete "
            "package, then try again.");
  std::atomic<bool> cancel{false};
  std::vector<RecognizerWord> words;
  recognizer.Recognize("x.wav", "en", cancel, {}, &words, &error);
  EXPECT_EQ(error,
            "Offline speech files are missing or damaged. Reinstall Reelhaven from a complete "
            "package, then try again.");
}

}  // namespace
}  // namespace rhv::media
