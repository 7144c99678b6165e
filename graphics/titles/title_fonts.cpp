#include "graphics/titles/title_fonts.h"

#include <mutex>
#include <unordered_map>

#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"
#include "ui/text/font_registry.h"

namespace rhv::gfx {
namespace {

struct FontResolutionCache {
  std::mutex mutex;
  std::unordered_map<FontResolutionKey, TitleFontResolution, FontResolutionKeyHash> entries;
  std::uint64_t systemGeneration = 0;
  std::uint64_t registryGeneration = 0;
};

FontResolutionCache& ResolutionCache() {
  static FontResolutionCache cache;
  return cache;
}

bool NameIs(std::u16string_view name, std::initializer_list<std::u16string_view> candidates) {
  for (std::u16string_view candidate : candidates) {
    if (crl::platform::CompareNoCase(name, candidate)) return true;
  }
  return false;
}

TitleFontResolution Compute(std::u16string_view family, std::uint64_t fontMediaId) {
  TitleFontResolution result;
  if (NameIs(family, {u"Urbanist", u"Satoshi", u"Segoe UI"})) {
    result.family = DefaultTitleFont();
  } else if (NameIs(family, {u"unscii", u"Perfect DOS VGA 437 Win", u"PxPlus IBM VGA 8x16"})) {
    result.family = crl::ui::IsBuiltInFontFamily(u"unscii") ? u"unscii" : DefaultTitleFont();
  } else if (family.empty()) {
    result.family = DefaultTitleFont();
  } else if ((fontMediaId != 0 && crl::ui::IsRegisteredFontFamily(family)) ||
             crl::ui::IsFontFamilyAvailable(family)) {
    result.family = std::u16string(family);
  } else {
    result.family = DefaultTitleFont();
    result.unavailable = std::u16string(family);
    result.substituted = true;
  }
  return result;
}

}  // namespace

std::u16string DefaultTitleFont() {
  return crl::ui::IsBuiltInFontFamily(u"Urbanist") ? u"Urbanist" : u"DejaVu Sans";
}

TitleFontResolution ResolveTitleFont(std::u16string_view family, std::uint64_t fontMediaId) {
  FontResolutionCache& cache = ResolutionCache();
  const std::lock_guard lock(cache.mutex);
  const std::uint64_t system = crl::ui::SystemFontGeneration();
  const std::uint64_t registry = crl::ui::FontRegistryGeneration();
  if (system != cache.systemGeneration || registry != cache.registryGeneration) {
    cache.entries.clear();
    cache.systemGeneration = system;
    cache.registryGeneration = registry;
  }
  FontResolutionKey key{std::u16string(family), fontMediaId};
  if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
  TitleFontResolution resolution = Compute(family, fontMediaId);
  if (cache.entries.size() >= 64) cache.entries.clear();
  cache.entries.emplace(std::move(key), resolution);
  return resolution;
}

void SetProjectFontFiles(const std::vector<std::u16string>& paths) {
  std::vector<std::filesystem::path> files;
  for (const std::u16string& path : paths)
    files.emplace_back(crl::platform::NarrowText(path));
  crl::ui::SetProjectFontFiles(std::move(files));
}

}  // namespace rhv::gfx
