#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "speech/synthesis/model_files.h"
#include "speech/synthesis/pronunciation.h"
#include "speech/synthesis/speech_synthesis.h"
#include "speech/synthesis/speech_text.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// ONNX Runtime keeps a few bytes of its own for the life of the process (the library is never
// unloaded); they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libonnxruntime.so\n";
}
#endif
#endif

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::testing::ScopedEnvironment;

// Where scripts/install-deps.sh keeps the ONNX Runtime libraries that no Debian package carries.
fs::path FixtureFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = cache != nullptr && *cache != '\0' ? fs::path(cache)
                                                            : fs::path(home != nullptr ? home : "/") / ".cache";
  return base / "reelhaven-test-deps";
}

float VoiceValue(std::size_t voice, std::size_t row, std::size_t column) {
  return static_cast<float>(voice * 1000 + row) + static_cast<float>(column) / 1024.0f;
}

void WriteLe32(std::ofstream& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void WriteVoiceTable(const fs::path& path, const char* thirdName) {
  const char* names[] = {"expr-voice-2-f", "expr-voice-2-m", thirdName,         "expr-voice-3-m",
                         "expr-voice-4-f", "expr-voice-4-m", "expr-voice-5-f", "expr-voice-5-m"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RHVVOI1", 8);
  WriteLe32(out, 256);
  WriteLe32(out, 400);
  WriteLe32(out, 8);
  for (std::size_t v = 0; v < 8; ++v) {
    const std::string name = names[v];
    out.put(static_cast<char>(name.size()));
    out << name;
    for (std::size_t r = 0; r < 400; ++r) {
      for (std::size_t c = 0; c < 256; ++c) WriteLe32(out, std::bit_cast<std::uint32_t>(VoiceValue(v, r, c)));
    }
  }
}

void WriteLexicon(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RHVG2P1", 8);
  WriteLe32(out, 1);
  const std::string word = "hello";
  const std::string phonemes = "hɛlo";
  out.put(static_cast<char>(word.size()));
  out << word;
  out.put(static_cast<char>(phonemes.size()));
  out.put(0);
  out << phonemes;
}

// What the echo model answers for the text: per chunk, each token id times the speed times
// 0.001, then the first 120 values of the voice's style row for the chunk's length.
std::vector<float> ExpectedEcho(const std::string& text, std::uint32_t voice, float speed,
                                const PronunciationLexicon& lexicon, std::size_t pause) {
  std::vector<float> samples;
  for (const std::string& chunk : SplitSpeechChunks(NormalizeSpeechText(text), 400)) {
    if (!samples.empty()) samples.insert(samples.end(), pause, 0.0f);
    for (const std::int64_t id : PhonemesToTokenIds(PhonemizeText(chunk, lexicon)))
      samples.push_back(static_cast<float>(id) * speed * 0.001f);
    const std::size_t row = std::min<std::size_t>(chunk.size(), 399);
    for (std::size_t c = 0; c < 120; ++c) samples.push_back(VoiceValue(voice, row, c));
  }
  return samples;
}

std::vector<std::int16_t> ReadPcm16(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples;
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                static_cast<unsigned char>(bytes[at + 1]) << 8));
  }
  return samples;
}

SpeechRequest Request(std::string text) {
  SpeechRequest request;
  request.text = std::move(text);
  return request;
}

// The runtime and the engine are made once per process, so the whole road runs in one test, in
// the order in which each failure leaves them unbuilt for the next step.
TEST(SpeechEngineTest, FromMissingFilesToSpokenSamplesInOneProcess) {
  const fs::path runtime129 = FixtureFolder() / "onnxruntime-1.29.0" / "libonnxruntime.so.1";
  const fs::path runtime128 = FixtureFolder() / "onnxruntime-1.28" / "libonnxruntime.so";
  if (!fs::exists(runtime129) || !fs::exists(runtime128)) {
    GTEST_SKIP() << "The ONNX Runtime test libraries are not in " << FixtureFolder()
                 << "; scripts/install-deps.sh fetches them from npm.";
  }
  crl::platform::testing::TempFolder folder("rhv-tts");
  const fs::path made = folder.path() / "made";
  const crl::platform::testing::ToolRun script =
      crl::platform::testing::RunTool({"/usr/bin/python3", RHV_SPEECH_MODEL_SCRIPT, made.string()});
  if (script.exit_code != 0) GTEST_SKIP() << "python3-onnx could not make the test models: " << script.output;
  const fs::path models = folder.path() / "models";
  fs::create_directories(models);
  ScopedEnvironment data("RHV_DATA_DIR", (folder.path() / "data").c_str());
  ScopedEnvironment modelsEnv("RHV_TTS_MODELS", models.c_str());

  // No model files anywhere: the first candidate is named.
  SpeechResult result = SynthesizeSpeech(Request("hello"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, u"Text to Speech is unavailable because the bundled KittenTTS model files are "
                            u"missing from " + models.u16string() + u". Reinstall the application to restore them.");
  EXPECT_EQ(TextToSpeechUnavailableMessage(), result.message);

  fs::copy_file(made / "echo.onnx", models / kSpeechModelFile);
  WriteVoiceTable(models / kVoiceTableFile, "expr-voice-3-f");
  WriteLexicon(models / kLexiconFile);
  EXPECT_TRUE(IsTextToSpeechAvailable());

  {
    const fs::path missing = folder.path() / "no-runtime" / "libonnxruntime.so.1";
    ScopedEnvironment runtime("RHV_ONNX_RUNTIME", missing.c_str());
    EXPECT_EQ(SynthesizeSpeech(Request("hello")).message,
              u"Text to Speech is unavailable because the bundled ONNX Runtime 1.29.0 library is "
              u"missing (" + missing.u16string() + u"). Reinstall the application to restore it.");
  }
  {
    ScopedEnvironment runtime("RHV_ONNX_RUNTIME", runtime128.c_str());
    EXPECT_EQ(SynthesizeSpeech(Request("hello")).message,
              u"Text to Speech is unavailable because the ONNX Runtime library at " + runtime128.u16string() +
                  u" does not provide API version 29.");
  }
  {
    ScopedEnvironment runtime("RHV_ONNX_RUNTIME", (models / kVoiceTableFile).c_str());
    const std::u16string message = SynthesizeSpeech(Request("hello")).message;
    EXPECT_TRUE(message.starts_with(u"Text to Speech is unavailable because the bundled ONNX Runtime library "
                                    u"could not be loaded (" + (models / kVoiceTableFile).u16string() + u": "))
        << std::string(message.begin(), message.end());
  }
  ScopedEnvironment runtime("RHV_ONNX_RUNTIME", runtime129.c_str());
  WriteVoiceTable(models / kVoiceTableFile, "expr-voice-3-m");
  EXPECT_EQ(SynthesizeSpeech(Request("hello")).message,
            u"Text to Speech is unavailable because the bundled voice table could not be read. Reinstall the "
            u"application to restore it.");
  WriteVoiceTable(models / kVoiceTableFile, "expr-voice-3-f");
  fs::copy_file(made / "broken.onnx", models / kSpeechModelFile, fs::copy_options::overwrite_existing);
  const SpeechResult broken = SynthesizeSpeech(Request("hello"));
  EXPECT_FALSE(broken.ok);
  EXPECT_FALSE(broken.message.empty()) << "the runtime's own error";
  EXPECT_FALSE(broken.message.starts_with(u"Text to Speech is unavailable"));

  fs::copy_file(made / "echo.onnx", models / kSpeechModelFile, fs::copy_options::overwrite_existing);
  PronunciationLexicon lexicon;
  lexicon.Load(models / kLexiconFile);
  SpeechRequest spoken = Request("Hello world. Say 21 things!");
  spoken.voice = 5;
  spoken.sentencePause = 0.0f;
  const SpeechResult echo = SynthesizeSpeech(spoken);
  ASSERT_TRUE(echo.ok) << std::string(echo.message.begin(), echo.message.end());
  EXPECT_EQ(echo.sampleRate, 24000);
  const std::vector<float> expected = ExpectedEcho(spoken.text, 5, 1.0f * 0.9f, lexicon, 0);
  ASSERT_EQ(echo.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(echo.samples[i], expected[i]) << i;

  // The WAV holds the samples clamped and scaled to 16 bits, one by one.
  const fs::path wav = folder.path() / "out" / "speech.wav";
  std::u16string message;
  ASSERT_TRUE(WriteSpeechWav(wav, echo, &message));
  const std::vector<std::int16_t> pcm = ReadPcm16(wav);
  ASSERT_EQ(pcm.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const float clamped = std::clamp(expected[i], -1.0f, 1.0f);
    ASSERT_EQ(pcm[i], static_cast<std::int16_t>(std::lround(clamped * 32767.0f))) << i;
  }

  // Pauses, speed, gain and the fit to a duration.
  SpeechRequest paused = spoken;
  paused.sentencePause = 0.2f;
  paused.speed = 5.0f;
  const SpeechResult withPause = SynthesizeSpeech(paused);
  EXPECT_EQ(withPause.samples, ExpectedEcho(spoken.text, 5, 2.0f * 0.9f, lexicon, 4800));
  SpeechRequest quieter = spoken;
  quieter.gain = -6.0f;
  const SpeechResult gained = SynthesizeSpeech(quieter);
  ASSERT_EQ(gained.samples.size(), expected.size());
  EXPECT_FLOAT_EQ(gained.samples[3], expected[3] * std::pow(10.0f, -6.0f / 20.0f));
  SpeechRequest doubled = spoken;
  doubled.timing = SpeechTiming::Fixed;
  doubled.targetDuration = 0.1;
  const SpeechResult stretched = SynthesizeSpeech(doubled);
  EXPECT_EQ(stretched.samples.size(), 2400u) << "the recording resampled to 0.1 s";
  EXPECT_EQ(stretched.samples.front(), expected.front());
  EXPECT_EQ(stretched.samples.back(), expected.back());
  doubled.targetDuration = 0.05;
  EXPECT_EQ(SynthesizeSpeech(doubled).samples.size(), expected.size()) << "a target of 0.05 s or less";

  SpeechRequest canceled = spoken;
  canceled.cancel = std::make_shared<std::atomic<bool>>(true);
  const SpeechResult stopped = SynthesizeSpeech(canceled);
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.samples.empty());
  EXPECT_EQ(stopped.message, u"Text to Speech was canceled.");
  EXPECT_EQ(SynthesizeSpeech(Request(" \r\n ")).message, u"Enter the words to speak.");
  EXPECT_EQ(SynthesizeSpeech(Request("")).message, u"Enter the words to speak.");
}

TEST(SpeechSynthesisTest, VoiceTable) {
  struct Row {
    std::uint32_t index;
    std::uint32_t clamped;
    std::u16string_view name;
    std::string_view id;
    float speed;
  };
  const Row table[] = {
      {0, 0, u"Bella", "expr-voice-2-f", 0.8f}, {1, 1, u"Jasper", "expr-voice-2-m", 0.8f},
      {2, 2, u"Luna", "expr-voice-3-f", 0.8f},  {3, 3, u"Bruno", "expr-voice-3-m", 0.8f},
      {4, 4, u"Rosie", "expr-voice-4-f", 0.8f}, {5, 5, u"Hugo", "expr-voice-4-m", 0.9f},
      {6, 6, u"Kiki", "expr-voice-5-f", 0.8f},  {7, 7, u"Leo", "expr-voice-5-m", 0.8f},
      {8, 0, u"Bella", "expr-voice-2-f", 0.8f}, {0xFFFFFFFFu, 0, u"Bella", "expr-voice-2-f", 0.8f},
  };
  for (const Row& row : table) {
    EXPECT_EQ(ClampSpeechVoice(row.index), row.clamped) << row.index;
    EXPECT_EQ(SpeechVoiceDisplayName(row.index), row.name) << row.index;
    EXPECT_EQ(SpeechVoiceId(row.index), row.id) << row.index;
    EXPECT_EQ(SpeechVoiceSpeedFactor(row.index), row.speed) << row.index;
  }
}

TEST(SpeechSynthesisTest, OutputFiles) {
  std::u16string message;
  EXPECT_FALSE(WriteSpeechWav("/nonexistent/x.wav", SpeechResult{}, &message));
  EXPECT_EQ(message, u"There is no audio to write.");
  SpeechResult failed;
  failed.message = u"Enter the words to speak.";
  EXPECT_FALSE(WriteSpeechWav("x.wav", failed, &message));
  EXPECT_EQ(message, u"Enter the words to speak.");
  const fs::path first = DefaultSpeechOutputPath();
  EXPECT_EQ(first.extension(), ".wav");
  EXPECT_NE(first, DefaultSpeechOutputPath());
  EXPECT_EQ(first.parent_path().filename(), "Speech");

  crl::platform::testing::TempFolder folder("rhv-tts-out");
  const fs::path blocker = folder.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  SpeechResult spoken;
  spoken.ok = true;
  spoken.samples = {0.25f, -0.25f};
  EXPECT_FALSE(WriteSpeechWav(blocker / "Speech" / "speech.wav", spoken, &message));
  EXPECT_EQ(message, u"The Speech folder could not be created.");
  const fs::path written = folder.path() / "Speech" / "speech.wav";
  ASSERT_TRUE(WriteSpeechWav(written, spoken, &message));
  EXPECT_EQ(ReadPcm16(written), (std::vector<std::int16_t>{8192, -8192}));
}

}  // namespace
}  // namespace rhv::media
