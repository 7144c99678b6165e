#include "speech/recognition/whisper_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "speech/recognition/testing/installed_speech.h"
#include "speech/recognition/transcribe_folders.h"

namespace rhv::media::whisper {
namespace {

namespace fs = std::filesystem;

TEST(WhisperRunTest, EngineLanguage) {
  EXPECT_EQ(EngineLanguageArgument("auto"), "auto");
  EXPECT_EQ(EngineLanguageArgument("pt-BR"), "pt");
  EXPECT_EQ(EngineLanguageArgument("zh_Hant"), "zh");
  EXPECT_EQ(EngineLanguageArgument(""), "auto");
  EXPECT_EQ(EngineLanguageArgument("-x"), "auto");
}

std::vector<float> Progress(const std::vector<std::string>& chunks) {
  ProgressReader reader;
  std::vector<float> reports;
  for (const std::string& chunk : chunks)
    ReadProgress(reader, chunk, [&reports](float value) { reports.push_back(value); });
  return reports;
}

TEST(WhisperRunTest, ProgressOnlyRisesInWholePercents) {
  EXPECT_EQ(Progress({"progress =  5%\nprogress =  5%\nprogress =  3%\nprogress = 120%\n"}),
            std::vector<float>{0.05f});
  EXPECT_EQ(Progress({"progress = 0%\r\n"}), std::vector<float>{0.0f});
  EXPECT_EQ(Progress({"work: progress = 4", "2%\n"}), std::vector<float>{0.42f})
      << "a line split across chunks is read once, when it ends";
  EXPECT_TRUE(Progress({"progress = 50%"}).empty()) << "a last line without an end is never read";
  EXPECT_TRUE(Progress({"progress = -5%\nprogress = 99999999999999999999999%\nprogress = x\n"}).empty());
  EXPECT_EQ(Progress({std::string(5000, 'x'), "progress = 7%\nprogress = 8%\n"}),
            std::vector<float>{0.08f})
      << "an unfinished line past 4 KiB is dropped, with the line that ends it";
  std::vector<std::string> many(3000, "progress = 1%\n");
  many.push_back("progress = 2%\n");
  EXPECT_EQ(Progress(many), (std::vector<float>{0.01f, 0.02f}));
}

struct ParseCase {
  const char* name;
  std::string json;
  bool ok;
  std::vector<std::u16string> texts;
};

TEST(WhisperRunTest, TranscriptsAreReadOrRefusedWhole) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters of three bytes
  const ParseCase cases[] = {
      {"segments with each source of times",
       R"({"transcription":[{"offsets":{"from":0,"to":1000},"text":" One. "},)"
       R"({"timestamps":{"from_ms":1000,"to_ms":2000},"text":"Two"},)"
       R"({"from_ms":2000,"to_ms":2500.5,"text":"\tThree\u3000"}]})",
       true, {u"One.", u"Two", u"Three"}},
      {"non-speech markers go", R"({"transcription":[{"offsets":{"from":0,"to":1},"text":"[BLANK_AUDIO]"},)"
       R"({"offsets":{"from":1,"to":2},"text":" [ Silence ] "},)"
       R"({"offsets":{"from":2,"to":3},"text":"<|endoftext|>"},)"
       R"({"offsets":{"from":3,"to":4},"text":"[Music playing]"},)"
       R"j({"offsets":{"from":4,"to":5},"text":"(music)"},)j"
       R"({"offsets":{"from":5,"to":6},"text":"   "}]})",
       true, {u"[Music playing]", u"(music)"}},
      {"no segments", R"({"transcription":[]})", true, {}},
      {"a character split between segments",
       "{\"transcription\":[{\"offsets\":{\"from\":0,\"to\":1},\"text\":\"" + japanese.substr(0, 4) +
           "\"},{\"offsets\":{\"from\":1,\"to\":2},\"text\":\"" + japanese.substr(4) + "\"}]}",
       true, {u"\u65E5", u"\u672C"}},
      {"an end before its start", R"({"transcription":[{"offsets":{"from":2000,"to":1000},"text":"a"}]})",
       false, {}},
      {"a start before the one before",
       R"({"transcription":[{"offsets":{"from":5,"to":9},"text":"a"},{"offsets":{"from":4,"to":9},"text":"b"}]})",
       false, {}},
      {"half a pair in timestamps, whole offsets",
       R"({"transcription":[{"timestamps":{"from_ms":1},"offsets":{"from":1,"to":2},"text":"a"}]})", false,
       {}},
      {"a time past 100 days", R"({"transcription":[{"offsets":{"from":0,"to":8640000001},"text":"a"}]})",
       false, {}},
      {"a negative start", R"({"transcription":[{"offsets":{"from":-1,"to":8},"text":"a"}]})", false, {}},
      {"a time that is text", R"({"transcription":[{"offsets":{"from":"0","to":8},"text":"a"}]})", false, {}},
      {"text that is no string", R"({"transcription":[{"offsets":{"from":0,"to":8},"text":5}]})", false, {}},
      {"a segment that is no object", R"({"transcription":[7]})", false, {}},
      {"no transcription array", R"({"transcription":{}})", false, {}},
      {"bytes that stay malformed", "{\"transcription\":[{\"offsets\":{\"from\":0,\"to\":1},\"text\":\"a\xFF\"}]}",
       false, {}},
      {"a character never finished",
       "{\"transcription\":[{\"offsets\":{\"from\":0,\"to\":1},\"text\":\"" + japanese.substr(0, 4) +
           "\"}]}",
       false, {}},
      {"not JSON", "{\"transcription\": [", false, {}},
  };
  testing::InstalledSpeech speech(false, false);
  const fs::path path = speech.Installation().tempFolder / "transcript.json";
  for (const ParseCase& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.json;
    std::vector<RecognizerWord> words{{0, 0, u"stale"}};
    std::string error = "stale";
    EXPECT_EQ(ParseTranscript(path, &words, &error, {}), c.ok) << c.name;
    std::vector<std::u16string> texts;
    for (const RecognizerWord& word : words) texts.push_back(word.text);
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(error, c.ok ? "" : kInvalidTranscript) << c.name;
  }
  EXPECT_FALSE(ParseTranscript(speech.Installation().tempFolder / "missing.json", nullptr, nullptr, {}));
}

TEST(WhisperRunTest, SegmentConfidenceLeavesOutControlTokens) {
  crl::platform::Json segment;
  ASSERT_TRUE(crl::platform::Json::Parse(
      R"({"tokens":[{"text":"[_BEG_]","p":0.1},{"text":" a","p":0.8},{"text":" b","p":0.4},)"
      R"({"text":" c","p":1.5},{"text":" d"},5]})",
      &segment));
  EXPECT_FLOAT_EQ(SegmentConfidence(segment), 0.6f);
  ASSERT_TRUE(crl::platform::Json::Parse(R"({"tokens":[{"text":"[_TT_1]","p":0.1}]})", &segment));
  EXPECT_EQ(SegmentConfidence(segment), 1.0f);
  ASSERT_TRUE(crl::platform::Json::Parse(R"({"tokens":[]})", &segment));
  EXPECT_EQ(SegmentConfidence(segment), 1.0f);
}

struct RunOutcome {
  std::vector<RecognizerWord> words;
  std::string error;
  std::vector<float> progress;
};

RunOutcome RunStandIn(const SpeechInstallation& installation, const fs::path& wav, bool cancelAtStart,
                      bool cancelOnProgress) {
  RunOutcome outcome;
  std::atomic<bool> cancel{cancelAtStart};
  Recognize(installation, wav, "pt-BR", cancel,
            [&](float value) {
              outcome.progress.push_back(value);
              if (cancelOnProgress) cancel = true;
            },
            &outcome.words, &outcome.error);
  return outcome;
}

// One second of silence as a 16 kHz mono PCM WAV.
fs::path SilentWav(const fs::path& folder) {
  const fs::path path = folder / "clip.wav";
  std::ofstream out(path, std::ios::binary);
  const auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto put16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  put32(36 + 32000);
  out << "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(16000);
  put32(32000);
  put16(2);
  put16(16);
  out << "data";
  put32(32000);
  out << std::string(32000, '\0');
  return path;
}

TEST(WhisperRunTest, TheProgramRunsWithItsArgumentsAndLeavesNoTranscriptBehind) {
  testing::InstalledSpeech speech;
  const fs::path wav = SilentWav(speech.Installation().tempFolder);
  crl::platform::testing::ScopedEnvironment mode("RHV_STANDIN_WHISPER_MODE", "");
  const RunOutcome ran = RunStandIn(speech.Installation(), wav, false, false);
  EXPECT_EQ(ran.error, "");
  ASSERT_EQ(ran.words.size(), 1u);
  EXPECT_EQ(ran.words[0].text, u"hello world");
  EXPECT_DOUBLE_EQ(ran.words[0].start, 0.0);
  EXPECT_DOUBLE_EQ(ran.words[0].end, 0.5);
  EXPECT_FLOAT_EQ(ran.words[0].confidence, 0.5f);
  EXPECT_TRUE(ran.words[0].timeInterpolated);
  EXPECT_EQ(ran.progress, (std::vector<float>{0.1f, 0.6f, 1.0f, 1.0f}))
      << "the program's own 100 %, then the finished transcript's";
  const fs::path run = TranscribeRunFolder(speech.Installation());
  EXPECT_TRUE(fs::is_empty(run)) << "the transcript file is removed";
}

TEST(WhisperRunTest, FailuresAndCancels) {
  testing::InstalledSpeech speech;
  const fs::path wav = SilentWav(speech.Installation().tempFolder);
  {
    crl::platform::testing::ScopedEnvironment mode("RHV_STANDIN_WHISPER_MODE", "fail");
    EXPECT_EQ(RunStandIn(speech.Installation(), wav, false, false).error,
              "The offline speech engine could not transcribe this audio. Try another language or "
              "audio clip.");
  }
  {
    crl::platform::testing::ScopedEnvironment mode("RHV_STANDIN_WHISPER_MODE", "invalid");
    const RunOutcome invalid = RunStandIn(speech.Installation(), wav, false, false);
    EXPECT_EQ(invalid.error, kInvalidTranscript);
    EXPECT_TRUE(invalid.words.empty());
  }
  {
    crl::platform::testing::ScopedEnvironment mode("RHV_STANDIN_WHISPER_MODE", "wait");
    const RunOutcome canceled = RunStandIn(speech.Installation(), wav, false, true);
    EXPECT_EQ(canceled.error, "") << "a cancel reports no error";
    EXPECT_TRUE(canceled.words.empty());
    EXPECT_EQ(canceled.progress, std::vector<float>{0.1f});
  }
  const RunOutcome early = RunStandIn(speech.Installation(), wav, true, false);
  EXPECT_TRUE(early.error.empty());
  EXPECT_TRUE(early.progress.empty()) << "nothing runs once canceled";
  EXPECT_TRUE(fs::is_empty(TranscribeRunFolder(speech.Installation())));
  testing::InstalledSpeech missing(true, false);
  EXPECT_EQ(RunStandIn(missing.Installation(), wav, false, false).error,
            "Offline Speech is not installed. Choose Set Up Offline Speech, then try again.");
}

}  // namespace
}  // namespace rhv::media::whisper
