#include "speech/recognition/transcribe_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "speech/recognition/testing/installed_speech.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

void Age(const fs::path& path, std::chrono::hours hours) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - hours);
}

TEST(TranscribeFoldersTest, PruningTouchesOnlyWhatTranscriptionMade) {
  testing::InstalledSpeech speech(false, false);
  const fs::path run = TranscribeRunFolder(speech.Installation());
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(run.parent_path(), speech.Installation().tempFolder / "rhv-transcribe");
  std::ofstream(run / "job-1-5.wav") << "x";
  std::ofstream(run / "whisper-3.json") << "x";
  std::ofstream(run / "keep.txt") << "x";
  const fs::path work = run.parent_path();
  fs::create_directories(work / "run-0123abcd" / "inside");
  fs::create_directories(work / "run-young0000");
  fs::create_directories(work / "run-89abcdef");
  fs::create_directories(work / "photos");
  std::ofstream(work / "photos" / "holiday.jpg") << "x";
  const fs::path outside = speech.Installation().dataFolder / "precious";
  fs::create_directories(outside);
  std::ofstream(outside / "file.txt") << "x";
  fs::create_directory_symlink(outside, work / "run-deadbeef");
  for (const char* name : {"run-0123abcd", "run-young0000", "photos", "run-deadbeef"})
    Age(work / name, std::chrono::hours(30));
  Age(work / "run-89abcdef", std::chrono::hours(2));

  EXPECT_EQ(PruneTranscribeWorkFolder(speech.Installation(), 24), std::nullopt);
  EXPECT_FALSE(fs::exists(run / "job-1-5.wav"));
  EXPECT_FALSE(fs::exists(run / "whisper-3.json"));
  EXPECT_TRUE(fs::exists(run / "keep.txt"));
  EXPECT_FALSE(fs::exists(work / "run-0123abcd")) << "an old run folder goes with its contents";
  EXPECT_TRUE(fs::exists(work / "run-89abcdef")) << "a younger one stays";
  EXPECT_TRUE(fs::exists(work / "run-young0000")) << "not a run token";
  EXPECT_TRUE(fs::exists(work / "photos" / "holiday.jpg"));
  EXPECT_TRUE(fs::exists(outside / "file.txt")) << "a link is never followed";
}

TEST(TranscribeFoldersTest, NoTemporaryFolderMeansNoWorkFolder) {
  SpeechInstallation none;
  EXPECT_TRUE(TranscribeWorkFolder(none).empty());
  EXPECT_TRUE(TranscribeRunFolder(none).empty());
  EXPECT_EQ(PruneTranscribeWorkFolder(none, 24), std::nullopt);
}

}  // namespace
}  // namespace rhv::media
