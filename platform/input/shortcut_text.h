#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crl {

// Modifier bits of a shortcut. The numbering is stored in settings files and must not change.
inline constexpr std::uint32_t kShortcutCtrl = 1;
inline constexpr std::uint32_t kShortcutShift = 2;
inline constexpr std::uint32_t kShortcutAlt = 4;

// A keyboard shortcut: a Windows virtual-key code (the numbering settings files store, also on
// Linux) and a modifier mask. Key 0 means "no shortcut".
struct Shortcut {
  std::int32_t key = 0;
  std::uint32_t modifiers = 0;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// A word ParseShortcut reads as a key, written as it looks once lower-cased and stripped of white
// space ("Page Up" is "pageup").
struct ShortcutKeyWord {
  std::u16string_view word;
  std::int32_t key;
};

// Every key word beyond the rules for a letter ("a" is 65), a digit ("0" is 48), "f1" to "f24"
// (112 to 135) and "numpad0" to "numpad9" (96 to 105); some keys have several words.
std::span<const ShortcutKeyWord> ShortcutKeyWords();

// Reads texts such as "Ctrl+Shift+P", in any letter case and with any spacing; modifiers may
// stand on either side of the key. An empty or blank text is the valid empty shortcut {0, 0};
// anything that does not name exactly one non-modifier key gives nothing.
std::optional<Shortcut> ParseShortcut(std::u16string_view text);

// "Ctrl+", "Shift+", "Alt+" in that order, then the key's name; empty for key 0. The text of
// every key that ParseShortcut accepts parses back to the same shortcut.
std::u16string ShortcutText(const Shortcut& shortcut);

// True for Shift, Control and Alt in their plain, left and right forms: keys that cannot carry
// a shortcut on their own.
bool IsModifierKey(std::int32_t key);

// Rewrites the other platform's modifier words ("Command+", "Cmd+", "Option+") in an interface
// text to "Ctrl+" and "Alt+". Case-sensitive.
std::u16string NormalizeModifierWords(std::u16string_view text);

// NormalizeModifierWords, then "{Primary}", "{Alternate}" and "{Shift}" become the key names.
std::u16string ResolveKeyPlaceholders(std::u16string_view text);

}  // namespace crl
