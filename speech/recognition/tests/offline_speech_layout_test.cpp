#include "speech/recognition/offline_speech_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "speech/recognition/testing/installed_speech.h"

namespace rhv::media {
namespace {

using testing::InstalledSpeech;

TEST(OfflineSpeechLayoutTest, TheProgramFoldersFilesPassTheirChecks) {
  InstalledSpeech speech;
  const SpeechInstallation& at = speech.Installation();
  EXPECT_TRUE(IsSpeechModelPresent(at, {}));
  EXPECT_TRUE(IsSpeechRuntimePresent(at, {}));
  EXPECT_EQ(SpeechFilesProblemText(at, {}), u"");
  EXPECT_EQ(WhisperCliPath(at, {}), speech.RuntimeFolder() / "whisper-cli");
  EXPECT_EQ(SpeechModelPath(at, speech.Root()), speech.ModelPath()) << "the default root named";
}

TEST(OfflineSpeechLayoutTest, DamagedOrMissingFilesFail) {
  struct Case {
    const char* name;
    void (*damage)(InstalledSpeech&);
    bool model;
    bool runtime;
  };
  const Case cases[] = {
      {"a model one byte short",
       [](InstalledSpeech& s) { InstalledSpeech::WriteModel(s.ModelPath(), kSpeechModelBytes - 1); }, false,
       true},
      {"no CPU library",
       [](InstalledSpeech& s) { std::filesystem::remove(s.RuntimeFolder() / "libggml-cpu-haswell.so"); },
       true, false},
      {"a CPU library with a capitalised extension",
       [](InstalledSpeech& s) {
         std::filesystem::rename(s.RuntimeFolder() / "libggml-cpu-haswell.so",
                                 s.RuntimeFolder() / "libggml-cpu-haswell.SO");
       },
       true, false},
      {"an empty library",
       [](InstalledSpeech& s) { std::ofstream(s.RuntimeFolder() / "libggml.so.0", std::ios::trunc).close(); },
       true, false},
      {"a program that is a folder",
       [](InstalledSpeech& s) {
         std::filesystem::remove(s.RuntimeFolder() / "whisper-cli");
         std::filesystem::create_directory(s.RuntimeFolder() / "whisper-cli");
       },
       true, false},
      {"a link to nothing",
       [](InstalledSpeech& s) {
         std::filesystem::remove(s.RuntimeFolder() / "libwhisper.so.1");
         std::filesystem::create_symlink("missing", s.RuntimeFolder() / "libwhisper.so.1");
       },
       true, false},
  };
  for (const Case& c : cases) {
    InstalledSpeech speech;
    c.damage(speech);
    EXPECT_EQ(IsSpeechModelPresent(speech.Installation(), {}), c.model) << c.name;
    EXPECT_EQ(IsSpeechRuntimePresent(speech.Installation(), {}), c.runtime) << c.name;
    EXPECT_EQ(SpeechFilesProblemText(speech.Installation(), {}), OfflineSpeechMissingText()) << c.name;
  }
}

TEST(OfflineSpeechLayoutTest, TheManagedFolderIsNeverUsed) {
  // Files that an older setup downloaded into the managed folder, whole, while the program
  // folder holds nothing: they are not run.
  InstalledSpeech speech(false, false);
  InstalledSpeech::InstallRuntime(ManagedSpeechRuntimeFolder(speech.Root()));
  InstalledSpeech::WriteModel(ManagedSpeechModelPath(speech.Root()), kSpeechModelBytes);
  EXPECT_FALSE(IsSpeechRuntimePresent(speech.Installation(), {}));
  EXPECT_FALSE(IsSpeechModelPresent(speech.Installation(), {}));
  EXPECT_EQ(SpeechRuntimeFolder(speech.Installation(), {}), speech.RuntimeFolder());
}

TEST(OfflineSpeechLayoutTest, AnotherRootNeverUsesTheProgramFolder) {
  InstalledSpeech speech;
  const std::filesystem::path other = speech.Installation().tempFolder / "elsewhere";
  EXPECT_TRUE(ProgramFolderSpeechModelPath(speech.Installation(), other).empty());
  EXPECT_FALSE(IsSpeechModelPresent(speech.Installation(), other));
  EXPECT_FALSE(IsSpeechRuntimePresent(speech.Installation(), other));
  SpeechInstallation noData = speech.Installation();
  noData.dataFolder.clear();
  EXPECT_TRUE(DefaultOfflineSpeechRoot(noData).empty());
  EXPECT_FALSE(IsSpeechRuntimePresent(noData, {}));
  EXPECT_EQ(PartialPath("/a/b.bin"), std::filesystem::path("/a/b.bin.part"));
  EXPECT_EQ(SpeechLockPath(speech.Root()), speech.Root() / "download.lock");
}

}  // namespace
}  // namespace rhv::media
