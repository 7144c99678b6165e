#include "ui/theme/style.h"

#include <cmath>
#include <utility>
#include <vector>

#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

// What a token names: a colour, a float (and whether it is scaled), or something else.
struct FieldRef {
  Color Style::*color = nullptr;
  float Style::*number = nullptr;
  bool scaled = false;
};

const std::array<FieldRef, style_token::kCount>& FieldTable() {
  static const std::array<FieldRef, style_token::kCount> table = [] {
    std::array<FieldRef, style_token::kCount> t{};
#define CRL_REF_COLOR(n, d) t[style_token::n].color = &Style::n;
#define CRL_REF_FLOAT(n, d, s)          \
  t[style_token::n].number = &Style::n; \
  t[style_token::n].scaled = s;
#define CRL_REF_NONE(n, ...)
    CRL_UI_STYLE_FIELDS(CRL_REF_COLOR, CRL_REF_FLOAT, CRL_REF_NONE, CRL_REF_NONE, CRL_REF_NONE,
                        CRL_REF_NONE, CRL_REF_NONE)
#undef CRL_REF_COLOR
#undef CRL_REF_FLOAT
#undef CRL_REF_NONE
    return t;
  }();
  return table;
}

const FieldRef* RefOf(int32_t token) {
  if (token < 0 || token >= style_token::kCount) return nullptr;
  return &FieldTable()[static_cast<size_t>(token)];
}

struct ThemeState {
  Style base = DefaultThemeStyle();
  Style live = base;
  uint8_t captionMode = 0;
  uint64_t revision = 1;
  std::vector<std::pair<int32_t, std::function<void()>>> listeners;
  int32_t nextListenerId = 1;
  bool highContrast = false;
};

ThemeState& Theme() {
  static ThemeState state;
  return state;
}

void NotifyThemeListeners() {
  ThemeState& s = Theme();
  ++s.revision;
  // A copy, so listeners may add or remove listeners while they are called.
  const auto listeners = s.listeners;
  for (const auto& [id, callback] : listeners) {
    if (callback) callback();
  }
}

}  // namespace

Color ColorOfToken(const Style& style, int32_t token, const Color& own) {
  const FieldRef* ref = RefOf(token);
  return ref && ref->color ? style.*(ref->color) : own;
}

float SizeOfToken(const Style& style, int32_t token, float own) {
  const FieldRef* ref = RefOf(token);
  return ref && ref->number ? style.*(ref->number) : own;
}

Color ResolveColorToken(int32_t token, const Color& own) {
  return ColorOfToken(CurrentStyle(), token, own);
}

float ResolveSizeToken(int32_t token, float own) {
  return SizeOfToken(CurrentStyle(), token, own);
}

bool IsScaledField(int32_t token) {
  const FieldRef* ref = RefOf(token);
  return ref && ref->scaled;
}

Style StyleFromNothing() {
  Style s;
  s.splitBarThickness = 5;
  s.dockGutterWidth = 0;
  s.dockPanelRadius = 0;
  s.name = {};
  s.wallpaperAllowed = 0;
  s.glassTint = 0;
  s.glassBlur = 0;
  s.glassFrost = 0;
  return s;
}

Style DefaultThemeStyle() {
  return Style{};
}

const Style& CurrentStyle() {
  return Theme().live;
}
const Style& BaseStyle() {
  return Theme().base;
}

void RescaleLiveStyle(float scale) {
  ThemeState& s = Theme();
  const auto& table = FieldTable();
  for (const FieldRef& ref : table) {
    if (ref.number && ref.scaled) s.live.*(ref.number) = s.base.*(ref.number) * scale;
  }
}

void ApplyStyle(const Style& style) {
  ThemeState& s = Theme();
  s.base = style;
  s.live = style;
  RescaleLiveStyle(UiScale());
  // High contrast is an overlay of the live record only; the base keeps the theme's colours.
  if (s.highContrast) ApplySystemColors(s.live, CurrentSystemColors());
  NotifyThemeListeners();
}

uint64_t StyleRevision() {
  return Theme().revision;
}

int32_t AddThemeListener(std::function<void()> callback) {
  if (!callback) return 0;
  ThemeState& s = Theme();
  const int32_t id = s.nextListenerId++;
  s.listeners.emplace_back(id, std::move(callback));
  return id;
}

void RemoveThemeListener(int32_t id) {
  if (id == 0) return;
  auto& list = Theme().listeners;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == id) {
      list.erase(it);
      return;
    }
  }
}

void SetCurrentThemeId(std::string id, uint8_t captionMode) {
  // Kept where crash and diagnostics reports below the interface can read it.
  CurrentThemeId() = std::move(id);
  Theme().captionMode = captionMode;
}

uint8_t CurrentCaptionMode() {
  return Theme().captionMode;
}

std::string CanonicalThemeId(std::string_view id) {
  return id.empty() ? std::string("default") : std::string(id);
}

bool HighContrastEnabled() {
  return Theme().highContrast;
}
void SetHighContrastEnabled(bool on) {
  Theme().highContrast = on;
}

Color PlayingTitleColor(const Style& style, double seconds) {
  const double k = AnimationsEnabled()
                       ? (std::sin(seconds * 2.243994752564138) * 0.5 + 0.5) * 0.42 + 0.18
                       : 0.28;
  const Color& deep = style.playingTitleDeep;
  const Color& bright = style.playingTitleBright;
  auto mix = [k](float a, float b) { return static_cast<float>(a + (b - a) * k); };
  return {mix(deep.r, bright.r), mix(deep.g, bright.g), mix(deep.b, bright.b),
          mix(deep.a, bright.a)};
}

double RelativeLuminance(const Color& c) {
  auto lin = [](float v) {
    const double x = v;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

}  // namespace crl::ui
