#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Typed text spoken by the speech model: chunks turned into token ids, one model run each, joined
// with pauses, given gain and an optional fit to a duration, as 24 kHz mono samples; and the WAV
// file they are written to.
namespace rhv::media {

enum class SpeechTiming : std::int32_t {
  Natural = 0,
  FitInOut = 1,
  Fixed = 2,
};

struct SpeechRequest {
  std::string text;  // UTF-8
  std::int32_t voice = 0;
  float speed = 1.0f;
  float sentencePause = 0.2f;  // seconds between chunks
  float gain = 0.0f;           // dB
  SpeechTiming timing = SpeechTiming::Natural;
  double targetDuration = 5.0;  // seconds, for FitInOut and Fixed
  std::shared_ptr<const std::atomic<bool>> cancel;
};

struct SpeechResult {
  std::vector<float> samples;
  std::int32_t sampleRate = 24000;
  std::u16string message;  // empty on success
  bool ok = false;
};

// Never throws: every failure is the result's message.
SpeechResult SynthesizeSpeech(const SpeechRequest& request);

// The index when below 8, else 0.
std::uint32_t ClampSpeechVoice(std::uint32_t index);
// "Bella" ... "Leo"; "Bella" beyond the table.
std::u16string SpeechVoiceDisplayName(std::uint32_t index);
// The voices' ids in the voice table and their speed factors.
const char* SpeechVoiceId(std::uint32_t index);
float SpeechVoiceSpeedFactor(std::uint32_t index);

// Videos/Reelhaven/Speech/Speech-<token>-<n>.wav, different on every call.
std::filesystem::path DefaultSpeechOutputPath();
// Writes the samples as 16-bit PCM mono at the result's rate; false with a sentence in `message`
// (when given), leaving no file behind.
bool WriteSpeechWav(const std::filesystem::path& path, const SpeechResult& result, std::u16string* message);

}  // namespace rhv::media
