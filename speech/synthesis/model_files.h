#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "speech/synthesis/pronunciation.h"

// Where the speech model's three files are: an installed folder, or the copies of the files
// carried in the program, written out into a folder named by their digest on first need.
namespace rhv::media {

inline constexpr char kSpeechModelFile[] = "kitten_tts_nano_v0_8.onnx";
inline constexpr char kVoiceTableFile[] = "voices.bin";
inline constexpr char kLexiconFile[] = "g2p.bin";

// One file carried in the program.
struct EmbeddedModelFile {
  const char* name;
  std::span<const std::uint8_t> bytes;
};

// The carried model, voice table and lexicon; empty in a build that carries none (a build names
// the folder to carry them from with RHV_TTS_MODEL_DIR).
std::span<const EmbeddedModelFile> EmbeddedSpeechModelFiles();

// RHV_TTS_MODELS when set, then the program folder's and the data folder's "models/tts".
std::vector<std::filesystem::path> SpeechModelFolderCandidates();
// The first candidate holding all three files, else the folder the carried files were written
// to; empty when there is none.
std::filesystem::path ResolveSpeechModelFolder();
bool IsTextToSpeechAvailable();
// Empty when a model folder resolves; else the sentence naming the first candidate.
std::u16string TextToSpeechUnavailableMessage();
// The data folder's "models/tts/<digest of the carried files>", written once per process when
// a file there is missing or of another size; empty without carried files or when writing fails.
std::filesystem::path EmbeddedSpeechModelFolder();
// Writes the files into the folder named by their digest under `base`; empty on failure.
std::filesystem::path ExtractSpeechModelFiles(std::span<const EmbeddedModelFile> files,
                                              const std::filesystem::path& base);

// The process's lexicon, read on first use from the resolved model folder (empty without one).
const PronunciationLexicon& SharedPronunciationLexicon();

}  // namespace rhv::media
