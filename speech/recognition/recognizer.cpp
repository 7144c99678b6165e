#include "speech/recognition/recognizer.h"

#include <utility>

#include "platform/text/text_conversion.h"
#include "speech/recognition/offline_speech_setup.h"
#include "speech/recognition/whisper_run.h"

namespace rhv::media {

WhisperRecognizer::WhisperRecognizer(SpeechInstallation installation, OfflineSpeechSetup& setup)
    : installation_(std::move(installation)), setup_(setup) {}

bool WhisperRecognizer::FilesPass() const {
  return IsSpeechModelPresent(installation_, {}) && IsSpeechRuntimePresent(installation_, {});
}

bool WhisperRecognizer::IsReady() {
  if (FilesPass()) return true;
  setup_.MarkMissing();
  return false;
}

std::u16string WhisperRecognizer::MissingFilesText() {
  if (IsSpeechRuntimePresent(installation_, {})) return SpeechFilesProblemText(installation_, {});
  return OfflineSpeechMissingText();
}

bool WhisperRecognizer::IsInstalled() {
  return setup_.Snapshot().filesVerified;
}

std::u16string WhisperRecognizer::StatusText() {
  const OfflineSpeechSnapshot snapshot = setup_.Snapshot();
  if (snapshot.filesVerified) return {};
  if (!snapshot.message.empty()) return snapshot.message;
  if (!snapshot.status.empty()) return snapshot.status;
  return u"Check the included offline speech files before transcribing.";
}

std::vector<std::u16string> WhisperRecognizer::Languages() {
  return {u"auto", u"en", u"es", u"fr", u"de", u"it", u"pt", u"nl", u"pl",
          u"uk",   u"ru", u"tr", u"ar", u"hi", u"id", u"ja", u"ko", u"zh"};
}

SpeechLanguageMatch WhisperRecognizer::ResolveLanguage(std::u16string_view requested) {
  return MatchSpeechLanguage(Languages(), requested);
}

bool WhisperRecognizer::EnsureReady(std::string* error) {
  if (IsReady()) return true;
  if (error != nullptr) *error = crl::platform::NarrowText(MissingFilesText());
  return false;
}

void WhisperRecognizer::Recognize(const std::filesystem::path& wav, std::string_view language,
                                  const std::atomic<bool>& cancel,
                                  const std::function<void(float)>& progress,
                                  std::vector<RecognizerWord>* words, std::string* error) {
  if (!FilesPass()) {
    setup_.MarkMissing();
    if (error != nullptr) *error = crl::platform::NarrowText(OfflineSpeechMissingText());
    return;
  }
  const std::u16string requested = crl::platform::WidenText(language);
  const SpeechLanguageMatch match = MatchSpeechLanguage(Languages(), requested);
  if (match.tag.empty()) {
    if (error != nullptr) *error = crl::platform::NarrowText(SpeechLanguageProblemText(match, requested));
    return;
  }
  whisper::Recognize(installation_, wav, crl::platform::NarrowText(match.tag), cancel, progress, words,
                     error);
}

Recognizer& DefaultRecognizer() {
  // Never destroyed: workers may still ask it while statics go at exit.
  static WhisperRecognizer* const recognizer =
      new WhisperRecognizer(DefaultSpeechInstallation(), OfflineSpeechSetup::Instance());
  return *recognizer;
}

}  // namespace rhv::media
