#include "ui/decorations/decoration_catalog.h"

#include <algorithm>
#include <array>

#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr std::array<DecorationInfo, 64> kDecorations = {{
    {"default", u"Light Wave", "default", 501, 521},
    {"default-mist", u"Blue Streaks", "default", 601, 701},
    {"default-glow", u"Twilight River", "default", 602, 702},
    {"default-field", u"Azure Coast", "default", 603, 703},
    {"elegant-pink", u"Magnolia", "elegant-pink", 502, 522},
    {"elegant-pink-mist", u"Dew Iris", "elegant-pink", 604, 704},
    {"elegant-pink-glow", u"Mountain Blush", "elegant-pink", 605, 705},
    {"elegant-pink-field", u"Spring Facade", "elegant-pink", 606, 706},
    {"machi", u"Flow", "machi", 503, 523},
    {"machi-aurora", u"Dusk", "machi", 544, 564},
    {"machi-neon", u"Street", "machi", 545, 565},
    {"machi-canopy", u"Canopy", "machi", 546, 566},
    {"machi-storm", u"Moon", "machi", 547, 567},
    {"black", u"Rainy Street", "black", 504, 524},
    {"black-mist", u"Night Alley", "black", 607, 707},
    {"black-glow", u"Night Road", "black", 608, 708},
    {"black-field", u"City Night", "black", 609, 709},
    {"purple-studio", u"Fiber Glow", "purple-studio", 505, 525},
    {"purple-studio-mist", u"Purple Smoke", "purple-studio", 610, 710},
    {"purple-studio-glow", u"Neon Wheel", "purple-studio", 611, 711},
    {"purple-studio-field", u"Mirabell Garden", "purple-studio", 612, 712},
    {"prism", u"Crystal Spectrum", "prism", 506, 526},
    {"prism-harbor", u"Fishing Harbor", "prism", 634, 734},
    {"prism-violet", u"Violet Coast", "prism", 635, 735},
    {"prism-ribbon", u"Festival Canopy", "prism", 636, 736},
    {"prism-coral", u"Coral Reef", "prism", 637, 737},
    {"rainbow", u"Flag", "rainbow", 0, 0},
    {"rainbow-arc", u"Curves", "rainbow", 0, 0},
    {"rainbow-twist", u"Twist", "rainbow", 0, 0},
    {"rainbow-stream", u"Weave", "rainbow", 0, 0},
    {"rainbow-bloom", u"Bloom", "rainbow", 0, 0},
    {"emo", u"Wall", "emo", 507, 527},
    {"emo-hearts", u"Hearts", "emo", 550, 570},
    {"emo-stars", u"Stars", "emo", 542, 562},
    {"emo-spray", u"Spray", "emo", 541, 561},
    {"emo-diary", u"Diary", "emo", 543, 563},
    {"light", u"Empty Room", "light", 508, 528},
    {"light-mist", u"White Columns", "light", 613, 713},
    {"light-glow", u"Open Sky", "light", 614, 714},
    {"light-field", u"Pale Shore", "light", 615, 715},
    {"light-pink", u"Pink Petals", "light-pink", 509, 529},
    {"light-pink-mist", u"Rain Rose", "light-pink", 616, 716},
    {"light-pink-glow", u"Rose Wetlands", "light-pink", 617, 717},
    {"light-pink-field", u"Pink Valley", "light-pink", 618, 718},
    {"win31", u"Gray Plaza", "win31", 510, 530},
    {"win31-mist", u"Gray Facade", "win31", 619, 719},
    {"win31-glow", u"Glass Office", "win31", 620, 720},
    {"win31-field", u"Classroom", "win31", 621, 721},
    {"win31-midnight", u"Midnight Circuit", "win31-midnight", 511, 531},
    {"win31-midnight-mist", u"Night Trails", "win31-midnight", 622, 722},
    {"win31-midnight-glow", u"Blue Lights", "win31-midnight", 623, 723},
    {"win31-midnight-field", u"Night Office", "win31-midnight", 624, 724},
    {"win31-hotdog", u"Primary Mesh", "win31-hotdog", 512, 532},
    {"win31-hotdog-mist", u"Paint Swirl", "win31-hotdog", 625, 725},
    {"win31-hotdog-glow", u"Brick Grid", "win31-hotdog", 626, 726},
    {"win31-hotdog-field", u"Color City", "win31-hotdog", 627, 727},
    {"macintosh", u"Writer's Desk", "macintosh", 513, 533},
    {"macintosh-mist", u"Desk Typewriter", "macintosh", 628, 728},
    {"macintosh-glow", u"Paper Notebooks", "macintosh", 629, 729},
    {"macintosh-field", u"Office Desk", "macintosh", 630, 730},
    {"macintosh-dark", u"Night Keys", "macintosh-dark", 514, 534},
    {"macintosh-dark-mist", u"Night Typewriter", "macintosh-dark", 631, 731},
    {"macintosh-dark-glow", u"Orange Books", "macintosh-dark", 632, 732},
    {"macintosh-dark-field", u"Old Radio", "macintosh-dark", 633, 733},
}};

struct Alias {
  std::string_view stored;
  std::string_view replacement;
};

// Decorations that were retired, and what a stored choice of them shows now.
constexpr Alias kAliases[] = {
    {"prism-spectrum", "prism"},   {"machi-grove", "machi-canopy"}, {"machi-ink", "machi-storm"},
    {"machi-tide", "machi-storm"}, {"machi-ember", "machi-neon"},   {"machi-plum", "machi-aurora"},
    {"machi-paper", "machi"},      {"machi-lattice", "machi"},      {"machi-slate", "machi"},
};

struct ThemeDecoration {
  std::string_view themeId;
  std::string_view decorationId;
};

// The decoration each theme preset names as its own: every preset with decorations shows the one
// that carries its id.
constexpr ThemeDecoration kThemeDecorations[] = {
    {"default", "default"},
    {"elegant-pink", "elegant-pink"},
    {"machi", "machi"},
    {"black", "black"},
    {"purple-studio", "purple-studio"},
    {"prism", "prism"},
    {"rainbow", "rainbow"},
    {"emo", "emo"},
    {"light", "light"},
    {"light-pink", "light-pink"},
    {"win31", "win31"},
    {"win31-midnight", "win31-midnight"},
    {"win31-hotdog", "win31-hotdog"},
    {"macintosh", "macintosh"},
    {"macintosh-dark", "macintosh-dark"},
};

constexpr std::string_view kNone = "none";
constexpr std::string_view kFallback = "prism";

// The decoration a theme's style names; empty for themes without decorations.
std::string_view ThemeDecorationOf(std::string_view themeId) {
  for (const ThemeDecoration& t : kThemeDecorations) {
    if (t.themeId == themeId) return t.decorationId;
  }
  return {};
}

std::string_view ReplaceRetired(std::string_view id) {
  for (const Alias& a : kAliases) {
    if (a.stored == id) return a.replacement;
  }
  return id;
}

const DecorationInfo* FindExact(std::string_view id) {
  for (const DecorationInfo& d : kDecorations) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

void Refresh();

void InstallGlassRoute();

struct CatalogState {
  std::string stored;
  GlassTriple glass;
  std::string glassThemeId;
  bool glassRecorded = false;
  bool chromeGlass = false;

  // The decoration shown and the glass follow every theme change.
  CatalogState() {
    AddThemeListener([] { Refresh(); });
    InstallGlassRoute();
  }
};

CatalogState& State() {
  static CatalogState state;
  return state;
}

// The decoration shown for the stored choice under the current theme: a choice made under
// another theme gives way to the theme's own decoration.
std::string_view ShownDecoration() {
  const CatalogState& s = State();
  if (s.stored == kNone) return {};
  const std::string_view themeDefault = ThemeDecorationOf(CurrentThemeId());
  if (themeDefault.empty()) return {};
  if (!s.stored.empty()) {
    return DecorationThemeId(s.stored) == DecorationThemeId(themeDefault)
               ? std::string_view(s.stored)
               : themeDefault;
  }
  return CurrentThemeId() == "default" ? std::string_view() : themeDefault;
}

void StoreGlass(const GlassTriple& glass) {
  CatalogState& s = State();
  s.glass = glass;
  s.glassThemeId = CurrentThemeId();
  s.glassRecorded = true;
  // The dock paints with the glass values of ui/theme; keep them equal to ours.
  StorePanelGlass(PanelGlassValues{glass.transparency, glass.blur, glass.frost});
}

void ResetGlassToTheme() {
  const GlassTriple d = ThemePanelGlassDefaults();
  SetPanelGlass(d.transparency, d.blur, d.frost);
}

// Glass set through ui/theme (the dock's view) lands here, so it is kept per theme like ours.
void InstallGlassRoute() {
  RoutePanelGlass({[](PanelGlassValues v) { SetPanelGlass(v.tint, v.blur, v.frost); },
                   [] { ResetGlassToTheme(); }});
}

// Linking the catalogue is enough to route the glass, before anything else asks for it.
[[maybe_unused]] const bool kGlassRouted = [] {
  State();
  return true;
}();

// Hands the stored choice and the decoration shown to ui/theme, which the dock and the elements
// ask while they lay out and paint.
void Refresh() {
  PanelGlassSettings();
  SetWallpaperSetting(State().stored);
  SetThemeDecorationId(std::string(ShownDecoration()));
}

}  // namespace

std::span<const DecorationInfo> DecorationRegistry() {
  return kDecorations;
}

bool IsPlainDecorationId(std::string_view id) {
  return !id.empty() && id.find_first_of("/\\:.") == std::string_view::npos;
}

std::string_view CanonicalDecorationId(std::string_view id) {
  if (id == kNone) return kNone;
  if (!IsPlainDecorationId(id)) return kFallback;
  const DecorationInfo* row = FindExact(ReplaceRetired(id));
  return row ? row->id : kFallback;
}

const DecorationInfo* FindDecoration(std::string_view id) {
  return FindExact(ReplaceRetired(id));
}

std::string_view DecorationThemeId(std::string_view id) {
  if (id.empty() || id == kNone) return {};
  const DecorationInfo* row = FindExact(id == "prism-spectrum" ? kFallback : id);
  return row ? row->themeId : std::string_view();
}

std::string_view DefaultDecorationForTheme(std::string_view themeId) {
  if (themeId.empty() || themeId == "default") return kNone;
  const std::string_view own = ThemeDecorationOf(themeId);
  return own.empty() ? kNone : CanonicalDecorationId(own);
}

void SetDecoration(std::string_view id) {
  State().stored = id.empty() ? std::string() : std::string(CanonicalDecorationId(id));
  Refresh();
}

const std::string& StoredDecorationId() {
  return State().stored;
}

void ApplyDecorationLayoutDefaults(std::string_view id) {
  if (!id.empty() && id != kNone) {
    SetDockGutters(true);
    return;
  }
  SetDockGutters(false);
  SetBareDockTabStrip(false);
}

void SetPanelGlass(float transparency, float blur, float frost) {
  const PanelGlassValues clamped = ClampPanelGlass({transparency, blur, frost});
  StoreGlass({clamped.tint, clamped.blur, clamped.frost});
}

GlassTriple ThemePanelGlassDefaults() {
  const Style& style = CurrentStyle();
  return {style.glassTint, style.glassBlur, style.glassFrost};
}

GlassTriple PanelGlassSettings() {
  const CatalogState& s = State();
  // A theme switch brings the new theme's own glass, whatever was set under the old one.
  if (!s.glassRecorded || s.glassThemeId != CurrentThemeId()) StoreGlass(ThemePanelGlassDefaults());
  return State().glass;
}

GlassTriple EffectivePanelGlass() {
  if (HighContrastEnabled() || ShownDecoration().empty()) return {};
  return PanelGlassSettings();
}

bool PanelGlassActive() {
  return EffectivePanelGlass().transparency > 0.001f;
}

void SetChromeGlass(bool on) {
  State().chromeGlass = on;
}
bool ChromeGlassEnabled() {
  return State().chromeGlass;
}
bool ChromeGlassActive() {
  return State().chromeGlass && PanelGlassActive();
}

bool BareTabStripActive() {
  return BareDockTabStrip();
}

bool DockGuttersWhenMissing(std::string_view dockWallpaper) {
  return !dockWallpaper.empty() && dockWallpaper != kNone;
}

void ApplyDecorationSettings(DecorationSettings& settings) {
  settings.dockWallpaper = std::string(CanonicalDecorationId(settings.dockWallpaper));
  SetDecoration(settings.dockWallpaper);
  SetDockGutters(settings.dockGutters);
  SetPanelGlass(settings.panelTransparency, settings.panelBlur, settings.panelFrost);
  SetChromeGlass(settings.chromeGlass);
  SetBareDockTabStrip(settings.bareDockTabStrip);
}

void ApplyThemeDecorationDefaults() {
  SetDecoration("");
  ResetGlassToTheme();
  ApplyDecorationLayoutDefaults(DefaultDecorationForTheme(CurrentThemeId()));
}

void ChooseDecoration(std::string_view id) {
  SetDecoration(id);
  ApplyDecorationLayoutDefaults(id);
}

}  // namespace crl::ui
