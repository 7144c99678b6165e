#include "speech/recognition/offline_speech_setup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "speech/recognition/testing/installed_speech.h"

namespace rhv::media {
namespace {

using testing::InstalledSpeech;

TEST(OfflineSpeechSetupTest, TheFirstCheckFindsTheFiles) {
  InstalledSpeech speech;
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  const OfflineSpeechSnapshot snapshot = setup.Snapshot();
  EXPECT_EQ(snapshot.state, OfflineSpeechState::Ready);
  EXPECT_TRUE(snapshot.filesVerified);
  EXPECT_EQ(snapshot.progress, 1.0f);
  EXPECT_EQ(snapshot.status, u"Offline speech is included with RHV and ready to use.");
}

TEST(OfflineSpeechSetupTest, MissingFilesFailTheCheck) {
  InstalledSpeech speech(true, false);
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  const OfflineSpeechSnapshot snapshot = setup.Snapshot();
  EXPECT_EQ(snapshot.state, OfflineSpeechState::Failed);
  EXPECT_FALSE(snapshot.filesVerified);
  EXPECT_EQ(snapshot.message, OfflineSpeechMissingText());
  EXPECT_TRUE(snapshot.status.empty());
}

TEST(OfflineSpeechSetupTest, MarkingMissingAfterACheck) {
  InstalledSpeech speech;
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  setup.MarkMissing();
  const OfflineSpeechSnapshot snapshot = setup.Snapshot();
  EXPECT_EQ(snapshot.state, OfflineSpeechState::Failed);
  EXPECT_FALSE(snapshot.filesVerified);
  EXPECT_EQ(snapshot.message, OfflineSpeechMissingText());
  setup.Cancel();
  setup.StartCheck();  // starting clears the cancel
  setup.WaitForWorker();
  EXPECT_EQ(setup.Snapshot().state, OfflineSpeechState::Ready);
}

TEST(OfflineSpeechSetupTest, RemovalTakesTheManagedFilesAndKeepsTheEngine) {
  InstalledSpeech speech;
  const std::filesystem::path root = speech.Root();
  InstalledSpeech::InstallRuntime(ManagedSpeechRuntimeFolder(root));
  std::filesystem::create_directories(root);
  std::ofstream(ManagedSpeechModelPath(root)) << "old";
  std::ofstream(PartialPath(root / "whisper-runtime-v1.9.1.zip")) << "old";
  std::ofstream(root / "notes.txt") << "mine";
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  ASSERT_TRUE(setup.StartRemove());
  setup.WaitForWorker();
  const OfflineSpeechSnapshot snapshot = setup.Snapshot();
  EXPECT_EQ(snapshot.state, OfflineSpeechState::Removed);
  EXPECT_TRUE(snapshot.filesVerified) << "the program folder's engine stays";
  EXPECT_FALSE(std::filesystem::exists(ManagedSpeechRuntimeFolder(root)));
  EXPECT_FALSE(std::filesystem::exists(ManagedSpeechModelPath(root)));
  EXPECT_FALSE(std::filesystem::exists(PartialPath(root / "whisper-runtime-v1.9.1.zip")));
  EXPECT_TRUE(std::filesystem::exists(root / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(speech.ModelPath()));
  ASSERT_TRUE(setup.StartRemove()) << "nothing left to remove still succeeds";
  setup.WaitForWorker();
  EXPECT_EQ(setup.Snapshot().state, OfflineSpeechState::Removed);
}

TEST(OfflineSpeechSetupTest, AnotherProcessHoldingTheLockStopsTheRemoval) {
  InstalledSpeech speech;
  std::filesystem::create_directories(speech.Root());
  std::ofstream(ManagedSpeechModelPath(speech.Root())) << "old";
  // Another process's lock: an open file description of our own is just as exclusive.
  const int held = ::open(SpeechLockPath(speech.Root()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  OfflineSpeechSetup setup(speech.Installation());
  setup.WaitForWorker();
  ASSERT_TRUE(setup.StartRemove());
  setup.WaitForWorker();
  EXPECT_EQ(setup.Snapshot().state, OfflineSpeechState::RemovalFailed);
  EXPECT_EQ(setup.Snapshot().message,
            u"Another Corlane window is setting up offline speech. Wait for it to finish, then try "
            u"removing again.");
  EXPECT_TRUE(std::filesystem::exists(ManagedSpeechModelPath(speech.Root())));
  ::close(held);
  EXPECT_TRUE(std::filesystem::exists(SpeechLockPath(speech.Root()))) << "lock files stay";
}

TEST(OfflineSpeechSetupTest, RemovalFailuresAndNames) {
  std::u16string error;
  EXPECT_FALSE(RemoveManagedSpeechFiles({}, &error));
  EXPECT_EQ(error, u"Corlane could not find its offline speech folder.");
  EXPECT_EQ(OfflineSpeechStateName(OfflineSpeechState::RemovalFailed), "removal_failed");
  EXPECT_EQ(OfflineSpeechStateName(static_cast<OfflineSpeechState>(10)), "idle");
  EXPECT_EQ(OfflineSpeechStateName(static_cast<OfflineSpeechState>(-1)), "idle");
}

}  // namespace
}  // namespace rhv::media
