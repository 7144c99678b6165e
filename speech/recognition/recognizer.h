#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "speech/recognition/offline_speech_layout.h"
#include "speech/recognition/recognizer_word.h"
#include "speech/recognition/speech_language.h"

namespace rhv::media {

class OfflineSpeechSetup;

// How every part of the editor that turns speech into text reaches the speech engine.
class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // The engine's files are whole; when they are not, the offline speech files are marked missing.
  virtual bool IsReady() = 0;
  virtual std::u16string MissingFilesText() = 0;
  virtual bool IsInstalled() = 0;
  virtual std::u16string StatusText() = 0;
  virtual std::vector<std::u16string> Languages() = 0;
  virtual SpeechLanguageMatch ResolveLanguage(std::u16string_view requested) = 0;
  virtual bool RunsOffline() = 0;
  virtual std::u16string DisplayName() = 0;
  virtual std::int32_t TranscriptOrigin() = 0;
  virtual bool RequiresSetup() = 0;
  virtual bool EnsureReady(std::string* error) = 0;
  // Recognises the WAV file: word times are seconds from its start. An error is set on failure,
  // none on a cancel. Blocks until the engine is done, so it is only called on a worker.
  virtual void Recognize(const std::filesystem::path& wav, std::string_view language,
                         const std::atomic<bool>& cancel, const std::function<void(float)>& progress,
                         std::vector<RecognizerWord>* words, std::string* error) = 0;
};

// Offline recognition by the whisper command-line program of the installation ("Whisper
// Offline"). It holds no state: every answer reads the disk and the offline speech manager anew.
class WhisperRecognizer : public Recognizer {
 public:
  WhisperRecognizer(SpeechInstallation installation, OfflineSpeechSetup& setup);

  bool IsReady() override;
  std::u16string MissingFilesText() override;
  bool IsInstalled() override;
  std::u16string StatusText() override;
  std::vector<std::u16string> Languages() override;
  SpeechLanguageMatch ResolveLanguage(std::u16string_view requested) override;
  bool RunsOffline() override { return true; }
  std::u16string DisplayName() override { return u"Whisper Offline"; }
  std::int32_t TranscriptOrigin() override { return 4; }
  bool RequiresSetup() override { return false; }
  bool EnsureReady(std::string* error) override;
  void Recognize(const std::filesystem::path& wav, std::string_view language,
                 const std::atomic<bool>& cancel, const std::function<void(float)>& progress,
                 std::vector<RecognizerWord>* words, std::string* error) override;

  const SpeechInstallation& Installation() const { return installation_; }

 private:
  bool FilesPass() const;

  SpeechInstallation installation_;
  OfflineSpeechSetup& setup_;
};

// The process's whisper recognizer, made on first use; callers without one of their own use it.
Recognizer& DefaultRecognizer();

}  // namespace rhv::media
