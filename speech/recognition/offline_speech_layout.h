#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Where the offline speech engine's files are and whether they are whole: a model file and a
// runtime folder (the whisper command-line program and its libraries) that the editor's
// installation puts in the program folder. The managed folder under the offline speech root
// holds what older setups downloaded; nothing in it is ever used, it is only removed.
namespace rhv::media {

// The folders the layout starts from; the running program's own, from AppDataFolders, unless a
// caller (a test) names others.
struct SpeechInstallation {
  std::filesystem::path programFolder;
  std::filesystem::path dataFolder;    // empty when the data folders cannot be resolved
  std::filesystem::path tempFolder;    // the private folder for large temporary files
};
SpeechInstallation DefaultSpeechInstallation();

// The model's exact size; a file of any other size is damaged.
inline constexpr std::uintmax_t kSpeechModelBytes = 147951465;

// The data folder's "models/whisper"; empty without a data folder.
std::filesystem::path DefaultOfflineSpeechRoot(const SpeechInstallation& installation);
// The given root, or the default one when empty.
std::filesystem::path OfflineSpeechRoot(const SpeechInstallation& installation,
                                        const std::filesystem::path& root);

// The program folder's "offline-speech/models/ggml-base.bin" and "offline-speech/runtime-v1.9.1";
// empty when the root is not the default root.
std::filesystem::path ProgramFolderSpeechModelPath(const SpeechInstallation& installation,
                                                   const std::filesystem::path& root);
std::filesystem::path ProgramFolderSpeechRuntimeFolder(const SpeechInstallation& installation,
                                                       const std::filesystem::path& root);
// The model and runtime the engine runs from: the program folder's, whole or not.
std::filesystem::path SpeechModelPath(const SpeechInstallation& installation,
                                      const std::filesystem::path& root);
std::filesystem::path SpeechRuntimeFolder(const SpeechInstallation& installation,
                                          const std::filesystem::path& root);
std::filesystem::path WhisperCliPath(const SpeechInstallation& installation,
                                     const std::filesystem::path& root);

// A regular file (symbolic links followed) of exactly the model's size.
bool IsSpeechModelPresent(const SpeechInstallation& installation, const std::filesystem::path& root);
// "whisper-cli", "libwhisper.so.1", "libggml.so.0", "libggml-base.so.0" and at least one
// "libggml-cpu-*.so", each a regular file (links followed) of at least one byte.
bool IsSpeechRuntimeComplete(const std::filesystem::path& folder);
bool IsSpeechRuntimePresent(const SpeechInstallation& installation, const std::filesystem::path& root);
bool IsDefaultSpeechRuntimePresent();

// Empty when the model and the runtime are whole; else the sentence that says they are not.
std::u16string SpeechFilesProblemText(const SpeechInstallation& installation,
                                      const std::filesystem::path& root);
std::u16string OfflineSpeechNotice();
// The sentence shown whenever the engine's files fail their checks.
std::u16string OfflineSpeechMissingText();

// Places under the root: the lock file, and the managed model and runtime folder of older setups.
std::filesystem::path SpeechLockPath(const std::filesystem::path& root);
std::filesystem::path ManagedSpeechModelPath(const std::filesystem::path& root);
std::filesystem::path ManagedSpeechRuntimeFolder(const std::filesystem::path& root);
std::filesystem::path PartialPath(const std::filesystem::path& path);

}  // namespace rhv::media
