#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

TEST(TeleprompterWordsTest, WordsAreRunsOfNonSpace) {
  struct Case {
    std::u16string script;
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;
  };
  const std::vector<Case> cases = {
      {u"", {}, {}},
      {u"  ", {}, {}},
      {u"one  two", {0, 5}, {3, 8}},
      {u"\tline\r\nnext\v\fend ", {1, 7, 13}, {5, 11, 16}},
      {u"x", {0}, {1}},
      {u"caf\u00e9 \U0001F600", {0, 5}, {4, 7}},
  };
  for (const Case& one : cases) {
    const TeleprompterWords words = SplitTeleprompterWords(one.script);
    EXPECT_EQ(words.starts, one.starts);
    EXPECT_EQ(words.ends, one.ends);
  }
}

TEST(TeleprompterTest, ScriptLimitsCountBothEncodings) {
  EditorContext context{nullptr};
  ASSERT_TRUE(context.SetTeleprompterScript(u"one two three"));
  // 600,000 two-byte characters: under the unit limit, over the byte limit.
  EXPECT_FALSE(context.SetTeleprompterScript(std::u16string(600000, u'\u00e9')));
  EXPECT_EQ(context.Status(), u"The teleprompter script is limited to 1 MB. Shorten it and try again.");
  EXPECT_FALSE(context.SetTeleprompterScript(std::u16string(TeleprompterState::kScriptLimit + 1, u'a')));
  EXPECT_TRUE(context.SetTeleprompterScript(std::u16string(TeleprompterState::kScriptLimit, u'a')));
  EXPECT_EQ(context.TeleprompterWordCount(), 1u);
  EXPECT_EQ(Utf8Length(u"a\u00e9\u20ac\U0001F600"), 1u + 2 + 3 + 4);
  EXPECT_EQ(Utf8Length(std::u16string(1, char16_t{0xD800})), 3u);
}

TEST(TeleprompterTest, StartPauseRestartAndPosition) {
  EditorContext context{nullptr};
  EXPECT_TRUE(context.SetTeleprompterScript(u"  "));
  EXPECT_FALSE(context.StartTeleprompter());
  EXPECT_EQ(context.Status(), u"Enter a teleprompter script first");

  ASSERT_TRUE(context.SetTeleprompterScript(u"1 2 3 4 5 6 7 8 9 10"));
  const std::uint64_t scriptRevision = context.Teleprompter().scriptRevision;
  context.SetTeleprompterPosition(1000);
  EXPECT_EQ(context.Teleprompter().position, 10.0);
  EXPECT_EQ(context.TeleprompterFraction(), 1.0);
  // Starting at the end starts again from the first word.
  ASSERT_TRUE(context.StartTeleprompter());
  EXPECT_EQ(context.Teleprompter().position, 0.0);
  EXPECT_EQ(context.Status(), u"Teleprompter started");
  context.AdvanceTeleprompter(1.0);
  EXPECT_DOUBLE_EQ(context.Teleprompter().position, 2.5);
  // Setting the same script again keeps the reading.
  EXPECT_TRUE(context.SetTeleprompterScript(u"1 2 3 4 5 6 7 8 9 10"));
  EXPECT_TRUE(context.Teleprompter().running);
  EXPECT_EQ(context.Teleprompter().scriptRevision, scriptRevision);

  context.PauseTeleprompter();
  EXPECT_EQ(context.Status(), u"Teleprompter paused");
  context.SetStatus(u"other");
  context.PauseTeleprompter();
  EXPECT_EQ(context.Status(), u"other");
  context.RestartTeleprompter(true);
  EXPECT_EQ(context.Status(), u"Teleprompter restarted");
  context.RestartTeleprompter(false);
  EXPECT_EQ(context.Status(), u"Teleprompter returned to the beginning");
  EXPECT_FALSE(context.Teleprompter().running);
  context.SetTeleprompterPosition(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(context.Teleprompter().position, 0.0);
}

TEST(TeleprompterTest, TenWordsAt150PerMinuteFinishOnceAfterFourSeconds) {
  EditorContext context{nullptr};
  ASSERT_TRUE(context.SetTeleprompterScript(u"1 2 3 4 5 6 7 8 9 10"));
  ASSERT_TRUE(context.StartTeleprompter());
  int statuses = 0;
  const auto watch = context.Subscribe(EditorEvent::StatusChanged, [&] { ++statuses; });
  for (int frame = 0; frame < 7; ++frame)
    context.AdvanceTeleprompter(0.5);
  EXPECT_TRUE(context.Teleprompter().running);
  context.AdvanceTeleprompter(0.5);
  context.AdvanceTeleprompter(0.5);
  EXPECT_FALSE(context.Teleprompter().running);
  EXPECT_EQ(context.Teleprompter().position, 10.0);
  EXPECT_EQ(context.Teleprompter().finishes, 1u);
  EXPECT_EQ(context.Status(), u"Teleprompter finished");
  EXPECT_EQ(statuses, 1);
}

TEST(TeleprompterTest, PaceAndFontFamilyAreCheckedAndCountedOnChange) {
  EditorContext context{nullptr};
  context.SetTeleprompterPace(500, 10, true);
  EXPECT_EQ(context.Teleprompter().pace, 400.0);
  EXPECT_EQ(context.Teleprompter().fontSize, 20.0);
  const std::uint64_t settings = context.Teleprompter().settingsRevision;
  context.SetTeleprompterPace(500, 10, true);
  context.SetTeleprompterPace(std::numeric_limits<double>::infinity(), 48, false);
  EXPECT_EQ(context.Teleprompter().settingsRevision, settings);

  ASSERT_TRUE(context.SetTeleprompterFontFamily(u"Serif"));
  EXPECT_FALSE(context.SetTeleprompterFontFamily(std::u16string(129, u'a')));
  EXPECT_FALSE(context.SetTeleprompterFontFamily(u"Serif\nBold"));
  EXPECT_TRUE(context.SetTeleprompterFontFamily(std::u16string(128, u'a')));
  EXPECT_FALSE(context.SetTeleprompterFontFamily(u"a\tb"));
  EXPECT_EQ(context.Teleprompter().fontFamily, std::u16string(128, u'a'));
}

}  // namespace
}  // namespace rhv::app
