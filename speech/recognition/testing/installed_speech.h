#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/testing/temp_folder.h"
#include "speech/recognition/offline_speech_layout.h"

namespace rhv::media::testing {

// An installation of the editor in a temporary folder: its program, data and temporary folders,
// with the offline speech engine in the program folder as the editor's package puts it there,
// the stand-in program (RHV_STANDIN_WHISPER, defined by the test's build) as whisper-cli and a
// sparse model of the right size.
class InstalledSpeech {
 public:
  explicit InstalledSpeech(bool withRuntime = true, bool withModel = true) : folder_("rhv-speech") {
    installation_.programFolder = folder_.path() / "program";
    installation_.dataFolder = folder_.path() / "data";
    installation_.tempFolder = folder_.path() / "temp";
    for (const auto& path : {installation_.programFolder, installation_.dataFolder, installation_.tempFolder})
      std::filesystem::create_directories(path);
    if (withRuntime) InstallRuntime(RuntimeFolder());
    if (withModel) WriteModel(ModelPath(), kSpeechModelBytes);
  }

  const SpeechInstallation& Installation() const { return installation_; }
  std::filesystem::path RuntimeFolder() const {
    return installation_.programFolder / "offline-speech" / "runtime-v1.9.1";
  }
  std::filesystem::path ModelPath() const {
    return installation_.programFolder / "offline-speech" / "models" / "ggml-base.bin";
  }
  std::filesystem::path Root() const { return installation_.dataFolder / "models" / "whisper"; }

  // The program and its libraries, each at least a byte; the program is a link to the stand-in,
  // as the package's own files may be links.
  static void InstallRuntime(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::error_code ec;
    std::filesystem::remove(folder / "whisper-cli", ec);
    std::filesystem::create_symlink(RHV_STANDIN_WHISPER, folder / "whisper-cli");
    for (const char* library : {"libwhisper.so.1", "libggml.so.0", "libggml-base.so.0",
                                "libggml-cpu-haswell.so"}) {
      std::ofstream(folder / library) << "library";
    }
  }

  // A sparse file of the size: the model's content is the engine's business, not ours.
  static void WriteModel(const std::filesystem::path& path, std::uintmax_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
  }

 private:
  crl::platform::testing::TempFolder folder_;
  SpeechInstallation installation_;
};

}  // namespace rhv::media::testing
