#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "speech/recognition/offline_speech_layout.h"
#include "speech/recognition/recognizer_word.h"

// One WAV file turned into timed text by the whisper command-line program: the run with its
// progress and cancel, and the reading of the JSON transcript it leaves.
namespace rhv::media::whisper {

using ProgressCallback = std::function<void(float)>;

// Runs the engine of the installation over the WAV. Afterwards the words hold the recognised
// entries in order, or none; the error is empty after success and after a cancel.
void Recognize(const SpeechInstallation& installation, const std::filesystem::path& wav,
               std::string_view language, const std::atomic<bool>& cancel,
               const ProgressCallback& progress, std::vector<RecognizerWord>* words,
               std::string* error);

// "pt-BR" is "pt"; an empty tag is "auto".
std::string EngineLanguageArgument(std::string_view tag);

// The run folder joined with "whisper-" and a number that grows with every call in the process;
// empty when there is no run folder.
std::filesystem::path NextOutputBase(const SpeechInstallation& installation);

// What the progress reader keeps between chunks of the program's output.
struct ProgressReader {
  std::string buffer;
  std::size_t offset = 0;
  std::int32_t highest = -1;
  bool skipping = false;  // the rest of a dropped line is still to come
};

// Reads "progress = N%" from each complete line of output; reports N / 100 when it is 0 to 100
// and above every value reported before. An unfinished line longer than 4 KiB is dropped.
void ReadProgress(ProgressReader& reader, std::string_view chunk, const ProgressCallback& progress);

// Reads the transcript file; false, with the invalid-transcript sentence in the error and no
// words, when it is missing, malformed, out of order, badly timed or not UTF-8.
bool ParseTranscript(const std::filesystem::path& path, std::vector<RecognizerWord>* words,
                     std::string* error, const std::function<bool()>& cancel);
// The same over a parsed document.
bool ParseTranscriptDocument(const crl::platform::Json& document, std::vector<RecognizerWord>* words,
                             std::string* error, const std::function<bool()>& cancel);

// The mean "p" of the segment's tokens, leaving out timing and control tokens; 1 when there is
// none.
float SegmentConfidence(const crl::platform::Json& segment);
// "[BLANK_AUDIO]", "[ Silence ]", "<|endoftext|>" and the like.
bool IsNonSpeechMarker(std::u16string_view text);
// Without Unicode white space at either end.
std::u16string TrimWhiteSpace(std::u16string_view text);

inline constexpr char kInvalidTranscript[] =
    "The offline speech engine returned an invalid transcript. Retry this clip. If the problem "
    "continues, reinstall RHV Offline Speech.";

}  // namespace rhv::media::whisper
