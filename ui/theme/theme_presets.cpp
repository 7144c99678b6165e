#include "ui/theme/theme_presets.h"

#include <mutex>

#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// The colours that tell the presets apart; everything else follows from them.
struct Telling {
  uint32_t background, surface, chromeSurface, hoverFill, selectionFill, inputFill, border;
  uint32_t accent, accentHover, accentPressed, accentMuted, textOnAccent, focusRing;
  uint32_t text, textSecondary, textMuted, textDisabled, separator;
  uint32_t success, warning, error, playhead;
  float scrimAlpha;
  uint32_t viewerBackground;
  uint32_t clipVideo, clipAudio, clipTitle, clipTranscript, clipAdjustment, waveform;
};

struct Metrics {
  float radiusSmall, radiusMedium, radiusLarge, sliderTrack, sliderThumb, decoration;
  uint8_t material;
  float glassTint, glassBlur, glassFrost;
};

void SetAccentFamily(Style& s, const Telling& t) {
  s.accent = ColorHex(t.accent, 1);
  s.accentHover = ColorHex(t.accentHover, 1);
  s.accentPressed = ColorHex(t.accentPressed, 1);
  s.accentMuted = ColorHex(t.accentMuted, 1);
  s.textOnAccent = ColorHex(t.textOnAccent, 1);
  s.focusRing = ColorHex(t.focusRing, 1);
  s.accentCopy1 = s.accent;
  s.accentCopy2 = s.accent;
  s.dropIndicator = s.accent;
  s.accentTint = WithAlpha(Mix(s.accent, s.background, 0.3f), 0.22f);
  s.accentTintStrong = WithAlpha(Mix(s.accent, s.background, 0.3f), 0.45f);
}

// A preset that keeps the default surfaces and text and changes the accent family.
Style AccentPreset(std::string_view name, const Telling& t) {
  Style s = DefaultThemeStyle();
  s.name = name;
  s.selectionFill = ColorHex(t.selectionFill, 1);
  SetAccentFamily(s, t);
  return s;
}

// A preset that changes the whole palette.
Style PalettePreset(std::string_view name, const Telling& t, bool light) {
  Style s = DefaultThemeStyle();
  s.name = name;
  s.background = ColorHex(t.background, 1);
  s.surface = ColorHex(t.surface, 1);
  s.chromeSurface = ColorHex(t.chromeSurface, 1);
  s.hoverFill = ColorHex(t.hoverFill, 1);
  s.selectionFill = ColorHex(t.selectionFill, 1);
  s.inputFill = ColorHex(t.inputFill, 1);
  s.border = ColorHex(t.border, 1);
  s.text = ColorHex(t.text, 1);
  s.textSecondary = ColorHex(t.textSecondary, 1);
  s.textMuted = ColorHex(t.textMuted, 1);
  s.textDisabled = ColorHex(t.textDisabled, 1);
  s.separator = ColorHex(t.separator, 1);
  s.success = ColorHex(t.success, 1);
  s.warning = ColorHex(t.warning, 1);
  s.error = ColorHex(t.error, 1);
  s.playhead = ColorHex(t.playhead, 1);
  s.modalScrim = ColorHex(0x000000, t.scrimAlpha);
  s.viewerBackground = ColorHex(t.viewerBackground, 1);
  s.clipVideo = ColorHex(t.clipVideo, 1);
  s.clipAudio = ColorHex(t.clipAudio, 1);
  s.clipTitle = ColorHex(t.clipTitle, 1);
  s.clipTranscript = ColorHex(t.clipTranscript, 1);
  s.clipAdjustment = ColorHex(t.clipAdjustment, 1);
  s.waveform = ColorHex(t.waveform, 1);
  SetAccentFamily(s, t);

  // The rest follows the surfaces and text.
  s.menuSurface = Mix(s.surface, s.hoverFill, 0.4f);
  s.inputFillDisabled = s.chromeSurface;
  s.inputFillFocused = s.surface;
  s.borderDisabled = s.separator;
  s.borderStrong = s.textMuted;
  s.textOnSelection = s.text;
  s.textTertiary = s.textSecondary;
  s.textAlternate = s.textSecondary;
  s.textFaint = s.textMuted;
  s.dialogDivider = Mix(s.border, s.textMuted, 0.25f);
  s.sliderTrack = s.border;
  s.scrollThumb = s.dialogDivider;
  s.inactiveCaption = s.background;
  s.inactiveCaptionText = s.text;
  s.deepBackground = Mix(s.background, light ? ColorHex(0xFFFFFF, 1) : ColorHex(0, 1), 0.4f);
  s.separator = ColorHex(t.separator, 1);
  s.waveformBackground =
      light ? Mix(s.background, ColorHex(0, 1), 0.08f) : Mix(s.background, ColorHex(0, 1), 0.3f);
  s.codeBlockFill = s.waveformBackground;
  s.scopeBackground = s.waveformBackground;
  s.thumbnailBackground = s.waveformBackground;
  s.plannedTrackFill = Mix(s.surface, s.background, 0.5f);
  s.laneFill2 = Mix(s.background, s.chromeSurface, 0.5f);
  s.laneFill3 = s.background;
  s.warningWash = WithAlpha(s.warning, 0.42f);
  s.errorWash = WithAlpha(s.error, 0.42f);
  s.successWash = WithAlpha(s.success, 0.42f);
  s.warningTint = WithAlpha(s.warning, 0.3f);
  s.warningTintStrong = WithAlpha(s.warning, 0.62f);
  s.successTint = WithAlpha(s.success, 0.16f);
  if (light) {
    // Washes darken instead of lighten on light surfaces.
    s.overlayFaint = ColorHex(0x000000, 0.045f);
    s.overlayStrong = ColorHex(0x000000, 0.2f);
    s.overlaySoft = ColorHex(0x000000, 0.07f);
    s.overlayHover = ColorHex(0x000000, 0.06f);
    s.overlayPressed = ColorHex(0x000000, 0.14f);
    s.shadow = ColorHex(0x000000, 0.18f);
    s.clipLight = ColorHex(0xFFFFFF, 1);
    s.curveKey = ColorHex(0xFFFFFF, 0.8f);
    s.waveformAlt1 = Mix(s.waveform, ColorHex(0, 1), 0.2f);
    s.waveformAlt2 = s.waveform;
    s.waveformAlt3 = ColorHex(0xB06A10, 1);
  } else {
    s.waveformAlt1 = Mix(s.waveform, ColorHex(0, 1), 0.15f);
    s.waveformAlt2 = s.waveform;
  }
  return s;
}

void SetMetrics(Style& s, const Metrics& m) {
  s.radiusSmall = m.radiusSmall;
  s.radiusMedium = m.radiusMedium;
  s.radiusLarge = m.radiusLarge;
  s.sliderTrackThickness = m.sliderTrack;
  s.sliderThumbSize = m.sliderThumb;
  s.decorationStrength = m.decoration;
  s.materialStyle = m.material;
  s.glassTint = m.glassTint;
  s.glassBlur = m.glassBlur;
  s.glassFrost = m.glassFrost;
  s.wallpaperAllowed = 1;
  // The default dock values, which every preset sets.
  const Style d = DefaultThemeStyle();
  s.splitBarThickness = d.splitBarThickness;
  s.dockGutterWidth = d.dockGutterWidth;
  s.dockPanelRadius = d.dockPanelRadius;
}

void SetTabPalette(Style& s, std::initializer_list<uint32_t> colours) {
  uint8_t n = 0;
  for (uint32_t c : colours)
    s.tabPalette[n++] = ColorHex(c, 1);
  s.tabPaletteCount = n;
}

constexpr Telling kDark{0x0E1013, 0x16191E, 0x121519, 0x1D2229, 0x1C3A44, 0x090B0E,
                        0x262C33, 0x22C8E0, 0x55D9EC, 0x15616F, 0x15616F, 0x061012,
                        0x22C8E0, 0xE6EEF2, 0x8EA2AE, 0x788C98, 0x8EA2AE, 0x1E242A,
                        0x3DDC97, 0xFFB020, 0xFF5C6A, 0xFFB020, 0.68f,    0x16191E,
                        0x2C4A63, 0x2A5145, 0x54406B, 0x3F4A62, 0x634A2C, 0x4F9FE8};

Telling Accent(uint32_t selection, uint32_t accent, uint32_t hover, uint32_t pressed,
               uint32_t muted, uint32_t onAccent) {
  Telling t = kDark;
  t.selectionFill = selection;
  t.accent = accent;
  t.accentHover = hover;
  t.accentPressed = pressed;
  t.accentMuted = muted;
  t.textOnAccent = onAccent;
  t.focusRing = accent;
  return t;
}

constexpr Telling kBlack{0x000000, 0x111111, 0x0A0A0A, 0x1A1A1A, 0x222222, 0x000000,
                         0x2A2A2A, 0xF2F2F2, 0xFFFFFF, 0xC8C8C8, 0x5A5A5A, 0x000000,
                         0xF2F2F2, 0xF0F0F0, 0xA8A8A8, 0x9A9A9A, 0xA8A8A8, 0x1A1A1A,
                         0x3DDC97, 0xFFB020, 0xFF5C6A, 0xFFB020, 0.68f,    0x16191E,
                         0x2A2A2A, 0x242424, 0x303030, 0x2A2E36, 0x362E2A, 0xD0D0D0};
constexpr Telling kEmo{0x0F0A15, 0x1A1122, 0x140D1B, 0x271932, 0x2B0A1B, 0x0A0710,
                       0x33243F, 0xFF3D85, 0xFF6BA3, 0xD11C60, 0x7E1140, 0x1A0410,
                       0xFF3D85, 0xF3ECF7, 0xB3A3BF, 0x9C8BAA, 0xB3A3BF, 0x1E242A,
                       0x3DDC97, 0xFFB020, 0xFF5C6A, 0xFFB020, 0.68f,    0x16191E,
                       0x2C4A63, 0x2A5145, 0x54406B, 0x3F4A62, 0x634A2C, 0xFF6BA3};
constexpr Telling kLight{0xEEF0F3, 0xF7F8FA, 0xE4E7EB, 0xD8DCE1, 0xD4E8EE, 0xFFFFFF,
                         0xC2C7CD, 0x00758A, 0x00667A, 0x005568, 0xB7DFE6, 0xFFFFFF,
                         0x00758A, 0x172026, 0x40515B, 0x50616A, 0x44545D, 0xC2C7CD,
                         0x087A4F, 0x8B5A00, 0xB42334, 0x8B5A00, 0.48f,    0x16191E,
                         0x2C6A8A, 0x2E7A5C, 0x6A4F8A, 0x4A5870, 0x8A6A2C, 0x185FA8};

// The metrics every retro preset shares, and those that tell the two families apart.
void SetRetroMetrics(Style& s, bool mac) {
  s.fontSize = 12;
  s.smallFontSize = 10;
  s.titleFontSize = 14;
  s.textRendering = 1;
  s.focusRingWidth = 1;
  s.spaceM = mac ? 8 : 7;
  s.spaceL = mac ? 12 : 10;
  s.spaceXL = mac ? 16 : 14;
  s.iconSize = mac ? 16 : 14;
  s.iconSizeMedium = mac ? 20 : 18;
  s.iconSizeLarge = mac ? 24 : 22;
  s.scrollBarThickness = mac ? 15 : 16;
  s.scrollBarButtonLength = mac ? 15 : 16;
  s.scrollBarArrowSize = mac ? 12 : 13;
  s.sliderThumbSize = mac ? 12 : 13;
  s.titleBarHeight = mac ? 19 : 22;
  s.captionButtonWidth = mac ? 17 : 22;
  s.menuBarHeight = mac ? 19 : 22;
  s.radiusSmall = s.radiusMedium = s.radiusLarge = 0;
  s.controlHeight = mac ? 24 : 26;
  s.barHeight = mac ? 34 : 38;
  s.dockTabHeight = mac ? 24 : 26;
  s.splitBarThickness = mac ? 4 : 6;
  s.dockGutterWidth = 8;
  s.dockPanelRadius = 0;
  s.toolButtonSize = mac ? 26 : 30;
  s.motionFast = 0;
  s.motionNormal = 0;
  s.decorationStrength = 0;
  s.wallpaperAllowed = 1;
  s.materialStyle = 0;
  s.tabPaletteCount = 0;
}

// The chrome and control colours of a retro preset.
struct RetroExtra {
  uint32_t menuSurface, inputFillDisabled, inputFillFocused, borderStrong, sliderTrack, scrollThumb,
      codeBlockFill, inactiveCaption, inactiveCaptionText;
  float shadowAlpha;
  uint32_t overlay;  // white or black washes
  float hoverAlpha, pressedAlpha;
};

Style RetroPreset(const Style& from, std::string_view name, const Telling& t, const RetroExtra& x,
                  bool light) {
  Style s = PalettePreset(name, t, light);
  // PalettePreset starts from the default record; the retro ones keep their family's base.
  s.uiFontFamily = from.uiFontFamily;
  s.monoFontFamily = from.monoFontFamily;
  s.menuSurface = ColorHex(x.menuSurface, 1);
  s.inputFillDisabled = ColorHex(x.inputFillDisabled, 1);
  s.inputFillFocused = ColorHex(x.inputFillFocused, 1);
  s.borderStrong = ColorHex(x.borderStrong, 1);
  s.sliderTrack = ColorHex(x.sliderTrack, 1);
  s.scrollThumb = ColorHex(x.scrollThumb, 1);
  s.codeBlockFill = ColorHex(x.codeBlockFill, 1);
  s.inactiveCaption = ColorHex(x.inactiveCaption, 1);
  s.inactiveCaptionText = ColorHex(x.inactiveCaptionText, 1);
  s.shadow = ColorHex(0x000000, x.shadowAlpha);
  s.overlayHover = ColorHex(x.overlay, x.hoverAlpha);
  s.overlayPressed = ColorHex(x.overlay, x.pressedAlpha);
  s.curveKey = ColorHex(light ? 0xFFFFFF : 0x000000, 0.8f);
  s.playingTitleBright = s.accentHover;
  s.playingTitleDeep = s.accent;
  return s;
}

constexpr Telling kWin31{0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xE0E0E0, 0x000080, 0xFFFFFF,
                         0x000000, 0x000080, 0x245D96, 0xC0C0C0, 0x000080, 0xFFFFFF,
                         0x000000, 0x000000, 0x404040, 0x404040, 0x474747, 0x808080,
                         0x008000, 0x6A6A00, 0x800000, 0x800000, 0.35f,    0x16191E,
                         0x000080, 0x008080, 0x800080, 0x3F4A62, 0x6A6A00, 0x000080};
constexpr Telling kWin31Midnight{0x171A1F, 0x22262D, 0x171A1F, 0x303640, 0x285F93, 0x171A1F,
                                 0x858D99, 0x285F93, 0x2F689A, 0x303640, 0x285F93, 0xF3F4F6,
                                 0xF3F4F6, 0xF3F4F6, 0xBEC4CC, 0xBEC4CC, 0xBEC4CC, 0x858D99,
                                 0x7ED69A, 0xF1C75B, 0xF07878, 0xF07878, 0.35f,    0x16191E,
                                 0x285F93, 0x28756F, 0x744F79, 0x3F4A62, 0x76662D, 0x72CDD2};
constexpr Telling kWin31Hotdog{0xF4D35E, 0xF4D35E, 0xF4D35E, 0xFAE797, 0x71333A, 0xF4D35E,
                               0x241A12, 0xA63D40, 0x8D3034, 0xF4D35E, 0xA63D40, 0xFFFFFF,
                               0x241A12, 0x241A12, 0x241A12, 0x241A12, 0x241A12, 0x241A12,
                               0x285C37, 0x71333A, 0x71333A, 0x241A12, 0.35f,    0x16191E,
                               0xA63D40, 0x71333A, 0x59365B, 0x3F4A62, 0x6D632D, 0xA63D40};
constexpr Telling kMac{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xE8E8E8, 0x000000, 0xFFFFFF,
                       0x000000, 0x000000, 0x303030, 0x000000, 0x000000, 0xFFFFFF,
                       0x000000, 0x000000, 0x404040, 0x404040, 0x474747, 0x000000,
                       0x000000, 0x000000, 0x000000, 0x000000, 0.2f,     0x16191E,
                       0x000000, 0xBFBFBF, 0x404040, 0x3F4A62, 0x606060, 0x000000};
constexpr Telling kMacDark{0x000000, 0x000000, 0x000000, 0x292929, 0xFFFFFF, 0x000000,
                           0xFFFFFF, 0xFFFFFF, 0xD5D5D5, 0x9F9F9F, 0xFFFFFF, 0x000000,
                           0xFFFFFF, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xFFFFFF,
                           0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0.6f,     0x16191E,
                           0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x3F4A62, 0xC0C0C0, 0xFFFFFF};

void AppendRetroPresets(std::vector<NamedTheme>& list) {
  Style win = StyleFromNothing();
  win.uiFontFamily = u"unscii";
  win.monoFontFamily = u"unscii";
  SetRetroMetrics(win, false);
  Style mac = StyleFromNothing();
  mac.uiFontFamily = u"Silkscreen";
  mac.monoFontFamily = u"Lucida Console";
  SetRetroMetrics(mac, true);

  // `id` is a literal: the record's name views it.
  auto add = [&list](std::string_view id, std::u16string display, const Style& base,
                     const Telling& t, const RetroExtra& x, bool light, bool isMac, float tint,
                     float blur, float frost) {
    Style s = RetroPreset(base, id, t, x, light);
    SetRetroMetrics(s, isMac);
    s.glassTint = tint;
    s.glassBlur = blur;
    s.glassFrost = frost;
    list.push_back(
        NamedTheme{std::string(id), std::move(display), s, isMac ? "macintosh" : "win31", 1});
  };
  add("win31", u"Redmond", win, kWin31,
      {0xC0C0C0, 0xC0C0C0, 0xE0E0E0, 0x808080, 0xE0E0E0, 0xC0C0C0, 0xFFFFFF, 0x808080, 0x000000,
       0.35f, 0x000000, 0.18f, 0.4f},
      true, false, 0, 0, 0);
  add("win31-midnight", u"Redmond Midnight", win, kWin31Midnight,
      {0x22262D, 0x22262D, 0x22262D, 0x858D99, 0x858D99, 0x22262D, 0x171A1F, 0x808080, 0x000000,
       0.35f, 0xFFFFFF, 0.12f, 0.28f},
      false, false, 0, 0, 0);
  add("win31-hotdog", u"Redmond Hotdog Stand", win, kWin31Hotdog,
      {0xF4D35E, 0xE0C76E, 0xF4D35E, 0x241A12, 0xA63D40, 0xF4D35E, 0xF4D35E, 0x808080, 0x000000,
       0.35f, 0x000000, 0.2f, 0.45f},
      true, false, 0, 0, 0);
  add("macintosh", u"Cupertino", mac, kMac,
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x606060, 0xDADADA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000,
       0.35f, 0x000000, 0.2f, 0.45f},
      true, true, 0.14f, 16, 0.7f);
  add("macintosh-dark", u"Cupertino Midnight", mac, kMacDark,
      {0x000000, 0x000000, 0x000000, 0xC0C0C0, 0xC0C0C0, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
       0.7f, 0xFFFFFF, 0.14f, 0.32f},
      false, true, 0.16f, 16, 0.6f);
}

NamedTheme Make(std::string id, std::u16string display, Style style, const Metrics& m) {
  SetMetrics(style, m);
  return NamedTheme{std::move(id), std::move(display), style, "default", 0};
}

std::vector<NamedTheme> BuildPresets() {
  std::vector<NamedTheme> list;
  list.reserve(15);
  NamedTheme def{"default", u"Default", DefaultThemeStyle(), "default", 0};
  list.push_back(def);

  list.push_back(Make("elegant-pink", u"Elegant Pink",
                      AccentPreset("elegant-pink", Accent(0x4A162D, 0xEC3D96, 0xF26DB5, 0xE5378E,
                                                          0x8E1A56, 0x061012)),
                      {4, 6, 10, 4, 12, 1, 2, 0.22f, 24, 0.42f}));
  list.push_back(Make(
      "machi", u"Machi",
      AccentPreset("machi", Accent(0x20331A, 0x5EC738, 0x7EE05A, 0x449E23, 0x3A612C, 0x0D140A)),
      {4, 6, 10, 4, 12, 1, 0, 0.2f, 20, 0.34f}));
  list.push_back(Make("black", u"Film Noir", PalettePreset("black", kBlack, false),
                      {4, 6, 10, 4, 12, 1, 4, 0.14f, 14, 0.5f}));
  list.push_back(Make("purple-studio", u"Purple Studio",
                      AccentPreset("purple-studio", Accent(0x2C2748, 0x8A7CF6, 0xA89BFA, 0x6A5CDE,
                                                           0x4A4088, 0x0C0918)),
                      {6, 10, 16, 5, 14, 1, 2, 0.24f, 28, 0.42f}));
  list.push_back(Make(
      "prism", u"Prism",
      AccentPreset("prism", Accent(0x3A1828, 0xE0569A, 0xF07AB4, 0xB03A72, 0x6A2A48, 0x14060C)),
      {5, 8, 12, 4, 12, 1, 2, 0.26f, 24, 0.36f}));
  NamedTheme rainbow = Make(
      "rainbow", u"Rainbow",
      AccentPreset("rainbow", Accent(0x2E1424, 0xC85AA0, 0xDC78B4, 0x9A3A78, 0x5A2848, 0x12080E)),
      {5, 8, 12, 4, 12, 1, 2, 0.22f, 18, 0.35f});
  SetTabPalette(rainbow.style, {0xE05454, 0xE08A3A, 0xC8B03A, 0x3A9A5A, 0x4A6EC8, 0x8A4AAA});
  list.push_back(rainbow);
  NamedTheme emo = Make("emo", u"Emo", PalettePreset("emo", kEmo, false),
                        {3, 5, 8, 4, 12, 0.9f, 4, 0.18f, 16, 0.56f});
  SetTabPalette(emo.style, {0xFF3D85, 0xFF7A2F, 0xA855F7});
  list.push_back(emo);
  NamedTheme light = Make("light", u"Light", PalettePreset("light", kLight, true),
                          {4, 6, 10, 4, 12, 1, 1, 0.12f, 28, 0.78f});
  list.push_back(light);

  // "light" with a magenta accent family: fifteen colours and the glass values change.
  NamedTheme pink = light;
  pink.id = "light-pink";
  pink.displayName = u"Light Pink";
  Style& p = pink.style;
  p.name = "light-pink";
  p.selectionFill = ColorHex(0xF9D3E6, 1);
  p.accent = ColorHex(0xD6006E, 1);
  p.accentHover = ColorHex(0xBC0061, 1);
  p.accentPressed = ColorHex(0x9E0052, 1);
  p.accentMuted = ColorHex(0xF6C9DF, 1);
  p.focusRing = p.accent;
  p.accentCopy1 = p.accent;
  p.accentCopy2 = p.accent;
  p.dropIndicator = p.accent;
  p.accentTint = WithAlpha(Mix(p.accent, p.background, 0.3f), 0.22f);
  p.accentTintStrong = WithAlpha(Mix(p.accent, p.background, 0.3f), 0.45f);
  p.curveLine = ColorHex(0xC2187A, 1);
  p.curveKeySelected = ColorHex(0xF9D3E6, 1);
  p.playingTitleBright = ColorHex(0xD6006E, 1);
  p.playingTitleDeep = ColorHex(0x9E0052, 1);
  p.glassTint = 0.14f;
  p.glassBlur = 30;
  p.glassFrost = 0.74f;
  list.push_back(pink);

  AppendRetroPresets(list);
  return list;
}

struct AccentState {
  std::string accentId = "preset";
  bool highContrast = false;
};

AccentState& Accents() {
  static AccentState state;
  return state;
}

struct NamedAccents {
  std::string_view theme;
  AccentChoice choices[3];
};

constexpr NamedAccents kNamedAccents[] = {
    {"default",
     {{"blue", u"Blue", ColorHex(0x4F8EDC, 1)},
      {"mint", u"Mint", ColorHex(0x3FB58B, 1)},
      {"amber", u"Amber", ColorHex(0xD49A32, 1)}}},
    {"elegant-pink",
     {{"rose", u"Rose", ColorHex(0xE74C7B, 1)},
      {"lavender", u"Lavender", ColorHex(0xAA78E8, 1)},
      {"peach", u"Peach", ColorHex(0xF08A68, 1)}}},
    {"machi",
     {{"leaf", u"Leaf", ColorHex(0x3FAF68, 1)},
      {"gold", u"Gold", ColorHex(0xD4AA32, 1)},
      {"aqua", u"Aqua", ColorHex(0x34B9A5, 1)}}},
    {"black",
     {{"ice", u"Ice", ColorHex(0x72C9E8, 1)},
      {"amber", u"Amber", ColorHex(0xE2A53A, 1)},
      {"crimson", u"Crimson", ColorHex(0xD94B5B, 1)}}},
    {"purple-studio",
     {{"orchid", u"Orchid", ColorHex(0xC46DCE, 1)},
      {"cyan", u"Cyan", ColorHex(0x43BED2, 1)},
      {"gold", u"Gold", ColorHex(0xD4A844, 1)}}},
    {"prism",
     {{"violet", u"Violet", ColorHex(0x9674E8, 1)},
      {"teal", u"Teal", ColorHex(0x35B2A5, 1)},
      {"amber", u"Amber", ColorHex(0xE09B3D, 1)}}},
    {"rainbow",
     {{"orange", u"Orange", ColorHex(0xE17B38, 1)},
      {"green", u"Green", ColorHex(0x42A967, 1)},
      {"blue", u"Blue", ColorHex(0x527BD5, 1)}}},
    {"emo",
     {{"crimson", u"Crimson", ColorHex(0xE33362, 1)},
      {"violet", u"Violet", ColorHex(0xA855F7, 1)},
      {"tangerine", u"Tangerine", ColorHex(0xFF7A2F, 1)}}},
    {"light",
     {{"teal", u"Teal", ColorHex(0x16877E, 1)},
      {"violet", u"Violet", ColorHex(0x6D5BC4, 1)},
      {"amber", u"Amber", ColorHex(0xB56A18, 1)}}},
    {"light-pink",
     {{"coral", u"Coral", ColorHex(0xCC5F61, 1)},
      {"lavender", u"Lavender", ColorHex(0x8A68C7, 1)},
      {"ruby", u"Ruby", ColorHex(0xB83D67, 1)}}},
    {"win31",
     {{"teal", u"Teal", ColorHex(0x008080, 1)},
      {"maroon", u"Maroon", ColorHex(0x800040, 1)},
      {"purple", u"Purple", ColorHex(0x5B3F8C, 1)}}},
    {"win31-midnight",
     {{"sky", u"Sky", ColorHex(0x3C8DCE, 1)},
      {"violet", u"Violet", ColorHex(0x7A68C9, 1)},
      {"teal", u"Teal", ColorHex(0x278F8B, 1)}}},
    {"win31-hotdog",
     {{"mustard", u"Mustard", ColorHex(0xC69B16, 1)},
      {"blue", u"Blue", ColorHex(0x315DAA, 1)},
      {"green", u"Green", ColorHex(0x3B8B45, 1)}}},
    {"macintosh",
     {{"purple", u"Purple", ColorHex(0x7654B5, 1)},
      {"teal", u"Teal", ColorHex(0x178A83, 1)},
      {"red", u"Red", ColorHex(0xB84B4B, 1)}}},
    {"macintosh-dark",
     {{"violet", u"Violet", ColorHex(0x9775DD, 1)},
      {"teal", u"Teal", ColorHex(0x3BAA9D, 1)},
      {"orange", u"Orange", ColorHex(0xD47C3A, 1)}}},
};

}  // namespace

const std::vector<NamedTheme>& ThemePresets() {
  static const std::vector<NamedTheme> list = BuildPresets();
  return list;
}

const NamedTheme* FindThemePreset(std::string_view id) {
  for (const NamedTheme& t : ThemePresets()) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

bool SetTheme(std::string_view id) {
  const NamedTheme* preset = FindThemePreset(id);
  if (!preset) return false;
  if (CurrentThemeId() == id) return true;
  SetCurrentThemeId(preset->id, preset->captionMode);
  Accents().accentId = "preset";
  ApplyStyle(preset->style);
  return true;
}

std::array<AccentChoice, 4> ThemeAccents(std::string_view themeId) {
  const NamedTheme* preset = FindThemePreset(themeId);
  const AccentChoice own{"preset", u"Theme Preset",
                         preset ? preset->style.accent : ColorHex(0x22C8E0, 1)};
  const NamedAccents* named = &kNamedAccents[0];
  for (const NamedAccents& n : kNamedAccents) {
    if (n.theme == themeId) named = &n;
  }
  return {own, named->choices[0], named->choices[1], named->choices[2]};
}

bool ThemeOffersAccent(std::string_view themeId, std::string_view accentId) {
  for (const AccentChoice& c : ThemeAccents(themeId)) {
    if (c.id == accentId) return true;
  }
  return false;
}

Style StyleWithAccent(const Style& preset, const Color& a) {
  Style s = preset;
  const Color& b = s.background;
  s.accent = s.focusRing = s.accentCopy1 = s.dropIndicator = s.accentCopy2 = a;
  s.accentHover = Mix(a, Color{1, 1, 1, 1}, 0.18f);
  s.accentPressed = {a.r * 0.82f, a.g * 0.82f, a.b * 0.82f, a.a + (1 - a.a) * 0.18f};
  s.accentMuted = Mix(a, b, 0.56f);
  s.selectionFill = Mix(a, b, 0.68f);
  const float luminance = 0.2126f * a.r + 0.7152f * a.g + 0.0722f * a.b;
  s.textOnAccent = luminance >= 0.52f ? ColorHex(0x000000, 1) : ColorHex(0xFFFFFF, 1);
  return s;
}

bool SetAccent(std::string_view accentId) {
  if (CurrentThemeId().empty()) return false;
  const NamedTheme* preset = FindThemePreset(CurrentThemeId());
  if (!preset) return false;
  for (const AccentChoice& c : ThemeAccents(preset->id)) {
    if (c.id != accentId) continue;
    const Style s = accentId == "preset" ? preset->style : StyleWithAccent(preset->style, c.color);
    Accents().accentId = std::string(accentId);
    ApplyStyle(s);
    return true;
  }
  return false;
}

const std::string& CurrentAccentId() {
  return Accents().accentId;
}

bool HighContrastActive() {
  return HighContrastEnabled();
}

SystemColors CurrentSystemColors() {
  // The platform's high-contrast scheme: white on black with a cyan highlight and yellow links.
  return SystemColors{ColorHex(0x000000, 1), ColorHex(0xFFFFFF, 1), ColorHex(0x000000, 1),
                      ColorHex(0x1AEBFF, 1), ColorHex(0x000000, 1), ColorHex(0xFFFF00, 1),
                      ColorHex(0x3FF23F, 1), ColorHex(0xFFFFFF, 1), ColorHex(0x000000, 1),
                      ColorHex(0xFFFFFF, 1)};
}

void ApplySystemColors(Style& s, const SystemColors& c) {
  for (Color* f :
       {&s.background, &s.surface, &s.chromeSurface, &s.inputFill, &s.inputFillDisabled,
        &s.inputFillFocused, &s.waveformBackground, &s.deepBackground, &s.textOverMediaShadow}) {
    *f = c.window;
  }
  s.menuSurface = c.menu;
  s.hoverFill = WithAlpha(c.hotLight, 0.35f);
  for (Color* f : {&s.selectionFill, &s.focusRing, &s.accent, &s.accentHover, &s.accentPressed,
                   &s.waveform, &s.waveformAlt1, &s.waveformAlt2, &s.accentCopy2}) {
    *f = c.highlight;
  }
  s.accentMuted = c.hotLight;
  for (Color* f : {&s.text, &s.textSecondary, &s.textMuted, &s.textAlternate, &s.border,
                   &s.borderStrong, &s.dialogDivider, &s.separator, &s.waveformAlt3,
                   &s.overlayHover, &s.overlayPressed, &s.textOverMedia}) {
    *f = c.windowText;
  }
  for (Color* f : {&s.textDisabled, &s.textFaint, &s.borderDisabled, &s.sliderTrack}) {
    *f = c.grayText;
  }
  for (Color* f : {&s.textOnAccent, &s.textOnSelection, &s.playhead})
    *f = c.highlightText;
  s.scrollThumb = c.scrollBar;
  s.inactiveCaption = c.inactiveCaption;
  s.inactiveCaptionText = c.inactiveCaptionText;
  s.playingTitleBright = s.playingTitleDeep = s.warningWash = s.warning;
  s.errorWash = s.error;
  s.successWash = s.success;
  s.opacityDim = 0.65f;
  s.opacityDisabled = 1;
}

void RefreshSystemSettings(bool highContrast, bool animations) {
  SetHighContrastEnabled(highContrast);
  SetAnimationsEnabled(animations);
  RebuildLiveStyle();
}

void RebuildLiveStyle() {
  ApplyStyle(BaseStyle());
}

}  // namespace crl::ui
