#include "ui/decorations/ornament_painters.h"

#include <array>
#include <cmath>
#include <string_view>

#include "ui/decorations/ornament_shapes.h"

namespace crl::ui {
namespace {

Color Hex(uint32_t rgb, float alpha = 1) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
          alpha};
}

Color Darker(const Color& c, float factor) {
  return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

// Where the fractions of the rectangle point, and its short side.
struct Frame {
  Rect r;
  float m;
  explicit Frame(const Rect& rect) : r(rect), m(std::min(rect.width, rect.height)) {}
  Point At(float u, float v) const { return {r.x + u * r.width, r.y + v * r.height}; }
};

template <ShapeTarget T>
void Gradient(T& t, const Frame& f, uint32_t top, uint32_t bottom, float s) {
  FillLinearGradient(t, f.r, Hex(top), Hex(bottom), true, s);
}

template <ShapeTarget T>
void Glow(T& t, const Frame& f, float u, float v, float radius, const Color& c, float strength,
          float s) {
  FillSoftGlow(t, f.At(u, v), radius * f.m, c, strength, s);
}

// ---- Prism --------------------------------------------------------------------------------

template <ShapeTarget T>
void Prism(T& t, const Rect& rect, float s) {
  static const std::array<Color, 7> kStops = {Hex(0x1578D0), Hex(0x5A3AD8), Hex(0x3A1A88),
                                              Hex(0xA028C0), Hex(0xD02868), Hex(0xF04888),
                                              Hex(0xE85A48)};
  const Frame f(rect);
  FillGradientStops(t, rect, kStops.data(), kStops.size(), false, s);
  Glow(t, f, 0.24f, 0.10f, 0.85f, Hex(0xFFFFFF), 0.12f, s);
  Glow(t, f, 0.72f, 1.02f, 0.75f, Hex(0x000000), 0.14f, s);
}

template <ShapeTarget T>
void PrismHarbor(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x1578D0, 0x3AA4F0, s);
  for (int n = 4; n >= 1; --n) {
    const float outer = static_cast<float>(n) * 0.16f * f.m;
    FillArcBand(t, f.At(0.30f, 0.34f), outer - 0.012f * f.m, outer, -0.08f, 0.42f,
                Hex(0x8EC8F8, 0.34f), s);
  }
  if (s < 0.6f) {
    t.FillRect({rect.x, rect.y + 0.56f * rect.height, rect.width, 0.05f * rect.height},
               Hex(0xF0A02A, 0.55f));
  }
  Glow(t, f, 0.78f, 0.76f, 0.42f, Hex(0x8EC8F8), 0.14f, s);
}

template <ShapeTarget T>
void PrismViolet(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  FillLinearGradient(t, rect, Hex(0x5A3AD8), Hex(0x7A58F0), false, s);
  for (int n = 5; n >= 1; --n) {
    const float outer = static_cast<float>(n) * 0.26f * f.m;
    FillArcBand(t, {rect.x - 0.05f * rect.width, rect.y + 0.5f * rect.height}, outer - 0.016f * f.m,
                outer, -0.22f, 0.22f, Hex(0xB8A4FF, 0.3f), s);
  }
  Glow(t, f, 0.72f, 0.26f, 0.5f, Hex(0xD8CCFF), 0.12f, s);
}

template <ShapeTarget T>
void PrismRibbon(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0xD02868, 0xF04888, s);
  for (int i = 0; i < 4; ++i) {
    const float k = static_cast<float>(i) / 3.0f;
    FillWaveRibbon(t, rect, rect.y + (0.2f + 0.56f * k) * rect.height, 0.07f * rect.height,
                   1.6f * k, 0.1f * rect.height, Hex(0xFF70A8, 0.62f), Hex(0xC02058, 0.62f), s,
                   true);
  }
  Glow(t, f, 0.18f, 0.14f, 0.44f, Hex(0xFFD0E4), 0.12f, s);
}

template <ShapeTarget T>
void PrismCoral(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0xF4B0C0, 0xE85A48, s);
  if (s < 0.7f) {
    const float w = rect.width, h = rect.height;
    t.FillRoundedRect({rect.x + 0.32f * w, rect.y + 0.22f * h, 0.30f * w, 0.26f * h}, 0.06f * f.m,
                      Hex(0xFFD0D8, 0.45f));
    t.FillRoundedRect({rect.x + 0.48f * w, rect.y + 0.60f * h, 0.34f * w, 0.18f * h}, 0.05f * f.m,
                      Hex(0xF07868, 0.55f));
  }
  Glow(t, f, 0.20f, 0.80f, 0.46f, Hex(0xFFE0D0), 0.13f, s);
}

// ---- Rainbow ------------------------------------------------------------------------------

template <ShapeTarget T>
void Rainbow(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  const float band = rect.height / 6;
  for (int i = 0; i < 6; ++i) {
    const Color c = RainbowColor(i);
    FillWaveRibbon(t, rect, rect.y + (static_cast<float>(i) + 0.5f) * band, 0.035f * rect.height,
                   0.42f * static_cast<float>(i), 1.25f * band, c, Darker(c, 0.82f), s, false);
  }
  Glow(t, f, 0.5f, 0.1f, 0.7f, Hex(0xFFFFFF), 0.08f, s);
}

template <ShapeTarget T>
void RainbowArc(T& t, const Rect& rect, float s) {
  const float band = rect.height / 6;
  for (int i = 0; i < 6; ++i) {
    const Color c = RainbowColor(i);
    FillWaveRibbon(t, rect, rect.y + (static_cast<float>(i) + 0.5f) * band, 0.08f * rect.height,
                   0.48f * static_cast<float>(i), 1.55f * band,
                   shapes::Mix(c, Hex(0xFFFFFF), 0.08f), Darker(c, 0.88f), s, false);
  }
}

template <ShapeTarget T>
void RainbowTwist(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x160F26, 0x241838, s);
  const float radius = 0.62f * std::hypot(rect.width, rect.height);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) / 6.0f;
    FillPieSlice(t, f.At(0.5f, 0.5f), radius, a, a + 1.0f / 6.0f, Darker(RainbowColor(i), 0.88f));
  }
  Glow(t, f, 0.5f, 0.5f, 0.34f, Hex(0xFFF4E0), 0.16f, s);
}

template <ShapeTarget T>
void RainbowStream(T& t, const Rect& rect, float s) {
  const std::array<Color, 7> stops = {RainbowColor(0), RainbowColor(1), RainbowColor(2),
                                      RainbowColor(3), RainbowColor(4), RainbowColor(5),
                                      RainbowColor(0)};
  FillGradientStops(t, rect, stops.data(), stops.size(), false, s);
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i);
    FillWaveRibbon(t, rect, rect.y + (0.22f + 0.28f * k) * rect.height, 0.16f * rect.height,
                   0.8f + 0.85f * k, 0.18f * rect.height, Hex(0xFFFFFF, 0.16f),
                   Hex(0x201040, 0.22f), s, false);
  }
}

template <ShapeTarget T>
void RainbowBloom(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x120E20, 0x1E1630, s);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) / 6.0f + 1.0f / 12.0f;
    FillPieSlice(t, f.At(0.5f, 0.52f), 0.62f * f.m, a, a + 0.15333334f, RainbowColor(i));
  }
  Glow(t, f, 0.5f, 0.52f, 0.24f, Hex(0xFFF0D0), 0.3f, s);
}

// ---- Emo ----------------------------------------------------------------------------------

template <ShapeTarget T>
void Emo(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x0A0710, 0x1A0E1E, s);
  Glow(t, f, 0.26f, 0.28f, 0.78f, Hex(0xE0308A), 0.34f, s);
  Glow(t, f, 0.82f, 0.76f, 0.66f, Hex(0x8020C0), 0.28f, s);
  Glow(t, f, 0.54f, 1.04f, 0.5f, Hex(0x3020A0), 0.2f, s);
}

template <ShapeTarget T>
void EmoHearts(T& t, const Rect& rect, float s) {
  struct Heart {
    float u, v, size;
  };
  static constexpr Heart kHearts[] = {
      {0.16f, 0.24f, 0.10f}, {0.38f, 0.66f, 0.07f}, {0.62f, 0.20f, 0.08f}, {0.80f, 0.52f, 0.11f},
      {0.28f, 0.86f, 0.06f}, {0.90f, 0.16f, 0.05f}, {0.54f, 0.44f, 0.13f}};
  const Frame f(rect);
  Gradient(t, f, 0x0A0710, 0x1C0C1A, s);
  Glow(t, f, 0.5f, 0.42f, 0.66f, Hex(0xC0206A), 0.16f, s);
  if (s > 0.55f) return;
  for (const Heart& h : kHearts)
    FillHeart(t, f.At(h.u, h.v), h.size * f.m, Hex(0xFF5090, 0.55f));
}

template <ShapeTarget T>
void EmoStars(T& t, const Rect& rect, float s) {
  struct Star {
    float u, v, size, turns;
  };
  static constexpr Star kStars[] = {{0.12f, 0.18f, 0.09f, 0.02f}, {0.34f, 0.58f, 0.06f, 0.11f},
                                    {0.58f, 0.14f, 0.07f, 0.05f}, {0.76f, 0.68f, 0.10f, 0.08f},
                                    {0.22f, 0.82f, 0.05f, 0.14f}, {0.90f, 0.40f, 0.06f, 0.03f},
                                    {0.48f, 0.36f, 0.12f, 0.09f}};
  const Frame f(rect);
  Gradient(t, f, 0x08060E, 0x16101E, s);
  Glow(t, f, 0.70f, 0.32f, 0.58f, Hex(0x6030B0), 0.18f, s);
  if (s > 0.55f) return;
  for (const Star& star : kStars)
    FillStar(t, f.At(star.u, star.v), star.size * f.m, star.turns, Hex(0xF0D0FF, 0.62f));
}

template <ShapeTarget T>
void EmoSpray(T& t, const Rect& rect, float s) {
  struct Spot {
    float u, v, radius;
    uint32_t rgb;
    float strength;
  };
  static constexpr Spot kSpots[] = {{0.18f, 0.30f, 0.38f, 0xE0308A, 0.2f},
                                    {0.52f, 0.66f, 0.3f, 0x8020C0, 0.16f},
                                    {0.78f, 0.24f, 0.34f, 0xFF60A0, 0.18f},
                                    {0.36f, 0.14f, 0.22f, 0x6040E0, 0.12f},
                                    {0.88f, 0.78f, 0.26f, 0xC02080, 0.14f}};
  const Frame f(rect);
  Gradient(t, f, 0x0A0810, 0x181022, s);
  for (const Spot& spot : kSpots)
    Glow(t, f, spot.u, spot.v, spot.radius, Hex(spot.rgb), spot.strength, s);
}

template <ShapeTarget T>
void EmoDiary(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x0C0812, 0x1A1226, s);
  Glow(t, f, 0.66f, 0.70f, 0.5f, Hex(0xB0208A), 0.15f, s);
  if (s > 0.55f) return;
  for (int i = 1; i <= 7; ++i) {
    t.FillRect({rect.x + 0.12f * rect.width, rect.y + static_cast<float>(i) * 0.125f * rect.height,
                0.76f * rect.width, std::max(0.004f * rect.height, 1.0f)},
               Hex(0x6A4A80, 0.3f));
  }
  FillHeart(t, f.At(0.08f, 0.16f), 0.09f * f.m, Hex(0xFF5090, 0.7f));
}

// ---- Machi --------------------------------------------------------------------------------

template <ShapeTarget T>
void Machi(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x070A06, 0x172B15, s);
  for (int i = 0; i < 3; ++i) {
    const float outer = (1.3f - 0.13f * static_cast<float>(i)) * f.m;
    FillArcBand(t, f.At(0.5f, 1.72f), outer - 0.05f * f.m, outer, -0.34f, -0.16f,
                Hex(0x5EC738, 0.14f + 0.045f * static_cast<float>(i)), s);
  }
  Glow(t, f, 0.5f, 1.06f, 0.66f, Hex(0x7EE05A), 0.18f, s);
}

template <ShapeTarget T>
void MachiAurora(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x070A06, 0x10200F, s);
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i);
    FillWaveRibbon(t, rect, rect.y + (0.18f + 0.11f * k) * rect.height, 0.05f * rect.height,
                   0.6f + 0.95f * k, 0.08f * rect.height, Hex(0x7EE05A, 0.4f), Hex(0x356A2C, 0.4f),
                   s, true);
  }
  Glow(t, f, 0.30f, 0.20f, 0.66f, Hex(0xA4E684), 0.1f, s);
}

template <ShapeTarget T>
void MachiNeon(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x070A06, 0x14200F, s);
  Glow(t, f, 0.26f, 0.30f, 0.7f, Hex(0x5EC738), 0.22f, s);
  Glow(t, f, 0.78f, 0.62f, 0.6f, Hex(0x62B048), 0.18f, s);
  Glow(t, f, 0.52f, 1.02f, 0.5f, Hex(0xA4E684), 0.12f, s);
}

template <ShapeTarget T>
void MachiCanopy(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x081006, 0x102A12, s);
  const Point apex = f.At(0.28f, -0.3f);
  for (int i = 0; i < 5; ++i) {
    const float k = 0.036f * static_cast<float>(i);
    FillPieSlice(t, apex, 2.2f * f.m, 0.16f + k, 0.18f + k, Hex(0x5EC738, 0.1f));
  }
  FillSoftGlow(t, apex, 0.9f * f.m, Hex(0xB6F08E), 0.14f, s);
  Glow(t, f, 0.80f, 0.94f, 0.5f, Hex(0x040A03), 0.2f, s);
}

template <ShapeTarget T>
void MachiStorm(T& t, const Rect& rect, float s) {
  const Frame f(rect);
  Gradient(t, f, 0x0A0F08, 0x1B3318, s);
  FillArcBand(t, f.At(0.5f, 1.55f), 1.02f * f.m, 1.12f * f.m, -0.36f, -0.14f, Hex(0x62B048, 0.15f),
              s);
  Glow(t, f, 0.30f, 0.16f, 0.8f, Hex(0xA4E684), 0.09f, s);
  Glow(t, f, 0.76f, 1.02f, 0.6f, Hex(0x000000), 0.14f, s);
}

// ---- Palette variants ---------------------------------------------------------------------

thread_local DecorationPalette tPalette{Hex(0x0C141C), Hex(0x1A3048), Hex(0x3A7AB8), Hex(0xB8D8F0)};

template <ShapeTarget T>
void PaletteField(T& t, const Rect& rect, float s) {
  const DecorationPalette& p = tPalette;
  const Frame f(rect);
  FillLinearGradient(t, rect, p.base, p.deep, true, s);
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i);
    FillWaveRibbon(t, rect, rect.y + (0.28f + 0.19f * k) * rect.height, 0.055f * rect.height,
                   0.75f * k, 0.085f * rect.height,
                   Color{p.accent.r, p.accent.g, p.accent.b, 0.48f},
                   Color{p.secondary.r, p.secondary.g, p.secondary.b, 0.48f}, s, true);
  }
  Glow(t, f, 0.72f, 0.18f, 0.52f, p.accent, 0.12f, s);
}

template <ShapeTarget T>
void PaletteGlow(T& t, const Rect& rect, float s) {
  const DecorationPalette& p = tPalette;
  const Frame f(rect);
  FillLinearGradient(t, rect, p.base, p.deep, true, s);
  Glow(t, f, 0.5f, 0.42f, 0.7f, p.accent, 0.22f, s);
  Glow(t, f, 0.18f, 0.78f, 0.46f, p.secondary, 0.16f, s);
  Glow(t, f, 0.86f, 0.16f, 0.38f, p.secondary, 0.12f, s);
}

template <ShapeTarget T>
void PaletteMist(T& t, const Rect& rect, float s) {
  const DecorationPalette& p = tPalette;
  const Frame f(rect);
  FillLinearGradient(t, rect, p.base, p.deep, true, s);
  Glow(t, f, 0.28f, 0.20f, 0.82f, p.accent, 0.16f, s);
  Glow(t, f, 0.78f, 0.88f, 0.54f, p.secondary, 0.12f, s);
}

template <ShapeTarget T>
struct OwnPainter {
  std::string_view id;
  void (*paint)(T&, const Rect&, float);
};

template <ShapeTarget T>
constexpr OwnPainter<T> kOwn[] = {
    {"prism", Prism<T>},
    {"prism-harbor", PrismHarbor<T>},
    {"prism-violet", PrismViolet<T>},
    {"prism-ribbon", PrismRibbon<T>},
    {"prism-coral", PrismCoral<T>},
    {"rainbow", Rainbow<T>},
    {"rainbow-arc", RainbowArc<T>},
    {"rainbow-twist", RainbowTwist<T>},
    {"rainbow-stream", RainbowStream<T>},
    {"rainbow-bloom", RainbowBloom<T>},
    {"emo", Emo<T>},
    {"emo-hearts", EmoHearts<T>},
    {"emo-stars", EmoStars<T>},
    {"emo-spray", EmoSpray<T>},
    {"emo-diary", EmoDiary<T>},
    {"machi", Machi<T>},
    {"machi-aurora", MachiAurora<T>},
    {"machi-neon", MachiNeon<T>},
    {"machi-canopy", MachiCanopy<T>},
    {"machi-storm", MachiStorm<T>},
};

template <ShapeTarget T>
void (*FindOwn(std::string_view id))(T&, const Rect&, float) {
  for (const OwnPainter<T>& p : kOwn<T>) {
    if (p.id == id) return p.paint;
  }
  return nullptr;
}

template <ShapeTarget T>
void (*FindPalette(std::string_view suffix))(T&, const Rect&, float) {
  if (suffix == "mist") return PaletteMist<T>;
  if (suffix == "glow") return PaletteGlow<T>;
  if (suffix == "field") return PaletteField<T>;
  return nullptr;
}

struct PaletteRow {
  std::string_view theme;
  uint32_t base, deep, secondary, accent;  // 0xAARRGGBB
};

constexpr PaletteRow kPalettes[] = {
    {"default", 0xFF0C141C, 0xFF1A3048, 0xFF3A7AB8, 0xFFB8D8F0},
    {"elegant-pink", 0xFF1A0C14, 0xFF3A1828, 0xFFE070A0, 0xFFFFD0E4},
    {"black", 0xFF080808, 0xFF1C1C1C, 0xFF8A8A8A, 0xFFE0E0E0},
    {"purple-studio", 0xFF12081C, 0xFF2A1840, 0xFF8A5AE0, 0xFFD0C0FF},
    {"light", 0xFFF6F6F4, 0xFFD4D8DC, 0xFF5A88B0, 0xFFFFFFFF},
    {"light-pink", 0xFFFFF4F6, 0xFFF0D0D8, 0xFFE090B0, 0xFFFFFFFF},
    {"win31", 0xFFC9CDD3, 0xFF8A9298, 0xFF2060A0, 0xFFFFFFFF},
    {"win31-midnight", 0xFF0A1020, 0xFF1A2848, 0xFF40A0E0, 0xFFA0D8FF},
    {"win31-hotdog", 0xFF280000, 0xFF500000, 0xFFFFCC00, 0xFFFF4040},
    {"macintosh", 0xFFE8E4D8, 0xFFC8C0B0, 0xFF6A6A6A, 0xFFFFFFFF},
    {"macintosh-dark", 0xFF1A1A1A, 0xFF2C2C2C, 0xFFA0A0A0, 0xFFD8D8D8},
};

Color FromArgb(uint32_t argb) {
  const uint32_t a = argb >> 24;
  return Hex(argb & 0xFFFFFFu, static_cast<float>(a == 0 ? 255 : a) / 255.0f);
}

}  // namespace

Color RainbowColor(int32_t index) {
  static const std::array<Color, 6> kColors = {Hex(0xE40303), Hex(0xFF8C00), Hex(0xFFED00),
                                               Hex(0x008026), Hex(0x24408E), Hex(0x732982)};
  return kColors[static_cast<size_t>(((index % 6) + 6) % 6)];
}

OrnamentPainter OwnOrnamentPainter(std::string_view id) {
  return FindOwn<Renderer>(id);
}
RasterOrnamentPainter OwnRasterOrnamentPainter(std::string_view id) {
  return FindOwn<RasterCanvas>(id);
}
OrnamentPainter PaletteOrnamentPainter(std::string_view suffix) {
  return FindPalette<Renderer>(suffix);
}
RasterOrnamentPainter PaletteRasterOrnamentPainter(std::string_view suffix) {
  return FindPalette<RasterCanvas>(suffix);
}

const DecorationPalette& CurrentDecorationPalette() {
  return tPalette;
}

bool SetDecorationPalette(std::string_view themeId) {
  for (const PaletteRow& row : kPalettes) {
    if (row.theme != themeId) continue;
    tPalette = {FromArgb(row.base), FromArgb(row.deep), FromArgb(row.secondary),
                FromArgb(row.accent)};
    return true;
  }
  return false;
}

}  // namespace crl::ui
