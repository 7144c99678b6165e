#include <gtest/gtest.h>

#include <string>

#include "project/file/clips/clip_encoding.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using testing::ParseJson;

Transcript BusyTranscript() {
  Transcript transcript;
  transcript.locale = u"en-US";
  transcript.origin = TranscriptOrigin::Whisper;
  transcript.userEdited = true;
  transcript.words = {{0, 10, u"hello", 0.9f, false}, {10, 25, u"wörld", 1.0f, true}};
  transcript.breakTicks = {10, 5};
  transcript.cueStyleOverrides = {
      {0, 4, true, false, false, false, 2},
      {10, 0, false, false, true, true, 0},
  };
  return transcript;
}

TEST(TranscriptEncoding, WritesReadsAndWritesTheSameBytes) {
  testing::ExpectRoundTrip(BusyTranscript(), WriteTranscript, ReadTranscript);
  testing::ExpectRoundTrip(Transcript(), WriteTranscript, ReadTranscript);
  Transcript back;
  ASSERT_TRUE(ReadTranscript(ParseJson(WriteTranscript(BusyTranscript()).Dump()), &back));
  EXPECT_EQ(back, BusyTranscript());
}

TEST(TranscriptEncoding, WritesOnlyWhatDiffersFromTheDefaults) {
  EXPECT_EQ(WriteTranscript(Transcript()).Dump(), R"({"words":[]})");
  EXPECT_EQ(WriteTranscript(BusyTranscript()).Dump(),
            R"({"breakTicks":[10,5],"cueStyleOverrides":[)"
            R"({"align":"center","bold":false,"preset":"boldSocial","sourceStart":0},)"
            R"({"italic":true,"sourceStart":10}],"locale":"en-US","origin":"whisper",)"
            R"("userEdited":true,"words":[{"confidence":0.89999997615814209,"sourceEnd":10,)"
            R"("sourceStart":0,"text":"hello"},{"sourceEnd":25,"sourceStart":10,"text":"wörld",)"
            R"("timeInterpolated":true}]})");
  Transcript silent;
  silent.cueStyleOverrides = {{7}};
  EXPECT_FALSE(WriteTranscript(silent).Contains("cueStyleOverrides"));
}

TEST(TranscriptEncoding, ReadsLeniently) {
  Transcript empty = BusyTranscript();
  ASSERT_TRUE(ReadTranscript(ParseJson("{}"), &empty));
  EXPECT_EQ(empty, Transcript());

  Transcript words;
  ASSERT_TRUE(
      ReadTranscript(ParseJson(R"({"words": [{"sourceStart": 5, "sourceEnd": 4}, {"sourceStart": 3,
                "sourceEnd": 2}, {"sourceStart": 8, "sourceEnd": 9, "confidence": 0.5}],
                "breakTicks": null, "origin": "manual"})"),
                     &words));
  ASSERT_EQ(words.words.size(), 3u);
  EXPECT_EQ(words.words[0].sourceStart, 5);
  EXPECT_EQ(words.words[0].sourceEnd, 5);
  EXPECT_EQ(words.words[1].sourceStart, 5);
  EXPECT_EQ(words.words[1].sourceEnd, 5);
  EXPECT_EQ(words.words[2].sourceStart, 8);
  EXPECT_EQ(words.words[2].sourceEnd, 9);
  EXPECT_EQ(words.words[2].confidence, 0.5f);
  EXPECT_EQ(words.words[0].confidence, 1.0f);
  EXPECT_TRUE(words.breakTicks.empty());
  EXPECT_EQ(words.origin, TranscriptOrigin::Manual);

  Transcript overrides;
  ASSERT_TRUE(
      ReadTranscript(ParseJson(R"({"cueStyleOverrides": [{"sourceStart": 30, "preset": "minimal"},
                {"sourceStart": 10, "align": "left"}, {"sourceStart": 20, "preset": "inherit"},
                {"sourceStart": 10, "align": "right"}, {"sourceStart": 40, "bold": false},
                {"sourceStart": 50, "italic": null}]})"),
                     &overrides));
  ASSERT_EQ(overrides.cueStyleOverrides.size(), 4u);
  EXPECT_EQ(overrides.cueStyleOverrides[0].align, 1);
  EXPECT_EQ(overrides.cueStyleOverrides[1].align, 3);
  EXPECT_EQ(overrides.cueStyleOverrides[2].sourceStart, 30);
  EXPECT_EQ(overrides.cueStyleOverrides[3].sourceStart, 40);
  EXPECT_TRUE(overrides.cueStyleOverrides[3].hasBold);
  EXPECT_FALSE(overrides.cueStyleOverrides[3].bold);
  EXPECT_EQ(WriteTranscript(overrides).Member("cueStyleOverrides").Item(3).Dump(),
            R"({"bold":false,"sourceStart":40})");
}

TEST(TranscriptEncoding, RefusesInOrderAndChangesNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a transcript object."},
      {R"({"origin": "Whisper"})", "A transcript has an invalid origin."},
      {R"({"origin": "nobody", "words": 3})", "A transcript has an invalid origin."},
      {R"({"words": {}})", "Transcript words must be an array."},
      {R"({"words": [3], "breakTicks": {}})", "A transcript word must be an object."},
      {R"({"breakTicks": {}})", "Transcript break ticks must be an array."},
      {R"({"breakTicks": [], "cueStyleOverrides": 1})",
       "Transcript cue style overrides must be an array."},
      {R"({"cueStyleOverrides": ["x"]})", "A transcript cue style override must be an object."},
      {R"({"cueStyleOverrides": [{"preset": "Minimal", "align": "up"}]})",
       "A transcript cue style has an invalid preset."},
      {R"({"cueStyleOverrides": [{"preset": "minimal", "align": "up"}]})",
       "A transcript cue style has an invalid alignment."},
  };
  for (const Case& c : cases) {
    Transcript out = BusyTranscript();
    std::string message;
    EXPECT_FALSE(ReadTranscript(ParseJson(c.text), &out, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(out, BusyTranscript()) << c.text;
  }
  std::string message;
  EXPECT_FALSE(ReadTranscript(ParseJson("{}"), nullptr, &message));
  EXPECT_EQ(message, "Expected a transcript object.");
}

TEST(TranscriptEncoding, NamesFallBackOutsideTheirTables) {
  EXPECT_EQ(TranscriptOriginKey(static_cast<TranscriptOrigin>(9)), "manual");
  EXPECT_EQ(TranscriptOriginKey(TranscriptOrigin::OsWindows), "osWindows");
  EXPECT_EQ(CuePresetKey(6), "inherit");
  EXPECT_EQ(CuePresetKey(2), "openCaption");
  EXPECT_EQ(CueAlignKey(4), "inherit");
  EXPECT_EQ(CueAlignKey(3), "right");
}

}  // namespace
}  // namespace rhv::project
