#include "graphics/fonts/graphic_font_checks.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <system_error>
#include <vector>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/shipped/shipped_files.h"
#include "platform/encoding/hex_text.h"
#include "platform/hashing/sha256.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"
#include "ui/text/font_registry.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBundledFonts = "bundled://fonts/";
constexpr std::string_view kEmbeddedFonts = "embedded://fonts/";

bool IsBundledAddress(std::string_view path) {
  return path.size() >= kBundledFonts.size() && path.starts_with(kBundledFonts);
}

std::map<std::string, GraphicFontFileInfo>& FontFileCache() {
  static std::map<std::string, GraphicFontFileInfo> cache;  // entries never move or go
  return cache;
}

std::string CodePointText(std::uint32_t cp) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04X", cp);
  return digits;
}

// The file system parent: the last component and the separators before it gone, '\' and '/'
// both counting, the root kept.
std::string ParentFolderText(const fs::path& path) {
  std::string text = path.string();
  std::size_t end = text.find_last_of("/\\");
  if (end == std::string::npos) return {};
  while (end > 0 && (text[end - 1] == '/' || text[end - 1] == '\\'))
    --end;
  return end == 0 ? text.substr(0, 1) : text.substr(0, end);
}

// Reads the carried file, writing it again first when a copy in the shipped folder no longer has
// the catalogue's bytes (a build whose font changed under the same path).
std::vector<std::uint8_t> ReadCarriedFont(const GraphicFontAsset& asset, const fs::path& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.empty() || !IsInShippedFolder(path)) return bytes;
  if (crl::platform::HexLower(crl::platform::Sha256(bytes)) == asset.sha256) return bytes;
  const std::string relative =
      "graphic-fonts/" + asset.assetPath.substr(kBundledFonts.size());
  if (RewriteShippedFile(relative)) return ReadWholeFile(path);
  return bytes;
}

void Inspect(const GraphicFontAsset& asset, GraphicFontFileInfo& info) {
  info.path = ResolveBuiltInFontPath(asset.assetPath);
  if (info.path.empty()) {
    info.error = "its file is not installed with this application";
    return;
  }
  std::error_code failure;
  if (!fs::is_regular_file(info.path, failure)) {
    info.error = "its file is missing from " + ParentFolderText(info.path);
    return;
  }
  info.present = true;
  const std::vector<std::uint8_t> bytes = ReadCarriedFont(asset, info.path);
  if (bytes.empty()) {
    info.error = "its file could not be read from " + info.path.string();
    return;
  }
  info.family = ReadFontFamilyName(bytes);
  if (info.family.empty()) {
    info.error = "its file is not a font this application can read";
    return;
  }
  info.characterMap = ReadFontCharacterMap(bytes);
  if (info.characterMap.format == 0 && info.characterMap.bytes.empty()) {
    info.error = "its file carries no character map";
  }
}

// The next code point of UTF-16 text, a lone surrogate standing for itself.
std::uint32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  std::uint32_t cp = text[i];
  if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
    ++i;
  }
  return cp;
}

bool IsLineControl(std::uint32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D;
}

bool SameFamily(std::u16string_view a, std::u16string_view b) {
  return crl::platform::CompareNoCase(a, b);
}

}  // namespace

std::mutex& GraphicFontCheckLock() {
  static std::mutex lock;
  return lock;
}

fs::path ResolveBuiltInFontPath(std::string_view assetPath) {
  if (!IsBundledAddress(assetPath)) return {};
  return ShippedFilePath("graphic-fonts/" + std::string(assetPath.substr(kBundledFonts.size())));
}

GraphicFontFileInfo& InspectBuiltInFontFile(const GraphicFontAsset& asset) {
  auto [entry, inserted] = FontFileCache().try_emplace(asset.assetPath);
  if (inserted) Inspect(asset, entry->second);
  return entry->second;
}

void RegisterBuiltInGraphicFonts() {
  std::vector<fs::path> files;
  for (const GraphicFontAsset& row : GraphicFonts()) {
    const fs::path path = ResolveBuiltInFontPath(row.assetPath);
    std::error_code error;
    if (!path.empty() && fs::is_regular_file(path, error)) files.push_back(path);
  }
  crl::ui::SetPackageFontFiles(std::move(files));
}

void EnsureGraphicFontsRegistered() {
  static std::once_flag once;
  std::call_once(once, RegisterBuiltInGraphicFonts);
}

std::string DescribeGraphicFontProblem(const GraphicDefinition& definition,
                                       const GraphicFontAsset& asset, std::string_view reason) {
  std::string message = crl::platform::NarrowText(asset.family) + ", the face " +
                        crl::platform::NarrowText(definition.name) + " is designed in, " +
                        std::string(reason);
  if (!message.empty()) {
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  }
  return message;
}

GraphicFontAvailability CheckGraphicFontAsset(const GraphicDefinition& definition,
                                              const GraphicFontAsset& asset) {
  GraphicFontAvailability result;
  const std::string_view path = asset.assetPath;
  if (path.size() > 16 && path.starts_with(kEmbeddedFonts)) {
    result.available = crl::ui::IsFontFamilyAvailable(asset.family);
    if (!result.available) {
      result.message = DescribeGraphicFontProblem(
          definition, asset, "is not compiled into this build, so the package cannot be drawn.");
    }
    return result;
  }
  if (!IsBundledAddress(path)) {
    result.message = "The font asset " + asset.id + " of " +
                     crl::platform::NarrowText(definition.name) +
                     " names an unknown source: " + asset.assetPath + ".";
    return result;
  }
  result.builtIn = true;
  EnsureGraphicFontsRegistered();
  const std::lock_guard lock(GraphicFontCheckLock());
  GraphicFontFileInfo& entry = InspectBuiltInFontFile(asset);
  if (!entry.error.empty()) {
    result.message =
        DescribeGraphicFontProblem(definition, asset, "cannot be used: " + entry.error + ".");
    return result;
  }
  if (!SameFamily(entry.family, asset.family)) {
    result.message = DescribeGraphicFontProblem(
        definition, asset,
        "cannot be used: the installed file calls itself " +
            crl::platform::NarrowText(entry.family) + ".");
    return result;
  }
  const auto generation = static_cast<std::int64_t>(crl::ui::FontRegistryGeneration());
  if (generation != entry.engineGeneration) {
    entry.engineLoaded = crl::ui::IsRegisteredFontFamily(entry.family);
    entry.engineGeneration = generation;
  }
  if (entry.engineLoaded) {
    result.available = true;
  } else {
    result.message = DescribeGraphicFontProblem(
        definition, asset,
        "is installed but this machine's text engine did not load it, so the package would draw "
        "in a substitute.");
  }
  return result;
}

bool CheckGraphicFontCoverage(const GraphicDefinition& definition, const GraphicFontAsset& asset,
                              std::u16string_view text, std::string* error) {
  std::uint32_t missing = 0;
  if (IsBundledAddress(asset.assetPath)) {
    std::unique_lock lock(GraphicFontCheckLock());
    const GraphicFontFileInfo& entry = InspectBuiltInFontFile(asset);
    if (!entry.error.empty() || !SameFamily(entry.family, asset.family)) {
      const std::string reason =
          entry.error.empty()
              ? "the installed file calls itself " + crl::platform::NarrowText(entry.family)
              : entry.error;
      lock.unlock();
      if (error != nullptr) {
        *error = DescribeGraphicFontProblem(definition, asset, "cannot be used: " + reason + ".");
      }
      return false;
    }
    bool covered = true;
    for (std::size_t i = 0; i < text.size() && covered; ++i) {
      const std::uint32_t cp = NextCodePoint(text, i);
      if (IsLineControl(cp) || entry.characterMap.Contains(cp)) continue;
      missing = cp;
      covered = false;
    }
    if (covered) return true;
  } else if (FamilyCoversText(asset.family, text, missing)) {
    return true;
  }
  if (error != nullptr) {
    *error = missing != 0
                 ? DescribeGraphicFontProblem(definition, asset,
                                              "has no glyph for U+" + CodePointText(missing) +
                                                  ". Change the text or choose another package.")
                 : DescribeGraphicFontProblem(definition, asset, "could not be resolved.");
  }
  return false;
}

bool FamilyCoversText(std::u16string_view family, std::u16string_view text,
                      std::uint32_t& missing) {
  missing = 0;
  if (family.empty()) return false;
  // The registered fonts first, then the fonts carried inside the program: packages whose fonts
  // are compiled in must pass their glyph check too.
  const std::shared_ptr<FcConfig> registered = crl::ui::RegisteredFontConfig();
  FcCharSet* chars = nullptr;
  FcFontSet* fonts = registered ? FcConfigGetFonts(registered.get(), FcSetApplication) : nullptr;
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    int weight = 0, slant = 0, width = FC_WIDTH_NORMAL;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
    if (!SameFamily(crl::platform::WidenText(reinterpret_cast<const char*>(name)), family)) continue;
    FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(fonts->fonts[i], FC_WIDTH, 0, &width);
    if (weight != FC_WEIGHT_REGULAR || slant != FC_SLANT_ROMAN || width != FC_WIDTH_NORMAL) continue;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch) break;
    chars = nullptr;
  }
  if (chars == nullptr) return crl::ui::UiFontCoversText(family, text, missing);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t cp = NextCodePoint(text, i);
    if (IsLineControl(cp)) continue;
    if (!FcCharSetHasChar(chars, cp)) {
      missing = cp;
      return false;
    }
  }
  return true;
}

}  // namespace rhv::project
