#include "speech/synthesis/speech_synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <system_error>

#include "media/audio/native_audio_file_writer.h"
#include "platform/files/sibling_names.h"
#include "platform/identity/app_folders.h"
#include "platform/text/text_conversion.h"
#include "speech/synthesis/model_files.h"
#include "speech/synthesis/onnx_runtime.h"
#include "speech/synthesis/pronunciation.h"
#include "speech/synthesis/speech_engine.h"
#include "speech/synthesis/speech_text.h"

namespace rhv::media {
namespace {

constexpr std::int32_t kSpeechRate = 24000;
constexpr std::size_t kChunkLimit = 400;

struct VoiceRow {
  const char16_t* displayName;
  const char* id;
  float speedFactor;
};

constexpr std::array<VoiceRow, 8> kVoices{{
    {u"Bella", "expr-voice-2-f", 0.8f},
    {u"Jasper", "expr-voice-2-m", 0.8f},
    {u"Luna", "expr-voice-3-f", 0.8f},
    {u"Bruno", "expr-voice-3-m", 0.8f},
    {u"Rosie", "expr-voice-4-f", 0.8f},
    {u"Hugo", "expr-voice-4-m", 0.9f},
    {u"Kiki", "expr-voice-5-f", 0.8f},
    {u"Leo", "expr-voice-5-m", 0.8f},
}};

// The whole recording stretched or squeezed to the target by linear interpolation.
void FitToDuration(std::vector<float>& samples, double target) {
  const std::size_t n = samples.size();
  const double ratio = (static_cast<double>(n) / kSpeechRate) / target;
  if (!(ratio > 0.0) || std::fabs(ratio - 1.0) < 0.0001) return;
  const double wanted = std::round(static_cast<double>(n) / ratio);
  const auto m = static_cast<std::size_t>(std::max(1.0, std::min(wanted, 1e10)));
  const double step = static_cast<double>(n - 1) / static_cast<double>(std::max<std::size_t>(m, 2) - 1);
  std::vector<float> out(m);
  for (std::size_t k = 0; k < m; ++k) {
    const double position = static_cast<double>(k) * step;
    const auto i = static_cast<std::size_t>(position);
    const auto f = static_cast<float>(position - static_cast<double>(i));
    const std::size_t j = std::min(i + 1, n - 1);
    out[k] = (1.0f - f) * samples[i] + f * samples[j];
  }
  samples = std::move(out);
}

}  // namespace

std::uint32_t ClampSpeechVoice(std::uint32_t index) {
  return index < kVoices.size() ? index : 0;
}

std::u16string SpeechVoiceDisplayName(std::uint32_t index) {
  return kVoices[ClampSpeechVoice(index)].displayName;
}

const char* SpeechVoiceId(std::uint32_t index) {
  return kVoices[ClampSpeechVoice(index)].id;
}

float SpeechVoiceSpeedFactor(std::uint32_t index) {
  return kVoices[ClampSpeechVoice(index)].speedFactor;
}

SpeechResult SynthesizeSpeech(const SpeechRequest& request) {
  SpeechResult result;
  if (request.text.empty()) {
    result.message = u"Enter the words to speak.";
    return result;
  }
  try {
    if (ResolveSpeechModelFolder().empty()) {
      result.message = TextToSpeechUnavailableMessage();
      return result;
    }
    const ort::Api& api = ort::LoadOnnxRuntime();
    TextToSpeechEngine& engine = SharedTextToSpeechEngine(api);
    const std::vector<std::string> chunks =
        SplitSpeechChunks(NormalizeSpeechText(request.text), kChunkLimit);
    if (chunks.empty()) {
      result.message = u"Enter the words to speak.";
      return result;
    }
    const std::uint32_t voice = static_cast<std::uint32_t>(std::max(request.voice, 0));
    const float speed = std::clamp(request.speed, 0.5f, 2.0f) *
                        (voice < kVoices.size() ? kVoices[voice].speedFactor : 1.0f);
    const double pauseSamples = std::round(static_cast<double>(request.sentencePause) * kSpeechRate);
    const std::size_t pause = pauseSamples >= 1.0 ? static_cast<std::size_t>(std::min(pauseSamples, 1e9)) : 0;
    const PronunciationLexicon& lexicon = SharedPronunciationLexicon();
    for (const std::string& chunk : chunks) {
      if (request.cancel && request.cancel->load()) {
        result.samples.clear();
        result.message = u"Text to Speech was canceled.";
        return result;
      }
      const std::vector<std::int64_t> ids = PhonemesToTokenIds(PhonemizeText(chunk, lexicon));
      const std::vector<float> audio = engine.RunModel(voice, ids, speed, chunk.size());
      if (audio.empty()) {
        result.samples.clear();
        result.message = u"The speech model returned no audio for this text.";
        return result;
      }
      if (!result.samples.empty() && pause > 0) result.samples.insert(result.samples.end(), pause, 0.0f);
      result.samples.insert(result.samples.end(), audio.begin(), audio.end());
    }
    if (request.gain != 0.0f) {
      const float factor = std::pow(10.0f, request.gain / 20.0f);
      for (float& sample : result.samples) sample *= factor;
    }
    const bool fits = request.timing == SpeechTiming::FitInOut || request.timing == SpeechTiming::Fixed;
    if (fits && request.targetDuration > 0.05 && !result.samples.empty())
      FitToDuration(result.samples, request.targetDuration);
    result.ok = !result.samples.empty();
    if (!result.ok) result.message = u"The speech model returned no audio for this text.";
  } catch (const std::exception& error) {
    result.samples.clear();
    result.ok = false;
    result.message = crl::platform::WidenText(error.what());
  }
  return result;
}

std::filesystem::path DefaultSpeechOutputPath() {
  const std::filesystem::path folder = crl::platform::VideosFolder() / "Reelhaven" / "Speech";
  return crl::platform::MakeUniqueFileName(folder / "Speech.wav", u"Speech", u"wav");
}

bool WriteSpeechWav(const std::filesystem::path& path, const SpeechResult& result, std::u16string* message) {
  const auto fail = [message](std::u16string text) {
    if (message != nullptr) *message = std::move(text);
    return false;
  };
  if (!result.ok || result.samples.empty()) {
    return fail(result.message.empty() ? u"There is no audio to write." : result.message);
  }
  std::error_code ec;
  if (!path.parent_path().empty()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(u"The Speech folder could not be created.");
  }
  NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
  if (!writer.Open(path.u16string(), {0, 0, static_cast<std::uint32_t>(result.sampleRate), 1, 16}) ||
      !writer.WriteFrames(result.samples.data(), result.samples.size()) || !writer.Commit()) {
    std::u16string text = crl::platform::WidenText(writer.LastError());
    writer.Abort();
    return fail(std::move(text));
  }
  return true;
}

}  // namespace rhv::media
