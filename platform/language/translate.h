#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace crl::platform {

using Translator = std::function<std::u16string(std::u16string_view)>;

// The text in the effective interface language. A leading "&", a tab with its shortcut, a
// count tail ("  (12)") and a sort arrow (" ▲", " ▼") stay out of the lookup and come back
// unchanged around the translated core. Without a translator the text is returned as given.
// Callable from any thread.
std::u16string Translate(std::u16string_view text);

// Installs the translator (replacing any earlier one), then notifies the language
// listeners so that views redraw their texts.
void SetTranslator(Translator translator);

}  // namespace crl::platform
