#include "project/transcripts/caption_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::project {
namespace {

const std::u16string kText = u"one two three four five";

// Five words of 10 ticks, one every 20 ticks, in a line 100 ticks long.
LiveCaptionLine FiveWords() {
  LiveCaptionLine line;
  line.clipId = 4;
  line.timelineStart = 1000;
  line.timelineEnd = 1100;
  line.timingUsable = true;
  const char16_t* texts[] = {u"one", u"two", u"three", u"four", u"five"};
  for (std::int64_t i = 0; i < 5; ++i)
    line.words.push_back({texts[i], 0, 0, 20 * i, 20 * i + 10, false});
  return line;
}

ActiveCaptionLine Active() {
  ActiveCaptionLine active;
  active.found = true;
  active.endWord = 5;
  active.timelineStart = 1000;
  active.timelineEnd = 1100;
  active.text = kText;
  return active;
}

CaptionStyle Windowed(CaptionWindow window, int runWords = 3) {
  CaptionStyle style;
  style.window = window;
  style.runWords = runWords;
  return style;
}

TEST(CaptionText, TextCases) {
  const struct {
    CaptionCasing textCase;
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {CaptionCasing::AsWritten, u"HeLLo wORLD", u"HeLLo wORLD"},
      {CaptionCasing::Uppercase, u"Hello world", u"HELLO WORLD"},
      {CaptionCasing::Lowercase, u"HELLO World", u"hello world"},
      {CaptionCasing::TitleCase, u"HELLO wORLD", u"Hello World"},
      {CaptionCasing::TitleCase, u"one\ntwo   THREE\r\nfour", u"One\nTwo   Three\r\nFour"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyTextCase(c.in, c.textCase), c.out);
  }
}

TEST(CaptionText, WindowsOfWords) {
  const LiveCaptionLine live = FiveWords();
  const struct {
    const char* name;
    CaptionStyle style;
    std::int64_t tick;
    std::u16string text;
    std::vector<std::uint64_t> words;
  } cases[] = {
      {"a line window shows the whole line",
       Windowed(CaptionWindow::Line),
       25,
       kText,
       {0, 1, 2, 3, 4}},
      {"a word window shows the spoken word", Windowed(CaptionWindow::Word), 25, u"two", {1}},
      {"a word window shows nothing between words", Windowed(CaptionWindow::Word), 75, u"", {}},
      {"a run window before the first word", Windowed(CaptionWindow::Run), -5, u"", {}},
      {"a run at the first word", Windowed(CaptionWindow::Run), 5, u"one", {0}},
      {"a run at the fifth word", Windowed(CaptionWindow::Run), 85, u"three four five", {2, 3, 4}},
      {"a run in a pause shows what was said",
       Windowed(CaptionWindow::Run),
       75,
       u"two three four",
       {1, 2, 3}},
      {"a run of 1 is a run of 2", Windowed(CaptionWindow::Run, 1), 75, u"three four", {2, 3}},
      {"a run of 20 is a run of 8",
       Windowed(CaptionWindow::Run, 20),
       75,
       u"one two three four",
       {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    const CaptionText shown = CaptionWindowText(Active(), TranscriptRules(), live, c.tick, c.style);
    EXPECT_EQ(shown.text, c.text) << c.name;
    EXPECT_EQ(shown.wordIndices, c.words) << c.name;
  }
  CaptionStyle upper = Windowed(CaptionWindow::Word);
  upper.textCase = CaptionCasing::Uppercase;
  EXPECT_EQ(CaptionWindowText(Active(), TranscriptRules(), live, 45, upper).text, u"THREE");

  // Without usable timing every window shows the line.
  LiveCaptionLine untimed = live;
  untimed.timingUsable = false;
  EXPECT_EQ(
      CaptionWindowText(Active(), TranscriptRules(), untimed, 75, Windowed(CaptionWindow::Word))
          .text,
      kText);
  EXPECT_EQ(CaptionWindowText(ActiveCaptionLine(), TranscriptRules(), live, 25,
                              Windowed(CaptionWindow::Line)),
            CaptionText());
}

TEST(CaptionText, TheWholeLineIsBrokenIntoRowsAndMatchedWordForWord) {
  TranscriptRules narrow;
  narrow.charsPerLine = 14;
  const CaptionText rows = CaptionLineText(Active(), narrow, FiveWords(), CaptionCasing::TitleCase);
  EXPECT_EQ(rows.text, u"One Two Three\nFour Five");
  EXPECT_EQ(rows.wordIndices, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  // Punctuation standing alone makes a unit of its own, so the words no longer match.
  ActiveCaptionLine dashed = Active();
  dashed.text = u"one two - three four five";
  EXPECT_TRUE(CaptionLineText(dashed, TranscriptRules(), FiveWords(), CaptionCasing::AsWritten)
                  .wordIndices.empty());
}

TEST(CaptionText, SelectingWords) {
  const LiveCaptionLine line = FiveWords();
  EXPECT_EQ(BuildCaptionWordTiming(line, {}), LiveCaptionLine());
  EXPECT_EQ(BuildCaptionWordTiming(line, {0, 1, 2, 3, 4}), line);
  const LiveCaptionLine some = BuildCaptionWordTiming(line, {3, 9, 1});
  ASSERT_EQ(some.words.size(), 2u);
  EXPECT_EQ(some.words[0].text, u"four");
  EXPECT_EQ(some.words[1].text, u"two");
  EXPECT_EQ(some.timelineStart, 1000);
  EXPECT_TRUE(some.timingUsable);
}

CaptionWordTiming Karaoke() {
  CaptionWordTiming highlight;
  static_cast<LiveCaptionLine&>(highlight) = FiveWords();
  highlight.highlight.enabled = true;
  highlight.highlight.spokenFill = crl::Color{1, 0, 0, 1};
  highlight.highlight.saidFill = crl::Color{0, 1, 0, 1};
  highlight.fill = crl::Color{1, 1, 1, 1};
  highlight.highlight.comingOpacity = 0.5;
  highlight.highlight.spokenScale = 1.5;
  highlight.highlight.attack = 0;
  return highlight;
}

TEST(CaptionText, WordStylesFollowTheSpeech) {
  const std::vector<CaptionWordStyle> styles = EvaluateWordUnitStates(kText, Karaoke(), 25);
  ASSERT_EQ(styles.size(), 5u);
  EXPECT_EQ(styles[0].range, (TitleTextUnit{0, 4}));
  EXPECT_EQ(styles[0].transform.colorMix, 1.0);
  EXPECT_EQ(styles[0].transform.color, (crl::Color{0, 1, 0, 1}));
  EXPECT_EQ(styles[0].transform.opacity, 1.0);
  EXPECT_EQ(styles[1].transform.scaleX, 1.5);
  EXPECT_EQ(styles[1].transform.scaleY, 1.5);
  EXPECT_EQ(styles[1].transform.colorMix, 1.0);
  EXPECT_EQ(styles[1].transform.color, (crl::Color{1, 0, 0, 1}));
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(styles[i].transform.opacity, 0.5) << i;
    EXPECT_EQ(styles[i].transform.colorMix, 0.0) << i;
    EXPECT_EQ(styles[i].transform.scaleX, 1.0) << i;
  }
}

TEST(CaptionText, TheSpokenWordGrowsOverTheAttack) {
  const struct {
    const char* name;
    std::int64_t attack;
    std::int64_t frameLength;
    std::int64_t tick;
    double progress;  // of the second word
  } cases[] = {
      {"no attack: full from the first tick", 0, 0, 20, 1.0},
      {"half way through the attack", 10, 0, 25, 0.5},
      {"the attack is over", 4, 0, 29, 1.0},
      {"at its start the word has not grown", 10, 0, 20, 0.0},
      {"looked up half a frame ahead", 0, 4, 18, 1.0},
      {"without the frame it is still coming", 0, 0, 18, -1.0},
  };
  for (const auto& c : cases) {
    CaptionWordTiming highlight = Karaoke();
    highlight.highlight.attack = c.attack;
    highlight.frameDuration = c.frameLength;
    const std::vector<CaptionWordStyle> styles = EvaluateWordUnitStates(kText, highlight, c.tick);
    ASSERT_EQ(styles.size(), 5u) << c.name;
    const TitleUnitTransform& second = styles[1].transform;
    if (c.progress < 0) {
      EXPECT_EQ(second.opacity, 0.5) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(second.colorMix, c.progress) << c.name;
    EXPECT_DOUBLE_EQ(second.scaleX, 1.0 + 0.5 * c.progress) << c.name;
  }
}

TEST(CaptionText, WhenWordStylesAreLeftOut) {
  CaptionWordTiming sameColour = Karaoke();
  sameColour.highlight.saidFill = sameColour.fill;
  EXPECT_EQ(EvaluateWordUnitStates(kText, sameColour, 45)[0].transform.colorMix, 0.0);

  EXPECT_TRUE(EvaluateWordUnitStates(u"", Karaoke(), 25).empty());
  EXPECT_TRUE(EvaluateWordUnitStates(kText + u" six", Karaoke(), 25).empty());
  CaptionWordTiming off = Karaoke();
  off.highlight.enabled = false;
  EXPECT_TRUE(EvaluateWordUnitStates(kText, off, 25).empty());
  CaptionWordTiming untimed = Karaoke();
  untimed.timingUsable = false;
  untimed.animationActive = true;
  EXPECT_TRUE(EvaluateWordUnitStates(kText, untimed, 25).empty());
  EXPECT_TRUE(CaptionWordMarks(untimed).empty());

  // A unit animation alone still gives one style per word; a still motion leaves each as drawn.
  CaptionWordTiming animated = off;
  animated.animationActive = true;
  const std::vector<CaptionWordStyle> still = EvaluateWordUnitStates(kText, animated, 25);
  ASSERT_EQ(still.size(), 5u);
  for (const CaptionWordStyle& style : still)
    EXPECT_EQ(style.transform, TitleUnitTransform());
}

TEST(CaptionText, AUnitAnimationIsTimedByTheWords) {
  CaptionWordTiming animated = Karaoke();
  animated.highlight.enabled = false;
  animated.animationActive = true;
  animated.animationMotion.opacity = 0;  // each word fades in over its move
  animated.animationMotion.unitDuration = 10;
  const std::vector<CaptionWordStyle> styles = EvaluateWordUnitStates(kText, animated, 25);
  ASSERT_EQ(styles.size(), 5u);
  EXPECT_EQ(styles[0].transform.opacity, 1.0);  // its move is over
  EXPECT_GT(styles[1].transform.opacity, 0.0);  // moving
  EXPECT_LT(styles[1].transform.opacity, 1.0);
  EXPECT_EQ(styles[4].transform.opacity, 0.0);  // not yet begun
}

}  // namespace
}  // namespace rhv::project
