#include "platform/input/shortcut_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_conversion.h"

namespace crl {
namespace {

constexpr std::uint32_t kCtrl = kShortcutCtrl;
constexpr std::uint32_t kShift = kShortcutShift;
constexpr std::uint32_t kAlt = kShortcutAlt;

std::string Show(std::u16string_view text) {
  return platform::NarrowText(text);
}

struct KeyToken {
  std::u16string_view token;
  std::int32_t key;
};

// Every key word of the parser with its code; also the set of keys whose text must read back.
const KeyToken kKeyTokens[] = {
    {u"a", 65},
    {u"z", 90},
    {u"0", 48},
    {u"9", 57},
    {u"f1", 112},
    {u"f24", 135},
    {u"enter", 13},
    {u"esc", 27},
    {u"escape", 27},
    {u"space", 32},
    {u"tab", 9},
    {u"backspace", 8},
    {u"delete", 46},
    {u"del", 46},
    {u"left", 37},
    {u"right", 39},
    {u"up", 38},
    {u"down", 40},
    {u"home", 36},
    {u"end", 35},
    {u"pageup", 33},
    {u"pagedown", 34},
    {u"mediaplay/pause", 179},
    {u"mediaplaypause", 179},
    {u"mediastop", 178},
    {u"numpad0", 96},
    {u"numpad9", 105},
    {u"numpadmultiply", 106},
    {u"numpad*", 106},
    {u"numpadadd", 107},
    {u"numpadsubtract", 109},
    {u"numpaddecimal", 110},
    {u"numpad.", 110},
    {u"numpaddivide", 111},
    {u"numpad/", 111},
    {u"plus", 187},
    {u"minus", 189},
    {u"-", 189},
    {u";", 186},
    {u",", 188},
    {u".", 190},
    {u"'", 222},
    {u"[", 219},
    {u"\\", 220},
    {u"]", 221},
    {u"`", 192},
    {u"/", 191},
};

TEST(ParseShortcutTest, ReadsEveryKeyWord) {
  for (const auto& c : kKeyTokens) {
    EXPECT_EQ(ParseShortcut(c.token), (Shortcut{c.key, 0})) << Show(c.token);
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

TEST(ShortcutTextTest, TextOfEveryParsableKeyReadsBack) {
  for (const auto& c : kKeyTokens) {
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
