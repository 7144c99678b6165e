#include "project/transcripts/transcript_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/clips/testing/clip_builders.h"

namespace rhv::project {
namespace {

using testing::Frames;
using testing::FrameClip;
using testing::kSecond;

TranscriptWord Word(std::int64_t start, std::int64_t end, std::u16string text) {
  return {start, end, std::move(text)};
}

TEST(TranscriptDocument, InsertingALineStartsALineOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<TranscriptWord> words;
    std::int64_t start;
    std::int64_t end;
    std::int64_t minLength;
    std::vector<TranscriptWord> expectedWords;
    std::vector<std::int64_t> expectedBreaks;
  };
  const std::int64_t min = kMinTranscriptLineLength;
  const Case cases[] = {
      {"into an empty transcript no break is added", {}, 10, 20, min,
       {{10, 10 + min, u"typed text", 1.0f, false}}, {}},
      {"before the first word: a break at its start and at the old first word",
       {Word(100 * kSecond, 101 * kSecond, u"b")}, kSecond, 2 * kSecond, min,
       {{kSecond, 2 * kSecond, u"typed text"}, Word(100 * kSecond, 101 * kSecond, u"b")},
       {kSecond, 100 * kSecond}},
      {"after the last word: a break at its start only", {Word(0, kSecond, u"a")}, 5 * kSecond,
       4 * kSecond, 10, {Word(0, kSecond, u"a"), {5 * kSecond, 5 * kSecond + 10, u"typed text"}},
       {5 * kSecond}},
      {"a length below a tick takes the default", {}, 0, 0, 0,
       {{0, min, u"typed text", 1.0f, false}}, {}},
      {"the stored words are normalised first",
       {Word(0, 2 * kSecond, u"x y"), Word(9 * kSecond, 10 * kSecond, u"z")}, 3 * kSecond,
       4 * kSecond, min,
       {{0, kSecond, u"x", 1.0f, true},
        {kSecond, 2 * kSecond, u"y", 1.0f, true},
        Word(3 * kSecond, 4 * kSecond, u"typed text"),
        Word(9 * kSecond, 10 * kSecond, u"z")},
       {3 * kSecond, 9 * kSecond}},
  };
  for (const Case& c : cases) {
    Transcript transcript;
    transcript.words = c.words;
    InsertTranscriptLineWords(transcript, c.start, c.end, u"typed text", c.minLength);
    EXPECT_EQ(transcript.words, c.expectedWords) << c.name;
    EXPECT_EQ(transcript.breakTicks, c.expectedBreaks) << c.name;
  }
}

// Two pieces as cutting a transcript clip at `cut` (a source tick) leaves them.
struct CutPieces {
  Clip left;
  Clip right;
};

CutPieces CutTranscriptClip(std::int64_t cut, bool reversed) {
  Clip whole = FrameClip(1, ClipKind::Transcript, 0, 100);
  whole.transcript.locale = u"en";
  whole.transcript.words = {Word(Frames(10), Frames(20), u"one"), Word(Frames(40), Frames(60), u"two"),
                            Word(Frames(70), Frames(80), u"three")};
  whole.transcript.breakTicks = {Frames(30), Frames(50), Frames(70)};
  whole.transcript.cueStyleOverrides = {{.sourceStart = Frames(10), .preset = 1},
                                        {.sourceStart = Frames(50), .preset = 2}};
  CutPieces pieces{whole, whole};
  // A forward clip shows the earlier source on its left piece, a reversed one on its right.
  Clip& earlier = reversed ? pieces.right : pieces.left;
  Clip& later = reversed ? pieces.left : pieces.right;
  earlier.sourceOut = cut;
  later.sourceIn = cut;
  later.transcript.locale = u"de";  // each piece keeps its own language
  return pieces;
}

TEST(TranscriptDocument, ACutTranscriptClipSharesItsDocumentByTheCutPoint) {
  for (const bool reversed : {false, true}) {
    CutPieces pieces = CutTranscriptClip(Frames(50), reversed);
    SplitClipTranscript(pieces.left, pieces.right);
    const Transcript& earlier = (reversed ? pieces.right : pieces.left).transcript;
    const Transcript& later = (reversed ? pieces.left : pieces.right).transcript;
    ASSERT_EQ(earlier.words.size(), 2u) << reversed;
    EXPECT_EQ(earlier.words[1].text, u"two") << "a word goes by its start";
    ASSERT_EQ(later.words.size(), 1u) << reversed;
    EXPECT_EQ(later.words[0].text, u"three");
    EXPECT_EQ(earlier.breakTicks, std::vector<std::int64_t>{Frames(30)});
    EXPECT_EQ(later.breakTicks, std::vector<std::int64_t>{Frames(70)})
        << "a break exactly at the cut goes to neither piece";
    ASSERT_EQ(earlier.cueStyleOverrides.size(), 1u);
    ASSERT_EQ(later.cueStyleOverrides.size(), 1u);
    EXPECT_EQ(later.cueStyleOverrides[0].sourceStart, Frames(50))
        << "an override keyed at the cut goes to the later piece";
    EXPECT_EQ(earlier.locale, u"en");
    EXPECT_EQ(later.locale, u"de");
  }
}

TEST(TranscriptDocument, OnlyTwoTranscriptClipsShareADocument) {
  CutPieces pieces = CutTranscriptClip(Frames(50), false);
  pieces.right.kind = ClipKind::Audio;
  const CutPieces before = pieces;
  SplitClipTranscript(pieces.left, pieces.right);
  EXPECT_EQ(pieces.left.transcript, before.left.transcript);
  EXPECT_EQ(pieces.right.transcript, before.right.transcript);
}

TEST(TranscriptDocument, TheWordAtATick) {
  const std::vector<TranscriptWord> words{Word(10, 20, u"a"), Word(30, 40, u"b"),
                                          Word(35, 50, u"c")};
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {0, 0}, {10, 0}, {19, 0}, {20, 1}, {29, 1}, {30, 1}, {39, 1}, {40, 2}, {49, 2}, {50, 2},
      {99, 2},
  };
  for (const auto& [tick, expected] : cases)
    EXPECT_EQ(TranscriptWordIndexAt(words, tick), expected) << tick;
  EXPECT_EQ(TranscriptWordIndexAt({}, 5), 0u);
}

TEST(TranscriptDocument, CountingWordsBeforeTheCaret) {
  struct Case {
    std::u16string text;
    std::size_t caret;
    std::size_t expected;
  };
  const Case cases[] = {
      {u"one two three", 2, 0},  {u"one two three", 3, 1},  {u"one two three", 5, 1},
      {u"one two three", 8, 2},  {u"one two three", 13, 2}, {u"one two", 99, 1},
      {u"", 4, 0},               {u"  \t\r\n", 3, 0},        {u"\tword\n", 6, 0},
      {u"a\nb\rc", 5, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountWords(c.text, c.caret), c.expected)
        << std::string(c.text.begin(), c.text.end()) << " @" << c.caret;
  }
}

TEST(TranscriptDocument, AUserEditedTranscriptIsFoundThroughTheAudioClipsLinkGroup) {
  Sequence sequence;
  Track& audio = sequence.AddAudioTrack(1, u"A1");
  Track& transcripts = sequence.AddTranscriptTrack(2, u"T1");
  Clip sound = FrameClip(10, ClipKind::Audio, 0, 50);
  sound.linkGroupId = 7;
  Clip words = FrameClip(11, ClipKind::Transcript, 0, 50);
  words.linkGroupId = 7;
  words.transcript.userEdited = true;
  Clip loose = FrameClip(12, ClipKind::Audio, 60, 10);
  ASSERT_TRUE(audio.InsertClip(sound));
  ASSERT_TRUE(audio.InsertClip(loose));
  ASSERT_TRUE(transcripts.InsertClip(words));

  EXPECT_TRUE(HasUserEditedTranscript(sequence, 10));
  EXPECT_FALSE(HasUserEditedTranscript(sequence, 11)) << "asked of the transcript clip itself";
  EXPECT_FALSE(HasUserEditedTranscript(sequence, 12)) << "no link group";
  EXPECT_FALSE(HasUserEditedTranscript(sequence, 99));
  sequence.MutableClip(11)->transcript.userEdited = false;
  EXPECT_FALSE(HasUserEditedTranscript(sequence, 10));
}

}  // namespace
}  // namespace rhv::project
