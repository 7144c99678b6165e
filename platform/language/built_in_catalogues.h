#pragma once

#include <string>
#include <string_view>

#include "platform/language/translation_catalogue.h"

namespace crl::platform {

// The two catalogues compiled into the program. Columns after the English key:
// editor: "de", "es", "fr", "zh", "ko", "ja", "ru", "it", "pl", "nl", "sv";
// framework (the toolkit's common texts): "uk", then the same eleven.
const TranslationCatalogue& EditorCatalogue();
const TranslationCatalogue& FrameworkCatalogue();

// The editor's translator: LookupTranslationIn over the two built-in catalogues in the
// effective interface language.
std::u16string LookupTranslation(std::u16string_view text);

}  // namespace crl::platform
