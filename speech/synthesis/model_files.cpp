#include "speech/synthesis/model_files.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/hashing/sha256.h"
#include "platform/identity/app_folders.h"
#include "platform/text/text_conversion.h"

#if defined(RHV_TTS_EMBEDDED)
extern "C" {
extern const std::uint8_t rhv_tts_model_start[];
extern const std::uint8_t rhv_tts_model_end[];
extern const std::uint8_t rhv_tts_voices_start[];
extern const std::uint8_t rhv_tts_voices_end[];
extern const std::uint8_t rhv_tts_lexicon_start[];
extern const std::uint8_t rhv_tts_lexicon_end[];
}
#endif

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

bool HasModelFiles(const fs::path& folder) {
  std::error_code ec;
  for (const char* name : {kSpeechModelFile, kVoiceTableFile, kLexiconFile}) {
    if (!fs::is_regular_file(folder / name, ec)) return false;
  }
  return true;
}

bool WriteWhole(const fs::path& target, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  if (fs::is_regular_file(target, ec) && fs::file_size(target, ec) == bytes.size() && !ec) return true;
  fs::path temporary = target;
  temporary += ".tmp";
  fs::remove(temporary, ec);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

std::span<const EmbeddedModelFile> EmbeddedSpeechModelFiles() {
#if defined(RHV_TTS_EMBEDDED)
  static const std::array<EmbeddedModelFile, 3> files{{
      {kSpeechModelFile, {rhv_tts_model_start, static_cast<std::size_t>(rhv_tts_model_end - rhv_tts_model_start)}},
      {kVoiceTableFile, {rhv_tts_voices_start, static_cast<std::size_t>(rhv_tts_voices_end - rhv_tts_voices_start)}},
      {kLexiconFile, {rhv_tts_lexicon_start, static_cast<std::size_t>(rhv_tts_lexicon_end - rhv_tts_lexicon_start)}},
  }};
  for (const EmbeddedModelFile& file : files) {
    if (file.bytes.empty()) return {};
  }
  return files;
#else
  return {};
#endif
}

std::vector<fs::path> SpeechModelFolderCandidates() {
  std::vector<fs::path> candidates;
  if (const char* named = std::getenv("RHV_TTS_MODELS"); named != nullptr && *named != '\0')
    candidates.emplace_back(named);
  if (const auto folders = crl::platform::AppDataFolders()) {
    candidates.push_back(folders->programDir / "models" / "tts");
    candidates.push_back(folders->dataDir / "models" / "tts");
  }
  return candidates;
}

fs::path ExtractSpeechModelFiles(std::span<const EmbeddedModelFile> files, const fs::path& base) {
  if (files.empty() || base.empty()) return {};
  crl::platform::Sha256Context context;
  for (const EmbeddedModelFile& file : files) context.Update(file.bytes);
  const crl::platform::Sha256Digest digest = context.Finish();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (std::size_t i = 0; i < 8; ++i) {
    name += kHex[digest[i] >> 4];
    name += kHex[digest[i] & 15];
  }
  // A new build carries new files under a new name: an old copy is never mistaken for them.
  const fs::path folder = base / name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return {};
  for (const EmbeddedModelFile& file : files) {
    if (!WriteWhole(folder / file.name, file.bytes)) return {};
  }
  return folder;
}

fs::path EmbeddedSpeechModelFolder() {
  static const fs::path folder = [] {
    const auto folders = crl::platform::AppDataFolders();
    if (!folders) return fs::path();
    return ExtractSpeechModelFiles(EmbeddedSpeechModelFiles(), folders->dataDir / "models" / "tts");
  }();
  return folder;
}

fs::path ResolveSpeechModelFolder() {
  for (const fs::path& candidate : SpeechModelFolderCandidates()) {
    if (HasModelFiles(candidate)) return candidate;
  }
  const fs::path embedded = EmbeddedSpeechModelFolder();
  return !embedded.empty() && HasModelFiles(embedded) ? embedded : fs::path();
}

bool IsTextToSpeechAvailable() {
  return !ResolveSpeechModelFolder().empty();
}

std::u16string TextToSpeechUnavailableMessage() {
  if (IsTextToSpeechAvailable()) return {};
  std::u16string message =
      u"Text to Speech is unavailable because the bundled KittenTTS model files are missing";
  const std::vector<fs::path> candidates = SpeechModelFolderCandidates();
  if (!candidates.empty()) message += u" from " + crl::platform::WidenText(candidates.front().string());
  return message + u". Reinstall the application to restore them.";
}

const PronunciationLexicon& SharedPronunciationLexicon() {
  static const PronunciationLexicon lexicon = [] {
    PronunciationLexicon loaded;
    const fs::path folder = ResolveSpeechModelFolder();
    if (!folder.empty()) loaded.Load(folder / kLexiconFile);
    return loaded;
  }();
  return lexicon;
}

}  // namespace rhv::media
