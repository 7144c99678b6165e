#include "ui/menus/rows/menu_item_text.h"

#include "platform/input/shortcut_text.h"
#include "platform/language/translate.h"
#include "platform/text/char_class.h"

namespace crl::ui {

bool IsMenuSeparator(const MenuItem& item) {
  return item.commandId == 0 && item.text.empty() && item.children.empty() &&
         item.swatches.empty();
}

bool IsMenuSelectable(const MenuItem& item) { return item.enabled && !IsMenuSeparator(item); }

std::u16string MenuItemLabel(const MenuItem& item) {
  return item.translate ? platform::Translate(item.text) : item.text;
}

std::u16string MenuDisplayText(std::u16string_view text) {
  const size_t tab = text.find(u'\t');
  if (tab != std::u16string_view::npos) text = text.substr(0, tab);
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size()) {
      // "&x" shows x; "&&" shows one "&".
      out.push_back(text[++i]);
    }
  }
  return out;
}

std::u16string MenuShortcutText(std::u16string_view text) {
  const size_t tab = text.find(u'\t');
  if (tab == std::u16string_view::npos) return {};
  return NormalizeModifierWords(text.substr(tab + 1));
}

char16_t MenuMnemonic(std::u16string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return platform::LowerCaseUnit(text[i + 1]);
  }
  return 0;
}

}  // namespace crl::ui
