#include "speech/recognition/offline_speech_layout.h"

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/identity/app_folders.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRuntimeFolderName = "runtime-v1.9.1";
constexpr std::string_view kModelName = "ggml-base.bin";

// A regular file, links followed, whose size can be read.
std::optional<std::uintmax_t> RegularFileSize(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

bool IsCpuLibraryName(const std::string& name) {
  constexpr std::string_view prefix = "libggml-cpu-";
  constexpr std::string_view extension = ".so";
  return name.size() > prefix.size() + extension.size() - 1 && name.starts_with(prefix) &&
         name.ends_with(extension);
}

// Paths compare element by element; runs of separators count as one.
bool SameFolder(const fs::path& a, const fs::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

SpeechInstallation DefaultSpeechInstallation() {
  SpeechInstallation installation;
  if (const auto folders = crl::platform::AppDataFolders()) {
    installation.programFolder = folders->programDir;
    installation.dataFolder = folders->dataDir;
    installation.tempFolder = folders->tempDir;
  }
  return installation;
}

fs::path DefaultOfflineSpeechRoot(const SpeechInstallation& installation) {
  if (installation.dataFolder.empty()) return {};
  return installation.dataFolder / "models" / "whisper";
}

fs::path OfflineSpeechRoot(const SpeechInstallation& installation, const fs::path& root) {
  return root.empty() ? DefaultOfflineSpeechRoot(installation) : root;
}

fs::path ProgramFolderSpeechModelPath(const SpeechInstallation& installation, const fs::path& root) {
  const fs::path defaultRoot = DefaultOfflineSpeechRoot(installation);
  if (defaultRoot.empty() || installation.programFolder.empty() ||
      !SameFolder(OfflineSpeechRoot(installation, root), defaultRoot)) {
    return {};
  }
  return installation.programFolder / "offline-speech" / "models" / kModelName;
}

fs::path ProgramFolderSpeechRuntimeFolder(const SpeechInstallation& installation,
                                          const fs::path& root) {
  const fs::path defaultRoot = DefaultOfflineSpeechRoot(installation);
  if (defaultRoot.empty() || installation.programFolder.empty() ||
      !SameFolder(OfflineSpeechRoot(installation, root), defaultRoot)) {
    return {};
  }
  return installation.programFolder / "offline-speech" / kRuntimeFolderName;
}

fs::path SpeechModelPath(const SpeechInstallation& installation, const fs::path& root) {
  return ProgramFolderSpeechModelPath(installation, root);
}

fs::path SpeechRuntimeFolder(const SpeechInstallation& installation, const fs::path& root) {
  return ProgramFolderSpeechRuntimeFolder(installation, root);
}

fs::path WhisperCliPath(const SpeechInstallation& installation, const fs::path& root) {
  const fs::path folder = SpeechRuntimeFolder(installation, root);
  return folder.empty() ? fs::path() : folder / "whisper-cli";
}

bool IsSpeechModelPresent(const SpeechInstallation& installation, const fs::path& root) {
  if (OfflineSpeechRoot(installation, root).empty()) return false;
  const fs::path model = SpeechModelPath(installation, root);
  if (model.empty()) return false;
  const std::optional<std::uintmax_t> size = RegularFileSize(model);
  return size && *size == kSpeechModelBytes;
}

bool IsSpeechRuntimeComplete(const fs::path& folder) {
  if (folder.empty()) return false;
  static constexpr std::array<std::string_view, 4> kNames{"whisper-cli", "libwhisper.so.1",
                                                          "libggml.so.0", "libggml-base.so.0"};
  for (const std::string_view name : kNames) {
    const std::optional<std::uintmax_t> size = RegularFileSize(folder / name);
    if (!size || *size == 0) return false;
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (!IsCpuLibraryName(it->path().filename().string())) continue;
    const std::optional<std::uintmax_t> size = RegularFileSize(it->path());
    if (size && *size > 0) return true;
  }
  return false;
}

bool IsSpeechRuntimePresent(const SpeechInstallation& installation, const fs::path& root) {
  if (OfflineSpeechRoot(installation, root).empty()) return false;
  return IsSpeechRuntimeComplete(SpeechRuntimeFolder(installation, root));
}

bool IsDefaultSpeechRuntimePresent() {
  return IsSpeechRuntimePresent(DefaultSpeechInstallation(), {});
}

std::u16string OfflineSpeechMissingText() {
  return u"Offline speech files are missing or damaged. Reinstall Reelhaven from a complete "
         u"package, then try again.";
}

std::u16string SpeechFilesProblemText(const SpeechInstallation& installation, const fs::path& root) {
  if (!OfflineSpeechRoot(installation, root).empty() && IsSpeechModelPresent(installation, root) &&
      IsSpeechRuntimePresent(installation, root)) {
    return {};
  }
  return OfflineSpeechMissingText();
}

std::u16string OfflineSpeechNotice() {
  return u"Offline speech is included with RHV. No download or network connection is required.";
}

fs::path SpeechLockPath(const fs::path& root) {
  return root / "download.lock";
}

fs::path ManagedSpeechModelPath(const fs::path& root) {
  return root / kModelName;
}

fs::path ManagedSpeechRuntimeFolder(const fs::path& root) {
  return root / kRuntimeFolderName;
}

fs::path PartialPath(const fs::path& path) {
  fs::path partial = path;
  partial += ".part";
  return partial;
}

}  // namespace rhv::media
