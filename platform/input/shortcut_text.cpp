#include "platform/input/shortcut_text.h"

#include "platform/text/char_class.h"

namespace crl {
namespace {

using platform::IsWhiteSpaceUnit;
using platform::LowerCaseUnit;

struct NamedToken {
  std::u16string_view token;
  std::int32_t value;
};

constexpr NamedToken kModifierWords[] = {
    {u"ctrl", kShortcutCtrl},    {u"control", kShortcutCtrl}, {u"cmd", kShortcutCtrl},
    {u"command", kShortcutCtrl}, {u"shift", kShortcutShift},  {u"alt", kShortcutAlt},
    {u"option", kShortcutAlt},
};

// Every display name below has its word here, so that it reads back ("Numpad ." -> "numpad.").
constexpr ShortcutKeyWord kKeyWords[] = {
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

// Either table: a word and the number it stands for.
std::optional<std::int32_t> Lookup(std::u16string_view token, const auto& table) {
  for (const auto& [word, value] : table) {
    if (word == token) return value;
  }
  return std::nullopt;
}

bool IsAsciiDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// "f12" -> F12. Only the leading digits after the "f" count ("f1x" is F1); anything that does
// not start with a digit, or a number outside 1 to 24, names no key.
std::optional<std::int32_t> FunctionKey(std::u16string_view rest) {
  int number = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && IsAsciiDigit(rest[digits])) {
    // Saturating keeps a long run of digits out of range instead of overflowing.
    if (number < 100) number = number * 10 + (rest[digits] - u'0');
    ++digits;
  }
  if (digits == 0 || number < 1 || number > 24) return std::nullopt;
  return 111 + number;
}

std::optional<std::int32_t> KeyFromToken(std::u16string_view token) {
  if (token.size() == 1 && token[0] >= u'a' && token[0] <= u'z') return 65 + (token[0] - u'a');
  if (token.size() == 1 && IsAsciiDigit(token[0])) return 48 + (token[0] - u'0');
  if (token.size() >= 2 && token[0] == u'f') return FunctionKey(token.substr(1));
  constexpr std::u16string_view kNumpad = u"numpad";
  if (token.size() == kNumpad.size() + 1 && token.starts_with(kNumpad) &&
      IsAsciiDigit(token.back())) {
    return 96 + (token.back() - u'0');
  }
  return Lookup(token, kKeyWords);
}

// Small non-negative numbers only (function-key and numpad digits).
std::u16string DecimalText(int number) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
  } while (number > 0);
  return text;
}

std::u16string KeyName(std::int32_t key) {
  if (key >= 112 && key <= 135) return u"F" + DecimalText(key - 111);
  if (key >= 96 && key <= 105) return u"Numpad " + DecimalText(key - 96);
  switch (key) {
    case 8:
      return u"Backspace";
    case 9:
      return u"Tab";
    case 13:
      return u"Enter";
    case 27:
      return u"Esc";
    case 32:
      return u"Space";
    case 33:
      return u"Page Up";
    case 34:
      return u"Page Down";
    case 35:
      return u"End";
    case 36:
      return u"Home";
    case 37:
      return u"Left";
    case 38:
      return u"Up";
    case 39:
      return u"Right";
    case 40:
      return u"Down";
    case 46:
      return u"Delete";
    // The left and right Windows keys carry the character codes of "[" and "\"; on Linux
    // desktops the key is called Super.
    case 91:
      return u"Super";
    case 92:
      return u"Super";
    case 106:
      return u"Numpad *";
    case 107:
      return u"Numpad Add";
    case 109:
      return u"Numpad Subtract";
    case 110:
      return u"Numpad .";
    case 111:
      return u"Numpad /";
    case 178:
      return u"Media Stop";
    case 179:
      return u"Media Play/Pause";
    case 186:
      return u";";
    case 187:
      return u"+";
    case 188:
      return u",";
    case 189:
      return u"-";
    case 190:
      return u".";
    case 191:
      return u"/";
    case 192:
      return u"`";
    case 219:
      return u"[";
    case 220:
      return u"\\";
    case 221:
      return u"]";
    case 222:
      return u"'";
    default:
      break;
  }
  if (key >= 32 && key <= 126) return std::u16string(1, static_cast<char16_t>(key));
  return u"?";
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::u16string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();  // never rescans what was just inserted
  }
}

}  // namespace

std::span<const ShortcutKeyWord> ShortcutKeyWords() {
  return kKeyWords;
}

std::optional<Shortcut> ParseShortcut(std::u16string_view text) {
  std::u16string normalized;
  normalized.reserve(text.size());
  for (char16_t unit : text) {
    if (!IsWhiteSpaceUnit(unit)) normalized.push_back(LowerCaseUnit(unit));
  }
  if (normalized.empty()) return Shortcut{};

  const std::u16string_view rest_of_text = normalized;
  std::uint32_t modifiers = 0;
  std::int32_t key = 0;
  std::size_t start = 0;
  while (start < rest_of_text.size()) {
    const std::size_t plus = rest_of_text.find(u'+', start);
    const std::size_t end = plus == std::u16string_view::npos ? rest_of_text.size() : plus;
    std::u16string_view token = rest_of_text.substr(start, end - start);
    if (token.empty()) {
      // An empty token before the final "+" is the plus key itself ("ctrl++", "+").
      if (plus != rest_of_text.size() - 1) return std::nullopt;
      token = u"plus";
    }
    if (const auto modifier = Lookup(token, kModifierWords)) {
      modifiers |= static_cast<std::uint32_t>(*modifier);
    } else {
      if (key != 0) return std::nullopt;
      const auto token_key = KeyFromToken(token);
      if (!token_key) return std::nullopt;
      key = *token_key;
    }
    start = end + 1;
  }
  if (key == 0 || IsModifierKey(key)) return std::nullopt;
  return Shortcut{key, modifiers};
}

std::u16string ShortcutText(const Shortcut& shortcut) {
  if (shortcut.key == 0) return {};
  std::u16string text;
  if (shortcut.modifiers & kShortcutCtrl) text += u"Ctrl+";
  if (shortcut.modifiers & kShortcutShift) text += u"Shift+";
  if (shortcut.modifiers & kShortcutAlt) text += u"Alt+";
  text += KeyName(shortcut.key);
  return text;
}

bool IsModifierKey(std::int32_t key) {
  return (key >= 16 && key <= 18) || (key >= 160 && key <= 165);
}

std::u16string NormalizeModifierWords(std::u16string_view text) {
  std::u16string result(text);
  ReplaceAll(result, u"Command+", u"Ctrl+");
  ReplaceAll(result, u"Cmd+", u"Ctrl+");
  ReplaceAll(result, u"Option+", u"Alt+");
  return result;
}

std::u16string ResolveKeyPlaceholders(std::u16string_view text) {
  std::u16string result = NormalizeModifierWords(text);
  ReplaceAll(result, u"{Primary}", u"Ctrl");
  ReplaceAll(result, u"{Alternate}", u"Alt");
  ReplaceAll(result, u"{Shift}", u"Shift");
  return result;
}

}  // namespace crl
