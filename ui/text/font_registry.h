#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _FcConfig FcConfig;

namespace crl::ui {

// Interface fonts. Three font configurations stand apart: the carried fonts (built once per
// process from the bytes inside the program), the system's installed fonts, and the fonts the
// program registers at run time (the graphic font catalogue's and the open project's files).
// Any thread may call any of these.

// Raised by one for every system font change / every rebuild of the registered fonts; caches of
// anything derived from fonts store the values they used and rebuild when either differs.
uint64_t SystemFontGeneration();
void NotifySystemFontsChanged();
uint64_t FontRegistryGeneration();

// The configuration holding only the carried fonts (null when it could not be built). Lives for
// the process.
FcConfig* UiFontConfig();
// The carried families, sorted: "Silkscreen", "unscii", "Urbanist".
std::vector<std::u16string> BuiltInFontFamilies();
bool IsBuiltInFontFamily(std::u16string_view family);
// Whether the carried family has a glyph for every code point of the text (tab, line feed and
// carriage return aside); on false `missing` holds the first code point without one (0 when the
// family is not carried).
bool UiFontCoversText(std::u16string_view family, std::u16string_view text, uint32_t& missing);

// Requested family names that a carried family stands for ("Satoshi" is drawn with Urbanist),
// matched ignoring case on the whole name; any other name comes back unchanged.
std::u16string ResolveFontFamilyAlias(std::u16string_view family);

// Installed families, sorted; enumerated again only after a system font change.
std::vector<std::u16string> SystemFontFamilies();
// A carried family (after aliases) or an installed one; registered fonts are not consulted.
bool IsFontFamilyAvailable(std::u16string_view family);

// The registered font files. Each list is normalised (empty paths skipped, paths made lexically
// normal, duplicates dropped, at most 64 kept); an unchanged list changes nothing, a changed one
// rebuilds the registered configuration and raises the registry generation.
void SetPackageFontFiles(std::vector<std::filesystem::path> files);
void SetProjectFontFiles(std::vector<std::filesystem::path> files);
// The registered configuration, held by the caller while it uses it; null when none.
std::shared_ptr<FcConfig> RegisteredFontConfig();
bool IsRegisteredFontFamily(std::u16string_view family);
// The normalisation applied to a registered list.
std::vector<std::filesystem::path> NormaliseFontPaths(std::vector<std::filesystem::path> files);

// Sorts by lower-cased code units (a prefix first) and drops exact duplicates.
void SortFamilyList(std::vector<std::u16string>& families);

}  // namespace crl::ui
