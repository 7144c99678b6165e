#pragma once

#include <string>
#include <string_view>

#include "ui/core/ui_records.h"

namespace crl::ui {

// The rules every menu reads its rows and titles by.

// No id, no text, no children and no swatches: a line between rows that is never highlighted,
// chosen or counted as an accessible item.
bool IsMenuSeparator(const MenuItem& item);
// Not a separator and enabled.
bool IsMenuSelectable(const MenuItem& item);
// The row's text as it reads in the interface language (when the row asks for translation).
std::u16string MenuItemLabel(const MenuItem& item);
// A text cut at its first tab, each single "&" removed and "&&" shown as one "&"; a lone "&" at
// the very end is dropped.
std::u16string MenuDisplayText(std::u16string_view text);
// What follows the first tab, with the other platform's key names written as ours; empty
// without a tab.
std::u16string MenuShortcutText(std::u16string_view text);
// The character after the first single "&" ("&&" pairs are skipped), lower-cased; 0 for none.
char16_t MenuMnemonic(std::u16string_view text);

}  // namespace crl::ui
