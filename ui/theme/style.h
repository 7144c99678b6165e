#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/colors/color.h"
#include "platform/identity/theme_id.h"

namespace crl::ui {

// A colour whose channels are exact bytes (0xRRGGBB), stored as the floats nearest to byte / 255.
constexpr Color ColorHex(uint32_t rgb, float alpha) {
  return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
               static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// Every field of the style record, in record order. The position of a field is its style token:
// elements store tokens instead of values so that a theme change restyles them without touching
// them. Never reorder: tokens are numbers that the code and stored element setups name.
//   X_COLOR(name, default)          colour
//   X_FLOAT(name, default, scaled)  float; scaled ones are multiplied by the UI scale when live
//   X_WIDE(name, default)           font family (wide text view of a program constant)
//   X_INT(name, default)            32-bit signed
//   X_NAME(name, default)           narrow text view of a program constant
//   X_PALETTE(name)                 eight colours
//   X_BYTE(name, default)           unsigned byte
#define CRL_UI_STYLE_FIELDS(X_COLOR, X_FLOAT, X_WIDE, X_INT, X_NAME, X_PALETTE, X_BYTE) \
  X_COLOR(background, ColorHex(0x0E1013, 1.0f))                                         \
  X_COLOR(surface, ColorHex(0x16191E, 1.0f))                                            \
  X_COLOR(menuSurface, ColorHex(0x1A1E24, 1.0f))                                        \
  X_COLOR(chromeSurface, ColorHex(0x121519, 1.0f))                                      \
  X_COLOR(hoverFill, ColorHex(0x1D2229, 1.0f))                                          \
  X_COLOR(selectionFill, ColorHex(0x1C3A44, 1.0f))                                      \
  X_COLOR(inputFill, ColorHex(0x090B0E, 1.0f))                                          \
  X_COLOR(inputFillDisabled, ColorHex(0x121519, 1.0f))                                  \
  X_COLOR(inputFillFocused, ColorHex(0x16191E, 1.0f))                                   \
  X_COLOR(border, ColorHex(0x262C33, 1.0f))                                             \
  X_COLOR(focusRing, ColorHex(0x22C8E0, 1.0f))                                          \
  X_COLOR(borderDisabled, ColorHex(0x1E242A, 1.0f))                                     \
  X_COLOR(borderStrong, ColorHex(0x788C98, 1.0f))                                       \
  X_COLOR(accent, ColorHex(0x22C8E0, 1.0f))                                             \
  X_COLOR(accentHover, ColorHex(0x55D9EC, 1.0f))                                        \
  X_COLOR(accentPressed, ColorHex(0x15616F, 1.0f))                                      \
  X_COLOR(accentMuted, ColorHex(0x15616F, 1.0f))                                        \
  X_COLOR(text, ColorHex(0xE6EEF2, 1.0f))                                               \
  X_COLOR(textOnAccent, ColorHex(0x061012, 1.0f))                                       \
  X_COLOR(textOnSelection, ColorHex(0xE6EEF2, 1.0f))                                    \
  X_COLOR(textSecondary, ColorHex(0x8EA2AE, 1.0f))                                      \
  X_COLOR(textTertiary, ColorHex(0x8EA2AE, 1.0f))                                       \
  X_COLOR(textMuted, ColorHex(0x788C98, 1.0f))                                          \
  X_COLOR(textDisabled, ColorHex(0x8EA2AE, 1.0f))                                       \
  X_COLOR(textAlternate, ColorHex(0x8EA2AE, 1.0f))                                      \
  X_COLOR(textFaint, ColorHex(0x788C98, 1.0f))                                          \
  X_COLOR(dialogDivider, ColorHex(0x33424E, 1.0f))                                      \
  X_COLOR(sliderTrack, ColorHex(0x262C33, 1.0f))                                        \
  X_COLOR(success, ColorHex(0x3DDC97, 1.0f))                                            \
  X_COLOR(warning, ColorHex(0xFFB020, 1.0f))                                            \
  X_COLOR(error, ColorHex(0xFF5C6A, 1.0f))                                              \
  X_COLOR(notice, ColorHex(0xE4B44A, 1.0f))                                             \
  X_COLOR(waveform, ColorHex(0x4F9FE8, 1.0f))                                           \
  X_COLOR(waveformBackground, ColorHex(0x0A0D10, 1.0f))                                 \
  X_COLOR(waveformAlt1, ColorHex(0x3D7FD9, 1.0f))                                       \
  X_COLOR(waveformAlt2, ColorHex(0x4F9FE8, 1.0f))                                       \
  X_COLOR(waveformAlt3, ColorHex(0xE0A040, 1.0f))                                       \
  X_COLOR(curveLine, ColorHex(0xFF6BD6, 1.0f))                                          \
  X_COLOR(curveKeySelected, ColorHex(0xFFD9F2, 1.0f))                                   \
  X_COLOR(curveKey, ColorHex(0x000000, 0.65f))                                          \
  X_COLOR(playhead, ColorHex(0xFFB020, 1.0f))                                           \
  X_COLOR(scrollThumb, ColorHex(0x33424E, 1.0f))                                        \
  X_COLOR(codeBlockFill, ColorHex(0x0A0D10, 1.0f))                                      \
  X_COLOR(palette1, ColorHex(0x6FD3E6, 1.0f))                                           \
  X_COLOR(palette2, ColorHex(0x7FD1A8, 1.0f))                                           \
  X_COLOR(palette3, ColorHex(0xB9A6E8, 1.0f))                                           \
  X_COLOR(palette4, ColorHex(0xF2B366, 1.0f))                                           \
  X_COLOR(palette5, ColorHex(0xE8AE79, 1.0f))                                           \
  X_COLOR(palette6, ColorHex(0x8A9BA7, 1.0f))                                           \
  X_COLOR(palette7, ColorHex(0xC3D2DA, 1.0f))                                           \
  X_COLOR(palette8, ColorHex(0xD79BC0, 1.0f))                                           \
  X_COLOR(palette9, ColorHex(0x6E7D86, 1.0f))                                           \
  X_COLOR(palette10, ColorHex(0xB6C6D0, 1.0f))                                          \
  X_COLOR(overlayFaint, ColorHex(0xFFFFFF, 0.045f))                                     \
  X_COLOR(accentTintStrong, (Color{0.13f, 0.55f, 0.63f, 0.45f}))                        \
  X_COLOR(accentTint, (Color{0.13f, 0.55f, 0.63f, 0.22f}))                              \
  X_COLOR(overlayStrong, ColorHex(0xFFFFFF, 0.2f))                                      \
  X_COLOR(overlaySoft, ColorHex(0xFFFFFF, 0.07f))                                       \
  X_COLOR(warningTint, (Color{1.0f, 0.69f, 0.13f, 0.3f}))                               \
  X_COLOR(warningTintStrong, (Color{1.0f, 0.69f, 0.13f, 0.62f}))                        \
  X_COLOR(successTint, (Color{0.24f, 0.86f, 0.59f, 0.16f}))                             \
  X_COLOR(separator, ColorHex(0x1E242A, 1.0f))                                          \
  X_COLOR(inactiveCaption, ColorHex(0x0E1013, 1.0f))                                    \
  X_COLOR(inactiveCaptionText, ColorHex(0xE6EEF2, 1.0f))                                \
  X_COLOR(modalScrim, ColorHex(0x000000, 0.68f))                                        \
  X_COLOR(shadow, ColorHex(0x000000, 0.35f))                                            \
  X_COLOR(mediaBackground, ColorHex(0x000000, 1.0f))                                    \
  X_COLOR(black, ColorHex(0x000000, 1.0f))                                              \
  X_COLOR(white, ColorHex(0xFFFFFF, 1.0f))                                              \
  X_COLOR(scopeBackground, ColorHex(0x0B0C0E, 1.0f))                                    \
  X_COLOR(previewGuide, ColorHex(0xFFFFFF, 0.4f))                                       \
  X_COLOR(thumbnailBackground, ColorHex(0x0B0D10, 1.0f))                                \
  X_COLOR(plannedTrackFill, ColorHex(0x15191E, 1.0f))                                   \
  X_COLOR(laneFill2, ColorHex(0x11151A, 1.0f))                                          \
  X_COLOR(laneFill3, ColorHex(0x0F1418, 1.0f))                                          \
  X_COLOR(clipVideo, ColorHex(0x2C4A63, 1.0f))                                          \
  X_COLOR(clipAudio, ColorHex(0x2A5145, 1.0f))                                          \
  X_COLOR(clipTitle, ColorHex(0x54406B, 1.0f))                                          \
  X_COLOR(clipTranscript, ColorHex(0x3F4A62, 1.0f))                                     \
  X_COLOR(clipAdjustment, ColorHex(0x634A2C, 1.0f))                                     \
  X_COLOR(clipLight, ColorHex(0xE0E8EE, 1.0f))                                          \
  X_COLOR(clipDark, ColorHex(0x5A2A2E, 1.0f))                                           \
  X_COLOR(accentCopy1, ColorHex(0x22C8E0, 1.0f))                                        \
  X_COLOR(dropIndicator, ColorHex(0x22C8E0, 1.0f))                                      \
  X_COLOR(deepBackground, ColorHex(0x08090B, 1.0f))                                     \
  X_COLOR(overlayHover, ColorHex(0xFFFFFF, 0.06f))                                      \
  X_COLOR(overlayPressed, ColorHex(0xFFFFFF, 0.14f))                                    \
  X_COLOR(textOverMedia, ColorHex(0xFFFFFF, 0.95f))                                     \
  X_COLOR(textOverMediaShadow, ColorHex(0x000000, 0.75f))                               \
  X_COLOR(playingTitleBright, ColorHex(0xE6C95C, 1.0f))                                 \
  X_COLOR(playingTitleDeep, ColorHex(0xC49A2A, 1.0f))                                   \
  X_COLOR(accentCopy2, ColorHex(0x22C8E0, 1.0f))                                        \
  X_COLOR(errorWash, ColorHex(0xFF5C6A, 0.42f))                                         \
  X_COLOR(warningWash, ColorHex(0xFFB020, 0.42f))                                       \
  X_COLOR(successWash, ColorHex(0x3DDC97, 0.42f))                                       \
  X_WIDE(uiFontFamily, u"Urbanist")                                                     \
  X_WIDE(monoFontFamily, u"Cascadia Mono")                                              \
  X_FLOAT(fontSize, 13.0f, true)                                                        \
  X_FLOAT(smallFontSize, 11.0f, true)                                                   \
  X_FLOAT(titleFontSize, 15.0f, true)                                                   \
  X_FLOAT(monoFontSize, 12.0f, true)                                                    \
  X_INT(textRendering, 0)                                                               \
  X_FLOAT(borderWidth, 1.0f, true)                                                      \
  X_FLOAT(focusRingWidth, 1.5f, true)                                                   \
  X_FLOAT(spaceXS, 2.0f, true)                                                          \
  X_FLOAT(spaceS, 4.0f, true)                                                           \
  X_FLOAT(spaceM, 8.0f, true)                                                           \
  X_FLOAT(spaceL, 12.0f, true)                                                          \
  X_FLOAT(spaceXL, 16.0f, true)                                                         \
  X_FLOAT(iconSize, 16.0f, true)                                                        \
  X_FLOAT(iconSizeMedium, 20.0f, true)                                                  \
  X_FLOAT(iconSizeLarge, 24.0f, true)                                                   \
  X_FLOAT(rowHeight, 24.0f, true)                                                       \
  X_FLOAT(scrollBarThickness, 12.0f, true)                                              \
  X_FLOAT(scrollBarButtonLength, 0.0f, true)                                            \
  X_FLOAT(scrollBarArrowSize, 16.0f, true)                                              \
  X_FLOAT(sliderTrackThickness, 4.0f, true)                                             \
  X_FLOAT(sliderThumbSize, 12.0f, true)                                                 \
  X_FLOAT(titleBarHeight, 32.0f, true)                                                  \
  X_FLOAT(captionButtonWidth, 46.0f, true)                                              \
  X_FLOAT(menuBarHeight, 0.0f, true)                                                    \
  X_FLOAT(radiusSmall, 4.0f, true)                                                      \
  X_FLOAT(radiusMedium, 6.0f, true)                                                     \
  X_FLOAT(radiusLarge, 10.0f, true)                                                     \
  X_FLOAT(controlHeight, 28.0f, true)                                                   \
  X_FLOAT(controlHeightLarge, 32.0f, true)                                              \
  X_FLOAT(barHeight, 44.0f, true)                                                       \
  X_FLOAT(sidebarWidth, 140.0f, true)                                                   \
  X_FLOAT(dockTabHeight, 26.0f, true)                                                   \
  X_FLOAT(splitBarThickness, 12.0f, true)                                               \
  X_FLOAT(dockGutterWidth, 12.0f, true)                                                 \
  X_FLOAT(dockPanelRadius, 8.0f, true)                                                  \
  X_NAME(name, "default")                                                               \
  X_PALETTE(tabPalette)                                                                 \
  X_BYTE(tabPaletteCount, 0)                                                            \
  X_FLOAT(toolButtonSize, 30.0f, true)                                                  \
  X_FLOAT(settingsLabelWidth, 236.0f, true)                                             \
  X_FLOAT(settingsLabelFraction, 0.46f, false)                                          \
  X_FLOAT(settingsFieldMinWidth, 200.0f, true)                                          \
  X_FLOAT(rulerFontSize, 10.0f, true)                                                   \
  X_FLOAT(rulerHeight, 34.0f, true)                                                     \
  X_FLOAT(timelineSize1, 60.0f, true)                                                   \
  X_FLOAT(timelineSize2, 48.0f, true)                                                   \
  X_FLOAT(timelineSize3, 56.0f, true)                                                   \
  X_FLOAT(trackHeaderWidth, 168.0f, true)                                               \
  X_FLOAT(timelineSize4, 6.0f, true)                                                    \
  X_FLOAT(insertLineWidth, 3.0f, true)                                                  \
  X_FLOAT(opacityFaint, 0.26f, false)                                                   \
  X_FLOAT(opacityDim, 0.35f, false)                                                     \
  X_FLOAT(opacityDisabled, 0.72f, false)                                                \
  X_FLOAT(motionFast, 90.0f, false)                                                     \
  X_FLOAT(motionNormal, 160.0f, false)                                                  \
  X_FLOAT(motionSlow, 340.0f, false)                                                    \
  X_FLOAT(decorationStrength, 1.0f, false)                                              \
  X_BYTE(materialStyle, 0)                                                              \
  X_COLOR(viewerBackground, ColorHex(0x16191E, 1.0f))                                   \
  X_BYTE(wallpaperAllowed, 1)                                                           \
  X_FLOAT(glassTint, 0.18f, false)                                                      \
  X_FLOAT(glassBlur, 18.0f, false)                                                      \
  X_FLOAT(glassFrost, 0.36f, false)

// The style record: every colour, font, size, spacing, radius, motion duration and decoration
// value of the interface. Defaults are those of the "default" theme.
struct Style {
#define CRL_STYLE_COLOR(n, d) Color n = d;
#define CRL_STYLE_FLOAT(n, d, s) float n = d;
#define CRL_STYLE_WIDE(n, d) std::u16string_view n = d;
#define CRL_STYLE_INT(n, d) int32_t n = d;
#define CRL_STYLE_NAME(n, d) std::string_view n = d;
#define CRL_STYLE_PALETTE(n)                                                                \
  std::array<Color, 8> n = {ColorHex(0, 1), ColorHex(0, 1), ColorHex(0, 1), ColorHex(0, 1), \
                            ColorHex(0, 1), ColorHex(0, 1), ColorHex(0, 1), ColorHex(0, 1)};
#define CRL_STYLE_BYTE(n, d) uint8_t n = d;
  CRL_UI_STYLE_FIELDS(CRL_STYLE_COLOR, CRL_STYLE_FLOAT, CRL_STYLE_WIDE, CRL_STYLE_INT,
                      CRL_STYLE_NAME, CRL_STYLE_PALETTE, CRL_STYLE_BYTE)
#undef CRL_STYLE_COLOR
#undef CRL_STYLE_FLOAT
#undef CRL_STYLE_WIDE
#undef CRL_STYLE_INT
#undef CRL_STYLE_NAME
#undef CRL_STYLE_PALETTE
#undef CRL_STYLE_BYTE

  friend bool operator==(const Style&, const Style&) = default;
};

// Style tokens: the position of each field in the record. -1 means "no token: the element's own
// value applies".
namespace style_token {
inline constexpr int32_t kNone = -1;
enum : int32_t {
#define CRL_TOKEN_1(n, ...) n,
#define CRL_TOKEN_0(n) n,
  CRL_UI_STYLE_FIELDS(CRL_TOKEN_1, CRL_TOKEN_1, CRL_TOKEN_1, CRL_TOKEN_1, CRL_TOKEN_1, CRL_TOKEN_0,
                      CRL_TOKEN_1)
#undef CRL_TOKEN_1
#undef CRL_TOKEN_0
      kCount
};
}  // namespace style_token

// The colour a token names in the live record; `own` when the token is -1 or names no colour.
Color ResolveColorToken(int32_t token, const Color& own);
// The float a token names in the live record; `own` when the token is -1 or names no float.
float ResolveSizeToken(int32_t token, float own);
// The same against a given record.
Color ColorOfToken(const Style& style, int32_t token, const Color& own);
float SizeOfToken(const Style& style, int32_t token, float own);
// Whether a field is multiplied by the UI scale in the live record.
bool IsScaledField(int32_t token);

// The record before a preset gives it its own values: the field defaults except for the dock and
// glass values, which every preset sets.
Style StyleFromNothing();
// The "default" theme's record: exactly the field defaults.
Style DefaultThemeStyle();

// The live record: the base record with its scaled fields multiplied by the UI scale. Everything
// paints and measures with it, reading it at the moment of use. UI thread only.
const Style& CurrentStyle();
// The base record, unscaled.
const Style& BaseStyle();
// Makes `style` the base and the live record (scaled by the current UI scale), then notifies the
// theme listeners once.
void ApplyStyle(const Style& style);
// Rewrites the scaled fields of the live record from the base record; notifies nobody.
void RescaleLiveStyle(float scale);

// Raised by one for every rebuild of the live record; caches compare it.
uint64_t StyleRevision();

// Theme listeners run synchronously after every rebuild of the live record, in registration
// order, each at most once per rebuild. An empty callback is not registered (id 0). Ids are never
// reused within a run.
int32_t AddThemeListener(std::function<void()> callback);
void RemoveThemeListener(int32_t id);

// The current theme id (CurrentThemeId, "default" at start) and its caption mode (1: windows
// paint their own caption). Presets other than "default" are registered by the theme catalogue.
void SetCurrentThemeId(std::string id, uint8_t captionMode);
uint8_t CurrentCaptionMode();
std::string CanonicalThemeId(std::string_view id);

// High contrast replaces theme colours with system colours; off until the system says otherwise.
bool HighContrastEnabled();
void SetHighContrastEnabled(bool on);

// The colour of a dock tab title while its panel plays, at `seconds` of pulse time.
Color PlayingTitleColor(const Style& style, double seconds);

// Relative luminance of a colour on linearised components (sRGB), as used for contrast checks.
double RelativeLuminance(const Color& color);

}  // namespace crl::ui
