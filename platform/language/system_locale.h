#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// The user's locale as a language tag such as "de-DE", read from LC_ALL, LC_MESSAGES and
// LANG in that order (the first one set wins); the code set and modifier are dropped and
// "_" becomes "-". "C" and "POSIX" mean English ("en"). Empty when none is set. At most 85
// units.
std::u16string UserLocaleName();

// The language part of UserLocaleName, lower-cased ("de-DE" gives "de"); "en" when there is
// none.
std::u16string UserLanguageCode();

// The editor's resolver: UserLanguageCode when the interface offers that language, else "en".
std::u16string ResolveUiLanguageFromLocale();

// The name of a locale such as "pt_BR" or "de" in the user's own language, from the
// system's locale data. Empty for an empty code; the code exactly as given (underscores kept)
// when the locale data has no name for it.
std::u16string LanguageDisplayName(std::u16string_view code);

}  // namespace crl::platform
