// Reads fuzz bytes as a shortcut text, once as UTF-8 and once as raw UTF-16 units (which reach
// every unit, lone surrogates included). Whatever ParseShortcut accepts must be the empty
// shortcut or carry one key that is not a modifier and known modifier bits only, and its
// text must parse back to the same shortcut: settings files store shortcuts as that text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/shortcut_text.h"
#include "platform/text/text_conversion.h"

namespace {

void Require(bool property) {
  if (!property) __builtin_trap();
}

constexpr std::uint32_t kKnownModifiers =
    crl::kShortcutCtrl | crl::kShortcutShift | crl::kShortcutAlt;

void Check(std::u16string_view text) {
  const std::optional<crl::Shortcut> shortcut = crl::ParseShortcut(text);
  if (shortcut) {
    Require((shortcut->modifiers & ~kKnownModifiers) == 0);
    if (shortcut->key == 0) {
      Require(shortcut->modifiers == 0);
    } else {
      Require(!crl::IsModifierKey(shortcut->key));
    }
    const std::u16string written = crl::ShortcutText(*shortcut);
    Require(written.empty() == (shortcut->key == 0));
    Require(crl::ParseShortcut(written) == shortcut);
  }

  // The other platform's words mean the same modifiers, and rewriting them twice changes
  // nothing more.
  const std::u16string normalized = crl::NormalizeModifierWords(text);
  Require(crl::ParseShortcut(normalized) == shortcut);
  Require(crl::NormalizeModifierWords(normalized) == normalized);
  (void)crl::ResolveKeyPlaceholders(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(crl::platform::WidenText(bytes));
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  Check(units);
  return 0;
}
