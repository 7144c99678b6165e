#include "platform/input/shortcut_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/text/text_conversion.h"

namespace crl {
namespace {

constexpr std::uint32_t kCtrl = kShortcutCtrl;
constexpr std::uint32_t kShift = kShortcutShift;
constexpr std::uint32_t kAlt = kShortcutAlt;

std::string Show(std::u16string_view text) {
  return platform::NarrowText(text);
}

struct KeyWord {
  std::u16string word;
  std::int32_t key;
};

// Every word the parser reads as a key: those its rules make and those of its table.
std::vector<KeyWord> AllKeyWords() {
  std::vector<KeyWord> words;
  for (char16_t letter = u'a'; letter <= u'z'; ++letter)
    words.push_back({std::u16string(1, letter), 65 + (letter - u'a')});
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
    words.push_back({std::u16string(1, digit), 48 + (digit - u'0')});
    words.push_back({u"numpad" + std::u16string(1, digit), 96 + (digit - u'0')});
  }
  for (int number = 1; number <= 24; ++number) {
    const std::string text = "f" + std::to_string(number);
    words.push_back({std::u16string(text.begin(), text.end()), 111 + number});
  }
  for (const ShortcutKeyWord& entry : ShortcutKeyWords())
    words.push_back({std::u16string(entry.word), entry.key});
  return words;
}

std::u16string AsciiUpper(std::u16string text) {
  for (char16_t& unit : text) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return text;
}

// A table row that the parser never reaches (a capital, a space or a "+" in the word, a word a
// rule reads first) fails here under its word.
TEST(ParseShortcutTest, ReadsEveryKeyWordInAnyCaseAndWithModifiers) {
  for (const KeyWord& c : AllKeyWords()) {
    EXPECT_EQ(ParseShortcut(c.word), (Shortcut{c.key, 0})) << Show(c.word);
    EXPECT_EQ(ParseShortcut(AsciiUpper(c.word)), (Shortcut{c.key, 0})) << Show(c.word);
    EXPECT_EQ(ParseShortcut(u"Ctrl + " + c.word), (Shortcut{c.key, kCtrl})) << Show(c.word);
    EXPECT_EQ(ParseShortcut(c.word + u"+alt"), (Shortcut{c.key, kAlt})) << Show(c.word);
  }
}

TEST(ParseShortcutTest, KeyWordTableNamesEachWordOnceAndOnlyRealKeys) {
  std::set<std::u16string_view> seen;
  for (const ShortcutKeyWord& entry : ShortcutKeyWords()) {
    EXPECT_TRUE(seen.insert(entry.word).second) << Show(entry.word) << " stands twice";
    EXPECT_GT(entry.key, 0) << Show(entry.word);
    EXPECT_FALSE(IsModifierKey(entry.key)) << Show(entry.word);
  }
}

struct ParseCase {
  std::u16string_view text;
  std::optional<Shortcut> expected;
};

TEST(ParseShortcutTest, ModifiersSpacingAndCase) {
  const ParseCase cases[] = {
      {u"SHIFT + ctrl + p", Shortcut{80, kCtrl | kShift}},
      {u"a+ctrl", Shortcut{65, kCtrl}},
      {u"ctrl+ctrl+a", Shortcut{65, kCtrl}},
      {u"Control+Option+Command+X", Shortcut{88, kCtrl | kAlt}},
      {u"cmd+alt+shift+F5", Shortcut{116, kCtrl | kShift | kAlt}},
      {u"Page Up", Shortcut{33, 0}},
      {u"\u00A0ctrl\t+\u3000k\u2003", Shortcut{75, kCtrl}},  // Unicode spaces are spaces too
      {u"", Shortcut{}},
      {u"  \t ", Shortcut{}},
      {u"f12", Shortcut{123, 0}},
      {u"f1x", Shortcut{112, 0}},
      {u"F01", Shortcut{112, 0}},
      {u"f", Shortcut{70, 0}},
      {u"numpad5", Shortcut{101, 0}},
      {u"+", Shortcut{187, 0}},
      {u"ctrl++", Shortcut{187, kCtrl}},
      {u"ctrl + +", Shortcut{187, kCtrl}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseShortcut(c.text), c.expected) << Show(c.text);
  }
}

TEST(ParseShortcutTest, RefusesWhatIsNotOneKey) {
  const std::u16string_view bad[] = {
      u"ctrl+",    u"ctrl+shift",  u"shift",
      u"a+b",      u"f0",          u"f25",
      u"fx",       u"f-1",         u"f99999999999999999999999",
      u"numpad10", u"ctrl++a",     u"++",
      u"+a",       u"ctrl++shift", u"hyper+a",
      u"\u00C4",   u"ctrl+\u00E4", u"numpad",
      u"super+a",  u"ctrl+a+b",
  };
  for (auto text : bad) {
    EXPECT_EQ(ParseShortcut(text), std::nullopt) << Show(text);
  }
}

TEST(ParseShortcutTest, SurvivesOddInput) {
  std::u16string huge(100000, u'+');
  EXPECT_EQ(ParseShortcut(huge), std::nullopt);
  huge.assign(100000, u'f');
  EXPECT_EQ(ParseShortcut(huge), std::nullopt);
  EXPECT_EQ(ParseShortcut(std::u16string(u"ctrl+\0", 6)), std::nullopt);
  EXPECT_EQ(ParseShortcut(u"\xD83D\xDE00"), std::nullopt);  // an emoji's surrogate pair
}

struct TextCase {
  Shortcut shortcut;
  std::u16string_view text;
};

TEST(ShortcutTextTest, ModifiersInFixedOrderThenKeyName) {
  const TextCase cases[] = {
      {{46, kCtrl | kAlt}, u"Ctrl+Alt+Delete"},
      {{80, kAlt | kShift | kCtrl}, u"Ctrl+Shift+Alt+P"},
      {{0, kCtrl}, u""},
      {{187, kCtrl}, u"Ctrl++"},
      {{255, 0}, u"?"},
      {{-3, 0}, u"?"},
      {{31, 0}, u"?"},
      {{136, 0}, u"?"},
      {{94, 0}, u"^"},
      {{135, kShift}, u"Shift+F24"},
      {{101, 0}, u"Numpad 5"},
      {{33, 0}, u"Page Up"},
      {{179, 0}, u"Media Play/Pause"},
      {{220, 0}, u"\\"},
      {{91, kCtrl}, u"Ctrl+Super"},
      {{92, 0}, u"Super"},
      {{45, 0}, u"-"},  // other codes below 127 show their character
      {{75, kShift}, u"Shift+K"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortcutText(c.shortcut), c.text) << c.shortcut.key;
  }
}

// Every key the parser knows has a name of its own, and that name, with any modifiers, reads
// back to the same shortcut.
TEST(ShortcutTextTest, TextOfEveryParsableKeyReadsBack) {
  std::map<std::u16string, std::int32_t> keyOfName;
  for (const KeyWord& c : AllKeyWords()) {
    const std::u16string name = ShortcutText({c.key, 0});
    EXPECT_NE(name, u"?") << Show(c.word);
    const auto known = keyOfName.emplace(name, c.key).first;
    EXPECT_EQ(known->second, c.key) << Show(name) << " names two keys";
    for (std::uint32_t modifiers = 0; modifiers < 8; ++modifiers) {
      const Shortcut shortcut{c.key, modifiers};
      const std::u16string text = ShortcutText(shortcut);
      EXPECT_EQ(ParseShortcut(text), shortcut) << Show(text);
    }
  }
}

TEST(ShortcutTextTest, ModifierKeys) {
  for (std::int32_t key : {16, 17, 18, 160, 161, 162, 163, 164, 165}) {
    EXPECT_TRUE(IsModifierKey(key)) << key;
  }
  for (std::int32_t key : {0, 15, 19, 65, 91, 159, 166, -17}) {
    EXPECT_FALSE(IsModifierKey(key)) << key;
  }
}

struct RewriteCase {
  std::u16string_view text;
  std::u16string_view expected;
};

TEST(ModifierWordsTest, NormalizesOtherPlatformsWords) {
  const RewriteCase cases[] = {
      {u"Cmd+Shift+P", u"Ctrl+Shift+P"},
      {u"cmd+p", u"cmd+p"},
      {u"Command+Option+Z and Cmd+C", u"Ctrl+Alt+Z and Ctrl+C"},
      {u"CommandCmd+", u"CommandCtrl+"},
      {u"Cmd", u"Cmd"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeModifierWords(c.text), c.expected) << Show(c.text);
  }
}

TEST(ModifierWordsTest, ResolvesPlaceholders) {
  const RewriteCase cases[] = {
      {u"{Primary} inserts", u"Ctrl inserts"},
      {u"Click or drag to set the value. {Alternate} bypasses the detent.",
       u"Click or drag to set the value. Alt bypasses the detent."},
      {u"{Primary}+{Shift}+drag, Option+click", u"Ctrl+Shift+drag, Alt+click"},
      {u"{primary} {Unknown}", u"{primary} {Unknown}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveKeyPlaceholders(c.text), c.expected) << Show(c.text);
  }
}

}  // namespace
}  // namespace crl
