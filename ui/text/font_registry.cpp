#include "ui/text/font_registry.h"

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/text/text_conversion.h"
#include "ui/text/embedded_fonts.h"

namespace crl::ui {
namespace {

std::atomic<uint64_t> g_systemGeneration{1};
std::atomic<uint64_t> g_registryGeneration{1};

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool ContainsIgnoringCase(const std::vector<std::u16string>& list, std::u16string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [name](const std::u16string& f) { return EqualsIgnoringCase(f, name); });
}

std::u16string Widen(const char* utf8) {
  return platform::WidenText(utf8);
}

// The family names of every font of a configuration's application set (or, for the system,
// of all its fonts), unsorted.
std::vector<std::u16string> FamiliesOf(FcConfig* config, bool applicationOnly) {
  std::vector<std::u16string> out;
  if (!config) return out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = nullptr;
  if (applicationOnly) {
    FcFontSet* app = FcConfigGetFonts(config, FcSetApplication);
    if (app) {
      for (int i = 0; i < app->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(app->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
            *family) {
          out.push_back(Widen(reinterpret_cast<const char*>(family)));
        }
      }
    }
  } else {
    set = FcFontList(config, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
          *family) {
        out.push_back(Widen(reinterpret_cast<const char*>(family)));
      }
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return out;
}

// A configuration that reads no configuration files: only the fonts added to it.
FcConfig* EmptyConfig() {
  FcConfig* config = FcConfigCreate();
  return config;
}

// The carried bytes as a file the font libraries can open by name, without leaving anything on
// disk: an anonymous memory file, kept open for the life of the process.
std::string MemoryFontPath(const EmbeddedFont& font) {
  const int fd = memfd_create(font.name, MFD_CLOEXEC);
  if (fd < 0) return {};
  size_t done = 0;
  while (done < font.size) {
    const ssize_t n = write(fd, font.data + done, font.size - done);
    if (n <= 0) {
      close(fd);
      return {};
    }
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// unscii names its style "16" and carries no usable weight, so its one face is described twice:
// regular at weight 400 and bold at 700 with synthetic emboldening.
bool AddUnscii(FcConfig* config, const std::string& path) {
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
  if (!fonts) {
    // The application set appears with the first added file; add the face as is, then retune.
    return false;
  }
  int count = 0;
  FcPattern* face =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (!face) return false;
  for (int bold = 0; bold < 2; ++bold) {
    FcPattern* p = FcPatternDuplicate(face);
    FcPatternDel(p, FC_FAMILY);
    FcPatternDel(p, FC_STYLE);
    FcPatternDel(p, FC_FULLNAME);
    FcPatternDel(p, FC_WEIGHT);
    FcPatternDel(p, FC_WIDTH);
    FcPatternDel(p, FC_SLANT);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("unscii"));
    FcPatternAddString(p, FC_STYLE, reinterpret_cast<const FcChar8*>(bold ? "Bold" : "Regular"));
    FcPatternAddString(p, FC_FULLNAME,
                       reinterpret_cast<const FcChar8*>(bold ? "unscii-16 Bold" : "unscii-16"));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    if (bold) FcPatternAddBool(p, FC_EMBOLDEN, FcTrue);
    if (!FcFontSetAdd(fonts, p)) FcPatternDestroy(p);
  }
  FcPatternDestroy(face);
  return true;
}

struct UiFonts {
  FcConfig* config = nullptr;
  std::vector<std::u16string> families;  // sorted
};

const UiFonts& BuiltIn() {
  static const UiFonts fonts = [] {
    UiFonts f;
    FcInit();
    FcConfig* config = EmptyConfig();
    if (!config) return f;
    const auto files = EmbeddedFonts();
    // Urbanist Regular and Bold are the interface; without them there are no carried fonts.
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string path = MemoryFontPath(files[i]);
      const bool unscii = std::string_view(files[i].name).starts_with("unscii");
      bool ok = !path.empty();
      if (ok) {
        ok = unscii
                 ? AddUnscii(config, path)
                 : FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
      }
      if (!ok && i < 2) {
        FcConfigDestroy(config);
        return f;
      }
    }
    f.config = config;
    f.families = FamiliesOf(config, true);
    SortFamilyList(f.families);
    return f;
  }();
  return fonts;
}

struct Registry {
  std::mutex lock;
  std::vector<std::u16string> systemFamilies;
  uint64_t systemStamp = 0;
  std::vector<std::filesystem::path> packageFiles;
  std::vector<std::filesystem::path> projectFiles;
  std::shared_ptr<FcConfig> registered;
  std::vector<std::u16string> registeredList;
  std::vector<std::u16string> registeredFamilies;
  uint64_t registeredStamp = 0;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

// With the registry's lock held.
void RebuildRegistered(Registry& r) {
  std::vector<std::filesystem::path> combined = r.projectFiles;
  for (const auto& p : r.packageFiles) {
    if (std::find(combined.begin(), combined.end(), p) == combined.end()) combined.push_back(p);
  }
  r.registered.reset();
  r.registeredList.clear();
  if (!combined.empty()) {
    FcInit();
    FcConfig* config = EmptyConfig();
    bool any = false;
    for (const auto& path : combined) {
      // A file that is not a font (or not there) is skipped; faces without names still count.
      if (config &&
          FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        any = true;
      }
    }
    if (config && any) {
      r.registeredList = FamiliesOf(config, true);
      r.registered = std::shared_ptr<FcConfig>(config, [](FcConfig* c) { FcConfigDestroy(c); });
    } else if (config) {
      FcConfigDestroy(config);
    }
  }
  r.registeredFamilies.clear();
  r.registeredStamp = 0;
  g_registryGeneration.fetch_add(1);
}

void SetFiles(std::vector<std::filesystem::path> Registry::*list,
              std::vector<std::filesystem::path> files) {
  auto normal = NormaliseFontPaths(std::move(files));
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  if (r.*list == normal) return;
  r.*list = std::move(normal);
  RebuildRegistered(r);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define RHV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RHV_LEAK_CHECKED 1
#endif
#endif
#ifdef RHV_LEAK_CHECKED
// The one list of the process (the leak checker reads one). Fontconfig stores the links between
// its objects as offsets, so the leak checker cannot follow them from the configurations that
// live for the process and reports them as lost. The XIM client library keeps each key the
// window layer forwards to an input method on a queue until an answer that some servers never
// send (its own server side among them).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:xcb_xim_forward_event\n";
}
#endif

uint64_t SystemFontGeneration() {
  return g_systemGeneration.load();
}
void NotifySystemFontsChanged() {
  g_systemGeneration.fetch_add(1);
}
uint64_t FontRegistryGeneration() {
  return g_registryGeneration.load();
}

FcConfig* UiFontConfig() {
  return BuiltIn().config;
}

std::vector<std::u16string> BuiltInFontFamilies() {
  return BuiltIn().families;
}

bool IsBuiltInFontFamily(std::u16string_view family) {
  if (family.empty()) return false;
  return ContainsIgnoringCase(BuiltIn().families, ResolveFontFamilyAlias(family));
}

bool UiFontCoversText(std::u16string_view family, std::u16string_view text, uint32_t& missing) {
  missing = 0;
  FcConfig* config = UiFontConfig();
  if (!config || family.empty()) return false;
  const std::u16string resolved = ResolveFontFamilyAlias(family);
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
  FcCharSet* chars = nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    int weight = 0;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
    if (!EqualsIgnoringCase(Widen(reinterpret_cast<const char*>(name)), resolved)) continue;
    FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight);
    FcCharSet* c = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &c) != FcResultMatch) continue;
    if (!chars || weight == FC_WEIGHT_REGULAR) chars = c;
  }
  if (!chars) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp == u'\t' || cp == u'\n' || cp == u'\r') continue;
    if (!FcCharSetHasChar(chars, cp)) {
      missing = cp;
      return false;
    }
  }
  return true;
}

std::u16string ResolveFontFamilyAlias(std::u16string_view family) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> kAliases[] = {
      {u"Urbanist", u"Urbanist"},
      {u"Satoshi", u"Urbanist"},
      {u"unscii", u"unscii"},
      {u"Perfect DOS VGA 437 Win", u"unscii"},
      {u"PxPlus IBM VGA 8x16", u"unscii"},
  };
  for (const auto& [from, to] : kAliases) {
    if (EqualsIgnoringCase(family, from)) return std::u16string(to);
  }
  return std::u16string(family);
}

std::vector<std::u16string> SystemFontFamilies() {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  const uint64_t generation = g_systemGeneration.load();
  if (generation == r.systemStamp) return r.systemFamilies;
  FcInit();
  FcConfig* config = FcInitLoadConfigAndFonts();
  r.systemFamilies = FamiliesOf(config, false);
  if (config) FcConfigDestroy(config);
  SortFamilyList(r.systemFamilies);
  r.systemStamp = generation;
  return r.systemFamilies;
}

bool IsFontFamilyAvailable(std::u16string_view family) {
  if (family.empty()) return false;
  if (IsBuiltInFontFamily(family)) return true;
  return ContainsIgnoringCase(SystemFontFamilies(), family);
}

void SetPackageFontFiles(std::vector<std::filesystem::path> files) {
  SetFiles(&Registry::packageFiles, std::move(files));
}

void SetProjectFontFiles(std::vector<std::filesystem::path> files) {
  SetFiles(&Registry::projectFiles, std::move(files));
}

std::shared_ptr<FcConfig> RegisteredFontConfig() {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  return r.registered;
}

bool IsRegisteredFontFamily(std::u16string_view family) {
  if (family.empty()) return false;
  std::vector<std::u16string> copy;
  {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    const uint64_t generation = g_registryGeneration.load();
    if (r.registeredStamp != generation) {
      r.registeredFamilies = r.registeredList;
      SortFamilyList(r.registeredFamilies);
      r.registeredStamp = generation;
    }
    copy = r.registeredFamilies;
  }
  return ContainsIgnoringCase(copy, family);
}

std::vector<std::filesystem::path> NormaliseFontPaths(std::vector<std::filesystem::path> files) {
  // Paths keep their letter case: file names on this system are case-sensitive, so two paths
  // that differ only in case name two files.
  std::vector<std::filesystem::path> out;
  for (auto& f : files) {
    if (f.empty()) continue;
    std::filesystem::path normal = f.lexically_normal();
    if (std::find(out.begin(), out.end(), normal) != out.end()) continue;
    out.push_back(std::move(normal));
    if (out.size() == 64) break;
  }
  return out;
}

void SortFamilyList(std::vector<std::u16string>& families) {
  std::sort(families.begin(), families.end(), [](const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char16_t x = Lower(a[i]), y = Lower(b[i]);
      if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // names that differ only in case stay, in a fixed order
  });
  families.erase(std::unique(families.begin(), families.end()), families.end());
}

}  // namespace crl::ui
